/*
 * Edits the cross-tabulation of a report table on a copy that the preview document owns;
 * FReportTable points into that document, and Init leaves the table it is given unchanged. The
 * tree drives the pages: selecting a node runs tvChange, which stores the controls in the level
 * being left and then shows either the general pages for the root or the level pages. FLevel is
 * the index of the level whose values the controls hold, or -1 for the root. Edits reach the copy
 * at once, through UIToCrossTab or UIToLevel, and FUpdating stops these while code fills the
 * controls.
 */
#include "KLReportCrossTabFrm.h"

#include <algorithm>
#include <type_traits>

#include "KLReportActions.h"  // the help keywords
#include "KLReportDataProvider.h"
#include "KLReportDocObject.h"
#include "KLReportFormBuilding.h"
#include "KLReportInfo.h"
#include "KLReportLocalize.h"
#include "KLReportTable.h"
#include "Klreportuifuncs.h"
#include "editor/KLKalamosViewer.h"
#include "kalamos/KLEdit.h"
#include "kalamosactions/KLAStrings.h"
#include "kalamosactions/ui/KLAMessageBox.h"
#include "rtl/DateUtils.h"
#include "rtl/KLExceptions.h"
#include "vcl/nonvisual/KLDialogs.h"

KL_IMPLEMENT_CLASS(TfrmKLCrossTab, TfrmKLBase) {}

