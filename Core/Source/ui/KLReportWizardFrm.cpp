/*
 * Collects the description of a report with nested data levels, page by page, in FData, whose
 * per-level arrays are indexed by FLevel. ShowPage activates a page and InitPage fills its
 * controls from FData; Next and Finish write them back through DonePage. A level runs from its
 * table to its report type to its fields, then either the next level's table page or the titles
 * page follows. FormCreate has to make FData before Init shows the first page. After mrOk,
 * FData->LevelCount tells how many levels count.
 */
#include "KLReportWizardFrm.h"

#include "kalamosactions/KLAStrings.h"
#include "rtl/KLExceptions.h"
#include "KLReportDataProvider.h"
#include "KLReportKeyFieldsFrm.h"
#include "KLReportLocalize.h"

KL_IMPLEMENT_CLASS(TfrmKLReportWizard, TfrmKLBase) {}

namespace {

// The object that marks the table list's finish entry (its text is only a caption).
TObject FinishEntryTag;

}  // namespace

TfrmKLReportWizard::TfrmKLReportWizard(TComponent* AOwner, TKLAControlPanel* ControlPanel, bool UseThemes)
    : TfrmKLBase(AOwner, ControlPanel, UseThemes) {}

TfrmKLReportWizard::~TfrmKLReportWizard() = default;

// ------------------------------------------------------------------------------------------ controls

void TfrmKLReportWizard::CreateControls() {
    SetBorderStyle(bsDialog);
    SetBounds(0, 0, 500, 376);
    HelpContext = 95900;
    pcWizard = KLRMakeControl<TPageControl>(this, this, 10, 10, 480, 320);
    // The tabs stay hidden, so the user cannot jump between pages: the active page changes only
    // through SetActivePage, and FLevel and the stored data keep in step with it.
    auto NewSheet = [this] {
        auto* S = new TTabSheet(this);
        S->SetPageControl(pcWizard);
        S->SetTabVisible(false);
        return S;
    };
    // AutoSize is off so that a long heading wraps inside the fixed width instead of growing past
    // the page; a heading that needs more lines asks for a greater Height.
    auto Heading = [this](TTabSheet* S, int Height = 28) {
        auto* L = KLRMakeControl<TLabel>(this, S, 12, 10, 450, Height);
        L->AutoSize = false;
        L->SetWordWrap(true);
        return L;
    };
    // Radio buttons with the same parent form one group, so each sheet has its own choice.
    // GetReportTypeFromUI relies on this parent when it looks for the checked button.
    auto Radio = [this](TTabSheet* S, int Left, int Top) {
        auto* R = KLRMakeControl<TRadioButton>(this, S, Left, Top, 260, 22);
        R->OnClick = [this](TObject&) { rbReportTypeClick(); };
        return R;
    };
    // The entries are added in Localize. Entry 0 stands for one card, so the stored count is the
    // index plus 1.
    auto CardCombo = [this](TTabSheet* S, int Top) {
        auto* C = KLRMakeControl<TComboBox>(this, S, 290, Top, 160, 24);
        C->SetStyle(csDropDownList);
        return C;
    };

    tsReportType = NewSheet();
    lblReportType = Heading(tsReportType);
    rbRT_Text = Radio(tsReportType, 24, 50);
    // Belongs to the text type above it: rbReportTypeClick shows it only while rbRT_Text is
    // checked.
    cbPageBreaks = KLRMakeControl<TCheckBox>(this, tsReportType, 48, 74, 300, 22);
    rbRT_Table = Radio(tsReportType, 24, 102);
    rbRT_Col = Radio(tsReportType, 24, 128);
    rbRT_Cards = Radio(tsReportType, 24, 154);
    cmbCardCount = CardCombo(tsReportType, 153);
    rbRT_Query = Radio(tsReportType, 24, 180);

    tsReportTypeDoc = NewSheet();
    lblReportTypeDoc = Heading(tsReportTypeDoc, 48);
    rbRT_DD_Table = Radio(tsReportTypeDoc, 24, 66);
    rbRT_DD_Col = Radio(tsReportTypeDoc, 24, 92);
    rbRT_DD_Cards = Radio(tsReportTypeDoc, 24, 118);
    cmbDDCardCount = CardCombo(tsReportTypeDoc, 117);
    rbRT_DD_Query = Radio(tsReportTypeDoc, 24, 144);

    tsReportTypeTable = NewSheet();
    lblReportTypeTable = Heading(tsReportTypeTable);
    lblDetailsWillBePlaced = KLRMakeControl<TLabel>(this, tsReportTypeTable, 24, 52, 200, 18);
    cmbDetailDirection = KLRMakeControl<TComboBox>(this, tsReportTypeTable, 230, 48, 180, 24);
    cmbDetailDirection->SetStyle(csDropDownList);
    cmbDetailDirection->OnChange = [this](TObject&) { cmbDetailDirectionClick(); };
    lblInACellAs = KLRMakeControl<TLabel>(this, tsReportTypeTable, 24, 84, 300, 18);
    rbRT_TD_Text = Radio(tsReportTypeTable, 40, 104);
    rbRT_TD_Table = Radio(tsReportTypeTable, 40, 128);
    rbRT_TD_Col = Radio(tsReportTypeTable, 40, 152);
    rbRT_TD_Cards = Radio(tsReportTypeTable, 40, 176);
    cmbTDCardCount = CardCombo(tsReportTypeTable, 175);
    rbRT_TD_Query = Radio(tsReportTypeTable, 40, 200);
    lblNewCols = KLRMakeControl<TLabel>(this, tsReportTypeTable, 24, 232, 300, 18);
    // Stands under a label of its own but has the same parent as the buttons above, so checking it
    // unchecks them.
    rbRT_TD_NewCols = Radio(tsReportTypeTable, 40, 252);

    tsTable = NewSheet();
    lblTable = Heading(tsTable);
    lblTable2 = KLRMakeControl<TLabel>(this, tsTable, 12, 50, 300, 18);
    cmbTable = KLRMakeControl<TComboBox>(this, tsTable, 12, 68, 330, 24);
    cmbTable->SetStyle(csDropDownList);
    cmbTable->SetDropDownCount(20);
    lblTable2->SetFocusControl(cmbTable);
    cmbTable->OnChange = [this](TObject&) { cmbTableClick(); };
    lblMD = KLRMakeControl<TLabel>(this, tsTable, 12, 104, 330, 18);
    lstMD = KLRMakeControl<TListBox>(this, tsTable, 12, 122, 330, 150);
    lblMD->SetFocusControl(lstMD);
    // A click in the link list changes only what Remove can act on; the page's Next button does
    // not depend on the links.
    lstMD->OnClick = [this](TObject&) { UpdateMDButtons(); };
    btnMDAdd = KLRMakeControl<TButton>(this, tsTable, 352, 122, 110, 26);
    btnMDAdd->OnClick = [this](TObject&) { btnMDAddClick(); };
    btnMDRemove = KLRMakeControl<TButton>(this, tsTable, 352, 154, 110, 26);
    btnMDRemove->OnClick = [this](TObject&) { btnMDRemoveClick(); };

    tsFields = NewSheet();
    lblSelectFields = Heading(tsFields);
    clbFields = KLRMakeControl<TCheckListBox>(this, tsFields, 12, 46, 330, 230);
    // A tick can change whether Next and Finish are allowed, so both button updates run here;
    // moving the selection alone, handled below, affects only Up and Down.
    clbFields->OnClickCheck = [this](TObject&) {
        UpdateButtons();
        UpdateFieldButtons();
    };
    clbFields->OnClick = [this](TObject&) { UpdateFieldButtons(); };
    btnUp = KLRMakeControl<TButton>(this, tsFields, 352, 46, 110, 26);
    btnUp->OnClick = [this](TObject&) { MoveField(-1); };
    btnDown = KLRMakeControl<TButton>(this, tsFields, 352, 78, 110, 26);
    btnDown->OnClick = [this](TObject&) { MoveField(1); };

    tsTitles = NewSheet();
    lblTitles = Heading(tsTitles);
    // Takes the members by reference, since it creates the controls and stores them there. The
    // label passes its focus to the edit, so an access key in the caption leads to the edit.
    auto Caption = [this](TLabel*& L, TEdit*& E, int Top) {
        L = KLRMakeControl<TLabel>(this, tsTitles, 12, Top, 440, 18);
        E = KLRMakeControl<TEdit>(this, tsTitles, 12, Top + 18, 440, 24);
        L->SetFocusControl(E);
    };
    Caption(lblReportTitle, txtMainTitle, 50);
    Caption(lblFooterText, txtFooter, 100);
    Caption(lblTableHeading, txtTableHeading, 150);

    btnBack = KLRMakeControl<TButton>(this, this, 236, 340, 84, 26);
    // Back and Next go through KLRRunShowingErrors because the page code throws EKalamosError for
    // states it cannot show, such as details below an rtQuery level.
    btnBack->OnClick = [this](TObject&) { KLRRunShowingErrors(ControlPanel(), [this] { btnBackClick(); }); };
    btnNext = KLRMakeControl<TButton>(this, this, 322, 340, 84, 26);
    btnNext->OnClick = [this](TObject&) { KLRRunShowingErrors(ControlPanel(), [this] { btnNextClick(); }); };
    btnClose = KLRMakeControl<TButton>(this, this, 412, 340, 78, 26);
    btnClose->OnClick = [this](TObject&) { btnCloseClick(); };
}

