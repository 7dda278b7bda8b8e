/*
 * Lets the user edit the data query, name, highlight colour, colour scales and diagrams of a
 * report table's cell. Init loads the cell into FSettings and shows it, the event handlers carry
 * each change on into FSettings, and Apply writes FSettings to the table. In both combo boxes
 * entry 0 stands for none and entry N for item N - 1 of the matching collection; their strings
 * stay empty because DrawEntry paints them. ShowList brings a combo box and its buttons in line
 * with FSettings and has to run after every change to a list. Diagrams can be edited only after
 * Init has succeeded, as that needs the table and the template cell.
 */
#include "KLReportCellFrm.h"

#include "KLReportColorChangerFrm.h"
#include "KLReportDataProvider.h"
#include "KLReportDataQueryPicker.h"
#include "KLReportFormBuilding.h"
#include "KLReportLocalize.h"
#include "KLReportValueVisualizerFrm.h"
#include "kalamosactions/KLAStrings.h"
#include "kalamosactions/ui/KLAList.h"
#include "kalamosactions/ui/KLAMessageBox.h"

KL_IMPLEMENT_CLASS(TfrmKLReportCell, TfrmKLBase) {}

namespace {
constexpr int Margin = 8;        // between the pages' edges and their controls
constexpr int EntryHeight = 50;  // of the owner-drawn scale and diagram entries
constexpr int MinSize = 400;     // the smallest width and height of the form
constexpr int ButtonWidth = 90;
constexpr int ButtonHeight = 25;
}  // namespace

// ---- form ---------------------------------------------------------------------------------------------

