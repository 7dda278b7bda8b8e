/*
 * Builds the dialog's two pages in code, shows the document's settings in a memo and a check box,
 * and writes them back on request. CreateControls makes the widgets, FormCreate sets the
 * underscored pointers, Init fills the controls behind them and Apply reads them, so the calls
 * must come in that order. The table and field lists are left to FPicker, which Init supplies with
 * the table names. DoFormResize and GetMyClientSize both derive the layout from the controls'
 * present positions, so a change to the margins in one needs the same change in the other.
 */
#include "KLReportDocPropertiesFrm.h"

#include "KLReportActions.h"
#include "KLReportDataProvider.h"
#include "KLReportDocObject.h"
#include "kalamos/KLEdit.h"
#include "kalamos/KLUndo.h"

namespace {
// The actions library's own texts of this dialog.
constexpr int KLATextOk = 324, KLATextCancel = 325;
// Design size of the client area, and the smallest size of the form.
constexpr int DesignWidth = 560, DesignHeight = 420, MinSize = 400;
constexpr int Margin = 8, ButtonWidth = 88, ButtonHeight = 28;

template <class T>
T* Make(TfrmKLBase& Form, TWinControl* Parent) {
    auto* C = new T(&Form);
    C->SetParent(Parent);
    return C;
}

// Switches an editor's undo group off when the scope ends, also by an exception.
class TKLUndoGroupScope {
public:
    // The group is opened before its mode is switched on, and changes made until the destructor
    // runs belong to it. The editor is held by reference and must outlive the scope.
    TKLUndoGroupScope(TCustomKalamosEdit& Editor, int Kind) : FEditor(Editor) {
        FEditor.BeginUndoGroup(Kind);
        FEditor.SetUndoGroupMode(true);
    }
    ~TKLUndoGroupScope() { FEditor.SetUndoGroupMode(false); }
    TKLUndoGroupScope(const TKLUndoGroupScope&) = delete;
    TKLUndoGroupScope& operator=(const TKLUndoGroupScope&) = delete;

private:
    TCustomKalamosEdit& FEditor;
};
}  // namespace

KL_IMPLEMENT_CLASS(TfrmKLReportDocProperties, TfrmKLBase) {}

TfrmKLReportDocProperties::~TfrmKLReportDocProperties() = default;

void TfrmKLReportDocProperties::CreateControls() {
    KLRRegisterHelpKeywords();
    SetCaption(u"Report Properties");
    HelpContext = klrhcReportDocProperties;
    ShowHint = true;
    Position = poOwnerFormCenter;
    SetBounds(0, 0, DesignWidth, DesignHeight);
    SetConstraints({MinSize, MinSize, 0, 0});

    pc = Make<TPageControl>(*this, this);
    // Three margins are taken from the height: above the pages, between pages and buttons, and
    // below the buttons. 420 - 24 - 28 gives 368, and 560 - 16 gives 544.
    pc->SetBounds(Margin, Margin, DesignWidth - 2 * Margin, DesignHeight - 3 * Margin - ButtonHeight);
    pc->SetAnchors(akAll);
    tsDataquery = new TTabSheet(this);
    tsDataquery->SetPageControl(pc);
    tsOptions = new TTabSheet(this);
    tsOptions->SetPageControl(pc);
    pc->SetActivePage(tsDataquery);

    // The picker's controls are also published under the dialog's own names; both sets point to
    // the same widgets, which the form owns.
    const TKLDataQueryPickerControls Picker = MakeDataQueryPickerControls(*tsDataquery, true);
    panHelperDataQuery = Picker.Panel;
    spltDataQuery = Picker.Splitter;
    lblTablesDataQuery = Picker.lblTables;
    lstTablesDataQuery = Picker.Tables;
    lblFieldsDataQuery = Picker.lblFields;
    lstFieldsDataQuery = Picker.Fields;
    btnInsertTableInDataQuery = Picker.TableButton;
    btnInsertFieldInDataQuery = Picker.FieldButton;
    panDataQuery = Make<TPanel>(*this, tsDataquery);
    panDataQuery->SetBevelOuter(bvNone);
    panDataQuery->SetAlign(alClient);
    lblDataQuery = Make<TLabel>(*this, panDataQuery);
    lblDataQuery->SetBounds(Margin, Margin, 200, 16);
    memoDataQuery = Make<TMemo>(*this, panDataQuery);
    // A provisional size: the anchors stretch the memo with its panel, and AdjustCoords in
    // FormCreate sets the margins.
    memoDataQuery->SetBounds(Margin, Margin + 16, 200, 200);
    memoDataQuery->SetAnchors(akAll);
    lblDataQuery->SetFocusControl(memoDataQuery);
    FPicker = std::make_unique<TKLDataQueryPicker>(Picker, memoDataQuery, ControlPanel());

    gbOptions = Make<TGroupBox>(*this, tsOptions);
    gbOptions->SetBounds(Margin, Margin, 300, 64);
    cbPageBreaks = Make<TCheckBox>(*this, gbOptions);
    cbPageBreaks->SetBounds(12, 26, 276, 20);

    MakeOkCancelButtons(btnOk, btnCancel);
    for (TButton* B : {btnOk, btnCancel}) B->SetBounds(0, 0, ButtonWidth, ButtonHeight);
    // The sizes above were reckoned from the form's outer bounds; this call redoes them from the
    // real client area and places the buttons, so it must follow MakeOkCancelButtons.
    DoFormResize();
    SetActiveControl(memoDataQuery);
}