void TfrmKLReportWizard::FormCreate() {
    TfrmKLBase::FormCreate();
    for (TLabel* L :
         {lblTable, lblSelectFields, lblTitles, lblReportTypeTable, lblReportTypeDoc, lblReportType})
        KLRSetHeadingFont(*L, *this, true);
    // The pages index the arrays of FData by FLevel without a check of their own, so level 0 is
    // added here, before Init can show the table page.
    FData = std::make_unique<TKLReportInitData>();
    FData->MainTitle = QNA_GetUS(qnm_qn_DefReportTitle, ControlPanel());
    FLevel = 0;
    FData->AddLevel(0);
}

void TfrmKLReportWizard::Localize() {
    const TKLAControlPanel* P = ControlPanel();
    auto S = [P](TQNMessageID Id) { return QNA_GetSAsIs(Id, P); };
    SetCaption(QNA_GetS(qnm_qn_Title, P));
    lblTable2->SetCaption(S(qnm_qn_DataTable));
    lblMD->SetCaption(S(qnm_qn_MDList));
    btnMDAdd->SetCaption(S(qnm_qn_Add));
    btnMDRemove->SetCaption(S(qnm_qn_Remove));
    btnUp->SetCaption(S(qnm_it_MoveUp));
    btnDown->SetCaption(S(qnm_it_MoveDown));
    lblTitles->SetCaption(S(qnm_qn_HLCaptions));
    lblReportTitle->SetCaption(S(qnm_qn_ReportTitle));
    lblFooterText->SetCaption(S(qnm_qn_ReportFooter));
    lblTableHeading->SetCaption(S(qnm_qn_TableHeader));
    lblReportType->SetCaption(S(qnm_qn_HLRTRoot));
    lblReportTypeDoc->SetCaption(S(qnm_qn_HLRTDetailInDoc));
    lblReportTypeTable->SetCaption(S(qnm_qn_HLRTDetailInTable));
    lblDetailsWillBePlaced->SetCaption(S(qnm_qn_DetailsWillBePlaced));
    lblInACellAs->SetCaption(S(qnm_qn_InCellAs));
    lblNewCols->SetCaption(S(qnm_qn_OrAs));
    // Clearing the entries loses the selection, so the index is kept and set again. On the first
    // run the list is empty and the index stays -1 until InitPage chooses an entry.
    const int Direction = cmbDetailDirection->ItemIndex();
    cmbDetailDirection->Items().Clear();
    cmbDetailDirection->Items().Add(S(qnm_qn_AtTheRightSide));
    cmbDetailDirection->Items().Add(S(qnm_qn_Below));
    cmbDetailDirection->SetItemIndex(Direction);
    for (TRadioButton* R : {rbRT_Text, rbRT_TD_Text}) R->SetCaption(S(qnm_qn_RTText));
    for (TRadioButton* R : {rbRT_Table, rbRT_DD_Table, rbRT_TD_Table}) R->SetCaption(S(qnm_qn_RTTable));
    for (TRadioButton* R : {rbRT_Col, rbRT_DD_Col, rbRT_TD_Col}) R->SetCaption(S(qnm_qn_RTColumn));
    for (TRadioButton* R : {rbRT_Cards, rbRT_DD_Cards, rbRT_TD_Cards}) R->SetCaption(S(qnm_qn_RTCards));
    for (TRadioButton* R : {rbRT_Query, rbRT_DD_Query, rbRT_TD_Query}) R->SetCaption(S(qnm_qn_RTPara));
    rbRT_TD_NewCols->SetCaption(S(qnm_qn_RTColumns));
    cbPageBreaks->SetCaption(S(qnm_qn_PageBreaks));
    // Six entries for 1 to 6 cards. The first has a text of its own; the others fill the number
    // into a pattern, so I = 1 gives the entry for 2 cards and I = 5 the one for 6. The position
    // must stay the count minus 1, as InitPage and DonePage convert by it.
    for (TComboBox* C : {cmbCardCount, cmbDDCardCount, cmbTDCardCount}) {
        const int Index = C->ItemIndex();
        C->Items().Clear();
        C->Items().Add(S(qnm_qn_1Card));
        for (int I = 1; I < 6; ++I) C->Items().Add(KLReportFillPlaceholder(S(qnm_qn_NCards), I + 1));
        C->SetItemIndex(Index);
    }
    btnNext->SetCaption(S(qnm_qn_Next));
    btnBack->SetCaption(S(qnm_qn_Back));
    // The button has two meanings, and FCanFinish, set by UpdateButtons for the current page,
    // decides which caption it takes.
    btnClose->SetCaption(FCanFinish ? S(qnm_qn_Finish) : KLA_GetSAsIs(325, P));
    // The headings of the table and fields pages follow the level: they take the new language when
    // their page is shown next; the buttons take it now.
    if (FData && pcWizard->ActivePage()) UpdateButtons();
}