void TfrmKLReportCell::CreateControls() {
    SetBorderStyle(bsSizeable);
    SetConstraints({MinSize, MinSize, 0, 0});
    Position = poOwnerFormCenter;
    HelpContext = 95000;
    ShowHint = true;
    SetBounds(0, 0, 560, 440);

    // The height leaves room for three margins and the button row: 440 - 24 - 25 = 391, so the
    // pages end at 399, the buttons go from 407 to 432, and 8 pixels remain below.
    pcMain =
        KLMakeControl<TPageControl>(this, Margin, Margin, 560 - 2 * Margin, 440 - 3 * Margin - ButtonHeight);
    pcMain->SetAnchors(akAll);
    tsDataquery = new TTabSheet(this);
    tsDataquery->SetPageControl(pcMain);
    tsVis = new TTabSheet(this);
    tsVis->SetPageControl(pcMain);

    // The data-query page: the picker at the left, the query beside it, the name below both.
    panName = KLMakeControl<TPanel>(tsDataquery, 0, 0, 400, 50);
    panName->SetBevelOuter(bvNone);
    panName->SetAlign(alBottom);
    txtName =
        KLMakeLabelled<TEdit>(panName, lblName, Margin, 20, 400 - 2 * Margin, 23, akLeft | akTop | akRight);
    const TKLDataQueryPickerControls Picker = MakeDataQueryPickerControls(*tsDataquery, true);
    panHelperDataQuery = Picker.Panel;
    spltDataQuery = Picker.Splitter;
    lblTablesDataQuery = Picker.lblTables;
    lstTablesDataQuery = Picker.Tables;
    btnInsertTableInDataQuery = Picker.TableButton;
    lblFieldsDataQuery = Picker.lblFields;
    lstFieldsDataQuery = Picker.Fields;
    btnInsertFieldInDataQuery = Picker.FieldButton;
    panDataQuery = KLMakeControl<TPanel>(tsDataquery, 190, 0, 300, 300);
    panDataQuery->SetBevelOuter(bvNone);
    panDataQuery->SetAlign(alClient);
    memoDataQuery = KLMakeLabelled<TMemo>(panDataQuery, lblDataQuery, Margin, 26, 100, 100, akAll);
    // The picker works on the memo, so it can be made only once the memo exists.
    FPicker = std::make_unique<TKLDataQueryPicker>(Picker, memoDataQuery, ControlPanel());

    // The visualization page: the two lists with their buttons, and the highlight colour.
    const int PageWidth = pcMain->ClientWidth();
    const int ButtonLeft = PageWidth - ButtonWidth - Margin;
    // Builds one list with its label and three buttons, and stores the new controls in the form's
    // members through the reference parameters. The buttons start at Top, Top + 27 and Top + 54
    // and end at Top + 79, so the second list, placed 100 pixels lower, clears the first.
    auto MakeList = [&](int Top, TLabel*& Label, TComboBox*& Combo, TButton*& Add, TButton*& Edit,
                        TButton*& Delete) {
        Combo = KLMakeLabelled<TComboBox>(tsVis, Label, Margin, Top + 18, ButtonLeft - 2 * Margin,
                                          EntryHeight + 6, akLeft | akTop | akRight);
        // The entries have no text from which a height could follow, so the fixed owner-drawn
        // style goes together with an explicit item height.
        Combo->SetStyle(csOwnerDrawFixed);
        Combo->SetItemHeight(EntryHeight);
        Add = KLMakeControl<TButton>(tsVis, ButtonLeft, Top, ButtonWidth, ButtonHeight);
        Edit = KLMakeControl<TButton>(tsVis, ButtonLeft, Top + ButtonHeight + 2, ButtonWidth, ButtonHeight);
        Delete = KLMakeControl<TButton>(tsVis, ButtonLeft, Top + 2 * (ButtonHeight + 2), ButtonWidth,
                                        ButtonHeight);
        for (TButton* B : {Add, Edit, Delete}) B->SetAnchors(akTop | akRight);
    };
    MakeList(Margin, lblColorScale, cmbColorScale, btnAddColorChanger, btnEditColorChanger,
             btnDeleteColorChanger);
    MakeList(Margin + 100, lblVis, cmbVisualizer, btnAddVis, btnEditVis, btnDeleteVis);
    cmbHighlight = KLMakeLabelled<TKLColorCombo>(tsVis, lblHighlightColor, Margin, Margin + 218, 170, 23);
    lblHighlightColor->SetWidth(PageWidth - 2 * Margin);

    MakeOkCancelButtons(btnOk, btnCancel);
    SetActiveControl(memoDataQuery);
    // Needs the OK button as well as the pages, so it comes after MakeOkCancelButtons.
    AdjustControlsCoords();

    // Events. Changes made while the dialog fills its controls are not the user's.
    memoDataQuery->OnChange = [this](TObject&) {
        if (!FUpdating) FSettings.SetDataQuery(GetEditText(memoDataQuery));
    };
    txtName->OnChange = [this](TObject&) {
        if (!FUpdating) FSettings.SetName(GetEditText(txtName));
    };
    cmbHighlight->OnColorChange = [this](TObject&) {
        FSettings.SetHighlightColor(cmbHighlight->ChosenColor());
    };
    // The control bundle is built anew on each click rather than captured, which keeps these
    // handlers free of pointers into FSettings.
    cmbColorScale->OnClick = [this](TObject&) { ListClick(ColorScaleControls()); };
    cmbVisualizer->OnClick = [this](TObject&) { ListClick(DiagramControls()); };
    // Combo is captured by value, so each handler keeps its own box. DrawEntry tells the two lists
    // apart by the address of that box.
    for (TComboBox* Combo : {cmbColorScale, cmbVisualizer})
        Combo->OnDrawItem = [this, Combo](TWinControl&, int Index, TCanvas& Canvas, const TRect& R,
                                          TOwnerDrawState State) {
            DrawEntry(*Combo, Index, Canvas, R, State);
        };
    btnAddColorChanger->OnClick = [this](TObject&) { btnAddColorChangerClick(); };
    btnEditColorChanger->OnClick = [this](TObject&) { btnEditColorChangerClick(); };
    btnDeleteColorChanger->OnClick = [this](TObject&) { DeleteClick(ColorScaleControls()); };
    btnAddVis->OnClick = [this](TObject&) { btnAddVisClick(); };
    btnEditVis->OnClick = [this](TObject&) { btnEditVisClick(); };
    btnDeleteVis->OnClick = [this](TObject&) { DeleteClick(DiagramControls()); };
    // This runs before Init has loaded a cell, so the lists in FSettings must be able to report
    // their entries while still unloaded.
    ShowList(ColorScaleControls());
    ShowList(DiagramControls());
}

