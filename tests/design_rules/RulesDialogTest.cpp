// The row generation rules dialog played through its controls: the views, editing a rule of the copy,
// clamped values, the buttons and their messages, OK and Cancel as the rules action applies them, the
// pickers, the texts, the layout under resizing and zoom, and screenshots for review.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

#include "KLReportDataProvider.h"
#include "KLReportRowGenerationRulesFrm.h"
#include "kalamosactions/KLAStrings.h"
#include "PseudoLanguage.h"
#include "RulesTestSupport.h"
#include "vcl/testing/KLDialogTesting.h"

namespace {

using TForm_ = TfrmKLRowGenerationRules;

// The form is created and filled but not shown, and the caller owns it. Init gets pointers to the
// editor and its table, so Ed has to outlive the form; the tests declare Ed first, which destroys
// the form before it. A failed Init is recorded, yet the form is still returned.
std::unique_ptr<TForm_> OpenDialog(TRulesTestEditor& Ed, TKLReportDataProvider* Provider = nullptr) {
    std::unique_ptr<TForm_> F(CreateForm<TForm_>(nullptr, nullptr, false));
    EXPECT_TRUE(F->Init(&Ed.Editor, Ed.Table, Provider, nullptr));
    return F;
}

// Shows the dialog without a modal loop, so that a test can play it and look at it in between.
std::unique_ptr<TForm_> ShowDialog(TRulesTestEditor& Ed, TKLReportDataProvider* Provider = nullptr) {
    auto F = OpenDialog(Ed, Provider);
    F->Show();
    return F;
}

// What the rules action does with the dialog: show it, and on OK hand the rules to the table.
TModalResult RunAsTheActionDoes(TRulesTestEditor& Ed, TKLReportDataProvider* Provider = nullptr) {
    // The form is kept until the function returns, because GetRules refers to the copy inside it.
    // Any result other than mrOk drops that copy and leaves the table as it was.
    auto F = OpenDialog(Ed, Provider);
    const TModalResult R = F->ShowModal();
    if (R == mrOk) Ed.Table->SetRowGenerationRules(F->GetRules());
    return R;
}

// GetNext walks the tree through its nested levels, so subrules are found as well. Nodes are
// matched by the address of the rule in Data, which means a rule of the document's table has no
// match here and gives null.
TTreeNode* NodeOf(TForm_& F, const TKLRowGenerationCustomRule* Rule) {
    for (TTreeNode* N = F.tv->GetFirstNode(); N; N = N->GetNext())
        if (N->Data == Rule) return N;
    return nullptr;
}

// The rule of the copy at the same place as Rule of the document's table.
TKLRowGenerationCustomRule* CopyOf(TForm_& F, int TopIndex, int NestedIndex = -1) {
    // CopyOf(F, 0) is the first top rule and CopyOf(F, 0, 0) its first subrule. The indexes are
    // positions at the time of the call, so after a deletion or a move the same index may give
    // another rule.
    TKLRowGenerationCustomRule* R = F.GetRules().GetItem(TopIndex);
    return NestedIndex < 0 ? R : R->SubRules().GetItem(NestedIndex);
}

// Rule must belong to the dialog's copy and have a node in the tree, since the result of NodeOf is
// dereferenced without a check.
void SelectRule(TForm_& F, const TKLRowGenerationCustomRule* Rule) {
    UserSelectNode(*F.tv, *NodeOf(F, Rule));
}

// The pages are returned in page order, so the lists they are compared with have to be in that
// order too.
std::vector<TTabSheet*> VisibleTabs(TForm_& F) {
    std::vector<TTabSheet*> Tabs;
    for (int I = 0; I < F.pc->PageCount(); ++I)
        if (F.pc->Pages(I)->TabVisible()) Tabs.push_back(F.pc->Pages(I));
    return Tabs;
}

// Whether the focus is on C in its window (whether or not the window system made the window active).
bool HasFocus(TControl& C) {
    return C.Widget() && C.Widget()->window()->focusWidget() == C.Widget();
}

void SaveShot(TControl& C, const char* Name) {
    QApplication::processEvents();  // the pending layout and scroll bars first
    // The folder is created first if it is missing, as QImage::save does not create folders and
    // would return false.
    QDir().mkpath(QStringLiteral(KL_TEST_SHOTS));
    EXPECT_TRUE(KLGrab(C).save(QStringLiteral(KL_TEST_SHOTS "/") + QString::fromUtf8(Name) + ".png"));
}

// How many pixels of the colour (a TColor, $BBGGRR) an image holds.
int CountPixels(const QImage& Image, TColor Color) {
    // TColor has red in its low byte and QRgb has it in the third. The TColor 0x0000FF therefore
    // becomes 0xFF0000 apart from the alpha byte.
    const QRgb Want = qRgb(GetRValue(Color), GetGValue(Color), GetBValue(Color));
    int N = 0;
    // The mask leaves the alpha byte out of the comparison. Each equal pixel adds one, as true
    // converts to 1.
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) N += (Image.pixel(X, Y) & 0xFFFFFF) == (Want & 0xFFFFFF);
    return N;
}