// Derives the size from the controls, repeating the left margin at the right and the gap above the
// buttons below them. With the bounds of CreateControls the width is 2 * 10 + 480 = 500 and the
// height 340 + 26 + (340 - 330) = 376.
bool TfrmKLReportWizard::GetMyClientSize(int& Width, int& Height) {
    Width = 2 * pcWizard->Left() + pcWizard->Width();
    Height =
        btnClose->Top() + btnClose->Height() + (btnClose->Top() - (pcWizard->Top() + pcWizard->Height()));
    return true;
}

// ------------------------------------------------------------------------------------------ pages

TTabSheet* TfrmKLReportWizard::Sheet(TWizardPage Page) const {
    switch (Page) {
        case wpReportTypeRoot:
            return tsReportType;
        case wpReportTypeDocDetail:
            return tsReportTypeDoc;
        case wpReportTypeTableDetail:
            return tsReportTypeTable;
        case wpTable:
            return tsTable;
        case wpFields:
            return tsFields;
        case wpTitles:
            return tsTitles;
    }
    // Reached only by a value outside the cases above; a new page needs a case here and an entry
    // in the list of CurrentPage.
    throw EKalamosError(serrUnknownPage);
}

// The inverse of Sheet: tries the pages until one's sheet is the active one. It throws when no
// page is active, so nothing that uses it may run before the first ShowPage.
TWizardPage TfrmKLReportWizard::CurrentPage() const {
    const TTabSheet* Active = pcWizard->ActivePage();
    for (TWizardPage P :
         {wpReportTypeRoot, wpReportTypeDocDetail, wpReportTypeTableDetail, wpTable, wpFields, wpTitles})
        if (Sheet(P) == Active) return P;
    throw EKalamosError(serrUnknownPage);
}

// True when the data provider itself defines which tables are details of which. Without a provider
// the answer is false, and the links are entered by hand.
bool TfrmKLReportWizard::Predefined() const {
    return DataProvider && DataProvider->IsMasterDetailPredefined();
}