void TfrmKLReportCell::ApplyZoomPercent() {
    // The smallest size is lifted while the form is scaled, so that it cannot resize the form before
    // the scaling does; the scaling places every control itself.
    SetConstraints({});
    FZooming = true;
    TfrmKLBase::ApplyZoomPercent();
    FZooming = false;
    // The limits and the item height are worked out from the unscaled constants, so repeated
    // zooming adds up no rounding errors. At 150 percent the smallest size is 600 and an entry is
    // 75 high.
    const int Zoom = ZoomPercent();
    SetConstraints({MulDiv(MinSize, Zoom, 100), MulDiv(MinSize, Zoom, 100), 0, 0});
    for (TComboBox* Combo : {cmbColorScale, cmbVisualizer})
        Combo->SetItemHeight(MulDiv(EntryHeight, Zoom, 100));
}

void TfrmKLReportCell::Localize() {
    const TKLAControlPanel* P = ControlPanel();
    auto S = [P](TQNMessageID Id) { return QNA_GetSAsIs(Id, P); };
    btnOk->SetCaption(KLA_GetSAsIs(324, P));
    btnCancel->SetCaption(KLA_GetSAsIs(325, P));
    SetCaption(QNA_GetS(qnm_cell_Title, P));
    // The picker sets the texts of its own labels and buttons; the form sets only the ones it made
    // itself.
    FPicker->Localize();
    lblDataQuery->SetCaption(S(qnm_dq_DataQuery));
    tsDataquery->SetCaption(S(qnm_rp_TabDataQuery));
    lblName->SetCaption(S(qnm_cell_CellName));
    tsVis->SetCaption(S(qnm_cell_TabVis));
    lblColorScale->SetCaption(S(qnm_cell_ColorScale));
    lblVis->SetCaption(S(qnm_cell_Diagram));
    lblHighlightColor->SetCaption(S(qnm_cell_HighlightColor));
    btnAddColorChanger->SetCaption(S(qnm_cell_Add1));
    btnEditColorChanger->SetCaption(S(qnm_cell_Edit1));
    btnDeleteColorChanger->SetCaption(S(qnm_cell_Delete1));
    btnAddVis->SetCaption(S(qnm_cell_Add2));
    btnEditVis->SetCaption(S(qnm_cell_Edit2));
    btnDeleteVis->SetCaption(S(qnm_cell_Delete2));
    for (TComboBox* Combo : {cmbColorScale, cmbVisualizer}) Combo->Invalidate();  // "(None)"
}

// Places again what depends on the width of the pages. DoFormResize has to come first, because it
// sets the size of the pages that is measured next.
void TfrmKLReportCell::AdjustControlsCoords() {
    DoFormResize();
    const int PageWidth = tsVis->ClientWidth();
    // The first button was placed at the page margin, so its Top gives that margin at the present
    // zoom. The constant Margin would be right at 100 percent only.
    const int Gap = btnAddColorChanger->Top();
    const int ButtonLeft = PageWidth - btnAddColorChanger->Width() - Gap;
    for (TButton* B : {btnAddColorChanger, btnEditColorChanger, btnDeleteColorChanger, btnAddVis, btnEditVis,
                       btnDeleteVis})
        B->SetLeft(ButtonLeft);
    for (TComboBox* Combo : {cmbColorScale, cmbVisualizer}) Combo->SetWidth(ButtonLeft - Gap - Combo->Left());
    txtName->SetWidth(panName->ClientWidth() - 2 * txtName->Left());
    FPicker->AdjustCoords(memoDataQuery);
}

