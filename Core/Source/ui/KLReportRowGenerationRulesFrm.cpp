/*
 * Edits the row generation rules of a report table on a copy of that table, held in the preview's
 * document. Selecting a tree node drives the dialog: tvChange saves the pages into the rule shown
 * before, SetView picks the pages for the new node, and RuleToUI or ShowOverviewUI fills them. A
 * user's edit goes through RuleControlsChange, which marks the control in FEdited, and UIToRule
 * stores the marked controls at once. FReportTable->FSelectedRule names the rule that the pages
 * belong to and is null while the overview is shown. Init has to succeed before rules can be
 * edited.
 */
#include "KLReportRowGenerationRulesFrm.h"

#include <cmath>

#include "KLReportDataProvider.h"
#include "KLReportActions.h"
#include "KLReportDocObject.h"
#include "KLReportInfo.h"
#include "Klreportuifuncs.h"
#include "kalamos/KLEdit.h"
#include "kalamosactions/KLAStrings.h"
#include "kalamosactions/ui/KLAMessageBox.h"
#include "vcl/nonvisual/KLDialogs.h"

namespace {

// Texts of the actions library: OK, Cancel and the title of error boxes.
constexpr int klaOk = 324, klaCancel = 325, klaErrorTitle = 342;
// The native-format options that are off while the table is copied.
constexpr uint32_t CopyOptionsOff = 0x1800;
// The colour every cell of the preview takes while cell colours are hidden.
constexpr TColor HiddenCellsColor = 0xEEEEEE;

// The bounds are set on the parent before the anchors, so anchoring starts from the control's
// intended place. The form owns the control, whatever Parent is.
template <class T>
T* Make(TfrmKLRowGenerationRules* Form, TWinControl* Parent, int Left, int Top, int Width, int Height,
        TAnchors Anchors = akTopLeft) {
    auto* C = new T(Form);
    C->SetParent(Parent);
    C->SetBounds(Left, Top, Width, Height);
    C->SetAnchors(Anchors);
    return C;
}

// FocusControl must exist already, which is why CreateControls makes an edit before the label that
// stands above it.
TLabel* MakeLabel(TfrmKLRowGenerationRules* Form, TWinControl* Parent, int Left, int Top,
                  TWinControl* FocusControl = nullptr) {
    auto* L = Make<TLabel>(Form, Parent, Left, Top, 100, 15);
    if (FocusControl) L->SetFocusControl(FocusControl);
    return L;
}

// A label that wraps within the page's width.
TLabel* MakeNote(TfrmKLRowGenerationRules* Form, TWinControl* Parent, int Left, int Top, int Height,
                 TColor Color = clDefault) {
    // The width leaves the same margin at both sides: on a page 400 wide, a note at 8 gets 400 -
    // 16 = 384. AutoSize is off so that the given height is kept while the text wraps.
    auto* L = Make<TLabel>(Form, Parent, Left, Top, Parent->ClientWidth() - 2 * Left, Height,
                           akLeft | akTop | akRight);
    L->AutoSize = false;
    L->SetWordWrap(true);
    TControlFont F = L->Font();
    F.Color = Color;
    L->SetFont(F);
    return L;
}

// Min and Max are starting limits; RuleToUI sets narrower or wider ones to suit the rule and the
// table.
TKLSpinEdit* MakeSpin(TfrmKLRowGenerationRules* Form, TWinControl* Parent, int Left, int Top, int Min,
                      int Max) {
    auto* S = Make<TKLSpinEdit>(Form, Parent, Left, Top, 80, 23);
    S->SetIntegerOnly(true);
    S->SetDigits(0);
    S->SetIncrement(1);
    S->SetMinValue(Min);
    S->SetMaxValue(Max);
    return S;
}

TTabSheet* MakePage(TfrmKLRowGenerationRules* Form, TPageControl* Pages) {
    auto* Page = new TTabSheet(Form);
    Page->SetPageControl(Pages);
    return Page;
}

}  // namespace

KL_IMPLEMENT_CLASS(TfrmKLRowGenerationRules, TfrmKLBase) {}

TfrmKLRowGenerationRules::TfrmKLRowGenerationRules(TComponent* AOwner, TKLAControlPanel* ControlPanel,
                                                   bool UseThemes)
    : TfrmKLBase(AOwner, ControlPanel, UseThemes) {
    KLRRegisterHelpKeywords();
}

// ---- making the form -----------------------------------------------------------------------------