// Starts at the table page of the current level, which is 0 after FormCreate. Both flags are set
// first because MakeTableList reads them while the page is shown. The answer is false when there
// is no table to choose; the finish entry cannot distort this count, as it is not added at level
// 0.
bool TfrmKLReportWizard::Init(bool StartFromAllDataSets, bool AllowSelfReferences) {
    FStartFromAllDataSets = StartFromAllDataSets;
    FAllowSelfReferences = AllowSelfReferences;
    ShowPage(wpTable);
    return GetXBoxItemCount(cmbTable) > 0;
}

// The sheet is activated before its controls are filled: SetReportTypeToUI, CardCountCombo and
// UpdateButtons ask CurrentPage, and with the former page still active they would work on the
// wrong controls or throw.
void TfrmKLReportWizard::ShowPage(TWizardPage Page) {
    pcWizard->SetActivePage(Sheet(Page));
    InitPage(Page);
}

// Which types a level may have depends on how its parent level is written, so the parent's type
// picks the page. Level 0 has no parent and takes the root page.
void TfrmKLReportWizard::ShowReportTypePage() {
    if (FLevel == 0) return ShowPage(wpReportTypeRoot);
    const TKLAControlPanel* P = ControlPanel();
    switch (FData->ReportTypes[FLevel - 1]) {
        // Details of a text level stand in the document itself when the parent is level 0; for a
        // deeper parent the heading speaks of a cell. The choice of types is the same, so one page
        // serves both.
        case rtText:
            lblReportTypeDoc->SetCaption(
                QNA_GetSAsIs(FLevel == 1 ? qnm_qn_HLRTDetailInDoc : qnm_qn_HLRTDetailInCell, P));
            return ShowPage(wpReportTypeDocDetail);
        case rtCards:
            lblReportTypeDoc->SetCaption(QNA_GetSAsIs(qnm_qn_HLRTDetailInCard, P));
            return ShowPage(wpReportTypeDocDetail);
        case rtTable:
        case rtCol:
        case rtNewCols:
            return ShowPage(wpReportTypeTableDetail);
        // A parent of this type cannot hold details, so no page exists for a level below it.
        case rtQuery:
            throw EKalamosError(serrDetailsInPara);
    }
    throw EKalamosError(serrUnknownReportType);
}

// Fills the controls of Page from the data of level FLevel. The page must already be active, and
// the buttons are updated last because their state depends on the ticks loaded here.
void TfrmKLReportWizard::InitPage(TWizardPage Page) {
    const TKLAControlPanel* P = ControlPanel();
    switch (Page) {
        case wpReportTypeRoot:
        case wpReportTypeDocDetail:
        case wpReportTypeTableDetail:
            SetReportTypeToUI(FData->ReportTypes[FLevel]);
            // Counts are stored from 1 and entries start at 0: three cards select entry 2.
            SetXBoxItemIndex(CardCountCombo(), FData->CardCounts[FLevel] - 1);
            if (Page == wpReportTypeRoot) SetCheckBoxChecked(cbPageBreaks, FData->PageBreaks);
            if (Page == wpReportTypeTableDetail) {
                if (FLevel == 0) throw EKalamosError(serrWrongRootReportType);
                const TReportType Parent = FData->ReportTypes[FLevel - 1];
                // Details of a table or a column may go to the right side or below. ddBelow is
                // entry 1; other values, including the ddInside that a document page stores, show
                // as entry 0.
                if (Parent == rtTable || Parent == rtCol) {
                    cmbDetailDirection->SetEnabled(true);
                    SetXBoxItemIndex(cmbDetailDirection, FData->DetailDirections[FLevel] == ddBelow ? 1 : 0);
                } else if (Parent == rtNewCols) {
                    // Under a parent written as new columns only the right side is possible, so
                    // the choice is fixed and locked.
                    SetXBoxItemIndex(cmbDetailDirection, 0);
                    cmbDetailDirection->SetEnabled(false);
                } else {
                    throw EKalamosError(serrUnexpectedReportType);
                }
                // Called directly so that the new columns button is shown or hidden for the
                // direction and parent just loaded, without relying on the combo to report a
                // selection made by code.
                cmbDetailDirectionClick();
            }
            rbReportTypeClick();
            break;
        case wpTable: {
            // Links are asked only for a detail level whose relations the provider does not
            // define. The finish entry is not considered yet, since the table list is filled
            // further down.
            const bool Links = FLevel > 0 && !Predefined();
            for (TControl* C : std::initializer_list<TControl*>{lblMD, lstMD, btnMDAdd, btnMDRemove})
                C->SetVisible(Links);
            // Stays empty when the stored links are no longer valid, so that loading it also
            // removes links shown earlier for another level.
            TStringList Stored;
            if (Links && FData->MDLinksValid[FLevel])
                for (const UnicodeString& L : FData->MDLinks[FLevel]) Stored.Add(L);
            SetXBoxItems2(lstMD, Stored);
            MakeTableList();
            lblTable->SetCaption(FLevel == 0 ? QNA_GetSAsIs(qnm_qn_HLDataRootMaster, P)
                                             : KLReportFillPlaceholder(QNA_GetSAsIs(qnm_qn_HLDataDetail, P),
                                                                       u"%s", FData->TableNames[FLevel - 1]));
            // Selects the stored table if it is still offered. Otherwise level 0 takes entry 0,
            // and a deeper level takes entry 1, the first table after the finish entry. If only
            // the finish entry exists, index 1 is beyond the count of 1 and becomes 0; an empty
            // list at level 0 gives -1.
            const int Stored_ = GetXBoxItems(cmbTable)->IndexOf(FData->TableNames[FLevel]);
            int Index = !FData->TableNames[FLevel].empty() && Stored_ >= 0 ? Stored_ : (FLevel == 0 ? 0 : 1);
            if (Index >= GetXBoxItemCount(cmbTable)) Index = FLevel == 0 ? -1 : 0;
            SetXBoxItemIndex(cmbTable, Index);
            // Now that an entry is selected, the link controls are hidden again if it is the
            // finish entry, which has no table to link.
            if (FinishEntryChosen())
                for (TControl* C : std::initializer_list<TControl*>{lblMD, lstMD, btnMDAdd, btnMDRemove})
                    C->SetVisible(false);
            UpdateMDButtons();
            break;
        }
        case wpFields:
            lblSelectFields->SetCaption(
                KLReportFillPlaceholder(QNA_GetSAsIs(qnm_qn_HLFields, P), u"%s", FData->TableNames[FLevel]));
            // A stored list brings back the user's order and ticks. DonePage marks it invalid
            // whenever the table page is left by Next, so the list is then made anew from the
            // provider.
            if (FData->FieldsValid[FLevel])
                LoadFieldList();
            else
                MakeFieldsList();
            UpdateFieldButtons();
            break;
        case wpTitles: {
            SetEditText(txtMainTitle, FData->MainTitle);
            SetEditText(txtFooter, FData->Footer);
            SetEditText(txtTableHeading, FData->TableHeader);
            // Only the levels that will be written count: not a level whose table page chose to finish.
            const int Saved = FData->LevelCount;
            // The count is changed only for the question to HasTable and then put back. If the
            // user chose to finish on the table page of level 2, FLevel is already 1 again and two
            // levels are looked at. Without a table among them the heading's edit is hidden.
            FData->LevelCount = FLevel + 1;
            const bool HasTable = FData->HasTable();
            FData->LevelCount = Saved;
            txtTableHeading->SetVisible(HasTable);
            lblTableHeading->SetVisible(HasTable);
            break;
        }
    }
    UpdateButtons();
}