// Fits the pages and the button row to the client area. It does nothing until the pages and the OK
// button exist, nor during ApplyZoomPercent, where the scaling places the controls and a second
// layout would disturb it.
void TfrmKLReportCell::DoFormResize() {
    if (!pcMain || !btnOk || FZooming) return;
    const int M = pcMain->Left(), T = pcMain->Top();
    // The margins are read back from the position of the pages, so they carry the zoom. The three
    // T are the gaps above the pages, between pages and buttons, and below the buttons.
    pcMain->SetBounds(M, T, ClientWidth() - 2 * M, ClientHeight() - 3 * T - btnOk->Height());
    SetOKCancelHelpButtonsPositions(pcMain->Top() + pcMain->Height() + T, pcMain->Left() + pcMain->Width(),
                                    T / 2);
}

// The reverse of DoFormResize: it derives the client size from the controls, using the gap between
// pages and buttons again as the bottom margin. With the pages at 8, 8 sized 544 x 391 and a
// button 25 high at 407, the result is 560 x 440.
bool TfrmKLReportCell::GetMyClientSize(int& Width, int& Height) {
    Width = 2 * pcMain->Left() + pcMain->Width();
    Height = btnOk->Top() + btnOk->Height() + (btnOk->Top() - (pcMain->Top() + pcMain->Height()));
    return true;
}

// ---- Init and Apply ---------------------------------------------------------------------------------

bool TfrmKLReportCell::Init(TCustomKalamosEdit*, TKLReportTableItemInfo* Table,
                            TKLReportDataProvider* DataProvider, TColorDialog* ColorDialog) {
    // The combo box also serves as the store for the colour dialog: the scale and diagram dialogs
    // get it from there later.
    cmbHighlight->SetColorDialog(ColorDialog);
    FDataProvider = DataProvider;
    FReportTable = Table;
    if (!Table) return false;
    // The picker is filled on its own: a provider that fails leaves it empty but the cell's settings
    // are still read, so that OK never writes settings the dialog did not show.
    TStringList Tables;
    try {
        if (FDataProvider) FDataProvider->GetTableList(Tables);
    } catch (const std::exception&) {
        // A provider may fail after adding some names, so a partial list is dropped rather than
        // offered.
        Tables.Clear();
    }
    FPicker->InitHelper(FDataProvider, Tables);
    try {
        if (!FSettings.Load(*Table)) return false;
        // Setting the texts would otherwise fire the OnChange handlers, which would hand the
        // loaded values to SetDataQuery and SetName as if the user had typed them.
        FUpdating = true;
        SetEditText(memoDataQuery, FSettings.DataQuery());
        SetEditText(txtName, FSettings.Name());
        cmbHighlight->SetChosenColor(FSettings.HighlightColor());
        FUpdating = false;
        ShowList(ColorScaleControls());
        ShowList(DiagramControls());
        return true;
    } catch (const std::exception&) {
        // The exception may have come while the controls were being filled. Left set, the flag
        // would make the query and name handlers ignore all later typing.
        FUpdating = false;
        return false;  // a dialog that could not show the cell must not write it
    }
}

// The controls are not read again here, because their handlers have kept FSettings up to date. The
// settings go to the table passed in, not to the one remembered by Init.
void TfrmKLReportCell::Apply(TCustomKalamosEdit*, TKLReportTableItemInfo& Table) {
    FSettings.Apply(Table);
}

// ---- the two lists ------------------------------------------------------------------------------------

TfrmKLReportCell::TListControls TfrmKLReportCell::ColorScaleControls() {
    return {&FSettings.ColorScales(), cmbColorScale, btnEditColorChanger, btnDeleteColorChanger};
}

TfrmKLReportCell::TListControls TfrmKLReportCell::DiagramControls() {
    return {&FSettings.Diagrams(), cmbVisualizer, btnEditVis, btnDeleteVis};
}