// A provider with two tables for the pickers.
class TPickerProvider : public TKLReportDataProvider {
public:
    TPickerProvider() : TKLReportDataProvider(nullptr) {}
    std::unique_ptr<TKLReportQueryProcessor> CreateQueryProcessor(const UnicodeString&) override {
        return nullptr;
    }
    // When set, GetTableList throws after its first entry, which leaves the list filled in part
    // and not empty.
    bool FailTables = false;
    void GetTableList(TStrings& List) override {
        List.Clear();
        List.Add(u"Orders");
        if (FailTables) throw Exception(u"the connection is gone");
        List.Add(u"Broken");
    }
    void GetFieldList(const UnicodeString& TableName, TStrings& List) override {
        List.Clear();
        // The list has been cleared by now, so a caller that catches the exception is left with no
        // fields. Other table names get Id and Name.
        if (TableName == u"Broken") throw Exception(u"no such table");
        List.Add(u"Id");
        List.Add(u"Name");
    }
};

TEST(RulesDialog, ATableWithoutRulesOpensOnTheOverviewAndAddRuleShowsTheNewRule) {
    TRulesTestEditor Ed(5, 3);
    auto F = ShowDialog(Ed);
    EXPECT_EQ(F->CurrentView(), TForm_::cvOverview);
    EXPECT_EQ(VisibleTabs(*F), std::vector<TTabSheet*>{F->tsOverview});
    // The overview of a table without rules is three paragraphs, and GetAllText joins them with
    // line breaks.
    EXPECT_EQ(F->klOverview->GetKLData().GetAllText(), QNA_GetS(qnm_rgr_Overview1, nullptr) + u"\r\n" +
                                                           QNA_GetS(qnm_rgr_Overview2, nullptr) + u"\r\n" +
                                                           QNA_GetS(qnm_rgr_Overview3, nullptr));
    // These buttons act on a selected rule, and with the root selected there is none to delete,
    // move or nest into.
    EXPECT_FALSE(F->btnAddSubRule->Enabled());
    EXPECT_FALSE(F->btnDeleteRule->Enabled());
    EXPECT_FALSE(F->btnRuleUp->Enabled() || F->btnRuleDown->Enabled());
    EXPECT_TRUE(KLReportGetHighlightRules(F->klPreview->Document()));
    EXPECT_EQ(F->ReportTable()->FSelectedRule, nullptr);
    SaveShot(*F, "rules-overview-empty");

    UserClick(*F->btnAddRule);
    ASSERT_EQ(F->GetRules().Count(), 1);
    TKLRowGenerationCustomRule* R = CopyOf(*F, 0);
    // Rows are stored from 0 but shown from 1, so this 0 appears as 1 in seFirstRow further down.
    EXPECT_EQ(R->FirstRow, 0);
    EXPECT_EQ(F->CurrentView(), TForm_::cvRootRule);
    EXPECT_EQ(F->pc->ActivePage(), F->tsMain);
    EXPECT_EQ(F->ReportTable()->FSelectedRule, R);
    // A root rule shows the four pages that concern it. The overview belongs to the root node and
    // the subrule page to nested rules.
    EXPECT_EQ(VisibleTabs(*F),
              (std::vector<TTabSheet*>{F->tsMain, F->tsDataquery, F->tsColCopy, F->tsCrossTab}));
    // The name of a new rule is empty, and the tree shows this placeholder in its stead.
    EXPECT_EQ(NodeOf(*F, R)->Text(), u"(Untitled rule)");
    EXPECT_EQ(F->seFirstRow->AsInteger(), 1);

    // Typing a name renames the node at once; the document's table is never touched.
    UserType(*F->txtName, u"Orders");
    EXPECT_EQ(R->Name, u"Orders");
    EXPECT_EQ(NodeOf(*F, R)->Text(), u"Orders");
    // The rule has been added and renamed in the dialog's copy alone, so the document's table must
    // still have none.
    EXPECT_EQ(Ed.Table->RowGenerationRules().Count(), 0);
}

TEST(RulesDialog, TheOverviewListsTheCopysRulesAsTheyAreNow) {
    TRulesTestEditor Ed(5, 3);
    // The rules are put into the table before the dialog opens, because the dialog works on the
    // copy it takes of them.
    TKLRowGenerationRule* Stored = AddTopRule(*Ed.Table, 2, 2, u"Orders");
    Stored->KeyFieldNames = u"Id";
    AddNestedRule(*Stored, 0, 1, u"Lines");
    AddCrossTab(*Ed.Table, 0, 2);
    auto F = ShowDialog(Ed);
    // With rules present the overview is a single table, where without them it was three
    // paragraphs of text.
    ASSERT_EQ(F->klOverview->GetKLData().ItemCount(), 1);
    auto* Info = dynamic_cast<TKLTableItemInfo*>(F->klOverview->GetKLData().GetItem(0));
    ASSERT_NE(Info, nullptr);
    EXPECT_EQ(Info->GetColCount(), 3);  // with the validity column
    EXPECT_EQ(Info->HeadingRowCount, 1);
    const UnicodeString Before = F->klOverview->GetKLData().GetAllText();
    EXPECT_NE(Before.find(u"Orders"), UnicodeString::npos);
    EXPECT_NE(Before.find(u"Lines"), UnicodeString::npos);
    EXPECT_NE(Before.find(QNA_GetS(qnm_ri_KeyFieldsForCrossTab, nullptr)), UnicodeString::npos);
    SaveShot(*F, "rules-overview");

    // Back on the root after an edit, the overview shows the edit.
    SelectRule(*F, CopyOf(*F, 0));
    UserSetText(*F->txtName, u"Invoices");
    // Going back to the root node has to build the overview anew. The checks below want the old
    // name gone as well as the new one there, so adding to the former text would not do.
    UserSelectNode(*F->tv, *F->tv->GetFirstNode());
    const UnicodeString After = F->klOverview->GetKLData().GetAllText();
    EXPECT_EQ(After.find(u"Orders"), UnicodeString::npos);
    EXPECT_NE(After.find(u"Invoices"), UnicodeString::npos);
    EXPECT_EQ(F->ReportTable()->FSelectedRule, nullptr);
}