void TfrmKLRowGenerationRules::CreateControls() {
    SetBorderStyle(bsSizeable);
    SetConstraints({620, 550, 0, 0});
    SetBounds(Left(), Top(), 643, 548);
    ShowHint = true;
    HelpContext = klrhcRowGenerationRules;

    MakeOkCancelButtons(btnOk, btnCancel);
    btnOk->SetBounds(483, 516, 75, 25);
    btnCancel->SetBounds(563, 516, 75, 25);
    btnOk->OnClick = [this](TObject& S) { btnOkClick(S); };

    panMain = Make<TPanel>(this, this, 8, 8, 627, 500, akAll);
    panPreview = Make<TPanel>(this, panMain, 0, 300, 627, 200);
    panPreview->SetAlign(alBottom);
    // Its top of 295 lies above the preview's 300, so that when both align to the bottom the
    // splitter stays on the preview's upper edge.
    Splitter1 = Make<TSplitter>(this, panMain, 0, 295, 627, 5);
    Splitter1->SetAlign(alBottom);
    Splitter1->OnCanResize = [this](TObject& S, int& NewSize, bool& Accept) {
        Splitter1CanResize(S, NewSize, Accept);
    };
    panRules = Make<TPanel>(this, panMain, 0, 0, 627, 295);
    panRules->SetAlign(alClient);

    // The preview.
    lblPreview = MakeLabel(this, panPreview, 0, 4);
    klPreview = Make<TKalamos>(this, panPreview, 0, 22, 627, 150, akAll);
    klPreview->SetVCenter(true);
    cbNoColor = Make<TCheckBox>(this, panPreview, 0, 177, 400, 21, akLeft | akBottom);
    cbNoColor->OnClick = [this](TObject& S) { cbNoColorClick(S); };

    // The tree and its buttons.
    panTree = Make<TPanel>(this, panRules, 0, 0, 185, 295);
    panTree->SetAlign(alLeft);
    Splitter2 = Make<TSplitter>(this, panRules, 185, 0, 5, 295);
    Splitter2->SetAlign(alLeft);
    tv = Make<TTreeView>(this, panTree, 0, 0, 185, 207, akAll);
    tv->OnChange = [this](TObject& S, TTreeNode* N) { tvChange(S, N); };
    btnAddRule = Make<TButton>(this, panTree, 0, 211, 185, 25, akLeft | akRight | akBottom);
    btnAddSubRule = Make<TButton>(this, panTree, 0, 240, 185, 25, akLeft | akRight | akBottom);
    btnDeleteRule = Make<TButton>(this, panTree, 0, 269, 127, 25, akLeft | akRight | akBottom);
    btnRuleDown = Make<TButton>(this, panTree, 131, 269, 25, 25, akRight | akBottom);
    btnRuleUp = Make<TButton>(this, panTree, 160, 269, 25, 25, akRight | akBottom);
    btnRuleDown->SetCaption(u"\u25BC");
    btnRuleUp->SetCaption(u"\u25B2");
    btnAddRule->OnClick = [this](TObject& S) { btnAddRuleClick(S); };
    btnAddSubRule->OnClick = [this](TObject& S) { btnAddSubRuleClick(S); };
    btnDeleteRule->OnClick = [this](TObject& S) { btnDeleteRuleClick(S); };
    btnRuleUp->OnClick = [this](TObject& S) { btnRuleUpClick(S); };
    btnRuleDown->OnClick = [this](TObject& S) { btnRuleDownClick(S); };

    pc = Make<TPageControl>(this, panRules, 190, 0, 437, 295);
    pc->SetAlign(alClient);
    tsMain = MakePage(this, pc);
    tsDataquery = MakePage(this, pc);
    tsColCopy = MakePage(this, pc);
    tsCrossTab = MakePage(this, pc);
    tsSubRule = MakePage(this, pc);
    tsOverview = MakePage(this, pc);
    // Measured once on the Main page and used for the others, as they all lie in the same page
    // control.
    const int W = tsMain->ClientWidth();

    // Main.
    txtName = Make<TEdit>(this, tsMain, 8, 24, W - 16, 23, akLeft | akTop | akRight);
    lblRuleName = MakeLabel(this, tsMain, 8, 8, txtName);
    seFirstRow = MakeSpin(this, tsMain, 8, 72, 1, 1000);
    lblFirstRow = MakeLabel(this, tsMain, 8, 56, seFirstRow);
    seRowCount = MakeSpin(this, tsMain, 128, 72, 1, 1000);
    lblRowCount = MakeLabel(this, tsMain, 128, 56, seRowCount);
    cmbHighlight = Make<TKLColorCombo>(this, tsMain, 8, 120, 200, 23);
    lblHighlightColor = MakeLabel(this, tsMain, 8, 104, cmbHighlight);
    cbEssential = Make<TCheckBox>(this, tsMain, 8, 152, W - 16, 21, akLeft | akTop | akRight);
    lblRowError = MakeNote(this, tsMain, 8, 178, 18, clRed);
    lblNoSubrules = MakeNote(this, tsMain, 8, 198, 34);
    lblNoSubrules->SetVisible(false);
    btnCheck = Make<TButton>(this, tsMain, 8, tsMain->ClientHeight() - 33, 90, 25, akLeft | akBottom);
    btnCheck->OnClick = [this](TObject& S) { btnCheckClick(S); };

    // Data query: the picker at the left, the memo beside it.
    const TKLDataQueryPickerControls Dq = MakeDataQueryPickerControls(*tsDataquery, true);
    panHelperDataQuery = Dq.Panel;
    spltDataQuery = Dq.Splitter;
    lblTablesDataQuery = Dq.lblTables;
    lstTablesDataQuery = Dq.Tables;
    lblFieldsDataQuery = Dq.lblFields;
    lstFieldsDataQuery = Dq.Fields;
    btnInsertTableInDataQuery = Dq.TableButton;
    btnInsertFieldInDataQuery = Dq.FieldButton;
    auto* panDataQuery = Make<TPanel>(this, tsDataquery, 190, 0, W - 190, tsDataquery->ClientHeight());
    panDataQuery->SetAlign(alClient);
    memoDataQuery = Make<TMemo>(this, panDataQuery, 8, 24, panDataQuery->ClientWidth() - 16,
                                panDataQuery->ClientHeight() - 32, akAll);
    lblDataQuery = MakeLabel(this, panDataQuery, 8, 8, memoDataQuery);
    // This picker gets the memo to insert into, so the form needs no handlers of its own for its
    // buttons.
    FDataQueryPicker = std::make_unique<TKLDataQueryPicker>(Dq, memoDataQuery, ControlPanel());

    // Columns.
    lblColCopyInfo = MakeNote(this, tsColCopy, 8, 8, 32);
    // A box is 80 wide, so starting at W - 96 leaves 16 pixels at the right edge; the anchors set
    // below keep that distance when the page is resized.
    const int SpinLeft = W - 96;
    seCopyFirstCol = MakeSpin(this, tsColCopy, SpinLeft, 44, 1, 1000);
    seCopyColCount = MakeSpin(this, tsColCopy, SpinLeft, 72, 0, 1000);
    seCopySpacingColCount = MakeSpin(this, tsColCopy, SpinLeft, 100, 0, 1000);
    seCopyMaxCount = MakeSpin(this, tsColCopy, SpinLeft, 128, 0, 1000);
    for (TKLSpinEdit* S : {seCopyFirstCol, seCopyColCount, seCopySpacingColCount, seCopyMaxCount})
        S->SetAnchors(akTop | akRight);
    lblCopyFirstCol = MakeLabel(this, tsColCopy, 8, 48, seCopyFirstCol);
    lblCopyColCount = MakeLabel(this, tsColCopy, 8, 76, seCopyColCount);
    lblCopySpacingColCount = MakeLabel(this, tsColCopy, 8, 104, seCopySpacingColCount);
    lblCopyMaxCount = MakeLabel(this, tsColCopy, 8, 132, seCopyMaxCount);
    lblCopyMaxCountHint = MakeLabel(this, tsColCopy, 8, 150);
    lblColCopyError = MakeNote(this, tsColCopy, 8, 178, 18, clRed);
    lblColCopyingRes = MakeNote(this, tsColCopy, 8, 200, 34);

    // Cross tabulation: the key-field picker at the left, the settings beside it.
    const TKLDataQueryPickerControls Kf = MakeDataQueryPickerControls(*tsCrossTab, false);
    panHelperCrossTab = Kf.Panel;
    spltCrossTab = Kf.Splitter;
    lblTablesKeyFields = Kf.lblTables;
    lstTablesKeyFields = Kf.Tables;
    lblFieldsKeyFields = Kf.lblFields;
    lstFieldsKeyFields = Kf.Fields;
    btnAddKeyField = Kf.FieldButton;
    auto* panKeyFields = Make<TPanel>(this, tsCrossTab, 190, 0, W - 190, tsCrossTab->ClientHeight());
    panKeyFields->SetAlign(alClient);
    const int KW = panKeyFields->ClientWidth();
    cbAllowSummaryCols = Make<TCheckBox>(this, panKeyFields, 8, 8, KW - 16, 21, akLeft | akTop | akRight);
    cbAllowSummaryRows = Make<TCheckBox>(this, panKeyFields, 8, 32, KW - 16, 21, akLeft | akTop | akRight);
    txtKeyFields = Make<TEdit>(this, panKeyFields, 8, 80, KW - 16, 23, akLeft | akTop | akRight);
    lblKeyFields = MakeLabel(this, panKeyFields, 8, 62, txtKeyFields);
    lblCrossTabHint = MakeNote(this, panKeyFields, 8, 112, 120);
    // Without an edit to insert into, the picker only serves to choose a field. The form connects
    // the double-click and the button itself, after the picker is made, so that its own handlers
    // are the ones in place.
    FKeyFieldPicker = std::make_unique<TKLDataQueryPicker>(Kf, nullptr, ControlPanel());
    lstFieldsKeyFields->OnDblClick = [this](TObject& S) { btnAddKeyFieldClick(S); };
    btnAddKeyField->OnClick = [this](TObject& S) { btnAddKeyFieldClick(S); };

    // Subrule properties.
    seSkipLeftColCount = MakeSpin(this, tsSubRule, SpinLeft, 8, 0, 1000);
    seSkipRightColCount = MakeSpin(this, tsSubRule, SpinLeft, 36, 0, 1000);
    for (TKLSpinEdit* S : {seSkipLeftColCount, seSkipRightColCount}) S->SetAnchors(akTop | akRight);
    lblSkipLeftColCount = MakeLabel(this, tsSubRule, 8, 12, seSkipLeftColCount);
    lblSkipRightColCount = MakeLabel(this, tsSubRule, 8, 40, seSkipRightColCount);
    clMergeWithPrevious = Make<TCheckBox>(this, tsSubRule, 8, 68, W - 16, 21, akLeft | akTop | akRight);
    lblSubruleError = MakeNote(this, tsSubRule, 8, 96, 18, clRed);

    // Overview.
    klOverview = Make<TKalamos>(this, tsOverview, 8, 8, W - 16, tsOverview->ClientHeight() - 16, akAll);
    klOverview->SetBackgroundColor(clInfoBk);

    // Every rule control writes into the selected rule as soon as it changes.
    for (TCustomEdit* E : std::initializer_list<TCustomEdit*>{txtName, memoDataQuery, txtKeyFields})
        E->OnChange = [this](TObject& S) { RuleControlsChange(S); };
    for (TCheckBox* B : {cbEssential, cbAllowSummaryCols, cbAllowSummaryRows, clMergeWithPrevious})
        B->OnClick = [this](TObject& S) { RuleControlsChange(S); };
    // Going through NumberEdit connects each number field of the enumeration, so a box added there
    // is connected here without further change.
    for (int F = 0; F < KLRuleNumberFieldCount; ++F)
        NumberEdit(TKLRuleNumberField(F))->OnChange = [this](TObject& S) { RuleControlsChange(S); };
    cmbHighlight->OnColorChange = [this](TObject& S) { RuleControlsChange(S); };
}