// A fields page needs at least one ticked field, and the titles page is the last one. Other pages
// can be left at any time.
bool TfrmKLReportWizard::NextAllowed() const {
    switch (CurrentPage()) {
        case wpFields:
            for (int I = 0; I < GetXBoxItemCount(clbFields); ++I)
                if (GetListBoxChecked(clbFields, I)) return true;
            return false;
        case wpTitles:
            return false;
        default:
            return true;
    }
}

// Sets the three buttons for the current page. Run it after a change of page or of the ticks,
// because btnCloseClick later acts on the FCanFinish stored here.
void TfrmKLReportWizard::UpdateButtons() {
    const TWizardPage Page = CurrentPage();
    btnBack->SetEnabled(!(Page == wpTable && FLevel == 0));
    const bool Next = NextAllowed();
    btnNext->SetEnabled(Next);
    btnNext->SetDefault(Next);
    FCanFinish = Page == wpFields || Page == wpTitles;
    btnClose->SetCaption(FCanFinish ? QNA_GetSAsIs(qnm_qn_Finish, ControlPanel())
                                    : KLA_GetSAsIs(325, ControlPanel()));
    // While the button closes without a result, Esc presses it; once it means Finish, Esc must not
    // accept the report.
    btnClose->Cancel = !FCanFinish;
    // Enter finishes only on the titles page; on the fields page Next is the default button as
    // long as a field is ticked.
    btnClose->SetDefault(Page == wpTitles);
    // A level without a ticked field cannot be written: Finish waits for a tick.
    btnClose->SetEnabled(Page != wpFields || Next);
}

// FData decides first whether the level's own settings admit details. With predefined relations
// the table must then be a master. Otherwise the number of tables, taken by MakeTableList, limits
// the depth: with 3 tables, level 1 may add another (2 < 3) but level 2 may not (3 < 3 fails).
bool TfrmKLReportWizard::CanAddLevel() const {
    if (!FData->CanAddLevel(FLevel)) return false;
    if (Predefined()) return DataProvider->IsMasterTableName(FData->TableNames[FLevel]);
    return FLevel + 1 < FMaxLevelCount;
}

// Stores the controls of the active page into level FLevel. It has to run before FLevel or the
// page changes, or the values would land in another level.
void TfrmKLReportWizard::DonePage() {
    switch (CurrentPage()) {
        case wpReportTypeRoot:
            FData->ReportTypes[FLevel] = GetReportTypeFromUI();
            FData->CardCounts[FLevel] = GetXBoxItemIndex(CardCountCombo()) + 1;
            FData->PageBreaks = GetCheckBoxChecked(cbPageBreaks);
            break;
        case wpReportTypeDocDetail:
            FData->ReportTypes[FLevel] = GetReportTypeFromUI();
            FData->CardCounts[FLevel] = GetXBoxItemIndex(CardCountCombo()) + 1;
            // Details in the document or in a card have no side to choose, so a direction left
            // from an earlier choice of parent is overwritten.
            FData->DetailDirections[FLevel] = ddInside;
            break;
        case wpReportTypeTableDetail:
            FData->ReportTypes[FLevel] = GetReportTypeFromUI();
            FData->CardCounts[FLevel] = GetXBoxItemIndex(CardCountCombo()) + 1;
            // Entry 0 becomes value 1 and entry 1 becomes value 2 of TDetailDirection. The two
            // entries added in Localize must therefore keep the order of these values.
            FData->DetailDirections[FLevel] = TDetailDirection(GetXBoxItemIndex(cmbDetailDirection) + 1);
            break;
        case wpTable: {
            const int Index = GetXBoxItemIndex(cmbTable);
            // An empty name stands for the finish entry or for no selection; btnNextClick
            // recognises the end of the levels by it.
            const UnicodeString Table =
                FinishEntryChosen() || Index < 0 ? UnicodeString() : GetXBoxItems(cmbTable)->Strings(Index);
            // The links of deeper levels may name this level's former table: they are asked again.
            if (Table != FData->TableNames[FLevel])
                for (size_t L = size_t(FLevel) + 1; L < FData->MDLinksValid.size(); ++L)
                    FData->MDLinksValid[L] = false;
            FData->TableNames[FLevel] = Table;
            // The stored fields are dropped even when the same table was kept, so the fields page
            // asks the provider again.
            FData->FieldsValid[FLevel] = false;
            // The links are taken from the list only while it is in use. The level is marked valid
            // even with no links, since an empty list is then the user's answer.
            FData->MDLinks[FLevel].clear();
            if (LinksShown())
                for (int I = 0; I < GetXBoxItemCount(lstMD); ++I)
                    FData->MDLinks[FLevel].push_back(GetXBoxItems(lstMD)->Strings(I));
            FData->MDLinksValid[FLevel] = true;
            break;
        }
        case wpFields:
            SaveFieldList();
            break;
        case wpTitles:
            FData->MainTitle = GetEditText(txtMainTitle);
            FData->Footer = GetEditText(txtFooter);
            FData->TableHeader = GetEditText(txtTableHeading);
            break;
    }
}