TEST(RulesDialog, ControlsWriteIntoTheSelectedRuleOfTheCopy) {
    TRulesTestEditor Ed(6, 7);
    AddTopRule(*Ed.Table, 1, 2, u"Orders");
    auto F = ShowDialog(Ed);
    TKLRowGenerationRule* R = F->GetRules().GetItem(0);
    SelectRule(*F, R);
    // The spin edit counts rows from 1, so 2 is stored as FirstRow 1. The row count is no position
    // and is stored as entered.
    UserSetSpin(*F->seFirstRow, 2);
    UserSetSpin(*F->seRowCount, 3);
    // No green is in the preview yet, so the green pixels counted after the colour is picked must
    // come from the frame of the rule.
    EXPECT_EQ(CountPixels(KLGrab(*F->klPreview), 0x00FF00), 0);
    UserPickColor(*F->cmbHighlight, 0x00FF00);
    // The preview frames the selected rule in its highlight colour.
    EXPECT_GT(CountPixels(KLGrab(*F->klPreview), 0x00FF00), 0);
    UserCheck(*F->cbEssential, true);
    UserSelectTab(*F->pc, F->tsDataquery->PageIndex());
    UserSetText(*F->memoDataQuery, u"Orders");
    UserSelectTab(*F->pc, F->tsColCopy->PageIndex());
    // Columns are counted from 1 here as well: 2 is stored as CopyFirstCol 1.
    UserSetSpin(*F->seCopyFirstCol, 2);
    UserSetSpin(*F->seCopyColCount, 2);
    // The table has 7 columns. The source takes columns 1 and 2, counted from 0, which leaves
    // columns 3 to 6 and so room for two copies of two columns.
    EXPECT_EQ(F->lblColCopyingRes->Caption(),
              u"Result: the source cells will be copied from left to right 2 times");
    UserSelectTab(*F->pc, F->tsCrossTab->PageIndex());
    UserCheck(*F->cbAllowSummaryRows, false);
    UserSetText(*F->txtKeyFields, u"Id");
    EXPECT_EQ(R->FirstRow, 1);
    EXPECT_EQ(R->RowCount, 3);
    EXPECT_EQ(R->HighlightColor, 0x00FF00);
    EXPECT_TRUE(R->Essential);
    EXPECT_EQ(R->DataQuery, u"Orders");
    EXPECT_EQ(R->CopyFirstCol, 1);
    EXPECT_EQ(R->CopyColCount, 2);
    EXPECT_FALSE(R->AllowSummaryRows);
    EXPECT_EQ(R->KeyFieldNames, u"Id");
    SaveShot(*F, "rules-columns");

    // Selecting another rule of the same kind keeps the page; a nested rule shows its own pages.
    UserClick(*F->btnAddSubRule);
    // The button adds the new rule under the selected one, so it is found as the first subrule of
    // the first top rule.
    TKLRowGenerationCustomRule* Sub = CopyOf(*F, 0, 0);
    EXPECT_EQ(F->CurrentView(), TForm_::cvNestedRule);
    EXPECT_EQ(VisibleTabs(*F), (std::vector<TTabSheet*>{F->tsMain, F->tsDataquery, F->tsSubRule}));
    EXPECT_FALSE(F->cbEssential->Visible());
    UserSelectTab(*F->pc, F->tsSubRule->PageIndex());
    UserSetSpin(*F->seSkipLeftColCount, 1);
    UserCheck(*F->clMergeWithPrevious, true);
    // The cast is valid because a subrule of a top rule is a nested rule.
    auto* N = static_cast<TKLRowGenerationNestedRule*>(Sub);
    EXPECT_EQ(N->SkipLeftColCount, 1);
    EXPECT_TRUE(N->MergeWithPrevious);
    // One of the 7 columns has to remain for the rule, which allows at most 6 to be skipped.
    EXPECT_EQ(F->seSkipLeftColCount->MaxValue(), 6);
    SaveShot(*F, "rules-subrule");
    UserClick(*F->btnAddSubRule);  // nested in the nested rule
    // A new rule opens on the main page, although the subrule page was active before.
    EXPECT_EQ(F->pc->ActivePage(), F->tsMain);
    UserSelectTab(*F->pc, F->tsDataquery->PageIndex());
    // Both rules are nested ones, so the data query page stays active when the selection moves
    // between them.
    SelectRule(*F, Sub);
    EXPECT_EQ(F->pc->ActivePage(), F->tsDataquery);
    EXPECT_EQ(Sub->SubRules().Count(), 1);
}