// FCurrentView starts as cvNone, which differs from each real view, so the first SetView really
// sets up the pages and buttons.
void TfrmKLRowGenerationRules::FormCreate() {
    KLReportSetHighlightRules(klPreview->Document(), true);
    FCurrentView = cvNone;
    PrepareOverviewKLStyle();
    TfrmKLBase::FormCreate();
    AdjustControlCoords();
}

void TfrmKLRowGenerationRules::PrepareOverviewKLStyle() {
    KLPrepareInfoTableStyle(klOverview->GetKLStyle(), GetControlPanel().DialogFontName,
                            GetControlPanel().DialogFontSize);
}

// The main panel is sized first, because the pickers and the overview are then laid out inside it.
void TfrmKLRowGenerationRules::AdjustControlCoords() {
    DoFormResize();
    FDataQueryPicker->AdjustCoords(memoDataQuery);
    FKeyFieldPicker->AdjustCoords(nullptr);
    CenterInParent(klOverview);
}

// The array is indexed by the enumeration, so its order must be that of TKLRuleNumberField. A
// field added there needs its box at the same place here, or the handlers and RuleToUI would get a
// wrong or null pointer.
TKLSpinEdit* TfrmKLRowGenerationRules::NumberEdit(TKLRuleNumberField Field) const {
    TKLSpinEdit* const Edits[KLRuleNumberFieldCount] = {
        seFirstRow,     seRowCount,         seCopyFirstCol,     seCopyColCount, seCopySpacingColCount,
        seCopyMaxCount, seSkipLeftColCount, seSkipRightColCount};
    return Edits[Field];
}