// Stores the page first, because the way on depends on the stored values: the table name, the
// parent's type or the level's own type.
void TfrmKLReportWizard::btnNextClick() {
    const TWizardPage Page = CurrentPage();
    if (!NextAllowed()) return;
    DonePage();
    switch (Page) {
        case wpReportTypeRoot:
        case wpReportTypeDocDetail:
        case wpReportTypeTableDetail:
            return ShowPage(wpFields);
        case wpTable:
            // The user chose to add no further details, so the level being asked about is given
            // up. FLevel returns to the last level that has a table and fields, for example from 2
            // to 1, and the titles page counts from there.
            if (FData->TableNames[FLevel].empty()) {
                --FLevel;
                return ShowPage(wpTitles);
            }
            return ShowReportTypePage();
        case wpFields:
            if (CanAddLevel()) {
                // The new level must be added before its table page is shown, as InitPage reads
                // the arrays at the new FLevel.
                ++FLevel;
                FData->AddLevel(FLevel);
                return ShowPage(wpTable);
            }
            return ShowPage(wpTitles);
        case wpTitles:
            return;
    }
}

// Goes back along the same path without calling DonePage, so what was changed on the page being
// left is not stored.
void TfrmKLReportWizard::btnBackClick() {
    switch (CurrentPage()) {
        case wpReportTypeRoot:
        case wpReportTypeDocDetail:
        case wpReportTypeTableDetail:
            return ShowPage(wpTable);
        case wpTable:
            if (FLevel == 0) throw EKalamosError(serrCannotGoBack);
            // The page before a detail level's table is the fields page of its parent. At level 0
            // there is none, and UpdateButtons keeps Back disabled there.
            --FLevel;
            return ShowPage(wpFields);
        case wpFields:
            return ShowReportTypePage();
        // FLevel is the last level to be written, whichever way the titles page was reached, so
        // its fields page is the right one to return to.
        case wpTitles:
            return ShowPage(wpFields);
    }
}

// Cancels on pages that cannot finish. Otherwise it stores the fields or titles page and cuts the
// count to the current level, so deeper levels entered before going back no longer count.
// Finishing from the fields page skips the titles page, and the titles stay as FData holds them.
void TfrmKLReportWizard::btnCloseClick() {
    if (!FCanFinish) return SetModalResult(mrCancel);
    DonePage();
    FData->LevelCount = FLevel + 1;
    SetModalResult(mrOk);
}

// ------------------------------------------------------------------------------------- report types

void TfrmKLReportWizard::SetReportTypeToUI(TReportType Type) {
    // Checks the button for Type on the active page. The arrays are indexed by TReportType and so
    // must follow its order, with nullptr where the page does not offer a type. Such a type falls
    // back to a default: rtText on the document detail page, for example, checks rbRT_DD_Table.
    TRadioButton* Button = nullptr;
    switch (CurrentPage()) {
        case wpReportTypeRoot: {
            TRadioButton* Buttons[] = {rbRT_Text, rbRT_Table, rbRT_Col, rbRT_Cards, rbRT_Query, nullptr};
            Button = Type <= rtNewCols && Buttons[Type] ? Buttons[Type] : rbRT_Text;
            break;
        }
        case wpReportTypeDocDetail: {
            TRadioButton* Buttons[] = {nullptr,       rbRT_DD_Table, rbRT_DD_Col,
                                       rbRT_DD_Cards, rbRT_DD_Query, nullptr};
            Button = Type <= rtNewCols && Buttons[Type] ? Buttons[Type] : rbRT_DD_Table;
            break;
        }
        case wpReportTypeTableDetail: {
            TRadioButton* Buttons[] = {rbRT_TD_Text,  rbRT_TD_Table, rbRT_TD_Col,
                                       rbRT_TD_Cards, rbRT_TD_Query, rbRT_TD_NewCols};
            Button = Type <= rtNewCols ? Buttons[Type] : rbRT_TD_Table;
            // A hidden button must not hold the choice, as the user could not see what is
            // selected.
            if (Button == rbRT_TD_NewCols && !rbRT_TD_NewCols->Visible()) Button = rbRT_TD_Table;
            break;
        }
        default:
            throw EKalamosError(serrNeedReportTypePage);
    }
    Button->SetChecked(true);
}