TEST(RulesDialog, ClampedValuesShowANoteAndStayStoredUntilTheUserEditsThem) {
    TRulesTestEditor Ed(5, 3);
    // Row 9 lies outside a table of 5 rows, and the spacing below is negative. Both stand for
    // stored values that the controls cannot show as they are.
    TKLRowGenerationRule* Stored = AddTopRule(*Ed.Table, 9, 1);
    Stored->CopySpacingColCount = -4;
    auto F = ShowDialog(Ed);
    TKLRowGenerationCustomRule* R = CopyOf(*F, 0);
    SelectRule(*F, R);
    // The control shows the last row, which is 5 when counted from 1. The rule itself still holds
    // 9.
    EXPECT_EQ(F->seFirstRow->AsInteger(), 5);
    EXPECT_EQ(F->lblRowError->Caption(), u"Note: the values were adjusted to fit the table");
    EXPECT_EQ(F->lblColCopyError->Caption(), u"");  // a raised spacing is not reported
    SaveShot(*F, "rules-adjusted");

    // Editing another control, moving to the root and back, or OK keep the stored row.
    UserType(*F->txtName, u"x");
    UserSelectNode(*F->tv, *F->tv->GetFirstNode());
    SelectRule(*F, R);
    // The handler is called directly, as the form was shown without a modal loop. The form stays
    // open, and its rule and note can still be examined.
    F->btnOkClick(*F);
    EXPECT_EQ(R->FirstRow, 9);
    // The negative spacing must survive too, although no note tells of its adjustment.
    EXPECT_EQ(static_cast<TKLRowGenerationRule*>(R)->CopySpacingColCount, -4);
    EXPECT_EQ(F->lblRowError->Caption(), u"Note: the values were adjusted to fit the table");

    // Editing the control itself stores its value and clears the note.
    UserSetSpin(*F->seFirstRow, 4);
    // Now the user has chosen the value: 4 in the control is stored as 3, in place of the 9 kept
    // until here.
    EXPECT_EQ(R->FirstRow, 3);
    EXPECT_EQ(F->lblRowError->Caption(), u"");
}

TEST(RulesDialog, ACrossTabLeavesOutSubrulesAndColumnCopying) {
    TRulesTestEditor Ed(5, 3);
    // The top rule already has a subrule when the cross tabulation is added, so the limits below
    // have to hold for existing rules as well as for new ones.
    AddNestedRule(*AddTopRule(*Ed.Table, 2, 2), 0, 1);
    AddCrossTab(*Ed.Table, 0, 2);
    auto F = ShowDialog(Ed);
    EXPECT_TRUE(F->lblNoSubrules->Visible());
    SelectRule(*F, CopyOf(*F, 0));
    // With a cross tabulation in the table no subrule can be added and the column copying page
    // goes away, while further top rules remain possible.
    EXPECT_FALSE(F->btnAddSubRule->Enabled());
    EXPECT_FALSE(F->tsColCopy->TabVisible());
    EXPECT_TRUE(F->tsCrossTab->TabVisible());
    EXPECT_TRUE(F->btnAddRule->Enabled());
}

TEST(RulesDialog, CheckReportsTheFirstProblemAndShowsItsPage) {
    TRulesTestEditor Ed(5, 3);
    TKLRowGenerationRule* Top = AddTopRule(*Ed.Table, 0, 2);
    // The top rule gets no query, which is the problem that its own check has to find.
    Top->DataQuery.clear();
    TKLRowGenerationNestedRule* Sub = AddNestedRule(*Top, 0, 1);
    // Skipping 2 columns on the left and 1 on the right leaves none of the table's 3, so the
    // nested rule has an invalid range of columns.
    Sub->SkipLeftColCount = 2;
    Sub->SkipRightColCount = 1;
    AddTopRule(*Ed.Table, 2, 1);
    auto F = ShowDialog(Ed);

    TKLMessageBoxScript Boxes;
    // The answers are used in the order of the clicks: the nested rule, the top rule without a
    // query, and last the valid rule.
    Boxes.Expect(MB_ICONWARNING, IDOK).Expect(MB_ICONWARNING, IDOK).Expect(MB_ICONINFORMATION, IDOK);
    SelectRule(*F, CopyOf(*F, 0, 0));
    UserClick(*F->btnCheck);
    SelectRule(*F, CopyOf(*F, 0));
    UserClick(*F->btnCheck);
    // The check has to bring up the page on which the problem can be solved, here the one with the
    // missing query.
    EXPECT_EQ(F->pc->ActivePage(), F->tsDataquery);
    SelectRule(*F, CopyOf(*F, 1));
    UserSelectTab(*F->pc, F->tsMain->PageIndex());
    UserClick(*F->btnCheck);
    ASSERT_EQ(Boxes.Log().size(), 3u);
    EXPECT_EQ(Boxes.Log()[0].Text,
              u"This rule is positioned incorrectly\r\n(an invalid range of rows, or cells spans across its "
              u"borders, or invalid range of columns (defined in subrule properties))");
    EXPECT_EQ(Boxes.Log()[0].Caption, KLA_GetS(342, nullptr));
    EXPECT_EQ(Boxes.Log()[1].Text, u"A data query for this rule is not defined");
    EXPECT_EQ(Boxes.Log()[2].Caption, u"Success");
}