// Gives the bit of FEdited that belongs to a control, or -1 for a control that holds no rule
// value. The array has to follow the order of the rc constants, since the position found is used
// as the bit number; the number boxes come after them.
int TfrmKLRowGenerationRules::RuleControlOf(const TObject& Sender) const {
    const TObject* const Controls[rcNumbers] = {txtName,      memoDataQuery,      cmbHighlight,
                                                cbEssential,  cbAllowSummaryCols, cbAllowSummaryRows,
                                                txtKeyFields, clMergeWithPrevious};
    for (int I = 0; I < rcNumbers; ++I)
        if (Controls[I] == &Sender) return I;
    for (int F = 0; F < KLRuleNumberFieldCount; ++F)
        if (NumberEdit(TKLRuleNumberField(F)) == &Sender) return NumberControl(TKLRuleNumberField(F));
    return -1;
}

// ---- texts ---------------------------------------------------------------------------------------

void TfrmKLRowGenerationRules::Localize() {
    TfrmKLBase::Localize();
    const TKLAControlPanel* P = ControlPanel();
    btnOk->SetCaption(KLA_GetSAsIs(klaOk, P));
    btnCancel->SetCaption(KLA_GetSAsIs(klaCancel, P));
    SetCaption(QNA_GetS(qnm_rgr_Title, P));
    const struct {
        TControl* Control;
        TQNMessageID Id;
    } Captions[] = {
        {btnAddRule, qnm_rgr_AddRule},
        {btnAddSubRule, qnm_rgr_AddSubRule},
        {btnDeleteRule, qnm_rgr_Delete},
        {btnCheck, qnm_rgr_Check},
        {lblRuleName, qnm_rgr_RuleName},
        {lblFirstRow, qnm_rgr_FirstRow},
        {lblRowCount, qnm_rgr_RowCount},
        {lblHighlightColor, qnm_rgr_HighlightColor},
        {cbEssential, qnm_rgr_EssentialRule},
        {lblNoSubrules, qnm_rgr_NoSubrules},
        {tsMain, qnm_rgr_PageMain},
        {tsDataquery, qnm_rgr_PageDataQuery},
        {tsColCopy, qnm_rgr_PageColumns},
        {tsCrossTab, qnm_rgr_PageCrossTab},
        {tsSubRule, qnm_rgr_PageSubruleProps},
        {tsOverview, qnm_rgr_PageOverview},
        {lblDataQuery, qnm_dq_DataQuery},
        {lblColCopyInfo, qnm_rgr_ColCopyInfo},
        {lblCopyFirstCol, qnm_rgr_CopyFirstCol},
        {lblCopyColCount, qnm_rgr_CopyColCount},
        {lblCopySpacingColCount, qnm_rgr_CopySpacingColCount},
        {lblCopyMaxCount, qnm_rgr_CopyMaxCount},
        {lblCopyMaxCountHint, qnm_rgr_CopyMaxCountHint},
        {cbAllowSummaryCols, qnm_rgr_AllowSummaryCols},
        {cbAllowSummaryRows, qnm_rgr_AllowSummaryRows},
        {lblKeyFields, qnm_rgr_KeyFields},
        {lblCrossTabHint, qnm_rgr_CrossTabHint},
        {lblSkipLeftColCount, qnm_rgr_SkipLeftColCount},
        {lblSkipRightColCount, qnm_rgr_SkipRightColCount},
        {clMergeWithPrevious, qnm_rgr_MergeWithPrevious},
        {lblPreview, qnm_rgr_Preview},
        {cbNoColor, qnm_rgr_HideColors},
    };
    for (const auto& C : Captions) C.Control->SetCaption(QNA_GetSAsIs(C.Id, P));
    FDataQueryPicker->Localize();
    FKeyFieldPicker->Localize();
    btnAddKeyField->SetHint(QNA_GetSAsIs(qnm_rgr_AddKeyFieldH, P));
    // The tree and the overview follow the language too, once there is a tree.
    if (!FReportTable) return;
    // ShowOverviewUI returns at once while the overview is the current view, so the view is
    // forgotten here to have its texts built again in the new language.
    if (FCurrentView == cvOverview) FCurrentView = cvNone;
    // SelectedRule is evaluated before BuildTree clears the tree, so the same rule is selected
    // again afterwards.
    BuildTree(SelectedRule());
}

UnicodeString TfrmKLRowGenerationRules::GetRuleNameForTree(const TKLRowGenerationCustomRule& Rule) const {
    return KLRuleNameForTree(Rule, ControlPanel());
}

// ---- sizes and zoom ------------------------------------------------------------------------------

void TfrmKLRowGenerationRules::DoFormResize() {
    // While zooming, the form and the main panel are scaled each by itself.
    if (!panMain || !btnOk || FZooming) return;
    const int Zoom = ZoomPercent();
    // The left margin is repeated at the right, and one and a half button heights stay free below
    // the panel: for a button of 25 that is 37.5, rounded to 38. The buttons are placed afterwards
    // because their position is taken from the panel's new edges.
    panMain->SetBounds(panMain->Left(), panMain->Top(), ClientWidth() - 2 * panMain->Left(),
                       ClientHeight() - panMain->Top() - MulDiv(btnOk->Height(), 3, 2));
    SetOKCancelHelpButtonsPositions(panMain->Top() + panMain->Height() + MulDiv(2, Zoom, 100),
                                    panMain->Left() + panMain->Width(), MulDiv(5, Zoom, 100));
}