// Returns the type of the checked button on the active page. The other pages keep a checked button
// of their own, so the test of the parent is needed to pick the right one.
TReportType TfrmKLReportWizard::GetReportTypeFromUI() const {
    const std::pair<TRadioButton*, TReportType> Buttons[] = {
        {rbRT_Text, rtText},      {rbRT_Table, rtTable},    {rbRT_Col, rtCol},
        {rbRT_Cards, rtCards},    {rbRT_Query, rtQuery},    {rbRT_DD_Table, rtTable},
        {rbRT_DD_Col, rtCol},     {rbRT_DD_Cards, rtCards}, {rbRT_DD_Query, rtQuery},
        {rbRT_TD_Text, rtText},   {rbRT_TD_Table, rtTable}, {rbRT_TD_Col, rtCol},
        {rbRT_TD_Cards, rtCards}, {rbRT_TD_Query, rtQuery}, {rbRT_TD_NewCols, rtNewCols},
    };
    const TTabSheet* Page = Sheet(CurrentPage());
    for (const auto& [Button, Type] : Buttons)
        if (Button->Parent() == Page && Button->Checked()) return Type;
    throw EKalamosError(serrUnexpectedReportType);
}

// The card count combo of the active page. Callers must have a report type page active; on others
// it throws.
TComboBox* TfrmKLReportWizard::CardCountCombo() const {
    switch (CurrentPage()) {
        case wpReportTypeRoot:
            return cmbCardCount;
        case wpReportTypeDocDetail:
            return cmbDDCardCount;
        case wpReportTypeTableDetail:
            return cmbTDCardCount;
        default:
            throw EKalamosError(serrNeedReportTypePage);
    }
}

// Shows the controls that go with the checked types. It treats the three pages alike, without
// asking which is active, so it can run at any time after the controls are made.
void TfrmKLReportWizard::rbReportTypeClick() {
    cmbCardCount->SetVisible(rbRT_Cards->Checked());
    cmbDDCardCount->SetVisible(rbRT_DD_Cards->Checked());
    cmbTDCardCount->SetVisible(rbRT_TD_Cards->Checked());
    cbPageBreaks->SetVisible(rbRT_Text->Checked());
}

// New columns are offered when the details stand at the right side, or when the parent is a
// column, whatever the direction. If the button disappears while it is checked, the choice moves
// to the table type, so that a visible button stays checked.
void TfrmKLReportWizard::cmbDetailDirectionClick() {
    const bool ParentIsCol = FLevel > 0 && FData->ReportTypes[FLevel - 1] == rtCol;
    const bool Columns = GetXBoxItemIndex(cmbDetailDirection) == 0 || ParentIsCol;
    const bool WasChecked = rbRT_TD_NewCols->Checked();
    lblNewCols->SetVisible(Columns);
    rbRT_TD_NewCols->SetVisible(Columns);
    if (!Columns && WasChecked) rbRT_TD_Table->SetChecked(true);
}

// ------------------------------------------------------------------------------------ tables, links

void TfrmKLReportWizard::MakeTableList() {
    // Rebuilds the list for the current level from the provider's tables, or from the parent's
    // details when the relations are predefined. The finish entry appears only below level 0 and
    // is added first, because InitPage counts on it being entry 0.
    ClearXBoxItems(cmbTable);
    const UnicodeString Finish = QNA_GetSAsIs(qnm_qn_NoDetails, ControlPanel());
    TStringList Tables;
    if (Predefined()) {
        if (FLevel == 0) {
            DataProvider->GetTableList(Tables);
            // A report normally starts from a table that is no detail of another;
            // FStartFromAllDataSets lifts this limit.
            for (int I = 0; I < Tables.Count(); ++I)
                if (FStartFromAllDataSets || !DataProvider->IsDetailTableName(Tables.Strings(I)))
                    XBoxItemsAddObject(cmbTable, Tables.Strings(I), nullptr);
        } else {
            XBoxItemsAddObject(cmbTable, Finish, &FinishEntryTag);
            TKLStringList Details;
            DataProvider->GetDetailTableList(FData->TableNames[FLevel - 1], Details);
            for (int I = 0; I < Details.Count(); ++I)
                XBoxItemsAddObject(cmbTable, Details.Strings(I), nullptr);
        }
        return;
    }
    if (DataProvider) DataProvider->GetTableList(Tables);
    // CanAddLevel limits the depth by this number. It counts the tables before the used ones are
    // left out below, and is 0 without a provider.
    FMaxLevelCount = Tables.Count();
    if (FLevel > 0) XBoxItemsAddObject(cmbTable, Finish, &FinishEntryTag);
    // A table already used by the levels is left out unless self references are allowed, in which
    // case the same table may appear again as its own detail.
    for (int I = 0; I < Tables.Count(); ++I)
        if (FAllowSelfReferences || !FData->IsDBTableUsed(Tables.Strings(I), FLevel))
            XBoxItemsAddObject(cmbTable, Tables.Strings(I), nullptr);
}

// Compares the entry's object, not its text, so a table that happens to be named like the caption
// is not mistaken for it. Table entries carry nullptr.
bool TfrmKLReportWizard::FinishEntryChosen() const {
    return GetXBoxSelectedItem(cmbTable) == &FinishEntryTag;
}

// Whether the link list counts for the current selection. cmbTableClick shows the controls by it
// and DonePage reads the links by it, so hidden links are not stored.
bool TfrmKLReportWizard::LinksShown() const {
    return FLevel > 0 && !Predefined() && !FinishEntryChosen();
}