void TfrmKLReportCell::ShowList(const TListControls& L) {
    // Only the number of entries has to match, since their strings are empty; entries are added or
    // removed at the end. If the box has three and the list two, the last one goes.
    while (GetXBoxItemCount(L.Combo) < L.List->EntryCount())
        XBoxItemsAddObject(L.Combo, UnicodeString(), nullptr);
    while (GetXBoxItemCount(L.Combo) > L.List->EntryCount())
        XBoxItemsDelete(L.Combo, GetXBoxItemCount(L.Combo) - 1);
    SetXBoxItemIndex(L.Combo, L.List->Entry());
    L.Edit->SetEnabled(L.List->CanEdit());
    L.Delete->SetEnabled(L.List->CanEdit());
    // Editing a scale or diagram changes neither the count nor the strings, so the box would have
    // no reason of its own to repaint.
    L.Combo->Invalidate();
}

// The list has the last word: ShowList sets the box to the entry the list reports after Choose,
// which need not be the one clicked.
void TfrmKLReportCell::ListClick(const TListControls& L) {
    L.List->Choose(GetXBoxItemIndex(L.Combo));
    ShowList(L);
}

void TfrmKLReportCell::DeleteClick(const TListControls& L) {
    L.List->DeleteChosen();
    ShowList(L);
}

// The scale is added before its dialog opens, because EditColorChanger finds it by index, here the
// last one. FinishAdd then learns whether the dialog was confirmed.
void TfrmKLReportCell::btnAddColorChangerClick() {
    FSettings.AddColorChanger();
    FSettings.ColorScales().FinishAdd(EditColorChanger(FSettings.ColorChangers().Count() - 1));
    ShowList(ColorScaleControls());
}

void TfrmKLReportCell::btnEditColorChangerClick() {
    if (!FSettings.ColorScales().CanEdit()) return;
    // Entry 0 is none, so entry 2 edits scale 1. Edited is called only when the dialog was
    // confirmed and its result written.
    if (EditColorChanger(FSettings.ColorScales().Entry() - 1)) FSettings.ColorScales().Edited();
    ShowList(ColorScaleControls());
}

void TfrmKLReportCell::btnAddVisClick() {
    // A confirmed choice has already added the diagram, so it is the last item below. After a
    // cancelled one nothing was added, and FinishAdd must not run.
    if (!ChooseVisualizer()) return;
    FSettings.Diagrams().FinishAdd(EditVisualizer(FSettings.Visualizers().Count() - 1));
    ShowList(DiagramControls());
}

void TfrmKLReportCell::btnEditVisClick() {
    if (!FSettings.Diagrams().CanEdit()) return;
    if (EditVisualizer(FSettings.Diagrams().Entry() - 1)) FSettings.Diagrams().Edited();
    ShowList(DiagramControls());
}

// Index must be that of an existing scale. True means that OK was pressed and the scale has taken
// over the result; a failed Init and a cancelled dialog both give false, which the callers treat
// alike.
bool TfrmKLReportCell::EditColorChanger(int Index) {
    std::unique_ptr<TfrmKLColorChanger> Form(
        CreateForm<TfrmKLColorChanger>(this, ControlPanel(), UseThemes()));
    // A scale dialog that could not show the scale is not shown: its OK would write what it failed to show.
    if (!Form->Init(*FSettings.ColorChangers().GetItem(Index), FDataProvider, cmbHighlight->ColorDialog())) {
        ShowError(QNA_GetS(qnm_msg_InitError, ControlPanel()));
        return false;
    }
    if (Form->ShowModal() != mrOk) return false;
    Form->GetResult(*FSettings.ColorChangers().GetItem(Index));
    return true;
}

// Works as EditColorChanger does, but also dereferences the report table and the template cell, so
// it must not be called before Init has loaded a cell.
bool TfrmKLReportCell::EditVisualizer(int Index) {
    std::unique_ptr<TfrmKLValueVisualizer> Form(
        CreateForm<TfrmKLValueVisualizer>(this, ControlPanel(), UseThemes()));
    if (!Form->Init(*FSettings.Visualizers().Items(Index), FDataProvider, *FReportTable,
                    *FSettings.TemplateCell(), cmbHighlight->ColorDialog())) {
        ShowError(QNA_GetS(qnm_cell_CannotEdit, ControlPanel()));
        return false;
    }
    if (Form->ShowModal() != mrOk) return false;
    Form->GetResult(*FSettings.Visualizers().Items(Index));  // fetched again: the dialog may have run code
    return true;
}