// The space under the buttons is made equal to the space above them. With the panel at 8 and 500
// high and OK at 516, the gap is 516 - 8 - 500 = 8, so the height is 516 + 25 + 8 = 549; the width
// is 2 * 8 + 627 = 643.
bool TfrmKLRowGenerationRules::GetMyClientSize(int& Width, int& Height) {
    Width = 2 * panMain->Left() + panMain->Width();
    Height = btnOk->Top() + btnOk->Height() + (btnOk->Top() - panMain->Top() - panMain->Height());
    return true;
}

// Keeps the area above the preview higher than 220 pixels, scaled by zoom and screen density: 100
// % at 96 pixels per inch gives 220 * 9600 / 9600 = 220, and 150 % gives 330. In a panel 500 high,
// a preview of 279 is accepted (221 remain) and one of 280 is refused.
void TfrmKLRowGenerationRules::Splitter1CanResize(TObject&, int& NewSize, bool& Accept) {
    Accept = MulDiv(220, ZoomPercent() * GetCurrentPPI(), 9600) < panMain->Height() - NewSize;
}

// Pins the anchored controls to the top left while the base scales everything, as anchors would
// otherwise stretch them a second time when their parents grow. Afterwards each gets its anchors
// back, so a control added to Pinned must also be added to one of the groups below, and those
// groups must agree with CreateControls.
void TfrmKLRowGenerationRules::ApplyZoomPercent() {
    TControl* const Pinned[] = {panMain,       btnOk,         btnCancel,  tv,          btnAddRule,
                                btnAddSubRule, btnDeleteRule, btnRuleUp,  btnRuleDown, txtName,
                                txtKeyFields,  klPreview,     klOverview, cbNoColor};
    for (TControl* C : Pinned) C->SetAnchors(akTopLeft);
    // Makes DoFormResize return early while the sizes of the form and the panel do not match yet.
    FZooming = true;
    TfrmKLBase::ApplyZoomPercent();
    FZooming = false;
    for (TControl* C : {static_cast<TControl*>(panMain), static_cast<TControl*>(tv),
                        static_cast<TControl*>(klPreview), static_cast<TControl*>(klOverview)})
        C->SetAnchors(akAll);
    for (TControl* C : {static_cast<TControl*>(btnOk), static_cast<TControl*>(btnCancel),
                        static_cast<TControl*>(btnRuleUp), static_cast<TControl*>(btnRuleDown)})
        C->SetAnchors(akRight | akBottom);
    for (TButton* B : {btnAddRule, btnAddSubRule, btnDeleteRule}) B->SetAnchors(akLeft | akRight | akBottom);
    for (TEdit* E : {txtName, txtKeyFields}) E->SetAnchors(akLeft | akTop | akRight);
    cbNoColor->SetAnchors(akLeft | akBottom);
}

// ---- Init and the pickers --------------------------------------------------------------------------

bool TfrmKLRowGenerationRules::Init(TCustomKalamosEdit* Editor, TKLReportTableItemInfo* Table,
                                    TKLReportDataProvider* DataProvider, TColorDialog* ColorDialog) {
    // The colour dialog and the provider are taken even when the call then fails. False means that
    // there was no editor, no table or no copy, and FReportTable is then not set by this call.
    cmbHighlight->SetColorDialog(ColorDialog);
    FDataProvider = DataProvider;
    if (!Editor || !Table) return false;
    // The preview takes over the editor's styles before the table is copied, because a document
    // refers to its styles by number, as ParaNo below does.
    klPreview->GetKLStyle().AssignStyles(Editor->GetKLStyle());
    TKLDataRootProperties& Own = Editor->GetKLData().GetRootProperties();
    // Taken before the editor's options are reduced below, so the preview gets the full set.
    klPreview->GetKLData().GetRootProperties().KLFOptions = Own.KLFOptions;
    klPreview->GetKLData().GetRootProperties().DocumentPixelsPerInch = Own.DocumentPixelsPerInch;
    {
        // The editor's options go back whatever happens while the copy is made.
        struct TRestore {
            TKLDataRootProperties& Props;
            uint32_t Saved;
            ~TRestore() { Props.KLFOptions = Saved; }
        } Restore{Own, Own.KLFOptions};
        Own.KLFOptions &= ~CopyOptionsOff;
        std::unique_ptr<TKLReportTableItemInfo> Copy = KLRMakeTableCopy(klPreview->Document(), *Table);
        if (!Copy) return false;
        TKLStringList TableNames;
        try {
            if (FDataProvider) FDataProvider->GetTableList(TableNames);
        } catch (...) {
            // A provider that fails offers the tables it listed so far.
        }
        FDataQueryPicker->InitHelper(FDataProvider, TableNames);
        FKeyFieldPicker->InitHelper(FDataProvider, TableNames);
        // The table is centred through a paragraph style: style 0 is copied, its alignment
        // changed, and MakeParaStyle gives the number of the style to use. Style 0 itself is not
        // altered.
        TParaInfo Centered = klPreview->GetKLStyle().ParaStyles.at(0);
        Centered.Alignment = klaCenter;
        Copy->ParaNo = klPreview->GetKLStyle().MakeParaStyle(Centered);
        // The plain pointer is taken before the copy is moved into the document, which owns it
        // from then on. It is valid only as long as the table stays in the preview.
        FReportTable = Copy.get();
        klPreview->Document().AddItem(UnicodeString(), std::move(Copy));
    }
    klPreview->Format();
    // No rule is asked for, so the root node is selected and the dialog opens on the overview.
    BuildTree(nullptr);
    lblNoSubrules->SetVisible(KLCrossTabLevelCount(*FReportTable) > 0 && HasSubRules());
    return true;
}

void TfrmKLRowGenerationRules::btnAddKeyFieldClick(TObject&) {
    // With no field selected the text stays as it is, but the focus still goes to the edit, with
    // the caret at its end, so that typing can go on from there.
    const UnicodeString Field = FKeyFieldPicker->SelectedField();
    if (!Field.empty()) SetEditText(txtKeyFields, KLAppendKeyField(GetEditText(txtKeyFields), Field));
    txtKeyFields->SetFocus();
    txtKeyFields->SetSelStart(static_cast<int>(txtKeyFields->Text().size()));
}