TEST(RulesDialog, DeleteAsksFirstAndSelectsTheNextRule) {
    TRulesTestEditor Ed(5, 3);
    AddTopRule(*Ed.Table, 0, 1, u"A");
    AddTopRule(*Ed.Table, 1, 1, u"B");
    AddTopRule(*Ed.Table, 2, 1, u"C");
    auto F = ShowDialog(Ed);
    TKLMessageBoxScript Boxes;
    // The first click is answered with No and must change nothing. The second click deletes the
    // rule.
    Boxes.Expect(MB_YESNO | MB_ICONQUESTION, IDNO, u"delete").Expect(MB_YESNO | MB_ICONQUESTION, IDYES);
    SelectRule(*F, CopyOf(*F, 1));
    UserClick(*F->btnDeleteRule);
    EXPECT_EQ(F->GetRules().Count(), 3);
    UserClick(*F->btnDeleteRule);
    ASSERT_EQ(F->GetRules().Count(), 2);
    // B was at index 1 with C behind it. Once B is gone C has index 1, so the selection stays at
    // the same place in the list.
    EXPECT_EQ(F->tv->Selected()->Text(), u"C");
    EXPECT_EQ(F->ReportTable()->FSelectedRule, CopyOf(*F, 1));
    EXPECT_EQ(Boxes.Log()[0].Caption, u"Delete");

    // Up and Down move among siblings only, and not past the ends.
    EXPECT_TRUE(F->btnRuleUp->Enabled());
    EXPECT_FALSE(F->btnRuleDown->Enabled());
    // The move turns A, C into C, A. The selection follows the moved rule, and being first it can
    // go no further up.
    UserClick(*F->btnRuleUp);
    EXPECT_EQ(F->GetRules().GetItem(0)->Name, u"C");
    EXPECT_EQ(F->tv->Selected()->Text(), u"C");
    EXPECT_FALSE(F->btnRuleUp->Enabled());
}

TEST(RulesDialog, OkAppliesTheRulesAsOneUndoStepAndCancelChangesNothing) {
    for (const bool Ok : {true, false}) {
        SCOPED_TRACE(Ok ? "OK" : "Cancel");
        TRulesTestEditor Ed(5, 3);
        AddTopRule(*Ed.Table, 0, 1, u"A");
        // The steps are counted after rule A is in place, so that adding it does not count towards
        // the one step expected from OK.
        const int Steps = Ed.Editor.UndoCount();
        TKLModalScript Dialogs;
        // The script plays the user while ShowModal is running, so what it checks is the state of
        // the open dialog.
        Dialogs.Expect<TForm_>([Ok](TForm_& F) {
            UserClick(*F.btnAddRule);
            // Adding a rule must move the focus to the name field, so that the user can type the
            // name at once.
            EXPECT_TRUE(HasFocus(*F.txtName));
            UserType(*F.txtName, u"B");
            // The key raises the row count from 1 to 2, which shows that keyboard input reaches
            // the rule too.
            UserKey(*F.seRowCount, Qt::Key_Up);
            Ok ? ClickOk(F) : ClickCancel(F);
        });
        EXPECT_EQ(RunAsTheActionDoes(Ed), Ok ? mrOk : mrCancel);
        const TKLRowGenerationRules& Rules = Ed.Table->RowGenerationRules();
        ASSERT_EQ(Rules.Count(), Ok ? 2 : 1);
        EXPECT_EQ(Ed.Editor.UndoCount(), Steps + (Ok ? 1 : 0));
        // After Cancel there is no second rule to look at and no new step to undo.
        if (!Ok) continue;
        EXPECT_EQ(Rules.GetItem(1)->Name, u"B");
        // Rule A takes row 0, so the new rule starts on the next row, 1.
        EXPECT_EQ(Rules.GetItem(1)->FirstRow, 1);
        EXPECT_EQ(Rules.GetItem(1)->RowCount, 2);
        // A single Undo takes B out again and leaves A, which was there before the dialog.
        ASSERT_TRUE(Ed.Editor.Undo());
        EXPECT_EQ(Ed.Table->RowGenerationRules().Count(), 1);
    }
}