TKLReportCustomValueVisualizer* TfrmKLReportCell::ChooseVisualizer() {
    std::unique_ptr<TfrmKLList> Chooser(CreateForm<TfrmKLList>(Application(), ControlPanel(), UseThemes()));
    Chooser->HelpContext = 95600;
    Chooser->SetCaption(QNA_GetS(qnm_cell_ChooseDiagramTypeTitle, ControlPanel()));
    Chooser->SetPrompt(QNA_GetSAsIs(qnm_cell_ChooseDiagramTypePrompt, ControlPanel()));
    // The position in the list is cast back to a TKLReportVisualizerID below, so the kinds have to
    // be added in the order of their numbers, starting at 0 and with none left out.
    for (int K = 0; K < KLReportVisualizerKindCount; ++K)
        Chooser->Items().Add(
            QNA_GetSAsIs(KLReportVisualizerKind(static_cast<TKLReportVisualizerID>(K)).Text, ControlPanel()));
    Chooser->SetItemIndex(0);
    Chooser->Prepare();
    if (Chooser->ShowModal() != mrOk || Chooser->ItemIndex() < 0) return nullptr;
    // The new diagram belongs to FSettings; the caller uses the pointer only to tell a choice from
    // a cancelled dialog.
    return &FSettings.AddVisualizer(static_cast<TKLReportVisualizerID>(Chooser->ItemIndex()), *FReportTable);
}

void TfrmKLReportCell::ShowError(const UnicodeString& Text) {
    KLA_MessageBox(Text, KLA_GetS(342, ControlPanel()), MB_ICONERROR);
}

// ---- drawing the entries ------------------------------------------------------------------------------

void TfrmKLReportCell::DrawEntry(TComboBox& Combo, int Index, TCanvas& Canvas, const TRect& Rect,
                                 TOwnerDrawState State) {
    // The combo box's font, or the form's that it shows when it has none of its own (zoomed with it).
    const TControlFont& F = Combo.Font().Height ? Combo.Font() : Font();
    if (!F.Name.empty()) Canvas.Font.Name = F.Name;
    if (F.Height) Canvas.Font.Size = F.Size();
    const bool Selected = (State & odSelected) != 0;
    // Entry 3 draws scale 2. The upper bound covers a repaint that comes while the box has more
    // entries than there are scales; such an entry falls through to the blank background below.
    if (Index >= 1 && &Combo == cmbColorScale && Index <= FSettings.ColorChangers().Count()) {
        FSettings.ColorChangers().GetItem(Index - 1)->DrawListItem(Canvas, Rect, Selected, &Combo);
        return;
    }
    if (Index >= 1 && &Combo == cmbVisualizer && Index <= FSettings.Visualizers().Count()) {
        // Without a template cell the diagram is drawn with a null style.
        const TKLStyle* Style = FSettings.TemplateCell() ? FSettings.TemplateCell()->GetKLStyle() : nullptr;
        FSettings.Visualizers().Items(Index - 1)->DrawListItem(Canvas, Rect, Style, Selected,
                                                               Combo.PixelsPerInch());
        return;
    }
    Canvas.Pen.Style = psClear;
    Canvas.Brush.Style = bsSolid;
    Canvas.Brush.Color = Selected ? clHighlight : clWindow;
    Canvas.FillRect(Rect);
    // Entry 0 alone gets the "none" text. Any other index that arrives here has no item behind it
    // and stays blank.
    if (Index != 0) return;
    Canvas.Font.Color = Selected ? clHighlightText : clWindowText;
    TRect R = Rect;
    Canvas.DrawText(QNA_GetSAsIs(qnm_cell_None, ControlPanel()), R, tfCenter | tfVCenter | tfSingleLine);
}