// ---- the tree and the views ------------------------------------------------------------------------

TKLRowGenerationRules& TfrmKLRowGenerationRules::GetRules() const {
    // Needs a table; callers that can run before Init test FReportTable first.
    return FReportTable->RowGenerationRules();
}

bool TfrmKLRowGenerationRules::HasSubRules() const {
    return FReportTable && KLRulesHaveSubRules(*FReportTable);
}

// Null both when nothing is selected and when the root is, since the root node carries no rule.
// Callers that must tell these apart test tv->Selected() themselves.
TKLRowGenerationCustomRule* TfrmKLRowGenerationRules::SelectedRule() const {
    TTreeNode* N = tv->Selected();
    return N ? static_cast<TKLRowGenerationCustomRule*>(N->Data) : nullptr;
}

// Adds the rule and then, by recursion, its subrules beneath it at any depth. The node holds a
// plain pointer to the rule, so the tree has to be built again once a rule is deleted.
void TfrmKLRowGenerationRules::AddRuleNode(TTreeNode* Parent, TKLRowGenerationCustomRule* Rule) {
    TTreeNode* Node = tv->AddChild(Parent, GetRuleNameForTree(*Rule), Rule);
    for (int I = 0; I < Rule->SubRules().Count(); ++I) AddRuleNode(Node, Rule->SubRules().GetItem(I));
}

// Builds all nodes anew and selects the node of Rule; null, or a rule that is not in the tree,
// selects the root. Rule is only compared as a pointer here.
void TfrmKLRowGenerationRules::BuildTree(TKLRowGenerationCustomRule* Rule) {
    tv->BeginUpdate();
    tv->Clear();
    TTreeNode* Root = tv->AddChild(nullptr, QNA_GetSAsIs(qnm_rgr_Rules, ControlPanel()));
    for (int I = 0; I < GetRules().Count(); ++I) AddRuleNode(Root, GetRules().GetItem(I));
    TTreeNode* Select = Root;
    for (TTreeNode* N = Root; N; N = N->GetNext())
        if (Rule && N->Data == Rule) Select = N;
    tv->FullExpand();
    tv->EndUpdate();
    // Comes last, so that tvChange, which fills the pages, works on the complete tree.
    tv->SetSelected(Select);
}

void TfrmKLRowGenerationRules::tvChange(TObject&, TTreeNode* Node) {
    // The tree has already moved on to Node, so the rule to save is taken from FSelectedRule and
    // not from the selection. That is why FSelectedRule must never be left pointing at a deleted
    // rule.
    UIToRule(FReportTable ? FReportTable->FSelectedRule : nullptr);
    auto* Rule = Node ? static_cast<TKLRowGenerationCustomRule*>(Node->Data) : nullptr;
    if (!Rule) {
        ShowOverviewUI();
        return;
    }
    SetView(Rule->GetParentRule() ? cvNestedRule : cvRootRule);
    RuleToUI(Rule);
}

void TfrmKLRowGenerationRules::SetView(TCurrentView View) {
    // Pages change only with the kind of view. Going from one top-level rule to another therefore
    // keeps the page the user is on, such as Data query, while a change from a rule to a subrule
    // returns to Main.
    if (View != FCurrentView) {
        // Cross tabulation excludes copied columns and subrules: the Columns page is hidden and no
        // subrule can be added.
        const bool CrossTab = KLCrossTabLevelCount(*FReportTable) > 0;
        const bool Shown[] = {View != cvOverview,               // Main
                              View != cvOverview,               // Data query
                              View == cvRootRule && !CrossTab,  // Columns
                              View == cvRootRule,               // Cross tabulation
                              View == cvNestedRule,             // Subrule properties
                              View == cvOverview};              // Overview
        TTabSheet* const Pages[] = {tsMain, tsDataquery, tsColCopy, tsCrossTab, tsSubRule, tsOverview};
        // Shown and Pages run in parallel, so a new page needs an entry at the same place in both,
        // and the count here raised.
        for (int I = 0; I < 6; ++I) Shown[I] ? ShowTabSheet(Pages[I]) : HideTabSheet(Pages[I]);
        SetPageControlActivePage(pc, View == cvOverview ? tsOverview : tsMain);
        btnAddSubRule->SetEnabled(View != cvOverview && !CrossTab);
        btnDeleteRule->SetEnabled(View != cvOverview);
        FCurrentView = View;
    }
    // Done even when the view is unchanged, because another rule of the same kind can have other
    // neighbours.
    UpdateRuleButtons();
}

// Rules move only among their siblings. Of three rules on one level the first can go down, the
// last up and the middle one both ways; on the root both buttons are off.
void TfrmKLRowGenerationRules::UpdateRuleButtons() {
    TTreeNode* N = tv->Selected();
    const bool Rule = N && N->Data;
    btnRuleUp->SetEnabled(Rule && N->GetPrevSibling());
    btnRuleDown->SetEnabled(Rule && N->GetNextSibling());
}

void TfrmKLRowGenerationRules::ShowOverviewUI() {
    // The content is built only on entering the overview. It does not go stale, because changing a
    // rule means selecting it, which leaves this view.
    if (FCurrentView == cvOverview) return;
    SetView(cvOverview);
    // From here UIToRule has no rule to write to, so nothing on the hidden pages is stored.
    FReportTable->FSelectedRule = nullptr;
    klPreview->Invalidate();
    klOverview->Clear();
    // An empty rule list gets three introductory texts in place of the table of rules.
    if (GetRules().Count() == 0) {
        for (TQNMessageID Id : {qnm_rgr_Overview1, qnm_rgr_Overview2, qnm_rgr_Overview3})
            klOverview->Document().AddNLW(QNA_GetS(Id, ControlPanel()), 0, 0);
    } else {
        std::unique_ptr<TKLTableItemInfo> Info = MakeInfoTable(klPreview->Document(), klOverview->Document(),
                                                               TKLInfoTableStyles{}, true, ControlPanel());
        KLPresentInfoTable(*Info);
        klOverview->Document().AddItem(UnicodeString(), std::move(Info));
    }
    klOverview->Format();
}