TEST(RulesDialog, InitLeavesTheEditorsOptionsAsTheyWere) {
    TRulesTestEditor Ed(3, 3);
    Ed.Editor.GetKLData().GetRootProperties().KLFOptions = klfoDefault;
    auto F = OpenDialog(Ed);
    // Init reads from the editor's document, and whatever it needs to make its copy must leave
    // these options as they were set above.
    EXPECT_EQ(Ed.Editor.GetKLData().GetRootProperties().KLFOptions, uint32_t(klfoDefault));
    EXPECT_EQ(F->klPreview->GetKLData().GetItem(0), F->ReportTable());
    // The style is looked up by the copy's own ParaNo in the style of the preview, where the table
    // has to be centred.
    EXPECT_EQ(F->klPreview->GetKLStyle().ParaStyles.at(F->ReportTable()->ParaNo).Alignment, klaCenter);
}

TEST(RulesDialog, PickersFillTheQueryAndTheKeyFields) {
    TRulesTestEditor Ed(5, 3);
    AddTopRule(*Ed.Table, 0, 1);
    TPickerProvider Provider;
    // The form is not shown yet, because ShowModal does that further down. The F of the script is
    // this same form.
    auto F = OpenDialog(Ed, &Provider);
    TKLModalScript Dialogs;
    Dialogs.Expect<TForm_>([](TForm_& F) {
        TKLRowGenerationRule* R = F.GetRules().GetItem(0);
        SelectRule(F, R);
        UserSelectTab(*F.pc, F.tsDataquery->PageIndex());
        // The first table is selected without a click, so its two fields, Id and Name, are already
        // listed.
        EXPECT_EQ(F.lstTablesDataQuery->ItemIndex(), 0);
        EXPECT_EQ(F.lstFieldsDataQuery->Items().Count(), 2);
        EXPECT_EQ(F.lstFieldsDataQuery->ItemIndex(), 0);
        // A double click replaces the selected part of the query.
        UserSetText(*F.memoDataQuery, u"abc");
        // The selection starts at 1, counted from 0, and is one character long. It covers the "b"
        // of "abc", and the double click on Name turns the query into "aNamec".
        F.memoDataQuery->SetSelStart(1);
        F.memoDataQuery->SetSelLength(1);
        UserDoubleClickIndex(*F.lstFieldsDataQuery, 1);
        EXPECT_EQ(R->DataQuery, u"aNamec");
        EXPECT_TRUE(HasFocus(*F.memoDataQuery));
        // A table whose fields cannot be read is told of, and lists none.
        TKLMessageBoxScript Boxes;
        // The text of the provider's exception has to reach the user, and the dialog must go on
        // working afterwards.
        Boxes.Expect(MB_ICONERROR, IDOK, u"no such table");
        UserSelectIndex(*F.lstTablesDataQuery, 1);
        EXPECT_EQ(F.lstFieldsDataQuery->Items().Count(), 0);
        SaveShot(F, "rules-data-query");

        UserSelectTab(*F.pc, F.tsCrossTab->PageIndex());
        // The button adds the selected field Id. The double click after it adds Name, with a
        // semicolon between the two.
        UserClick(*F.btnAddKeyField);
        UserDoubleClickIndex(*F.lstFieldsKeyFields, 1);
        EXPECT_EQ(R->KeyFieldNames, u"Id;Name");
        EXPECT_TRUE(HasFocus(*F.txtKeyFields));
        // "Id;Name" has 7 characters, so the caret stands behind the last one and typing goes on
        // from there.
        EXPECT_EQ(F.txtKeyFields->SelStart(), 7);
        SaveShot(F, "rules-cross-tab");
        ClickCancel(F);
    });
    F->ShowModal();

    // A provider that fails while listing its tables offers those it listed.
    Provider.FailTables = true;
    auto H = ShowDialog(Ed, &Provider);
    // Orders was listed before the exception and is kept. Broken would have come after it and is
    // missing.
    EXPECT_EQ(H->lstTablesDataQuery->Items().Count(), 1);
    // The fields are those of Orders, so the one table that was listed can still be used.
    EXPECT_EQ(H->lstFieldsKeyFields->Items().Count(), 2);

    // Without a provider both pickers are hidden.
    auto G = ShowDialog(Ed);
    // The splitters have to go along with the panels, as there would be nothing left for them to
    // resize.
    EXPECT_FALSE(G->panHelperDataQuery->Visible() || G->spltDataQuery->Visible());
    EXPECT_FALSE(G->panHelperCrossTab->Visible() || G->spltCrossTab->Visible());
}