namespace {
constexpr int MinWidth96 = 620, MinHeight96 = 550;
// Width of the tree and, with a small gap added, the left edge of what stands beside it: the page
// control starts at 185 + 6 = 191 and gets 664 - 191 = 473.
constexpr int PickerWidth = 185;
// The actions library's own texts: OK, Cancel, the title of error boxes.
constexpr int KLATextOk = 324, KLATextCancel = 325, KLATextErrorTitle = 342;
// The result of KLA_MessageBox that btnDeleteLevelClick takes as consent.
constexpr int MBYes = 6;

// Sets a flag for a scope and puts back what it was.
class TFlagScope {
public:
    explicit TFlagScope(bool& Flag) : FFlag(Flag), FOld(Flag) { Flag = true; }
    // Restoring the old value instead of false makes scopes nest: when Localize holds FUpdating
    // and the rebuilt tree leads to LevelToUI, the inner scope ends with the flag still true, and
    // the outer one stays in force.
    ~TFlagScope() { FFlag = FOld; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& FFlag;
    bool FOld;
};

// A control of class T on Parent at the given place, with Anchors.
template <class T>
T* Make(TWinControl* Parent, int L, int Top, int W, int H, TAnchors Anchors = akTopLeft) {
    T* C = KLMakeControl<T>(Parent, L, Top, W, H);
    C->SetAnchors(Anchors);
    return C;
}

// A label whose accelerator focuses Focus.
TLabel* MakeLabel(TWinControl* Parent, int L, int Top, TWinControl* Focus = nullptr) {
    TLabel* Label = Make<TLabel>(Parent, L, Top, 200, 16);
    Label->SetFocusControl(Focus);
    return Label;
}

// Sets a spin edit up for whole numbers from Min to Max.
void InitWholeSpin(TKLSpinEdit& Spin, int Min, int Max) {
    Spin.SetIntegerOnly(true);
    Spin.SetDigits(0);
    Spin.SetMinValue(Min);
    Spin.SetMaxValue(Max);
}

// Sets a number spin edit up for values of a level's range.
void InitSpin(TKLSpinEdit& Spin, bool AllowNegative, bool IntegerOnly, double Value) {
    // The digits and limits are set before the value, so that the value meets the limits of its
    // own type and not those left by the type shown before. An integer gets no decimals; a step,
    // for which AllowNegative is false, starts at 0.
    Spin.SetIntegerOnly(IntegerOnly);
    Spin.SetDigits(IntegerOnly ? 0 : KLCrossTabSpinDigits);
    Spin.SetMinValue(AllowNegative ? -KLCrossTabSpinLimit : 0);
    Spin.SetMaxValue(KLCrossTabSpinLimit);
    Spin.SetValue(Value);
}

// Replaces the entries of a combo box by the texts of ids First, First + 1, ...
void SetRunOfTexts(TComboBox& Combo, TQNMessageID First, int Count, const TKLAControlPanel* Panel) {
    // The choice is remembered by index because the entries are replaced by their translations.
    // The message ids must be consecutive and in the order of the enumeration that the index is
    // later cast to. With First at id N and Count 5, entry 4 shows id N + 4.
    const int Index = Combo.ItemIndex();
    TStringList Items;
    for (int I = 0; I < Count; ++I) Items.Add(QNA_GetSAsIs(TQNMessageID(First + I), Panel));
    SetXBoxItems2(&Combo, Items);
    SetXBoxItemIndex(&Combo, Index);
}
}  // namespace

TfrmKLCrossTab::TfrmKLCrossTab(TComponent* AOwner, TKLAControlPanel* ControlPanel, bool UseThemes)
    : TfrmKLBase(AOwner, ControlPanel, UseThemes) {
    SetBorderStyle(bsSizeable);
    KLRRegisterHelpKeywords();
    HelpContext = klrhcCrossTab;
}

TfrmKLCrossTab::~TfrmKLCrossTab() = default;

// ================================================================================== creation

void TfrmKLCrossTab::CreateControls() {
    SetBounds(0, 0, 680, 620);
    SetConstraints({MinWidth96, MinHeight96, 0, 0});
    panMain = Make<TPanel>(this, 8, 8, 664, 575, akAll);
    panMain->SetBevelOuter(bvNone);
    // The bottom-aligned preview and splitter are made before panTop, which is aligned to fill
    // what is left. The heights add up to the main panel's 575: 389 for the top, 6 for the
    // splitter and 180 for the preview.
    MakePreview();
    panTop = Make<TPanel>(panMain, 0, 0, 664, 389);
    panTop->SetBevelOuter(bvNone);
    panTop->SetAlign(alClient);

    panTree = Make<TPanel>(panTop, 0, 0, PickerWidth, 389);
    panTree->SetBevelOuter(bvNone);
    panTree->SetAlign(alLeft);
    tv = Make<TTreeView>(panTree, 0, 0, PickerWidth, 325, akAll);
    btnAddLevel = Make<TButton>(panTree, 0, 331, 150, 25, akLeft | akRight | akBottom);
    btnDeleteLevel = Make<TButton>(panTree, 0, 361, 150, 25, akLeft | akRight | akBottom);
    btnUp = Make<TButton>(panTree, 156, 331, 29, 25, akRight | akBottom);
    btnUp->SetCaption(u"\u25B2");
    btnDown = Make<TButton>(panTree, 156, 361, 29, 25, akRight | akBottom);
    btnDown->SetCaption(u"\u25BC");

    pc = Make<TPageControl>(panTop, PickerWidth + 6, 0, 664 - PickerWidth - 6, 389);
    pc->SetAlign(alClient);
    auto Page = [this]() {
        auto* T = new TTabSheet(this);
        T->SetPageControl(pc);
        return T;
    };
    // The order of these calls is the order of the tabs. ShowOverviewUI and ShowLevelUI later hide
    // and show the sheets, so that the general pages and the level pages are not offered together.
    tsMain = Page();
    tsOverview = Page();
    tsFields = Page();
    tsDataquery = Page();
    tsRange = Page();
    MakeMainPage();
    klOverview = Make<TKalamos>(tsOverview, 6, 6, 460, 340, akAll);
    MakeFieldsPage();
    MakeDataQueryPage();
    MakeRangePage();

    btnCheck = Make<TButton>(this, 8, 585, 90, 25, akLeft | akBottom);
    MakeOkCancelButtons(btnOk, btnCancel);
    for (TButton* B : {btnOk, btnCancel}) B->SetBounds(0, 585, 90, 25);
    // The events are bound last, so the starting values given to the controls above do not run
    // handlers while other controls are still missing.
    BindEvents();
}

void TfrmKLCrossTab::MakePreview() {
    panPreview = Make<TPanel>(panMain, 0, 395, 664, 180);
    panPreview->SetBevelOuter(bvNone);
    panPreview->SetAlign(alBottom);
    Splitter1 = Make<TSplitter>(panMain, 0, 389, 664, 6);
    Splitter1->SetAlign(alBottom);
    klPreview = Make<TKalamos>(panPreview, 0, 20, 664, 136, akAll);
    klPreview->SetVCenter(true);
    lblPreview = MakeLabel(panPreview, 0, 2);
    cbNoColor = Make<TCheckBox>(panPreview, 0, 160, 400, 20, akLeft | akBottom);
}

void TfrmKLCrossTab::MakeMainPage() {
    const int L = 8, Right = 130, W = 300;
    seFirstRow = Make<TKLSpinEdit>(tsMain, L + Right + 100, 8, 80, 22);
    lblFirstRow = MakeLabel(tsMain, L, 11, seFirstRow);
    seColumn = Make<TKLSpinEdit>(tsMain, L + Right + 100, 36, 80, 22);
    lblColumn = MakeLabel(tsMain, L, 39, seColumn);
    // Provisional limits: CrossTabToUI replaces the upper ones with those that FMainPage works out
    // for the table.
    for (TKLSpinEdit* S : {seFirstRow, seColumn}) InitWholeSpin(*S, 1, 1000);
    cmbColumnGenerationType = Make<TComboBox>(tsMain, L, 84, W + 120, 24, akLeft | akTop | akRight);
    cmbColumnGenerationType->SetStyle(csDropDownList);
    lblColGenerationMode = MakeLabel(tsMain, L, 66, cmbColumnGenerationType);
    txtTextForEmptyCells = Make<TEdit>(tsMain, L, 132, W + 120, 22, akLeft | akTop | akRight);
    lblTextForEmptyCells = MakeLabel(tsMain, L, 114, txtTextForEmptyCells);
    seMaxTotalColCount = Make<TKLSpinEdit>(tsMain, L + Right + 100, 166, 80, 22);
    lblMaxTotalColCount = MakeLabel(tsMain, L, 169, seMaxTotalColCount);
    seMaxColCount = Make<TKLSpinEdit>(tsMain, L + Right + 100, 194, 80, 22);
    lblMaxColCount = MakeLabel(tsMain, L, 197, seMaxColCount);
    for (TKLSpinEdit* S : {seMaxTotalColCount, seMaxColCount})
        InitWholeSpin(*S, KLCrossTabMinColCount, KLCrossTabMaxColCount);
    seMaxTotalColCount->SetValue(KLCrossTabMaxColCount);
    // Init overwrites this value only when the cross-tabulation already has levels. Otherwise 100
    // stays and becomes the maximum of the first level added, since btnAddLevelClick reads it from
    // here.
    seMaxColCount->SetValue(100);
    cmbHighlight = Make<TKLColorCombo>(tsMain, L + Right + 100, 222, 120, 24);
    lblHighlightColor = MakeLabel(tsMain, L, 226, cmbHighlight);
    lblError = Make<TLabel>(tsMain, L, 254, W + 120, 16, akLeft | akTop | akRight);
    lblError->SetWordWrap(true);
    lblError->SetFont({UnicodeString(), 0, clRed, 0});
}

void TfrmKLCrossTab::MakeFieldsPage() {
    // The last argument asks for the three set buttons, one for each edit on this page. The picker
    // gets null where the data query page passes its memo, because here a chosen field replaces
    // the text of an edit; the buttons get their handlers in BindEvents.
    const TKLDataQueryPickerControls C = MakeDataQueryPickerControls(*tsFields, false, 3);
    panHelperKeyFields = C.Panel;
    spltCrossTab = C.Splitter;
    lblTablesKeyFields = C.lblTables;
    lstTablesFields = C.Tables;
    lblFieldsKeyFields = C.lblFields;
    lstFieldsFields = C.Fields;
    btnSetFieldName = C.FieldButton;
    btnSetDataQueryFieldName = C.Extra1;
    btnSetCaptionFieldName = C.Extra2;
    FFieldsPicker = std::make_unique<TKLDataQueryPicker>(C, nullptr, ControlPanel());

    panFields = Make<TPanel>(tsFields, PickerWidth + 5, 0, 280, 354);
    panFields->SetBevelOuter(bvNone);
    panFields->SetAlign(alClient);
    const int L = 6, W = 268;
    lblFieldsHint = Make<TLabel>(panFields, L, 4, W, 86, akLeft | akTop | akRight);
    lblFieldsHint->SetWordWrap(true);
    txtFieldName = Make<TEdit>(panFields, L, 114, W, 22, akLeft | akTop | akRight);
    lblFieldName = MakeLabel(panFields, L, 96, txtFieldName);
    txtDataQueryFieldName = Make<TEdit>(panFields, L, 162, W, 22, akLeft | akTop | akRight);
    lblDataQueryFieldName = MakeLabel(panFields, L, 144, txtDataQueryFieldName);
    // The sort box and its label take the same place as the data query field edit and its label.
    // Which of them is seen depends on the generation mode and is settled in ShowLevelUI.
    cmbSort = Make<TComboBox>(panFields, L, 162, W, 24, akLeft | akTop | akRight);
    cmbSort->SetStyle(csDropDownList);
    lblSort = MakeLabel(panFields, L, 144, cmbSort);
    txtCaptionFieldName = Make<TEdit>(panFields, L, 210, W, 22, akLeft | akTop | akRight);
    lblCaptionFieldName = MakeLabel(panFields, L, 192, txtCaptionFieldName);
    cbCaseSensitive = Make<TCheckBox>(panFields, L, 242, W, 20);
    for (TLabel* Label : {lblFieldName, lblDataQueryFieldName, lblSort, lblCaptionFieldName})
        Label->SetWidth(W);
}

void TfrmKLCrossTab::MakeDataQueryPage() {
    const TKLDataQueryPickerControls C = MakeDataQueryPickerControls(*tsDataquery, true);
    panHelperDataQuery = C.Panel;
    spltDataQuery = C.Splitter;
    lblTablesDataQuery = C.lblTables;
    lstTablesDataQuery = C.Tables;
    lblFieldsDataQuery = C.lblFields;
    lstFieldsDataQuery = C.Fields;
    btnInsertTableInDataQuery = C.TableButton;
    btnInsertFieldInDataQuery = C.FieldButton;
    panDataQuery = Make<TPanel>(tsDataquery, PickerWidth + 5, 0, 280, 354);
    panDataQuery->SetBevelOuter(bvNone);
    panDataQuery->SetAlign(alClient);
    memoDataQuery = Make<TMemo>(panDataQuery, 6, 24, 268, 324, akAll);
    lblDataQuery = MakeLabel(panDataQuery, 6, 6, memoDataQuery);
    // The picker works on this memo, so the memo has to exist before the picker is made.
    FDataQueryPicker = std::make_unique<TKLDataQueryPicker>(C, memoDataQuery, ControlPanel());
}

void TfrmKLCrossTab::MakeRangePage() {
    const int L = 8;
    cmbValueType = Make<TComboBox>(tsRange, L + 110, 8, 180, 24, akLeft | akTop | akRight);
    cmbValueType->SetStyle(csDropDownList);
    lblValueType = MakeLabel(tsRange, L, 12, cmbValueType);
    // The three range panels share one rectangle, and ShowRange makes visible the one that suits
    // the value type.
    auto Panel = [this, L]() {
        TPanel* P = Make<TPanel>(tsRange, L, 44, 420, 110, akLeft | akTop | akRight);
        P->SetBevelOuter(bvNone);
        return P;
    };
    // The From, To and Step rows of a panel: a label and its control.
    auto Row = [](TWinControl* P, TLabel*& Label, auto*& Control, int Index) {
        using T = std::remove_reference_t<decltype(*Control)>;
        // The type of the control is deduced from the member pointer passed in, so one lambda
        // makes spin edits and date pickers alike. Rows are 30 pixels apart: index 2 puts the
        // control at 60 and its label at 63.
        Control = Make<T>(P, 110, 30 * Index, 120, 22);
        Label = MakeLabel(P, 0, 30 * Index + 3, Control);
    };
    panNumRange = Panel();
    Row(panNumRange, lblNumFrom, seNumFrom, 0);
    Row(panNumRange, lblNumTo, seNumTo, 1);
    Row(panNumRange, lblNumStep, seNumStep, 2);

    panDateTimeRange = Panel();
    Row(panDateTimeRange, lblDateTimeFrom, dtpFrom, 0);
    Row(panDateTimeRange, lblDateTimeTo, dtpTo, 1);
    Row(panDateTimeRange, lblDateTimeStep, seDateTimeStep, 2);
    // The unit box stands in the Step row, 6 pixels to the right of the number: 110 + 120 + 6 =
    // 236.
    cmbDateTimeStep = Make<TComboBox>(panDateTimeRange, 236, 60, 120, 24);
    cmbDateTimeStep->SetStyle(csDropDownList);

    panBooleanRange = Panel();
    cbFrom = Make<TCheckBox>(panBooleanRange, 0, 0, 200, 20);
    cbTo = Make<TCheckBox>(panBooleanRange, 0, 28, 200, 20);
    lblBooleanHint = Make<TLabel>(panBooleanRange, 0, 58, 400, 16);
    for (TLabel* Label : {lblNumFrom, lblNumTo, lblNumStep, lblDateTimeFrom, lblDateTimeTo, lblDateTimeStep})
        Label->SetWidth(104);
}

void TfrmKLCrossTab::BindEvents() {
    tv->OnChange = [this](TObject&, TTreeNode*) { tvChange(); };
    btnAddLevel->OnClick = [this](TObject&) { btnAddLevelClick(); };
    btnDeleteLevel->OnClick = [this](TObject&) { btnDeleteLevelClick(); };
    btnUp->OnClick = [this](TObject&) { btnUpClick(); };
    btnDown->OnClick = [this](TObject&) { btnDownClick(); };
    // The sender is passed on because CrossTabControlChange has to know which control the user
    // edited.
    auto MainChange = [this](TObject& Sender) { CrossTabControlChange(Sender); };
    for (TKLSpinEdit* S : {seFirstRow, seColumn, seMaxTotalColCount}) S->OnChange = MainChange;
    txtTextForEmptyCells->OnChange = MainChange;
    cmbColumnGenerationType->OnChange = MainChange;
    cmbHighlight->OnColorChange = MainChange;
    // This maximum is stored in the levels and not in the main page's settings, so it bypasses
    // UIToCrossTab.
    seMaxColCount->OnChange = [this](TObject&) { seMaxColCountChange(); };
    btnCheck->OnClick = [this](TObject&) { btnCheckClick(); };
    btnOk->OnClick = [this](TObject&) { btnOkClick(); };
    cbNoColor->OnClick = [this](TObject&) { cbNoColorClick(); };
    Splitter1->OnCanResize = [this](TObject&, int& NewSize, bool& Accept) {
        Splitter1CanResize(NewSize, Accept);
    };

    // One handler serves all the level controls: it notes which part of the range was touched and
    // then stores the whole level. A new level control needs this handler, a line in LevelToUI and
    // a line in UIToLevel, or its edits are lost or overwritten.
    auto LevelChange = [this](TObject& Sender) { LevelControlsChange(Sender); };
    for (TCustomEdit* E : std::initializer_list<TCustomEdit*>{txtFieldName, txtDataQueryFieldName,
                                                              txtCaptionFieldName, memoDataQuery})
        E->OnChange = LevelChange;
    for (TCheckBox* B : {cbCaseSensitive, cbFrom, cbTo}) B->OnClick = LevelChange;
    for (TComboBox* C : {cmbSort, cmbDateTimeStep}) C->OnChange = LevelChange;
    for (TKLSpinEdit* S : {seNumFrom, seNumTo, seNumStep, seDateTimeStep}) S->OnChange = LevelChange;
    for (TDateTimePicker* P : {dtpFrom, dtpTo}) P->OnChange = LevelChange;
    cmbValueType->OnChange = [this](TObject&) { cmbValueTypeClick(); };

    btnSetFieldName->OnClick = [this](TObject&) { btnSetFieldNameClick(); };
    btnSetDataQueryFieldName->OnClick = [this](TObject&) { btnSetDataQueryFieldNameClick(); };
    btnSetCaptionFieldName->OnClick = [this](TObject&) { btnSetCaptionFieldNameClick(); };
}

void TfrmKLCrossTab::FormCreate() {
    TfrmKLBase::FormCreate();
    KLReportSetHighlightRules(klPreview->Document(), true);
    PrepareOverviewKLStyle();
    FLevel = -1;
    AdjustControlCoords();
}

// ================================================================================== set-up

bool TfrmKLCrossTab::Init(TCustomKalamosEdit* Editor, TKLReportTableItemInfo* Table,
                          TKLReportDataProvider* DataProvider, TColorDialog* ColorDialog) {
    // The colour dialog and the data provider are kept even when Init then fails. An editor and a
    // table are required, and without them false is returned before the preview is touched.
    cmbHighlight->SetColorDialog(ColorDialog);
    FDataProvider = DataProvider;
    if (!Editor || !Table) return false;
    TCustomKalamos& Preview = klPreview->Document();
    // The styles must be in the preview before the table is copied, because the copy is made
    // without style sheets and takes its looks from the styles it finds there.
    Preview.GetKLStyle().AssignStyles(Editor->GetKLStyle());
    Preview.UseThemes = Editor->GetUseThemes();
    Preview.SetKLFOptions(Editor->GetKLFOptions());
    {
        // The copy is made without the style sheets (the preview has the editor's styles already);
        // the editor gets its options back however the copy ends.
        struct TRestore {
            TCustomKalamosEdit& Editor;
            uint32_t Saved;
            ~TRestore() { Editor.SetKLFOptions(Saved); }
        } Restore{*Editor, Editor->GetKLFOptions()};
        // Only the two style-saving bits are cleared and the editor's other options stay as they
        // were. The early return for a null copy runs the destructor of Restore as well.
        Editor->SetKLFOptions(Restore.Saved & ~uint32_t(klfoSaveTextStyles | klfoSaveParaStyles));
        std::unique_ptr<TKLReportTableItemInfo> Copy = KLRMakeTableCopy(Preview, *Table);
        if (!Copy) return false;
        // The preview document owns the copy from here on.
        TParaInfo Centred = Preview.GetKLStyle().ParaStyles.at(0);
        Centred.Alignment = klaCenter;
        Copy->ParaNo = Preview.GetKLStyle().MakeParaStyle(Centred);
        Copy->FCrossTabSelected = true;
        // The raw pointer is taken before the move empties Copy. It stays valid as long as the
        // item stays in the preview document, so nothing else may clear that document while the
        // dialog is in use.
        FReportTable = Copy.get();
        Preview.Clear();
        Preview.AddItem(UnicodeString(), std::move(Copy));
        klPreview->Format();
    }
    TStringList TableNames;
    try {
        if (FDataProvider) FDataProvider->GetTableList(TableNames);
        FDataQueryPicker->InitHelper(FDataProvider, TableNames);
        FFieldsPicker->InitHelper(FDataProvider, TableNames);
    } catch (const std::exception&) {
        // The pickers stay as far as they got.
    }
    TKLCrossTab& X = GetCrossTab();
    if (X.Levels().Count() > 0) {
        // One per-level maximum for all levels: the first level's, as it is stored.
        const int First = X.Levels().GetItem(0)->MaxColCount;
        {
            // The flag keeps seMaxColCountChange from sending the number back from the spin edit,
            // which has limits of its own. The stored number is given to the levels directly
            // instead: with stored maxima of 50 and 80, both levels get 50.
            TFlagScope Updating(FUpdating);
            seMaxColCount->SetValue(First);
        }
        KLCrossTabSetLevelsMaxColCount(X, First);
    }
    CrossTabToUI();
    // With no current level, the tvChange that BuildTree sets off has nothing to store. Otherwise
    // it would write the controls, not yet loaded from this table, into a level.
    FLevel = -1;
    BuildTree(-1);
    return true;
}

// Throws when Init has not supplied a table, so callers that may run earlier, such as Localize and
// Level, test FReportTable first.
TKLCrossTab& TfrmKLCrossTab::GetCrossTab() const {
    if (!FReportTable) throw EKalamosError(u"The cross-tab dialog has no table");
    return FReportTable->GetCrossTabulation();
}

// Null stands for every index without a level, including the -1 of the root. UIToLevel and
// LevelToUI rely on this and simply return.
TKLCrossTabLevel* TfrmKLCrossTab::Level(int Index) const {
    if (!FReportTable || Index < 0 || Index >= GetCrossTab().Levels().Count()) return nullptr;
    return GetCrossTab().Levels().GetItem(Index);
}

// ================================================================================== tree

void TfrmKLCrossTab::BuildTree(int Index) {
    // Selection starts at the root and moves to the node of level Index if there is one, so -1
    // selects the root. Each level node carries its level as data while the root carries none, and
    // tvChange tells them apart by that. The level pointers go stale when the list of levels
    // changes, so the tree has to be rebuilt after each add or delete.
    TTreeNode* Selected = nullptr;
    tv->BeginUpdate();
    tv->Clear();
    TTreeNode* Root = tv->AddChild(nullptr, QNA_GetS(qnm_ct_TreeRoot, ControlPanel()));
    Selected = Root;
    for (int I = 0; I < GetCrossTab().Levels().Count(); ++I) {
        TKLCrossTabLevel* L = GetCrossTab().Levels().GetItem(I);
        TTreeNode* Node = tv->AddChild(Root, KLCrossTabLevelNameForTree(*L, ControlPanel()), L);
        if (I == Index) Selected = Node;
    }
    tv->EndUpdate();
    // This selection is what brings the pages up to date: it leads to tvChange, the only place
    // that calls ShowLevelUI and LevelToUI.
    tv->SetSelected(Selected);
    tv->FullExpand();
}

void TfrmKLCrossTab::tvChange() {
    // FLevel still names the level being left although the tree already shows the new selection.
    // Storing must therefore come before FLevel changes, or the old level's texts would go into
    // the new one.
    UIToLevel(FLevel);
    TTreeNode* Node = tv->Selected();
    if (!Node || !Node->Data) {
        ShowOverviewUI();
        return;
    }
    // The levels are direct children of the root, added in list order, so the position of a node
    // among its siblings equals its level index.
    FLevel = Node->Index();
    ShowLevelUI();
    LevelToUI(FLevel);
}

void TfrmKLCrossTab::ShowOverviewUI() {
    // Hiding the level sheets also tells ShowLevelUI that the next level view is a fresh one,
    // since it tests whether tsFields is visible.
    for (TTabSheet* T : {tsDataquery, tsFields, tsRange}) HideTabSheet(T);
    for (TTabSheet* T : {tsMain, tsOverview}) ShowTabSheet(T);
    for (TButton* B : {btnDeleteLevel, btnUp, btnDown}) B->SetEnabled(false);
    FLevel = -1;
    RepaintPreview();
    FillOverview();
    SetPageControlActivePage(pc, tsMain);
}

void TfrmKLCrossTab::btnAddLevelClick() {
    // FLevel moves to the new level while the controls still show the previous one. Without the
    // flag, tvChange would store those old values in the new level; with it, they are only
    // replaced when LevelToUI loads the level.
    TFlagScope Updating(FUpdating);
    FLevel = KLCrossTabAddLevel(GetCrossTab(), seMaxColCount->AsInteger());
    BuildTree(FLevel);
    RepaintPreview();
}

void TfrmKLCrossTab::btnDeleteLevelClick() {
    if (FLevel < 0) return;
    if (KLA_MessageBox(QNA_GetS(qnm_ct_DeletePrompt, ControlPanel()),
                       QNA_GetS(qnm_rgr_DeleteTitle, ControlPanel()), 0x24) != MBYes)
        return;
    // As when adding, the flag keeps the controls of the level just deleted from being written
    // into the level that takes its index. KLCrossTabDeleteLevel returns the level to select next,
    // and an index without a level leads to the root.
    TFlagScope Updating(FUpdating);
    FLevel = KLCrossTabDeleteLevel(GetCrossTab(), FLevel);
    BuildTree(FLevel);
    RepaintPreview();
}

void TfrmKLCrossTab::btnUpClick() {
    // The first level and the root cannot go up. No flag is needed here, because after the move
    // FLevel names the same level at its new index, so storing the controls in it changes nothing.
    if (FLevel < 1) return;
    FLevel = KLCrossTabMoveLevel(GetCrossTab(), FLevel, -1);
    BuildTree(FLevel);
    RepaintPreview();
}

void TfrmKLCrossTab::btnDownClick() {
    // The last level and the root cannot go down: with three levels, index 1 moves to 2, while
    // index 2 and -1 return here.
    if (FLevel < 0 || FLevel >= GetCrossTab().Levels().Count() - 1) return;
    FLevel = KLCrossTabMoveLevel(GetCrossTab(), FLevel, +1);
    BuildTree(FLevel);
    RepaintPreview();
}

// ================================================================================== Main page

void TfrmKLCrossTab::CrossTabToUI() {
    if (FUpdating) return;
    {
        TFlagScope Updating(FUpdating);
        // The settings are loaded into FMainPage first, which fits them to the table's size and
        // reports in Adjusted whether it had to change a value. The controls are then filled from
        // FMainPage and not from the cross-tabulation.
        FMainPage.Load(GetCrossTab(), FReportTable->RowGenerationRules().GetFirstRow(),
                       FReportTable->GetColCount());
        SetEditText(txtTextForEmptyCells, KLA_FromUnicodeString(FMainPage.TextForEmptyCells, ControlPanel()));
        // The limits are set before the values, so a first row beyond the provisional 1000 is
        // measured against the table's own maximum.
        seFirstRow->SetMaxValue(FMainPage.FirstRowMax);
        seColumn->SetMaxValue(FMainPage.ColumnMax);
        seFirstRow->SetValue(FMainPage.FirstRow);
        seColumn->SetValue(FMainPage.Column);
        seMaxTotalColCount->SetValue(FMainPage.MaxTotalColCount);
        SetXBoxItemIndex(cmbColumnGenerationType, FMainPage.GenerationType);
        cmbHighlight->SetChosenColor(FMainPage.HighlightColor);
        lblError->SetCaption(FMainPage.Adjusted ? QNA_GetS(qnm_rgr_Adjusted, ControlPanel())
                                                : UnicodeString());
    }
    // A value shown clamped stays as stored until the user edits its control.
}

void TfrmKLCrossTab::UIToCrossTab(TKLCrossTabMainControl Edited) {
    if (FUpdating) return;
    FMainPage.FirstRow = seFirstRow->AsInteger();
    FMainPage.Column = seColumn->AsInteger();
    FMainPage.MaxTotalColCount = seMaxTotalColCount->AsInteger();
    // An index outside the enumeration, such as -1 for no choice, leaves the generation type as it
    // was.
    const int Mode = GetXBoxItemIndex(cmbColumnGenerationType);
    if (Mode >= klcgtAutoSeparate && Mode <= klcgtRange)
        FMainPage.GenerationType = TKLColGenerationType(Mode);
    FMainPage.HighlightColor = cmbHighlight->ChosenColor();
    FMainPage.TextForEmptyCells = KLA_GetUnicodeString(GetEditText(txtTextForEmptyCells), ControlPanel());
    // Names the control the user changed before Store runs, so that values which were only clamped
    // for display are not written along with it.
    FMainPage.Edited(Edited);
    FMainPage.Store(GetCrossTab());
    // The user has now edited the page, so the note about adjusted values goes away.
    lblError->SetCaption(UnicodeString());
    RepaintPreview();
}

void TfrmKLCrossTab::CrossTabControlChange(TObject& Sender) {
    TKLCrossTabMainControl Edited = klctmcOther;
    if (&Sender == seFirstRow)
        Edited = klctmcFirstRow;
    else if (&Sender == seColumn)
        Edited = klctmcColumn;
    else if (&Sender == seMaxTotalColCount)
        Edited = klctmcMaxTotalColCount;
    UIToCrossTab(Edited);
    // The overview describes the settings just changed, so it is filled again. During filling this
    // is skipped, as UIToCrossTab has stored nothing.
    if (!FUpdating) ShowOverviewUI();
}

void TfrmKLCrossTab::seMaxColCountChange() {
    // Set-up gives the levels the stored value itself; afterwards every change reaches all levels.
    if (FUpdating || !FReportTable) return;
    KLCrossTabSetLevelsMaxColCount(GetCrossTab(), seMaxColCount->AsInteger());
}

// ================================================================================== check, OK

void TfrmKLCrossTab::btnCheckClick() {
    // The check reads the copy and not the controls, so the current level is stored first. For the
    // root this does nothing.
    UIToLevel(FLevel);
    const TKLCrossTabCheckResult R =
        KLCrossTabCheck(GetCrossTab(), FReportTable->RowGenerationRules().Count() > 0);
    const UnicodeString Caption = R.Success ? QNA_GetS(qnm_rgr_NoErrorTitle, ControlPanel())
                                            : KLA_GetS(KLATextErrorTitle, ControlPanel());
    KLA_MessageBox(QNA_GetS(R.Text, ControlPanel()), Caption, R.Flags);
}

void TfrmKLCrossTab::btnOkClick() {
    // Completes the copy in the preview with the level on screen. The editor's table is not
    // written here.
    UIToLevel(FLevel);
}

// ================================================================================== preview

void TfrmKLCrossTab::RepaintPreview() {
    klPreview->Invalidate();
}

void TfrmKLCrossTab::cbNoColorClick() {
    if (!FReportTable) return;
    // The override is set on the preview's copy, so hiding the colours does not alter the table in
    // the editor. clNone takes the grey away again, and the preview is formatted anew to show the
    // change.
    FReportTable->SetColorProperty(kltcpCellColorOverride, GetCheckBoxChecked(cbNoColor) ? 0xEEEEEE : clNone);
    klPreview->Format();
}

void TfrmKLCrossTab::Splitter1CanResize(int& NewSize, bool& Accept) {
    // The pages keep at least 220 pixels at 96 dpi, zoomed as the form is.
    Accept = panMain->Height() - NewSize > KLConvertFrom96DPI(220, MulDiv(96, ZoomPercent(), 100));
}

void TfrmKLCrossTab::PrepareOverviewKLStyle() {
    KLPrepareInfoTableStyle(klOverview->Document().GetKLStyle(), GetControlPanel().DialogFontName,
                            GetControlPanel().DialogFontSize);
    klOverview->SetBackgroundColor(clInfoBk);
}

void TfrmKLCrossTab::FillOverview() {
    TCustomKalamos& Doc = klOverview->Document();
    Doc.Clear();
    // Without a table or without levels, the page shows four lines of introductory text in place
    // of the summary table.
    if (FReportTable && GetCrossTab().Levels().Count() > 0) {
        try {
            std::unique_ptr<TKLTableItemInfo> Table =
                MakeInfoTable(klPreview->Document(), Doc, TKLInfoTableStyles{}, true, ControlPanel());
            KLPresentInfoTable(*Table);
            Doc.AddItem(UnicodeString(), std::move(Table));
        } catch (const std::exception&) {
            Doc.Clear();  // an overview that cannot be made leaves the page empty, the dialog goes on
        }
    } else {
        for (TQNMessageID Id : {qnm_ct_Overview1, qnm_ct_Overview2, qnm_ct_Overview3, qnm_ct_Overview4})
            Doc.AddNLW(QNA_GetUS(Id, ControlPanel()), 0, 1);
    }
    klOverview->Format();
}

// ================================================================================== level pages

void TfrmKLCrossTab::ShowLevelUI() {
    // Moving from one level to another skips this block, so the user stays on the page already
    // open. Only coming from the root view sets up the sheets and opens the Fields page.
    if (!tsFields->TabVisible()) {
        // The mode changes only on the Main page, so the pages are chosen when a level view begins.
        const TKLCrossTabLevelLayout L = KLCrossTabLevelLayout(GetCrossTab().ColumnGenerationType);
        ShowTabSheet(tsFields);
        L.DataQueryPage ? ShowTabSheet(tsDataquery) : HideTabSheet(tsDataquery);
        L.RangePage ? ShowTabSheet(tsRange) : HideTabSheet(tsRange);
        for (TControl* C :
             {static_cast<TControl*>(lblDataQueryFieldName), static_cast<TControl*>(txtDataQueryFieldName),
              static_cast<TControl*>(btnSetDataQueryFieldName)})
            C->SetVisible(L.DataQueryFieldName);
        for (TControl* C :
             {static_cast<TControl*>(lblCaptionFieldName), static_cast<TControl*>(txtCaptionFieldName),
              static_cast<TControl*>(btnSetCaptionFieldName)})
            C->SetVisible(L.CaptionFieldName);
        lblSort->SetVisible(L.Sort);
        cmbSort->SetVisible(L.Sort);
        cbCaseSensitive->SetVisible(L.CaseSensitive);
        lblFieldsHint->SetCaption(QNA_GetSAsIs(L.FieldsHint, ControlPanel()));
        for (TTabSheet* T : {tsMain, tsOverview}) HideTabSheet(T);
        btnDeleteLevel->SetEnabled(true);
        SetPageControlActivePage(pc, tsFields);
    }
    TTreeNode* Node = tv->Selected();
    // These two depend on the position in the list and are therefore set for every level, outside
    // the block above.
    btnUp->SetEnabled(Node && Node->GetPrevSibling());
    btnDown->SetEnabled(Node && Node->GetNextSibling());
}

void TfrmKLCrossTab::LevelToUI(int Index) {
    TKLCrossTabLevel* L = Level(Index);
    // The root or a stale index has no level, and the controls keep what they show.
    if (!L) return;
    {
        TFlagScope Updating(FUpdating);
        const TKLAControlPanel* P = ControlPanel();
        // The edits that the current mode hides are filled too, because UIToLevel reads all of
        // them back. A hidden edit left with another level's text would be stored in this one.
        SetEditText(memoDataQuery, KLA_FromUnicodeString(L->DataQuery, P));
        SetEditText(txtFieldName, KLA_FromUnicodeString(L->FieldName, P));
        SetEditText(txtDataQueryFieldName, KLA_FromUnicodeString(L->DataQueryFieldName, P));
        SetEditText(txtCaptionFieldName, KLA_FromUnicodeString(L->CaptionFieldName, P));
        SetCheckBoxChecked(cbCaseSensitive, L->CaseSensitive);
        SetXBoxItemIndex(cmbSort, L->SortType);
        // In the other modes the range page is hidden and UIToLevel does not store a range, so its
        // controls may keep old contents.
        if (GetCrossTab().ColumnGenerationType == klcgtRange) {
            const TKLCrossTabRange R = KLCrossTabRangeOf(*L, Date(), Now());
            SetXBoxItemIndex(cmbValueType, R.Type);
            ShowRange(R);
        }
        // Filling the controls is not an edit. From here on the bits gather the parts the user
        // touches, until another level is loaded or a new value type sets them all.
        FRangeEdited = 0;
    }
    RepaintPreview();
}

void TfrmKLCrossTab::FillStepUnits(int Count, int Selected) {
    TStringList Units;
    // A count of 1 means a date range, which has a single unit; any other count lists the time
    // units. RangeFromUI reads the count back from the box, so the number of entries is part of
    // the state.
    if (Count == 1)
        Units.Add(QNA_GetSAsIs(KLCrossTabDateUnitText, ControlPanel()));
    else
        for (int I = 0; I < Count; ++I) Units.Add(QNA_GetSAsIs(KLCrossTabTimeUnitText(I), ControlPanel()));
    SetXBoxItems2(cmbDateTimeStep, Units);
    SetXBoxItemIndex(cmbDateTimeStep, Selected);
}

void TfrmKLCrossTab::ShowRange(const TKLCrossTabRange& R) {
    // One group is shown and filled; the controls of the hidden groups keep their earlier values.
    // A type that is neither a number nor a date or time is filled as Boolean.
    const bool Numbers = R.Type == klctvtInteger || R.Type == klctvtFloat;
    const bool Dates = R.Type == klctvtDate || R.Type == klctvtTime;
    panNumRange->SetVisible(Numbers);
    panBooleanRange->SetVisible(R.Type == klctvtBoolean);
    panDateTimeRange->SetVisible(Dates);
    if (Numbers) {
        const bool Whole = R.Type == klctvtInteger;
        InitSpin(*seNumFrom, true, Whole, R.NumFrom);
        InitSpin(*seNumTo, true, Whole, R.NumTo);
        // Only the step is kept from going below 0, while From and To may be negative.
        InitSpin(*seNumStep, false, Whole, R.NumStep);
    } else if (Dates) {
        for (TDateTimePicker* P : {dtpFrom, dtpTo}) P->SetKind(R.Type == klctvtDate ? dtkDate : dtkTime);
        dtpFrom->SetDateTime(R.DateTimeFrom);
        dtpTo->SetDateTime(R.DateTimeTo);
        InitSpin(*seDateTimeStep, false, false, R.DateTimeStep);
        FillStepUnits(R.StepUnitCount, R.StepUnit);
    } else {
        SetCheckBoxChecked(cbFrom, R.BoolFrom);
        SetCheckBoxChecked(cbTo, R.BoolTo);
    }
}

TKLCrossTabRange TfrmKLCrossTab::RangeFromUI() const {
    // Reads every group, hidden ones included, and Type says which of them counts. The index is
    // cast unchecked here, so the caller must first make sure a type is chosen, as UIToLevel does.
    TKLCrossTabRange R;
    R.Type = TKLCrossTabValueType(GetXBoxItemIndex(cmbValueType));
    R.NumFrom = double(seNumFrom->Value());
    R.NumTo = double(seNumTo->Value());
    R.NumStep = double(seNumStep->Value());
    R.BoolFrom = GetCheckBoxChecked(cbFrom);
    R.BoolTo = GetCheckBoxChecked(cbTo);
    R.DateTimeFrom = dtpFrom->DateTime();
    R.DateTimeTo = dtpTo->DateTime();
    R.DateTimeStep = double(seDateTimeStep->Value());
    R.StepUnit = GetXBoxItemIndex(cmbDateTimeStep);
    R.StepUnitCount = GetXBoxItemCount(cmbDateTimeStep);
    return R;
}

void TfrmKLCrossTab::cmbValueTypeClick() {
    const int I = GetXBoxItemIndex(cmbValueType);
    // No choice gives -1, which must not reach the cast below.
    if (I < 0 || I >= KLCrossTabValueTypeCount) return;
    {
        TFlagScope Updating(FUpdating);
        ShowRange(KLCrossTabRangeDefaults(TKLCrossTabValueType(I), Date()));
    }
    // A type the user picks starts from its defaults, which the level takes at once.
    if (FUpdating) return;
    // The defaults replace the whole range, so all its parts count as edited. The bits are set
    // after the filling scope has ended, as UIToLevel would return at once inside it.
    FRangeEdited = klctrpAll;
    UIToLevel(FLevel);
}

void TfrmKLCrossTab::LevelControlsChange(TObject& Sender) {
    if (FUpdating) return;
    // The bits add up: changing From and later Step leaves both marked, and each store passes the
    // whole set on. Edits of the other level controls leave the bits alone but store the level as
    // well.
    if (&Sender == seNumFrom || &Sender == dtpFrom || &Sender == cbFrom)
        FRangeEdited |= klctrpFrom;
    else if (&Sender == seNumTo || &Sender == dtpTo || &Sender == cbTo)
        FRangeEdited |= klctrpTo;
    else if (&Sender == seNumStep || &Sender == seDateTimeStep || &Sender == cmbDateTimeStep)
        FRangeEdited |= klctrpStep;
    UIToLevel(FLevel);
}

void TfrmKLCrossTab::UIToLevel(int Index) {
    if (FUpdating) return;
    TKLCrossTabLevel* L = Level(Index);
    if (!L) return;
    const UnicodeString FieldName = KLA_GetUnicodeString(GetEditText(txtFieldName), ControlPanel());
    if (FieldName != L->FieldName) {
        L->FieldName = FieldName;
        // When tvChange calls this, the selected node is already the next one. Comparing its data
        // with the level prevents the new node from being given the old level's name.
        if (TTreeNode* Node = tv->Selected(); Node && Node->Data == L)
            Node->SetText(KLCrossTabLevelNameForTree(*L, ControlPanel()));
    }
    L->CaptionFieldName = KLA_GetUnicodeString(GetEditText(txtCaptionFieldName), ControlPanel());
    L->DataQueryFieldName = KLA_GetUnicodeString(GetEditText(txtDataQueryFieldName), ControlPanel());
    L->DataQuery = KLA_GetUnicodeString(GetEditText(memoDataQuery), ControlPanel());
    L->CaseSensitive = GetCheckBoxChecked(cbCaseSensitive);
    // With nothing chosen in the box, the stored sort type is kept.
    if (const int Sort = GetXBoxItemIndex(cmbSort); Sort >= klrstNoSort && Sort <= klrstCaptionsDescending)
        L->SortType = TKLReportSortType(Sort);
    const int Type = GetXBoxItemIndex(cmbValueType);
    // FRangeEdited goes along with the values, so that the store can tell parts the user changed
    // from parts that were merely displayed. With the bits at 0, just passing through a level
    // counts as no edit of its range.
    if (GetCrossTab().ColumnGenerationType == klcgtRange && Type >= 0 && Type < KLCrossTabValueTypeCount)
        KLCrossTabStoreRange(*L, RangeFromUI(), FRangeEdited);
    RepaintPreview();
}

// ================================================================================== pickers

void TfrmKLCrossTab::SetFieldFromPicker(TEdit* Edit) {
    const UnicodeString Field = FFieldsPicker->SelectedField();
    // With no field selected in the picker, the edit keeps its text instead of being emptied.
    if (!Field.empty()) SetControlCaption(Edit, Field);
}

void TfrmKLCrossTab::btnSetFieldNameClick() {
    SetFieldFromPicker(txtFieldName);
}
void TfrmKLCrossTab::btnSetDataQueryFieldNameClick() {
    SetFieldFromPicker(txtDataQueryFieldName);
}
void TfrmKLCrossTab::btnSetCaptionFieldNameClick() {
    SetFieldFromPicker(txtCaptionFieldName);
}

// ================================================================================== texts

void TfrmKLCrossTab::Localize() {
    const TKLAControlPanel* P = ControlPanel();
    auto Text = [P](TQNMessageID Id) { return QNA_GetSAsIs(Id, P); };
    btnOk->SetCaption(KLA_GetSAsIs(KLATextOk, P));
    btnCancel->SetCaption(KLA_GetSAsIs(KLATextCancel, P));
    SetCaption(QNA_GetS(qnm_ct_Title, P));
    btnAddLevel->SetCaption(Text(qnm_ct_AddLevel));
    btnDeleteLevel->SetCaption(Text(qnm_ct_DeleteLevel));
    btnCheck->SetCaption(Text(qnm_rgr_Check));
    tsMain->SetCaption(Text(qnm_rgr_PageMain));
    tsOverview->SetCaption(Text(qnm_rgr_PageOverview));
    tsDataquery->SetCaption(Text(qnm_rgr_PageDataQuery));
    tsFields->SetCaption(Text(qnm_ct_PageFields));
    tsRange->SetCaption(Text(qnm_ct_PageRange));
    lblFirstRow->SetCaption(Text(qnm_ct_FirstRow));
    lblColumn->SetCaption(Text(qnm_ct_FirstCol));
    lblMaxTotalColCount->SetCaption(Text(qnm_ct_MaxTotalColCount));
    lblMaxColCount->SetCaption(Text(qnm_ct_MaxColCountPerLevel));
    lblColGenerationMode->SetCaption(Text(qnm_ct_ColGenerationMode));
    lblTextForEmptyCells->SetCaption(Text(qnm_ct_TextForEmptyCells));
    lblHighlightColor->SetCaption(Text(qnm_ct_HighlightColor));
    // UIToCrossTab casts the index in this box to the generation type, so the five texts must
    // follow the order of that enumeration. The sort and value type boxes below depend on their
    // enumerations in the same way.
    SetRunOfTexts(*cmbColumnGenerationType, qnm_ct_CGMAutoSeparate, 5, P);
    FDataQueryPicker->Localize();
    FFieldsPicker->Localize();
    btnSetFieldName->SetHint(Text(qnm_ct_SetFieldNameH));
    btnSetDataQueryFieldName->SetHint(Text(qnm_ct_SetDataQueryFieldNameH));
    btnSetCaptionFieldName->SetHint(Text(qnm_ct_SetCaptionFieldNameH));
    lblDataQuery->SetCaption(Text(qnm_dq_DataQuery));
    lblFieldName->SetCaption(Text(qnm_ct_FieldName));
    lblDataQueryFieldName->SetCaption(Text(qnm_ct_DataQueryFieldName));
    lblCaptionFieldName->SetCaption(Text(qnm_ct_CaptionFieldName));
    lblSort->SetCaption(Text(qnm_ct_SortColumns));
    SetRunOfTexts(*cmbSort, qnm_ct_SortNone, 5, P);
    cbCaseSensitive->SetCaption(Text(qnm_ct_CaseSensitive));
    lblPreview->SetCaption(Text(qnm_rgr_Preview));
    cbNoColor->SetCaption(Text(qnm_rgr_HideColors));
    lblValueType->SetCaption(Text(qnm_ct_ValueType));
    SetRunOfTexts(*cmbValueType, qnm_ct_VTInteger, KLCrossTabValueTypeCount, P);
    cbFrom->SetCaption(Text(qnm_ct_BoolFrom));
    cbTo->SetCaption(Text(qnm_ct_BoolTo));
    lblBooleanHint->SetCaption(Text(qnm_ct_BoolTip));
    for (TLabel* L : {lblNumFrom, lblDateTimeFrom}) L->SetCaption(Text(qnm_ct_From));
    for (TLabel* L : {lblNumTo, lblDateTimeTo}) L->SetCaption(Text(qnm_ct_To));
    for (TLabel* L : {lblNumStep, lblDateTimeStep}) L->SetCaption(Text(qnm_ct_Step));
    // Texts that follow the state: the tree, the note, the hint and the step units.
    if (!FReportTable) return;
    {
        const int Current = FLevel;
        // Rebuilding the tree leads to tvChange, and the flag keeps that from storing the controls
        // in a level just because the texts are refreshed.
        TFlagScope Updating(FUpdating);
        BuildTree(Current);  // the root view also fills the overview again
        // An empty box means that no date or time range has been shown yet. Otherwise the present
        // count tells which unit list to translate, and the chosen unit is kept by index.
        if (GetXBoxItemCount(cmbDateTimeStep) > 0)
            FillStepUnits(GetXBoxItemCount(cmbDateTimeStep) == 1 ? 1 : KLCrossTabTimeUnitCount,
                          GetXBoxItemIndex(cmbDateTimeStep));
    }
    lblFieldsHint->SetCaption(
        QNA_GetSAsIs(KLCrossTabLevelLayout(GetCrossTab().ColumnGenerationType).FieldsHint, P));
    // The only text this label is ever given is the note about adjusted values, so a caption that
    // is not empty can be replaced by the same note in the new language.
    if (!lblError->Caption().empty()) lblError->SetCaption(QNA_GetS(qnm_rgr_Adjusted, P));
}

// ================================================================================== layout

void TfrmKLCrossTab::DoFormResize() {
    // A resize can arrive before CreateControls has made the panel and the buttons, and during
    // zooming the positions are in between two scales.
    if (!panMain || !btnOk || FZooming) return;
    const int Zoom = ZoomPercent();
    // The strip below the panel is one and a half button heights: with buttons 30 high it is 45,
    // which at 100 % gives a gap of 2, the button, and 13 beneath it.
    panMain->SetBounds(panMain->Left(), panMain->Top(), ClientWidth() - 2 * panMain->Left(),
                       ClientHeight() - panMain->Top() - MulDiv(btnOk->Height(), 3, 2));
    const int Top = panMain->Top() + panMain->Height() + MulDiv(2, Zoom, 100);
    SetOKCancelHelpButtonsPositions(Top, panMain->Left() + panMain->Width(), MulDiv(5, Zoom, 100));
    btnCheck->SetBounds(panMain->Left(), Top, btnCheck->Width(), btnCheck->Height());
}

bool TfrmKLCrossTab::GetMyClientSize(int& Width, int& Height) {
    // Margins are mirrored: the left one is counted twice, and the gap above the buttons is
    // repeated below them. As created this gives 16 + 664 = 680 across and 585 + 25 + 2 = 612
    // down.
    Width = 2 * panMain->Left() + panMain->Width();
    const int Bottom = panMain->Top() + panMain->Height();
    Height = btnOk->Top() + btnOk->Height() + (btnOk->Top() - Bottom);
    return true;
}

void TfrmKLCrossTab::AdjustControlCoords() {
    // The main panel gets its size first, because the pickers and the centred overview take their
    // places inside it.
    DoFormResize();
    FDataQueryPicker->AdjustCoords(memoDataQuery);
    FFieldsPicker->AdjustCoords(nullptr);
    // Each set button stands beside the edit it fills.
    const std::pair<TButton*, TEdit*> SetButtons[] = {{btnSetFieldName, txtFieldName},
                                                      {btnSetDataQueryFieldName, txtDataQueryFieldName},
                                                      {btnSetCaptionFieldName, txtCaptionFieldName}};
    for (auto [Button, Edit] : SetButtons)
        Button->SetTop(Edit->Top() + (Edit->Height() - Button->Height()) / 2);
    CenterInParent(klOverview);
}

void TfrmKLCrossTab::ApplyZoomPercent() {
    struct TAnchoring {
        TControl* Control;
        TAnchors Anchors;
    };
    // Scaling changes the size of the form and its panels, and anchored controls would be
    // stretched by that as well as scaled themselves. They are therefore pinned to the top left
    // for the duration.
    const TAnchors Stretch = akLeft | akTop | akRight;
    const TAnchoring Resizing[] = {
        {panMain, akAll},
        {tv, akAll},
        {klPreview, akAll},
        {klOverview, akAll},
        {btnOk, akRight | akBottom},
        {btnCancel, akRight | akBottom},
        {btnUp, akRight | akBottom},
        {btnDown, akRight | akBottom},
        {btnAddLevel, akLeft | akRight | akBottom},
        {btnDeleteLevel, akLeft | akRight | akBottom},
        {cmbColumnGenerationType, Stretch},
        {txtTextForEmptyCells, Stretch},
        {txtFieldName, Stretch},
        {txtCaptionFieldName, Stretch},
        {cmbSort, Stretch},
        {cmbValueType, Stretch},
        {cbNoColor, akLeft | akBottom},
    };
    for (const TAnchoring& A : Resizing) A.Control->SetAnchors(akTopLeft);
    {
        // The form's new size must not place the main panel before the panel is scaled itself.
        TFlagScope Zooming(FZooming);
        TfrmKLBase::ApplyZoomPercent();
    }
    // The anchors come back from this table and not from the controls, so an entry must agree with
    // the anchors its control should have in use; changing them where the control is made is not
    // enough.
    for (const TAnchoring& A : Resizing) A.Control->SetAnchors(A.Anchors);
}