// ---- between the controls and the rule ---------------------------------------------------------------

void TfrmKLRowGenerationRules::RuleToUI(TKLRowGenerationCustomRule* Rule) {
    // While this is set, the change events of the controls being filled do not count as edits.
    // Done clears it on every way out, as a flag left set would stop all later edits from being
    // stored.
    FUpdatingRule = true;
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } Done{FUpdatingRule};
    // The marks belong to the rule shown before. Kept, they would let the next UIToRule write
    // controls the user has not touched into this rule.
    FEdited.reset();
    SetEditText(txtName, KLA_FromUnicodeString(Rule->Name, ControlPanel()));
    SetEditText(memoDataQuery, KLA_FromUnicodeString(Rule->DataQuery, ControlPanel()));
    for (int F = 0; F < KLRuleNumberFieldCount; ++F) {
        const auto Field = TKLRuleNumberField(F);
        // A box for a number this rule lacks keeps its old content; UIToRule makes the same test
        // before it stores.
        if (!KLRuleHasNumber(*Rule, Field)) continue;
        const TKLRuleNumberShown S = KLRuleShowNumber(*Rule, Field);
        TKLSpinEdit* E = NumberEdit(Field);
        // The limits come before the value, or the limits of the previous rule could cut it: with
        // an old maximum of 3, a value of 5 would not fit.
        E->SetMinValue(S.Min);
        E->SetMaxValue(S.Max);
        E->SetValue(S.Value);
    }
    // Top-level and nested rules have different settings. Whatever is not a TKLRowGenerationRule
    // is taken to be a nested rule, which the static_cast below relies on.
    if (auto* Top = dynamic_cast<TKLRowGenerationRule*>(Rule)) {
        SetEditText(txtKeyFields, KLA_FromUnicodeString(Top->KeyFieldNames, ControlPanel()));
        SetCheckBoxChecked(cbAllowSummaryRows, Top->AllowSummaryRows);
        SetCheckBoxChecked(cbAllowSummaryCols, Top->AllowSummaryCols);
        SetCheckBoxChecked(cbEssential, Top->Essential);
        cbEssential->SetVisible(true);
        UpdateCopyCountLabel(*Top);
    } else {
        SetCheckBoxChecked(clMergeWithPrevious,
                           static_cast<TKLRowGenerationNestedRule*>(Rule)->MergeWithPrevious);
        cbEssential->SetVisible(false);
    }
    cmbHighlight->SetChosenColor(Rule->HighlightColor);
    UpdateNotes(*Rule);
    // Set once the controls show the rule, and before the repaint, so that the preview highlights
    // the new selection.
    FReportTable->FSelectedRule = Rule;
    klPreview->Invalidate();
}

void TfrmKLRowGenerationRules::UpdateNotes(const TKLRowGenerationCustomRule& Rule) {
    // A note stays while a control shows a value adjusted to the table that the user has not edited.
    auto Adjusted = [&](std::initializer_list<TKLRuleNumberField> Fields) {
        // The value must belong to the rule, be untouched by the user and be shown differently
        // from what is stored; one such field is enough. Editing the box sets its mark, and the
        // next call clears the note unless another field of the page still needs it.
        for (TKLRuleNumberField F : Fields)
            if (KLRuleHasNumber(Rule, F) && !FEdited[NumberControl(F)] && KLRuleShowNumber(Rule, F).Adjusted)
                return true;
        return false;
    };
    const UnicodeString Note = QNA_GetSAsIs(qnm_rgr_Adjusted, ControlPanel());
    lblRowError->SetCaption(Adjusted({klrnfFirstRow, klrnfRowCount}) ? Note : UnicodeString());
    lblColCopyError->SetCaption(
        Adjusted({klrnfCopyFirstCol, klrnfCopyColCount, klrnfCopySpacingColCount}) ? Note : UnicodeString());
    lblSubruleError->SetCaption(Adjusted({klrnfSkipLeftColCount, klrnfSkipRightColCount}) ? Note
                                                                                          : UnicodeString());
}

void TfrmKLRowGenerationRules::UpdateCopyCountLabel(const TKLRowGenerationRule& Rule) {
    lblColCopyingRes->SetCaption(KLRuleCopyResultText(Rule, ControlPanel()));
}

void TfrmKLRowGenerationRules::UIToRule(TKLRowGenerationCustomRule* Rule) {
    // Does nothing while the controls are being filled, when they may hold a mixture of two rules,
    // or when no rule is on the pages.
    if (FUpdatingRule || !Rule) return;
    const TKLAControlPanel* P = ControlPanel();
    if (FEdited[rcName]) {
        const UnicodeString Name = KLA_GetUnicodeString(GetEditText(txtName), P);
        if (Name != Rule->Name) {
            Rule->Name = Name;
            // The node is renamed in place instead of building the tree again, which would refill
            // the pages while the user types. When called from tvChange the selection is already
            // another node, and the Data test keeps this name off it.
            if (TTreeNode* N = tv->Selected(); N && N->Data == Rule) N->SetText(GetRuleNameForTree(*Rule));
        }
    }
    if (FEdited[rcDataQuery]) Rule->DataQuery = KLA_GetUnicodeString(GetEditText(memoDataQuery), P);
    if (FEdited[rcHighlight]) Rule->HighlightColor = cmbHighlight->ChosenColor();
    for (int F = 0; F < KLRuleNumberFieldCount; ++F) {
        const auto Field = TKLRuleNumberField(F);
        // Storing only edited boxes matters for adjusted numbers: a stored value that does not fit
        // the table is shown changed, but stays in the rule as it was until the user edits that
        // box.
        if (FEdited[rcNumbers + F] && KLRuleHasNumber(*Rule, Field))
            KLRuleStoreNumber(*Rule, Field, NumberEdit(Field)->AsInteger());
    }
    if (auto* Top = dynamic_cast<TKLRowGenerationRule*>(Rule)) {
        if (FEdited[rcAllowSummaryRows]) Top->AllowSummaryRows = GetCheckBoxChecked(cbAllowSummaryRows);
        if (FEdited[rcAllowSummaryCols]) Top->AllowSummaryCols = GetCheckBoxChecked(cbAllowSummaryCols);
        if (FEdited[rcKeyFields]) Top->KeyFieldNames = KLA_GetUnicodeString(GetEditText(txtKeyFields), P);
        if (FEdited[rcEssential]) Top->Essential = GetCheckBoxChecked(cbEssential);
        // Comes after the numbers are stored, since the text is worked out from the rule and not
        // from the boxes.
        UpdateCopyCountLabel(*Top);
    } else if (FEdited[rcMerge]) {
        static_cast<TKLRowGenerationNestedRule*>(Rule)->MergeWithPrevious =
            GetCheckBoxChecked(clMergeWithPrevious);
    }
    UpdateNotes(*Rule);
    klPreview->Invalidate();
}