void TfrmKLReportDocProperties::FormCreate() {
    // Init and Apply use only these pointers, which are null until now. They are set before the
    // base's FormCreate runs, and the picker is laid out after it.
    _memoDataQuery = memoDataQuery;
    _cbPageBreaks = cbPageBreaks;
    TfrmKLBase::FormCreate();
    FPicker->AdjustCoords(memoDataQuery);
}

void TfrmKLReportDocProperties::Localize() {
    TfrmKLBase::Localize();
    const TKLAControlPanel* Panel = &GetControlPanel();
    SetCaption(QNA_GetS(qnm_rp_Title, Panel));
    btnOk->SetCaption(KLA_GetSAsIs(KLATextOk, Panel));
    btnCancel->SetCaption(KLA_GetSAsIs(KLATextCancel, Panel));
    FPicker->Localize();
    lblDataQuery->SetCaption(QNA_GetSAsIs(qnm_dq_DataQuery, Panel));
    tsDataquery->SetCaption(QNA_GetSAsIs(qnm_rp_TabDataQuery, Panel));
    tsOptions->SetCaption(QNA_GetSAsIs(qnm_rp_TabOptions, Panel));
    gbOptions->SetCaption(QNA_GetSHAsIs(qnm_rp_GBOptions, Panel));
    cbPageBreaks->SetCaption(QNA_GetSAsIs(qnm_rp_PageBreaks, Panel));
}

void TfrmKLReportDocProperties::DoFormResize() {
    // A resize can arrive before CreateControls has made the pages and buttons; there is nothing
    // to lay out then.
    if (!pc || !btnOk) return;
    // The page control's own Left and Top serve as the margins instead of the constant, so the
    // layout holds when they have been scaled. With a client area of 560 x 420 and margins of 8
    // the pages become 544 x 368, Bottom is 376 and Gap is (420 - 376 - 28) / 2 = 8, so the
    // buttons are positioned with 384, 552 and 4.
    pc->SetBounds(pc->Left(), pc->Top(), ClientWidth() - 2 * pc->Left(),
                  ClientHeight() - 3 * pc->Top() - btnOk->Height());
    const int Bottom = pc->Top() + pc->Height();
    const int Gap = (ClientHeight() - Bottom - btnOk->Height()) / 2;
    SetOKCancelHelpButtonsPositions(Bottom + Gap, pc->Left() + pc->Width(), Gap / 2);
}

// Works back from the controls to the client size: 544 + 2 * 8 = 560 wide, and 384 + 28 plus the
// gap above the buttons, 384 - 8 - 368 = 8, gives 420 high.
bool TfrmKLReportDocProperties::GetMyClientSize(int& Width, int& Height) {
    Width = pc->Width() + 2 * pc->Left();
    Height = btnOk->Top() + btnOk->Height() + (btnOk->Top() - pc->Top() - pc->Height());
    return true;
}

bool TfrmKLReportDocProperties::Init(TCustomKalamosEdit& Editor, TKLReportDataProvider* DataProvider) {
    FDataProvider = DataProvider;
    SetEditText(_memoDataQuery, KLA_FromUnicodeString(KLReportGetRootDataQuery(Editor), &GetControlPanel()));
    SetCheckBoxChecked(_cbPageBreaks, KLReportGetPageBreaksBetweenCopies(Editor));
    // A null provider and one that throws end alike, with an empty list, for which InitHelper
    // hides the picker and leaves the query editable by hand.
    TStringList Tables;
    if (DataProvider) {
        try {
            DataProvider->GetTableList(Tables);
        } catch (const std::exception&) {
            Tables.Clear();  // a provider that cannot answer offers no tables
        }
    }
    FPicker->InitHelper(DataProvider, Tables);
    return true;
}

void TfrmKLReportDocProperties::Apply(TCustomKalamosEdit& Editor) {
    // Checked before the scope object exists, so a refused change does not open an undo group.
    if (!Editor.CanChange()) return;
    TKLUndoGroupScope Group(Editor, klutModifyDocProperties);
    // Reverses the conversion made in Init, with the same control panel, so that an untouched
    // query can compare equal to the stored one.
    KLReportSetRootDataQuery(Editor, KLA_GetUnicodeString(GetEditText(_memoDataQuery), &GetControlPanel()),
                             true);
    KLReportSetPageBreaksBetweenCopies(Editor, GetCheckBoxChecked(_cbPageBreaks), true);
}
