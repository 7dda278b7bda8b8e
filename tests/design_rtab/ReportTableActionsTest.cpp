// The report table actions: their texts by message id, the data-provider reference, the conversion of
// a plain table into a report table (one undo step, scroll position kept, failures told), the
// conversion offer, the way a dialog is run, and the dialogs' help keywords.
#include <gtest/gtest.h>

#include "KLReportActions.h"
#include "PseudoLanguage.h"
#include "RtabTestSupport.h"
#include "kalamosactions/ui/KLABase.h"

namespace {

// An action on report tables with the texts of the rules action, or none.
class TTestTableAction : public TklrCustomActionReportTableWithDataProvider {
public:
    // The id is stored before Localize runs, so the caption and hint belong to Id as soon as the
    // object exists. With the two calls reversed, the texts would be taken before Id was known.
    TTestTableAction(TComponent* AOwner, TQNMessageID Id)
        : TklrCustomActionReportTableWithDataProvider(AOwner) {
        FQNMessageID = Id;
        Localize();
    }
    using TklrCustomActionReportTable::IsApplicable;
};

// Pseudo is declared ahead of the actions, so their constructors already run under the pseudo
// language. Comparing with PseudoText of an id shows that a text comes from that message and not
// from a literal in the code.
TEST(ReportTableActions, TakeCaptionAndHintFromTheirMessageIds) {
    TKLPseudoLanguage Pseudo;
    TTestTableAction Rules(nullptr, qnm_act_RowGenerationRules);
    EXPECT_EQ(Rules.Caption(), PseudoText(qnm_act_RowGenerationRules));
    EXPECT_EQ(Rules.Hint(), PseudoText(qnm_act_RowGenerationRulesH));
    TTestTableAction NoTexts(nullptr, qnm_Empty);
    EXPECT_EQ(NoTexts.Caption(), u"");
    TklrActionConvertToReportTable Convert(nullptr);
    EXPECT_EQ(Convert.Caption(), PseudoText(qnm_act_ConvertToReportTable));
    EXPECT_EQ(Convert.Hint(), PseudoText(qnm_act_ConvertToReportTableH));
    // A language change reaches live actions.
    KLALanguageChanged(nullptr);
    // The language is the same as before the call, so the caption must come out unchanged after
    // being made again.
    EXPECT_EQ(Rules.Caption(), PseudoText(qnm_act_RowGenerationRules));
}

TEST(ReportTableActions, EnglishTexts) {
    TklrActionConvertToReportTable Convert(nullptr);
    EXPECT_EQ(Convert.Caption(), u"C&onvert to Report Table");
    // By the VCL convention the part before the bar is the short hint and the part after it the
    // long one.
    EXPECT_EQ(Convert.Hint(), u"Convert to Report Table|Converts a normal table to a report table");
    EXPECT_FALSE(Convert.CanApplyToHTML());
    EXPECT_FALSE(Convert.CanApplyToRTF());
}

TEST(ReportTableActions, ForgetTheirDataProviderWhenItIsFreed) {
    auto Provider = std::make_unique<TRtabProvider>();
    // Two actions share one provider, so its destruction has to reach both and not just the last
    // one that was set.
    TTestTableAction A(nullptr, qnm_Empty), B(nullptr, qnm_Empty);
    A.SetDataProvider(Provider.get());
    B.SetDataProvider(Provider.get());
    A.SetDataProvider(Provider.get());  // the same value again changes nothing
    EXPECT_EQ(A.DataProvider(), Provider.get());
    // The actions outlive the provider here. Their reference must become null, since a pointer
    // left behind would dangle.
    Provider.reset();
    EXPECT_EQ(A.DataProvider(), nullptr);
    EXPECT_EQ(B.DataProvider(), nullptr);
    // An action freed before its provider stops watching it.
    auto Second = std::make_unique<TRtabProvider>();
    {
        TTestTableAction C(nullptr, qnm_Empty);
        C.SetDataProvider(Second.get());
    }
    // Nothing is asserted after this call. The check is that the provider's destructor gets by
    // without touching C, which is already gone.
    Second.reset();
}

TEST(ReportTableActions, AreEnabledOnAnyTableAtTheCaret) {
    TRtabEditor E;
    TklrActionConvertToReportTable Convert(nullptr);
    Convert.SetControl(E.Editor.get());
    // Enabled is worked out by UpdateTarget, so the action has to be updated again after each
    // change of caret or editor state. The null target leaves the control given by SetControl as
    // the one to look at.
    Convert.UpdateTarget(nullptr);
    EXPECT_FALSE(Convert.Enabled()) << "the caret is in text";
    E.CaretInCell(1, 1);
    Convert.UpdateTarget(nullptr);
    EXPECT_TRUE(Convert.Enabled());
    // The caret is still in cell (1, 1), so read-only mode alone must disable the action.
    E->ReadOnly = true;
    Convert.UpdateTarget(nullptr);
    EXPECT_FALSE(Convert.Enabled());
}

// ---- conversion ----------------------------------------------------------------------------------

TEST(ReportTableConversion, ReplacesThePlainTableAsOneUndoStep) {
    // The table is item 1 of the document. Passing 1 names that place, while -1 leaves it to the
    // function to find the table, and both must give the same result.
    for (int ItemNo : {1, -1}) {
        SCOPED_TRACE(ItemNo);
        TRtabEditor E;
        const std::string Before = E.Dump();
        E.CaretInCell(0, 1);
        // The scroll positions are not zero, so a conversion that reset them would be noticed
        // below.
        E->VScrollPos = 40;
        E->HScrollPos = 7;
        TKLReportTableItemInfo* New = ReplaceByReportTable(*E, *E.Table, ItemNo, MainKLAControlPanel(), true);
        ASSERT_NE(New, nullptr);
        EXPECT_EQ(E.Item(1), New);
        EXPECT_EQ(E->GetCurrentItem(), New);
        // The fixture fills the cells row by row: "c" has index 2, which gives row 2 / 2 = 1 and
        // column 2 % 2 = 0.
        EXPECT_EQ(New->GetReportCells(1, 0)->GetAllText(), u"c");
        EXPECT_EQ(New->BorderWidth, 3);
        // Text, table, text: the new table takes the place of the old one and is not added beside
        // it.
        EXPECT_EQ(E->GetKLData().ItemCount(), 3);
        EXPECT_EQ(E->VScrollPos, 40);
        EXPECT_EQ(E->HScrollPos, 7);
        // Removing the old table and inserting the new one must count as a single step, so that
        // one Undo brings back the whole former document.
        EXPECT_EQ(E->UndoCount(), 1);
        ASSERT_TRUE(E->Undo());
        EXPECT_EQ(E.Dump(), Before);
        // After Undo the cast must fail, because the item is a plain table again.
        EXPECT_EQ(dynamic_cast<TKLReportTableItemInfo*>(E.Item(1)), nullptr);
    }
}

TEST(ReportTableConversion, OfAReportTableKeepsTheContent) {
    TRtabEditor E(true);
    // The cast is valid because E(true) makes the fixture create a report table. The rule gives
    // the table something that a plain table has no place for.
    static_cast<TKLReportTableItemInfo*>(E.Table)->RowGenerationRules().Add()->DataQuery = u"orders";
    const std::string Before = E.Dump();
    E.CaretInCell(0, 0);
    TklrActionConvertToReportTable Convert(nullptr);
    Convert.SetControl(E.Editor.get());
    Convert.ExecuteTarget(nullptr);
    auto* New = dynamic_cast<TKLReportTableItemInfo*>(E.Item(1));
    ASSERT_NE(New, nullptr);
    EXPECT_NE(New, static_cast<TCustomKLItemInfo*>(nullptr));
    EXPECT_EQ(New->RowGenerationRules().GetItem(0)->DataQuery, u"orders");
    EXPECT_EQ(E.Dump(), Before);
}

TEST(ReportTableConversion, ThatFailsTellsTheUserAndKeepsTheTable) {
    TRtabEditor E;
    E.Table->GetCells(0, 0)->AddNL(u"styled", 40, 0);  // a text style the document lacks: no copy
    // The dump is taken after the unknown style went in, so that text belongs to the state which
    // the failure has to leave alone.
    const std::string Before = E.Dump();
    E->VScrollPos = 12;
    {
        TKLMessageBoxScript Boxes;
        Boxes.Expect(MB_ICONERROR, IDOK, u"Conversion to a report table failed");
        // The last argument asks for the error to be shown. The null result tells the caller that
        // there is no new table.
        EXPECT_EQ(ReplaceByReportTable(*E, *E.Table, -1, MainKLAControlPanel(), true), nullptr);
        EXPECT_EQ(Boxes.Log().at(0).Caption, u"Error");
    }
    EXPECT_EQ(ReplaceByReportTable(*E, *E.Table, -1, MainKLAControlPanel(), false), nullptr);  // quietly
    EXPECT_EQ(E.Dump(), Before);
    EXPECT_EQ(E->VScrollPos, 12);
    // A failed conversion must not leave an undo step behind, or the user could undo something
    // that never happened.
    EXPECT_EQ(E->UndoCount(), 0);

    // A read-only editor refuses the insertion.
    TRtabEditor R;
    R->ReadOnly = true;
    TKLMessageBoxScript Boxes;
    Boxes.Expect(MB_ICONERROR, IDOK, u"Conversion to a report table failed");
    EXPECT_EQ(ReplaceByReportTable(*R, *R.Table, -1, MainKLAControlPanel(), true), nullptr);
    // The pointers are compared, so the very same table object has to be in place, not an equal
    // copy.
    EXPECT_EQ(R.Item(1), R.Table);
}

TEST(ReportTableConversion, IsOfferedAndDoneOnlyOnYes) {
    for (int Answer : {IDNO, IDYES}) {
        SCOPED_TRACE(Answer);
        TRtabEditor E;
        TKLMessageBoxScript Boxes;
        // The answer is scripted in advance: with IDNO the offer must return null and leave no
        // undo step, with IDYES it must return the new table and leave one.
        Boxes.Expect(MB_YESNO | MB_ICONQUESTION, Answer,
                     u"The selected table is not a report table.\r\nDo you want to convert?");
        TKLReportTableItemInfo* New =
            OfferReportTableConversion(*E, *E.Table, 1, MainKLAControlPanel(), true);
        EXPECT_EQ(Boxes.Log().at(0).Caption, u"Report Designer");
        EXPECT_EQ(New != nullptr, Answer == IDYES);
        EXPECT_EQ(E->UndoCount(), Answer == IDYES ? 1 : 0);
        // The question must be the one box shown, with no error or success message following it.
        EXPECT_EQ(Boxes.Log().size(), 1u);
    }
}

TEST(ReportTableConversion, OfATableInsideACellReplacesThatTable) {
    TRtabEditor E;
    TKLTableCellData& Cell = *E.Table->GetCells(1, 1);
    // The inner table is created with the cell as its document data, as the cell is what will hold
    // it.
    auto Inner = std::make_unique<TKLTableItemInfo>(1, 1, &Cell);
    Inner->GetCells(0, 0)->AddNL(u"inner", 0, 0);
    // The raw pointer is taken before the move, because Inner is empty once AddItem has been given
    // the table.
    TKLTableItemInfo* InnerTable = Inner.get();
    Cell.AddItem(UnicodeString(), std::move(Inner));
    // The caret goes into the inner table's own cell, so two tables enclose it and the action has
    // to pick the inner one.
    ASSERT_TRUE(E->SetSelectionBoundsIn(*InnerTable->GetCells(0, 0), 0, 1, 0, 1));
    TklrActionConvertToReportTable Convert(nullptr);
    Convert.SetControl(E.Editor.get());
    Convert.ExecuteTarget(nullptr);
    EXPECT_EQ(E.Item(1), E.Table) << "the outer table stays";
    // The inner table was the cell's last item: the copy takes its place, after "d".
    EXPECT_EQ(E.Table->GetCells(1, 1)->GetItemTextW(0), u"d");
    auto* New = dynamic_cast<TKLReportTableItemInfo*>(E.Table->GetCells(1, 1)->GetItem(1));
    ASSERT_NE(New, nullptr);
    EXPECT_EQ(New->GetCells(0, 0)->GetAllText(), u"inner");
}

// ---- running a dialog ----------------------------------------------------------------------------

int DialogsAlive = 0;

// Constructor and destructor keep DialogsAlive in step with the number of existing dialogs, which
// lets the tests see whether KLRExecuteDialog freed its dialog on each way out.
class TfrmTestDialog : public TfrmKLBase {
public:
    TfrmTestDialog(TComponent* AOwner, TKLAControlPanel* Panel, bool UseThemes)
        : TfrmKLBase(AOwner, Panel, UseThemes) {
        ++DialogsAlive;
    }
    ~TfrmTestDialog() override { --DialogsAlive; }
    void CreateControls() override {
        SetBounds(0, 0, 200, 100);
        MakeOkCancelButtons(btnOk, btnCancel);
    }
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;
};

TEST(ReportDialogProtocol, InitFailureShowsTheErrorAndNoDialog) {
    TRtabEditor E;
    TTestTableAction Action(nullptr, qnm_Empty);
    TKLMessageBoxScript Boxes;
    Boxes.Expect(MB_ICONERROR, IDOK, u"An error occurred while initializing the dialog window");
    int Applied = 0;
    // The first callback prepares the dialog and the second applies its result. When the first
    // returns false, the call must report the error, skip the second and return false. No modal
    // script is set up, since no dialog is to be shown.
    EXPECT_FALSE(KLRExecuteDialog<TfrmTestDialog>(
        Action, *E, nullptr, [](TfrmTestDialog&) { return false; }, [&](TfrmTestDialog&) { ++Applied; }));
    EXPECT_EQ(Applied, 0);
    EXPECT_EQ(DialogsAlive, 0);
}

TEST(ReportDialogProtocol, AppliesOnOkOnlyAndFreesTheDialogAlways) {
    TRtabEditor E;
    TTestTableAction Action(nullptr, qnm_Empty);
    for (bool Ok : {false, true}) {
        TKLModalScript Dialogs;
        // The script is set up before the call, because KLRExecuteDialog does not return until the
        // modal dialog has been closed.
        Dialogs.Expect<TfrmKLBase>([Ok](TfrmKLBase& F) { Ok ? ClickOk(F) : ClickCancel(F); });
        int Applied = 0;
        EXPECT_EQ(KLRExecuteDialog<TfrmTestDialog>(
                      Action, *E, nullptr, [](TfrmTestDialog&) { return true; },
                      [&](TfrmTestDialog&) { ++Applied; }),
                  Ok);
        EXPECT_EQ(Applied, Ok ? 1 : 0);
        // The count is checked inside the loop, so a dialog left over after Cancel is not mistaken
        // for one left after OK.
        EXPECT_EQ(DialogsAlive, 0);
    }
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLBase>([](TfrmKLBase& F) { ClickOk(F); });
    // An exception from the apply callback must reach the caller with its type intact, and the
    // dialog must still be freed on the way.
    EXPECT_THROW(KLRExecuteDialog<TfrmTestDialog>(
                     Action, *E, nullptr, [](TfrmTestDialog&) { return true; },
                     [](TfrmTestDialog&) { throw EKalamosError(u"apply failed"); }),
                 EKalamosError);
    EXPECT_EQ(DialogsAlive, 0);
}

TEST(ReportDialogs, HaveTheirHelpKeywords) {
    TklrActionConvertToReportTable Convert(nullptr);
    const std::pair<int, const char16_t*> Expected[] = {{95000, u"Report table cell dialog"},
                                                        {95100, u"Background diagram dialog"},
                                                        {95200, u"Color scale dialog"},
                                                        {95300, u"Row generation rules dialog"},
                                                        {95400, u"Cross tabulation dialog"},
                                                        {95500, u"Report properties dialog"},
                                                        {95600, u"Background diagram type dialog"},
                                                        {95700, u"Shape properties dialog"},
                                                        {95800, u"Report table insertion dialog"},
                                                        {95900, u"Report Wizard"},
                                                        {96000, u"Master-detail link dialog"}};
    // The number is added to the message so that a failure tells which entry of the table is
    // wrong.
    for (const auto& [Number, Keyword] : Expected) EXPECT_EQ(KLGetHelpKeyword(Number), Keyword) << Number;
}

}  // namespace