void TfrmKLRowGenerationRules::RuleControlsChange(TObject& Sender) {
    if (FUpdatingRule) return;
    // The mark has to be set before UIToRule runs, which would otherwise skip the control that has
    // just changed.
    if (const int C = RuleControlOf(Sender); C >= 0) FEdited.set(C);
    UIToRule(FReportTable ? FReportTable->FSelectedRule : nullptr);
}

// ---- the buttons -----------------------------------------------------------------------------------

void TfrmKLRowGenerationRules::AfterRuleAdded(TKLRowGenerationCustomRule* Rule) {
    // Selecting the new rule fills the pages. Main is then chosen explicitly, because SetView
    // leaves the active page alone when the kind of view stays the same.
    BuildTree(Rule);
    SetPageControlActivePage(pc, tsMain);
    txtName->SetFocus();
    klPreview->Invalidate();
}

void TfrmKLRowGenerationRules::btnAddRuleClick(TObject&) {
    if (!tv->Selected()) return;
    // With the root selected this passes null, so a rule can be added while the overview is shown.
    AfterRuleAdded(KLRuleAdd(*FReportTable, SelectedRule()));
}

void TfrmKLRowGenerationRules::btnAddSubRuleClick(TObject&) {
    if (!tv->Selected()) return;
    AfterRuleAdded(KLRuleAddSub(*FReportTable, SelectedRule()));
}

void TfrmKLRowGenerationRules::btnDeleteRuleClick(TObject&) {
    TKLRowGenerationCustomRule* Rule = SelectedRule();
    if (!Rule) return;
    const TKLAControlPanel* P = ControlPanel();
    if (KLA_MessageBox(QNA_GetS(qnm_rgr_DeletePrompt, P), QNA_GetS(qnm_rgr_DeleteTitle, P),
                       MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // The pages show the rule that goes: nothing of them is saved into it.
        FReportTable->FSelectedRule = nullptr;
        // FSelectedRule had to be cleared first, as the selection made by BuildTree runs tvChange,
        // which would save into the deleted rule. The rule returned by KLRuleDelete is selected
        // next, or the root if it is null.
        BuildTree(KLRuleDelete(*FReportTable, *Rule));
    }
    klPreview->Invalidate();
}

void TfrmKLRowGenerationRules::MoveSelectedRule(int Delta) {
    TKLRowGenerationCustomRule* Rule = SelectedRule();
    if (!Rule) return;
    // The tree is built again only if the rule really moved; it then stays selected, and its
    // buttons are set for the new place.
    if (KLRuleMove(*Rule, Delta)) BuildTree(Rule);
    klPreview->Invalidate();
}

void TfrmKLRowGenerationRules::btnRuleUpClick(TObject&) {
    MoveSelectedRule(-1);
}

void TfrmKLRowGenerationRules::btnRuleDownClick(TObject&) {
    MoveSelectedRule(+1);
}

void TfrmKLRowGenerationRules::btnCheckClick(TObject&) {
    // Brings the rule up to date first, so that the check sees what the pages show.
    UIToRule(FReportTable->FSelectedRule);
    TKLRowGenerationCustomRule* Rule = SelectedRule();
    if (!Rule) return;
    const TKLAControlPanel* P = ControlPanel();
    const TKLRuleProblem Problem = KLCheckRule(*FReportTable, *Rule);
    // The page concerned is opened before the message appears, so the setting is visible behind
    // it. For a problem on neither page the dialog stays on Main, where this button is.
    if (Problem.Page == klrpColumns) SetPageControlActivePage(pc, tsColCopy);
    if (Problem.Page == klrpDataQuery) SetPageControlActivePage(pc, tsDataquery);
    if (Problem.Found())
        KLA_MessageBox(KLRuleProblemText(Problem, P), KLA_GetS(klaErrorTitle, P), MB_ICONWARNING);
    else
        KLA_MessageBox(QNA_GetS(qnm_rgr_NoError, P), QNA_GetS(qnm_rgr_NoErrorTitle, P), MB_ICONINFORMATION);
}

void TfrmKLRowGenerationRules::btnOkClick(TObject&) {
    // Stores the marked controls a last time into the copied table; the table given to Init is not
    // written here.
    UIToRule(FReportTable ? FReportTable->FSelectedRule : nullptr);
}

void TfrmKLRowGenerationRules::cbNoColorClick(TObject&) {
    // The box can be clicked before Init has made a table.
    if (!FReportTable) return;
    FReportTable->SetColorProperty(kltcpCellColorOverride,
                                   GetCheckBoxChecked(cbNoColor) ? HiddenCellsColor : clNone);
    klPreview->Repaint();
}