TEST(RulesDialog, EveryTextComesFromItsMessage) {
    TKLPseudoLanguage Pseudo;
    TRulesTestEditor Ed(5, 3);
    auto F = ShowDialog(Ed);
    EXPECT_EQ(F->Caption(), PseudoText(qnm_rgr_Title));
    const std::pair<TControl*, TQNMessageID> Captions[] = {
        {F->btnAddRule, qnm_rgr_AddRule},
        {F->btnAddSubRule, qnm_rgr_AddSubRule},
        {F->btnDeleteRule, qnm_rgr_Delete},
        {F->btnCheck, qnm_rgr_Check},
        {F->lblRuleName, qnm_rgr_RuleName},
        {F->lblFirstRow, qnm_rgr_FirstRow},
        {F->lblRowCount, qnm_rgr_RowCount},
        {F->lblHighlightColor, qnm_rgr_HighlightColor},
        {F->cbEssential, qnm_rgr_EssentialRule},
        {F->lblNoSubrules, qnm_rgr_NoSubrules},
        {F->tsMain, qnm_rgr_PageMain},
        {F->tsDataquery, qnm_rgr_PageDataQuery},
        {F->tsColCopy, qnm_rgr_PageColumns},
        {F->tsCrossTab, qnm_rgr_PageCrossTab},
        {F->tsSubRule, qnm_rgr_PageSubruleProps},
        {F->tsOverview, qnm_rgr_PageOverview},
        {F->lblTablesDataQuery, qnm_dq_Tables},
        {F->lblFieldsDataQuery, qnm_dq_Fields},
        {F->lblTablesKeyFields, qnm_dq_Tables},
        {F->lblFieldsKeyFields, qnm_dq_Fields},
        {F->lblDataQuery, qnm_dq_DataQuery},
        {F->lblColCopyInfo, qnm_rgr_ColCopyInfo},
        {F->lblCopyFirstCol, qnm_rgr_CopyFirstCol},
        {F->lblCopyColCount, qnm_rgr_CopyColCount},
        {F->lblCopySpacingColCount, qnm_rgr_CopySpacingColCount},
        {F->lblCopyMaxCount, qnm_rgr_CopyMaxCount},
        {F->lblCopyMaxCountHint, qnm_rgr_CopyMaxCountHint},
        {F->cbAllowSummaryCols, qnm_rgr_AllowSummaryCols},
        {F->cbAllowSummaryRows, qnm_rgr_AllowSummaryRows},
        {F->lblKeyFields, qnm_rgr_KeyFields},
        {F->lblCrossTabHint, qnm_rgr_CrossTabHint},
        {F->lblSkipLeftColCount, qnm_rgr_SkipLeftColCount},
        {F->lblSkipRightColCount, qnm_rgr_SkipRightColCount},
        {F->clMergeWithPrevious, qnm_rgr_MergeWithPrevious},
        {F->lblPreview, qnm_rgr_Preview},
        {F->cbNoColor, qnm_rgr_HideColors},
    };
    // The id is added to the message so that a failure names the text at fault.
    for (const auto& [Control, Id] : Captions) EXPECT_EQ(Control->Caption(), PseudoText(Id)) << Id;
    // These buttons are checked by their hints, which are separate messages and are not covered by
    // the table of captions.
    EXPECT_EQ(F->btnInsertTableInDataQuery->Hint(), PseudoText(qnm_dq_TableInsertH));
    EXPECT_EQ(F->btnInsertFieldInDataQuery->Hint(), PseudoText(qnm_dq_FieldInsertH));
    EXPECT_EQ(F->btnAddKeyField->Hint(), PseudoText(qnm_rgr_AddKeyFieldH));
    EXPECT_EQ(F->tv->GetFirstNode()->Text(), PseudoText(qnm_rgr_Rules));
    EXPECT_EQ(F->klOverview->GetKLData().GetItemTextW(0), PseudoText(qnm_rgr_Overview1));
    UserClick(*F->btnAddRule);
    // The placeholder for a rule without a name is a message as well, not a fixed text in the
    // tree.
    EXPECT_EQ(F->tv->Selected()->Text(), PseudoText(qnm_rgr_UntitledRule));
    // A change of language while the dialog is open gives it the new texts.
    MainKLAControlPanel().SetLanguage(u"English (US)");
    // Open forms are told of the new language by this call, which therefore has to come after
    // SetLanguage.
    KLALanguageChanged(nullptr);
    EXPECT_EQ(F->tv->Selected()->Text(), u"(Untitled rule)");
    EXPECT_EQ(F->btnAddRule->Caption(), u"Add &rule");
    MainKLAControlPanel().SetLanguage(UnicodeString(TKLPseudoLanguage::Language));
    KLALanguageChanged(nullptr);
    // This label depends on the values of the rule and is not a fixed caption, so it has to be
    // worked out again when the language changes.
    EXPECT_EQ(F->lblColCopyingRes->Caption(), PseudoText(qnm_rgr_NoCopy));
    SaveShot(*F, "rules-pseudo-language");
}

TEST(RulesDialog, ResizingKeepsTheButtonsUnderTheMainPanel) {
    TRulesTestEditor Ed(5, 3);
    auto F = ShowDialog(Ed);
    int W = 0, H = 0;
    ASSERT_TRUE(F->GetMyClientSize(W, H));
    // The client width is the panel plus its left margin twice, so the margin on the right equals
    // the one on the left.
    EXPECT_EQ(W, 2 * F->panMain->Left() + F->panMain->Width());
    F->SetBounds(F->Left(), F->Top(), 900, 700);
    // The same margins must hold after resizing: whatever the form gains in width goes to the main
    // panel.
    EXPECT_EQ(F->panMain->Width(), 900 - 2 * F->panMain->Left());
    EXPECT_EQ(F->panMain->Top() + F->panMain->Height() + 2, F->btnOk->Top());
    // Cancel ends flush with the right edge of the panel, and OK stands 5 pixels to the left of
    // it.
    EXPECT_EQ(F->btnCancel->Left() + F->btnCancel->Width(), F->panMain->Left() + F->panMain->Width());
    EXPECT_EQ(F->btnCancel->Left() - F->btnOk->Left() - F->btnOk->Width(), 5);
    // The tree and the preview grow with the form; the tree's buttons stay under the tree.
    EXPECT_GT(F->tv->Height(), 207);
    // One pixel is left between the lowest button and the bottom of the tree panel.
    EXPECT_EQ(F->btnDeleteRule->Top() + F->btnDeleteRule->Height(), F->panTree->ClientHeight() - 1);
    SaveShot(*F, "rules-resized");
}