// The links name fields of the table selected before, so they are dropped when another one is
// chosen.
void TfrmKLReportWizard::cmbTableClick() {
    ClearXBoxItems(lstMD);
    const bool Links = LinksShown();
    for (TControl* C : std::initializer_list<TControl*>{lblMD, lstMD, btnMDAdd, btnMDRemove})
        C->SetVisible(Links);
    UpdateMDButtons();
    UpdateButtons();
}

void TfrmKLReportWizard::btnMDAddClick() {
    const int Index = GetXBoxItemIndex(cmbTable);
    if (Index < 0 || FinishEntryChosen()) return;
    const UnicodeString Table = GetXBoxItems(cmbTable)->Strings(Index);
    // The link dialog needs the tables of the levels above and the table selected here, which is
    // passed separately because DonePage has not stored it yet.
    std::unique_ptr<TfrmKLMDLink> Dialog(
        CreateForm<TfrmKLMDLink>(Application(), ControlPanel(), UseThemes()));
    // If the dialog cannot be set up, it is not shown and the links stay as they are.
    if (!KLRRunShowingErrors(ControlPanel(),
                             [&] { Dialog->Init(DataProvider, FData->TableNames, FLevel, Table); }))
        return;
    if (Dialog->ShowModal() == mrOk) {
        XBoxItemsAddObject(lstMD, Dialog->GetResult(), nullptr);
        SetXBoxItemIndex(lstMD, GetXBoxItemCount(lstMD) - 1);
    }
    UpdateMDButtons();
}

void TfrmKLReportWizard::btnMDRemoveClick() {
    const int Index = GetXBoxItemIndex(lstMD);
    if (Index < 0) return;
    XBoxItemsDelete(lstMD, Index);
    // Keeps a selection near the removed link. Removing entry 2 of 3 selects entry 1, the new last
    // one; removing the only link gives min(0, -1) = -1, which disables Remove.
    SetXBoxItemIndex(lstMD, std::min(Index, GetXBoxItemCount(lstMD) - 1));
    UpdateMDButtons();
    UpdateButtons();
}

void TfrmKLReportWizard::UpdateMDButtons() {
    btnMDRemove->SetEnabled(GetXBoxItemIndex(lstMD) >= 0);
}

// ------------------------------------------------------------------------------------------ fields

void TfrmKLReportWizard::MakeFieldsList() {
    // Lists the table's fields for the first time, in the provider's order. They start ticked,
    // except those that the FOnIsIDFieldName handler reports as identifiers; with no handler, none
    // is left out.
    TStringList Fields;
    if (DataProvider) DataProvider->GetFieldList(FData->TableNames[FLevel], Fields);
    SetXBoxItems2(clbFields, Fields);
    for (int I = 0; I < Fields.Count(); ++I) {
        bool IsID = false;
        if (FOnIsIDFieldName) FOnIsIDFieldName(*this, Fields.Strings(I), IsID);
        SetListBoxChecked(clbFields, I, !IsID);
    }
    if (Fields.Count() > 0) SetXBoxItemIndex(clbFields, 0);
}

// Shows the stored names in the user's order with their ticks. A name without a stored tick counts
// as unticked, so a shorter FieldChecks is not read past its end.
void TfrmKLReportWizard::LoadFieldList() {
    TStringList Fields;
    for (const UnicodeString& F : FData->FieldNames[FLevel]) Fields.Add(F);
    SetXBoxItems2(clbFields, Fields);
    for (int I = 0; I < Fields.Count(); ++I)
        SetListBoxChecked(clbFields, I,
                          size_t(I) < FData->FieldChecks[FLevel].size() && FData->FieldChecks[FLevel][I]);
    if (Fields.Count() > 0) SetXBoxItemIndex(clbFields, 0);
}

// Names and ticks are stored side by side, so the same index must mean the same field in both.
// Unticked fields are kept too, which lets LoadFieldList show the complete list again.
void TfrmKLReportWizard::SaveFieldList() {
    TKLUnicodeStringArray& Names = FData->FieldNames[FLevel];
    TBooleanArray& Checks = FData->FieldChecks[FLevel];
    Names.clear();
    Checks.clear();
    for (int I = 0; I < GetXBoxItemCount(clbFields); ++I) {
        Names.push_back(GetXBoxItems(clbFields)->Strings(I));
        Checks.push_back(GetListBoxChecked(clbFields, I));
    }
    FData->FieldsValid[FLevel] = true;
}

// Moves the selected field by Delta places, -1 for up and 1 for down. The test of Index is needed
// besides that of Target: with nothing selected, -1 + 1 gives 0, which would pass as a valid
// target.
void TfrmKLReportWizard::MoveField(int Delta) {
    const int Index = GetXBoxItemIndex(clbFields);
    const int Target = Index + Delta;
    if (Index < 0 || Target < 0 || Target >= GetXBoxItemCount(clbFields)) return;
    SwapCheckListBoxItems(clbFields, Index, Target);
    // The selection follows the moved field, so repeated clicks carry the same field further.
    SetXBoxItemIndex(clbFields, Target);
    UpdateFieldButtons();
}

// Up needs a field above the selected one and Down a field below it. With nothing selected, or
// with a single field in the list, both are disabled.
void TfrmKLReportWizard::UpdateFieldButtons() {
    const int Index = GetXBoxItemIndex(clbFields);
    btnUp->SetEnabled(Index > 0);
    btnDown->SetEnabled(Index >= 0 && Index < GetXBoxItemCount(clbFields) - 1);
}