TEST(RulesDialog, ZoomKeepsTheLayoutRulesAndTheSplitterLimit) {
    for (const int Zoom : {100, 150}) {
        SCOPED_TRACE(Zoom);
        // The zoom has to be set before the form is created. It is a global setting, so the end of
        // the loop puts it back to 100 for the tests that follow.
        KLASetDialogZoomPercent(Zoom);
        TRulesTestEditor Ed(5, 3);
        auto F = ShowDialog(Ed);
        // The rules area keeps 220 units scaled by zoom and resolution, where 9600 is 100 percent
        // times 96 dots per inch. At 96 dots this gives 220 for a zoom of 100 and 330 for 150.
        const int Keep = MulDiv(220, Zoom * F->GetCurrentPPI(), 9600);
        // The two sizes lie on either side of the limit. The first leaves Keep + 1 pixels for the
        // rules and is accepted, the second leaves exactly Keep and is refused.
        for (const auto& [Size, Accepted] : {std::pair{F->panMain->Height() - Keep - 1, true},
                                             std::pair{F->panMain->Height() - Keep, false}}) {
            // The handler takes the size and the answer by reference, so both are set afresh for
            // each case.
            int NewSize = Size;
            bool Accept = true;
            F->Splitter1CanResize(*F->Splitter1, NewSize, Accept);
            EXPECT_EQ(Accept, Accepted) << Size;
        }
        // Dragging the splitter up is followed while the rules area keeps enough, and refused beyond.
        const int Room = F->panMain->Height() - F->panPreview->Height() - Keep;
        const int Preview = F->panPreview->Height();
        // Dragging up by Room - 10 leaves Keep + 10 pixels for the rules, which is allowed, so the
        // preview grows by the full distance.
        UserDrag(*F->Splitter1, 0, -(Room - 10));
        EXPECT_EQ(F->panPreview->Height(), Preview + Room - 10);
        // Another 40 pixels would leave Keep - 30 for the rules. The move is refused, and the
        // preview keeps the height it had.
        UserDrag(*F->Splitter1, 0, -40);
        EXPECT_EQ(F->panPreview->Height(), Preview + Room - 10);
        EXPECT_EQ(F->btnOk->Anchors(), akRight | akBottom);
        EXPECT_EQ(F->tv->Anchors(), akAll);
        EXPECT_EQ(F->btnAddRule->Anchors(), akLeft | akRight | akBottom);
        EXPECT_EQ(F->txtName->Anchors(), akLeft | akTop | akRight);
        EXPECT_EQ(F->cbNoColor->Anchors(), akLeft | akBottom);
        // The gap of 2 pixels grows with the zoom and is 3 at 150 percent.
        EXPECT_EQ(F->panMain->Top() + F->panMain->Height() + MulDiv(2, Zoom, 100), F->btnOk->Top());
        if (Zoom == 150) SaveShot(*F, "rules-zoom-150");
        KLASetDialogZoomPercent(100);
    }
}

TEST(RulesDialog, HidingCellColoursPaintsThePreviewCellsInOneColourAndLeavesTheDocument) {
    TRulesTestEditor Ed(3, 3);
    // In a TColor the low byte is red, so the first cell becomes red. The count before hiding
    // proves that the preview does show this red.
    Ed.Table->GetCells(0, 0)->Color = 0x0000FF;
    auto F = ShowDialog(Ed);
    EXPECT_GT(CountPixels(KLGrab(*F->klPreview), 0x0000FF), 0);
    UserCheck(*F->cbNoColor, true);
    const QImage Hidden = KLGrab(*F->klPreview);
    EXPECT_EQ(CountPixels(Hidden, 0x0000FF), 0);
    // The cells are painted in this one grey instead. Its three bytes are equal, so the order of
    // the colour bytes does not matter.
    EXPECT_GT(CountPixels(Hidden, 0xEEEEEE), 0);
    SaveShot(*F, "rules-hidden-colours");
    // The override is set on the preview's copy of the table. The table in the document must keep
    // clNone, or hiding the colours would alter the user's work.
    EXPECT_EQ(Ed.Table->CellColorOverride, clNone);
    UserCheck(*F->cbNoColor, false);
    // The red is back once the box is cleared, so the cell's own colour was covered and not
    // overwritten.
    EXPECT_GT(CountPixels(KLGrab(*F->klPreview), 0x0000FF), 0);
}

}  // namespace
