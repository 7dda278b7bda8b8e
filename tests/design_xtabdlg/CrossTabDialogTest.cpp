// The cross-tab dialog played through its controls: set-up on a copy, the tree of levels, the Main and
// level pages, the check, OK applied as one undo step and Cancel changing nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTest>
#include <QApplication>
#include <QFocusEvent>
#include <memory>

#include "KLReportCrossTabFrm.h"
#include "KLReportDataProvider.h"
#include "KLReportLocalize.h"
#include "KLReportActions.h"
#include "KLReportTable.h"
#include "PseudoLanguage.h"
#include "ReportTableFixtures.h"
#include "kalamosactions/KLAStrings.h"
#include "kalamosactions/ui/KLAMessageBox.h"
#include "editor/KLKalamosViewer.h"
#include "kalamos/KLEdit.h"
#include "rtl/DateUtils.h"
#include "vcl/testing/KLDialogTesting.h"

namespace {

// The folder is created on demand and the result of saving is not checked, so the shots are a
// by-product for people to look at and do not decide whether a test passes.
QString SaveShot(const QImage& Image, const char* Name) {
    QDir().mkpath(QStringLiteral(KL_TEST_SHOTS));
    const QString Path = QStringLiteral(KL_TEST_SHOTS "/") + QString::fromUtf8(Name) + QStringLiteral(".png");
    Image.save(Path);
    return Path;
}

// An editor whose document holds a titled report table of 5 rows and 4 columns: a heading row, two
// rows for the cross-tab header and a rule over rows 3 and 4.
struct TCrossTabDocument {
    TCustomKalamosEdit Editor{nullptr};
    // Points into the editor's document and does not own the table; it is valid as long as that
    // item stays in the document.
    TKLReportTableItemInfo* Table = nullptr;

    TCrossTabDocument() {
        Editor.InsertTextW(u"Sales by region");
        // The table is built on the editor's own data, so the style number 0 used for its cells
        // refers to the editor's styles.
        auto T = std::make_unique<TKLReportTableItemInfo>(5, 4, &Editor.GetKLData());
        // Texts are given for the first two columns; columns 2 and 3 stay empty. The last two rows
        // belong to the generation rule, which leaves rows 1 and 2 free for the column headers.
        const char16_t* Texts[5][2] = {{u"Customer", u"Sales"},
                                       {u"", u"{#Region}"},
                                       {u"", u"{#Year}"},
                                       {u"{Customer}", u"{=sum(Amount)}"},
                                       {u"Total", u""}};
        for (int Row = 0; Row < 5; ++Row)
            for (int Col = 0; Col < 2; ++Col) T->GetCells(Row, Col)->AddNLW(Texts[Row][Col], 0, 0);
        TKLRowGenerationRule* R = T->RowGenerationRules().Add();
        R->FirstRow = 3;
        R->RowCount = 2;
        R->DataQuery = u"orders";
        Editor.InsertItem(u"", std::move(T));
        // T is empty after the move, so the table is looked up in the document again. The title
        // comes in as a separate item, which is why the index is not assumed.
        for (int I = 0; I < Editor.GetKLData().ItemCount(); ++I)
            if (auto* X = dynamic_cast<TKLReportTableItemInfo*>(Editor.GetKLData().GetItem(I))) Table = X;
    }
    // Gives the live settings of the document's table, not a copy. Tests write through it to
    // prepare a case, and such writes do not pass through the undoable setter.
    TKLCrossTab& CrossTab() const { return Table->GetCrossTabulation(); }
};

// The dialog as the cross-tab action opens it.
std::unique_ptr<TfrmKLCrossTab> OpenDialog(TCrossTabDocument& Doc,
                                           TKLReportDataProvider* Provider = nullptr) {
    std::unique_ptr<TfrmKLCrossTab> F(CreateForm<TfrmKLCrossTab>(nullptr, nullptr, false));
    // A failed Init is reported but the form is still returned, so a test goes on after the
    // failure.
    EXPECT_TRUE(F->Init(&Doc.Editor, Doc.Table, Provider, nullptr));
    return F;
}

// A provider that knows two tables and their fields, for the pickers.
struct TPickerProvider : TKLTestTablesProvider {
    // Regions has no fields on purpose: it lets a test check what the pickers do when the field
    // list is empty.
    TPickerProvider() : TKLTestTablesProvider({{u"Orders", {u"Amount", u"Region"}}, {u"Regions", {}}}) {}
};

// Plays the dialog with Play, then closes it the way Play chose; answers the modal result.
TModalResult Play(TfrmKLCrossTab& F, std::function<void(TfrmKLCrossTab&)> Steps) {
    // The steps have to be registered before ShowModal, which does not return until they have
    // closed the dialog. A script that forgets ClickOk or ClickCancel leaves the dialog without an
    // answer.
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLCrossTab>(std::move(Steps));
    return F.ShowModal();
}

// Gives the document's cross-tab Count levels named F1, F2, ...
void AddLevels(TCrossTabDocument& Doc, int Count) {
    // The number is a single character counted up from '1', so index 2 gives "F3"; the scheme
    // holds for up to nine levels.
    for (int I = 0; I < Count; ++I)
        Doc.CrossTab().Levels().Add()->FieldName = u"F" + UnicodeString(1, char16_t(u'1' + I));
}

// Run as the cross-tab action runs it: the result goes to the table's undoable setter on OK.
bool RunAsTheAction(TCrossTabDocument& Doc, std::function<void(TfrmKLCrossTab&)> Steps) {
    TklAction Action(nullptr);
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLCrossTab>(std::move(Steps));
    // The first lambda prepares the dialog on the document's table, the second takes the edited
    // copy back through SetCrossTabulation. Both capture Doc by reference, which is fine because
    // the call is modal and ends before Doc does.
    return KLRExecuteDialog<TfrmKLCrossTab>(
        Action, Doc.Editor, nullptr,
        [&Doc](TfrmKLCrossTab& D) { return D.Init(&Doc.Editor, Doc.Table, nullptr, nullptr); },
        [&Doc](TfrmKLCrossTab& D) { Doc.Table->SetCrossTabulation(&D.GetCrossTab()); });
}

TEST(CrossTabDialog, AddsALevelAndTheResultIsAppliedAsOneUndoStep) {
    TCrossTabDocument Doc;
    // Written straight into the table before the undo count is read, so it is not part of the step
    // under test. It shows later that applying the dialog keeps settings the user did not touch.
    Doc.CrossTab().FirstRow = 1;
    const int UndoBefore = Doc.Editor.UndoCount();
    ASSERT_TRUE(RunAsTheAction(Doc, [](TfrmKLCrossTab& D) {
        // -1 stands for the root node; levels count from 0, while their captions in the tree count
        // from 1.
        EXPECT_EQ(D.CurrentLevel(), -1);
        EXPECT_TRUE(D.tsMain->TabVisible());
        EXPECT_FALSE(D.tsFields->TabVisible());
        SaveShot(KLGrab(D), "crosstab-root");
        UserClick(*D.btnAddLevel);
        EXPECT_EQ(D.CurrentLevel(), 0);
        EXPECT_TRUE(D.tsFields->TabVisible());
        // Typing has to reach the selected node at once, without leaving the page: level 0 with
        // the field Region reads "Level 1 (Region)".
        UserType(*D.txtFieldName, u"Region");
        EXPECT_EQ(D.tv->Selected()->Text(), u"Level 1 (Region)");
        SaveShot(KLGrab(D), "crosstab-level");
        ClickOk(D);
    }));
    ASSERT_EQ(Doc.CrossTab().Levels().Count(), 1);
    EXPECT_EQ(Doc.CrossTab().Levels().GetItem(0)->FieldName, u"Region");
    EXPECT_EQ(Doc.CrossTab().FirstRow, 1);
    // Adding the level and typing its name are several edits in the dialog, yet they reach the
    // document as one step because they were made on the copy.
    EXPECT_EQ(Doc.Editor.UndoCount(), UndoBefore + 1);
    // Undo has to bring back the state without levels, and Redo the level together with its field
    // name.
    EXPECT_TRUE(Doc.Editor.Undo());
    EXPECT_EQ(Doc.CrossTab().Levels().Count(), 0);
    EXPECT_TRUE(Doc.Editor.Redo());
    EXPECT_EQ(Doc.CrossTab().Levels().GetItem(0)->FieldName, u"Region");
}

TEST(CrossTabDialog, CancelLeavesTheTableAndTheUndoListAlone) {
    TCrossTabDocument Doc;
    AddLevels(Doc, 2);
    const int UndoBefore = Doc.Editor.UndoCount();
    TKLMessageBoxScript Boxes;
    // The level is deleted after it was edited, so the confirmation has to be expected here; the
    // third argument is the wording looked for in the question.
    Boxes.Expect(MB_YESNO | MB_ICONQUESTION, IDYES, u"delete the current level");
    EXPECT_FALSE(RunAsTheAction(Doc, [](TfrmKLCrossTab& D) {
        UserClick(*D.btnAddLevel);
        UserType(*D.txtFieldName, u"X");
        UserClick(*D.btnDeleteLevel);
        ClickCancel(D);
    }));
    EXPECT_EQ(Doc.CrossTab().Levels().Count(), 2);
    EXPECT_EQ(Doc.CrossTab().TextForEmptyCells, u"");
    // An equal count shows that Cancel did not run the setter at all, not merely that the same
    // values were put back.
    EXPECT_EQ(Doc.Editor.UndoCount(), UndoBefore);
}

// Deleting selects the level that took the deleted one's place, else the new last one, else the root;
// the pages of the deleted level are written into no other level.
TEST(CrossTabDialog, DeletingSelectsTheNextLevel) {
    // Delete is a 0-based index and Selected is the expected CurrentLevel, with -1 for the root.
    // With three levels, deleting index 1 moves F3 into its place, so the node reads "Level 2
    // (F3)"; deleting index 2 leaves nothing in its place, so index 1, F2, is selected. Remaining
    // lists the names that are left, with a space after each.
    struct TCase {
        const char* What;
        int Levels, Delete;
        int Selected;
        const char16_t* Node;
        const char16_t* Remaining;
    } Cases[] = {
        {"the only one", 1, 0, -1, u"Cross tabulation", u""},
        {"the last", 3, 2, 1, u"Level 2 (F2)", u"F1 F2 "},
        {"a middle one", 3, 1, 1, u"Level 2 (F3)", u"F1 F3 "},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        TCrossTabDocument Doc;
        AddLevels(Doc, C.Levels);
        auto F = OpenDialog(Doc);
        TKLMessageBoxScript Boxes;
        // The answers are used in this order: the first click on Delete is refused, the second
        // confirmed.
        Boxes.Expect(MB_YESNO | MB_ICONQUESTION, IDNO).Expect(MB_YESNO | MB_ICONQUESTION, IDYES);
        Play(*F, [&C](TfrmKLCrossTab& D) {
            UserSelectNode(*D.tv, *D.tv->GetFirstNode()->Item(C.Delete));
            // Leaves an edit on the pages of the level about to go. If the pages were stored after
            // the deletion, this text would land in the level selected next; the empty captions
            // checked below rule that out.
            UserSetText(*D.txtCaptionFieldName, u"edited");
            UserClick(*D.btnDeleteLevel);  // No: nothing
            EXPECT_EQ(D.GetCrossTab().Levels().Count(), C.Levels);
            UserClick(*D.btnDeleteLevel);
            EXPECT_EQ(D.CurrentLevel(), C.Selected);
            EXPECT_EQ(D.tv->Selected()->Text(), UnicodeString(C.Node));
            EXPECT_EQ(D.tsMain->TabVisible(), C.Selected < 0);
            ClickOk(D);
        });
        UnicodeString Names;
        // Read from the dialog's copy after it has closed; the form is still owned by F, so its
        // settings can be inspected.
        for (int I = 0; I < F->GetCrossTab().Levels().Count(); ++I) {
            const TKLCrossTabLevel& L = *F->GetCrossTab().Levels().GetItem(I);
            Names += L.FieldName + u" ";
            EXPECT_EQ(L.CaptionFieldName, u"");
        }
        EXPECT_EQ(Names, UnicodeString(C.Remaining));
        EXPECT_EQ(Boxes.Log().at(0).Caption, u"Delete");
    }
}

TEST(CrossTabDialog, MovingKeepsTheLevelSelectedWithItsEdits) {
    TCrossTabDocument Doc;
    AddLevels(Doc, 3);
    auto F = OpenDialog(Doc);
    Play(*F, [](TfrmKLCrossTab& D) {
        TTreeNode* Root = D.tv->GetFirstNode();
        UserSelectNode(*D.tv, *Root->Item(0));
        // The first level cannot move up and the last cannot move down; the checks further on show
        // the buttons changing as the selection travels.
        EXPECT_FALSE(D.btnUp->Enabled());
        EXPECT_TRUE(D.btnDown->Enabled());
        // The order goes from F1 F2 F3 to F2 F1 F3. The edit that follows has to hit index 1,
        // where F1 now stands, and turn it into Amount; the next move gives F2 F3 Amount, and
        // moving up again gives F2 Amount F3.
        UserClick(*D.btnDown);
        UserSetText(*D.txtFieldName, u"Amount");
        EXPECT_EQ(D.CurrentLevel(), 1);
        EXPECT_EQ(D.tv->Selected()->Text(), u"Level 2 (Amount)");
        UserClick(*D.btnDown);
        EXPECT_EQ(D.CurrentLevel(), 2);
        EXPECT_TRUE(D.btnUp->Enabled());
        EXPECT_FALSE(D.btnDown->Enabled());
        UserClick(*D.btnUp);
        EXPECT_EQ(D.CurrentLevel(), 1);
        ClickOk(D);
    });
    const TKLCrossTabLevels& L = F->GetCrossTab().Levels();
    EXPECT_EQ(L.GetItem(0)->FieldName, u"F2");
    EXPECT_EQ(L.GetItem(1)->FieldName, u"Amount");
    EXPECT_EQ(L.GetItem(2)->FieldName, u"F3");
}

// One per-level maximum: at opening every level takes the first level's, and a change sets all;
// a new level takes it too.
TEST(CrossTabDialog, ThePerLevelMaximumIsOneValue) {
    TCrossTabDocument Doc;
    AddLevels(Doc, 2);
    // Two different maxima, so that the test can tell which one wins: the spin edit shows 50, and
    // opening the dialog already replaces the 70 in the copy.
    Doc.CrossTab().Levels().GetItem(0)->MaxColCount = 50;
    Doc.CrossTab().Levels().GetItem(1)->MaxColCount = 70;
    auto F = OpenDialog(Doc);
    // L refers to the settings inside the form, so the checks made during the steps see each edit
    // as it is stored, before OK.
    const TKLCrossTabLevels& L = F->GetCrossTab().Levels();
    EXPECT_EQ(F->seMaxColCount->AsInteger(), 50);
    EXPECT_EQ(L.GetItem(1)->MaxColCount, 50);
    Play(*F, [&L](TfrmKLCrossTab& D) {
        UserTypeSpin(*D.seMaxColCount, 20);
        EXPECT_EQ(L.GetItem(0)->MaxColCount, 20);
        EXPECT_EQ(L.GetItem(1)->MaxColCount, 20);
        UserClick(*D.btnAddLevel);
        EXPECT_EQ(L.GetItem(2)->MaxColCount, 20);
        ClickOk(D);
    });
    EXPECT_EQ(Doc.CrossTab().Levels().GetItem(1)->MaxColCount, 70);  // the document's table is untouched
}

// A stored position the spin edits cannot show is shown clamped with a note, and stays in the copy
// until the user edits that control; any Main-page edit clears the note.
TEST(CrossTabDialog, AClampedPositionIsNotedAndKeptUntilEdited) {
    TCrossTabDocument Doc;
    AddLevels(Doc, 1);
    // Both positions lie outside the table of 5 rows and 4 columns. Rows are stored from 0 and
    // shown from 1: the rule starts at stored row 3, so the last row above it is stored as 2 and
    // shown as 3. The column is shown as 4, the last one.
    Doc.CrossTab().FirstRow = 7;
    Doc.CrossTab().Column = 9;
    auto F = OpenDialog(Doc);
    EXPECT_EQ(F->seFirstRow->AsInteger(), 3);  // the rule starts at row 3 (0-based)
    EXPECT_EQ(F->seColumn->AsInteger(), 4);
    EXPECT_EQ(F->lblError->Caption(), u"Note: the values were adjusted to fit the table");
    Play(*F, [](TfrmKLCrossTab& D) {
        // An edit elsewhere on the page clears the note, but the row stays 7: what the spin edit
        // shows clamped must not be written back as if the user had chosen it.
        UserSetText(*D.txtTextForEmptyCells, u"0");
        EXPECT_EQ(D.lblError->Caption(), u"");
        EXPECT_EQ(D.GetCrossTab().FirstRow, 7);
        // Shown 2 is stored as 1. The column keeps its 9, because its own control has still not
        // been edited.
        UserTypeSpin(*D.seFirstRow, 2);
        EXPECT_EQ(D.GetCrossTab().FirstRow, 1);
        EXPECT_EQ(D.GetCrossTab().Column, 9);
        ClickOk(D);
    });
    EXPECT_EQ(F->GetCrossTab().TextForEmptyCells, u"0");
}

TEST(CrossTabDialog, CheckShowsTheFirstProblemOrSuccess) {
    TCrossTabDocument Doc;
    auto F = OpenDialog(Doc);
    TKLMessageBoxScript Boxes;
    // The boxes come in the order of the three checks: no level at all, a level without a field
    // name, and a complete level.
    Boxes.Expect(MB_ICONINFORMATION, IDOK, u"add at least one level")
        .Expect(MB_ICONWARNING, IDOK, u"Field names are not defined")
        .Expect(MB_ICONINFORMATION, IDOK, u"seems to be valid");
    Play(*F, [](TfrmKLCrossTab& D) {
        UserClick(*D.btnCheck);
        UserClick(*D.btnAddLevel);
        UserClick(*D.btnCheck);
        UserType(*D.txtFieldName, u"Region");
        UserClick(*D.btnCheck);
        ClickOk(D);
    });
    ASSERT_EQ(Boxes.Log().size(), 3u);
    // A cross-tab without levels is not treated as an error: the box has the information icon and
    // the caption "Success", and its text advises adding a level.
    EXPECT_EQ(Boxes.Log()[0].Caption, u"Success");
    EXPECT_EQ(Boxes.Log()[1].Caption, u"Error");
    // The success message also tells the user what the check does not cover.
    EXPECT_NE(Boxes.Log()[2].Text.find(u"row generation rules is not checked"), UnicodeString::npos);
}

TEST(CrossTabDialog, OkAcceptsSettingsThatFailTheCheck) {
    TCrossTabDocument Doc;
    auto F = OpenDialog(Doc);
    // The new level has no field name, which the Check button reports as an error; OK still has to
    // close the dialog with mrOk.
    ASSERT_EQ(Play(*F,
                   [](TfrmKLCrossTab& D) {
                       UserClick(*D.btnAddLevel);
                       ClickOk(D);
                   }),
              mrOk);
    // The dialog changes its own copy, so the test hands the result to the table itself, as the
    // action does after OK.
    Doc.Table->SetCrossTabulation(&F->GetCrossTab());
    EXPECT_EQ(Doc.CrossTab().Levels().Count(), 1);
    EXPECT_FALSE(Doc.CrossTab().AreAllFieldsDefined());
}

// Which controls a level shows follows the generation mode chosen on the Main page.
TEST(CrossTabDialog, LevelPagesFollowTheGenerationMode) {
    // One row per mode. The flags are, in order, the visibility of the data query page, the range
    // page, the data query field, the sort list, the caption field and the case check box.
    struct TCase {
        TKLColGenerationType Mode;
        bool DataQuery, Range, DataQueryField, Sort, Caption, Case;
    } Cases[] = {
        {klcgtAutoGroup, false, false, false, true, true, true},
        {klcgtDataQueryCascade, true, false, true, false, true, true},
        {klcgtRange, false, true, false, false, false, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(int(C.Mode));
        TCrossTabDocument Doc;
        AddLevels(Doc, 1);
        auto F = OpenDialog(Doc);
        Play(*F, [&C](TfrmKLCrossTab& D) {
            // The mode's value is used as the list index, so the entries of the list have to stay
            // in the order of the enumeration.
            UserSelectIndex(*D.cmbColumnGenerationType, C.Mode);
            EXPECT_EQ(D.GetCrossTab().ColumnGenerationType, C.Mode);
            UserSelectNode(*D.tv, *D.tv->GetFirstNode()->Item(0));
            EXPECT_EQ(D.tsDataquery->TabVisible(), C.DataQuery);
            EXPECT_EQ(D.tsRange->TabVisible(), C.Range);
            EXPECT_EQ(D.txtDataQueryFieldName->Visible(), C.DataQueryField);
            EXPECT_EQ(D.cmbSort->Visible(), C.Sort);
            EXPECT_EQ(D.txtCaptionFieldName->Visible(), C.Caption);
            EXPECT_EQ(D.cbCaseSensitive->Visible(), C.Case);
            EXPECT_TRUE(D.txtFieldName->Visible());
            // The query is typed in the cascade case, one of the modes that show that page; the
            // text has to reach level 0 as it is typed.
            if (C.Mode == klcgtDataQueryCascade) {
                UserSelectTab(*D.pc, D.tsDataquery->PageIndex());
                UserType(*D.memoDataQuery, u"regions");
                SaveShot(KLGrab(D), "crosstab-dataquery");
                EXPECT_EQ(D.GetCrossTab().Levels().GetItem(0)->DataQuery, u"regions");
            }
            ClickOk(D);
        });
    }
}

// The Range page stores what the user enters with the step signed by the direction; Boolean ranges
// keep the step.
TEST(CrossTabDialog, RangesAreStoredByTheirValueType) {
    TCrossTabDocument Doc;
    AddLevels(Doc, 1);
    // Set before the dialog opens, because the Range page is shown for this mode and the steps go
    // straight to it.
    Doc.CrossTab().ColumnGenerationType = klcgtRange;
    auto F = OpenDialog(Doc);
    const TKLCrossTabLevel& L = *F->GetCrossTab().Levels().GetItem(0);
    Play(*F, [&L](TfrmKLCrossTab& D) {
        UserSelectNode(*D.tv, *D.tv->GetFirstNode()->Item(0));
        UserSelectTab(*D.pc, D.tsRange->PageIndex());
        EXPECT_EQ(D.cmbValueType->ItemIndex(), klctvtInteger);  // empty values show as integers 0
        // The controls show 0, but the stored value has to stay empty until the user edits
        // something.
        EXPECT_TRUE(VarIsEmpty(L.MinValue));
        UserTypeSpin(*D.seNumFrom, 10);
        // The range runs down from 10 to 1, so the step entered as 2 is stored as -2. It also has
        // to stay an integer variant and not become a floating-point one.
        UserTypeSpin(*D.seNumTo, 1);
        UserTypeSpin(*D.seNumStep, 2);
        EXPECT_EQ(L.MinValue, Variant(10));
        EXPECT_EQ(L.Step, Variant(-2));
        EXPECT_EQ(VarType(L.Step), varInteger);

        UserSelectIndex(*D.cmbValueType, klctvtTime);  // the defaults are taken at once
        EXPECT_TRUE(D.panDateTimeRange->Visible());
        EXPECT_EQ(D.cmbDateTimeStep->Items().Count(), 4);
        EXPECT_EQ(D.cmbDateTimeStep->Text(), u"hours");
        // Times are stored as fractions of a day: the default start of 10:00 is 10/24 and the
        // default step of one hour is 1/24.
        EXPECT_DOUBLE_EQ(L.MinValue.AsDateRaw(), 10.0 / 24);
        EXPECT_DOUBLE_EQ(L.Step.ToDouble(), 1.0 / 24);
        // The unit changes first, then the amount: 90 minutes of the 1440 in a day are stored as
        // 90/1440.
        UserSelectIndex(*D.cmbDateTimeStep, klcttuMinutes);
        UserTypeSpin(*D.seDateTimeStep, 90);
        EXPECT_DOUBLE_EQ(L.Step.ToDouble(), 90.0 / 1440);
        SaveShot(KLGrab(D), "crosstab-range");

        UserSelectIndex(*D.cmbValueType, klctvtBoolean);
        UserCheck(*D.cbFrom, true);
        // Choosing Boolean replaces the start and end values, but the step of the earlier time
        // range has to remain, as the last of these checks shows.
        EXPECT_EQ(L.MinValue, Variant(true));
        EXPECT_EQ(L.MaxValue, Variant(true));
        EXPECT_DOUBLE_EQ(L.Step.ToDouble(), 90.0 / 1440);

        // After times, dates start from today again.
        UserSelectIndex(*D.cmbValueType, klctvtDate);
        // Dates have a single step unit, and their step is stored as a double.
        EXPECT_EQ(D.cmbDateTimeStep->Items().Count(), 1);
        EXPECT_EQ(L.MinValue.AsDateRaw(), Date());
        EXPECT_EQ(VarType(L.Step), varDouble);
        ClickOk(D);
    });
}

// Looking at a level whose range the controls cannot show as stored changes nothing.
TEST(CrossTabDialog, ViewingARangeDoesNotRewriteIt) {
    TCrossTabDocument Doc;
    AddLevels(Doc, 1);
    Doc.CrossTab().ColumnGenerationType = klcgtRange;
    TKLCrossTabLevel& Stored = *Doc.CrossTab().Levels().GetItem(0);
    // 10:00 and 18:00 as fractions of a day. Values without a date part make the dialog choose the
    // time type for this level.
    Stored.MinValue = VarFromDateTime(10.0 / 24);
    Stored.MaxValue = VarFromDateTime(18.0 / 24);
    Stored.Step = 1.5;  // shown as its time of day: 12 hours
    auto F = OpenDialog(Doc);
    TKLMessageBoxScript Boxes;
    Boxes.Expect(MB_ICONINFORMATION, IDOK);
    Play(*F, [](TfrmKLCrossTab& D) {
        UserSelectNode(*D.tv, *D.tv->GetFirstNode()->Item(0));
        EXPECT_EQ(D.cmbValueType->ItemIndex(), klctvtTime);
        EXPECT_EQ(D.seDateTimeStep->AsInteger(), 12);
        // Editing another field stores the level while its range is shown inexactly. The step
        // reads 12 hours in the control, and writing that back would turn 1.5 into 0.5.
        UserSetText(*D.txtFieldName, u"Hour");
        UserSelectNode(*D.tv, *D.tv->GetFirstNode());
        // Going back to the root and running the check are further moments at which page contents
        // could be stored, so they are played before the step is compared.
        UserClick(*D.btnCheck);
        ClickOk(D);
    });
    const TKLCrossTabLevel& L = *F->GetCrossTab().Levels().GetItem(0);
    EXPECT_EQ(L.FieldName, u"Hour");
    EXPECT_EQ(L.Step, Variant(1.5));
}

TEST(CrossTabDialog, PickersListTheProvidersTablesAndSetNames) {
    TCrossTabDocument Doc;
    AddLevels(Doc, 1);
    // In this mode a level has both a field name and a data query field name, so the two buttons
    // of the fields picker can be tried together.
    Doc.CrossTab().ColumnGenerationType = klcgtDataQuerySeparate;
    Doc.CrossTab().FirstRow = 1;
    Doc.CrossTab().Column = 1;
    TPickerProvider Provider;
    auto F = OpenDialog(Doc, &Provider);
    Play(*F, [](TfrmKLCrossTab& D) {
        UserSelectNode(*D.tv, *D.tv->GetFirstNode()->Item(0));
        EXPECT_TRUE(D.panHelperKeyFields->Visible());
        EXPECT_EQ(D.lstTablesFields->Items().Count(), 2);
        EXPECT_EQ(D.lstFieldsFields->ItemIndex(), 0);
        // Index 1 of the Orders fields is Region. Both buttons take the same selection, one for
        // each edit, and the level's caption in the tree follows the field name.
        UserSelectIndex(*D.lstFieldsFields, 1);
        UserClick(*D.btnSetFieldName);
        UserClick(*D.btnSetDataQueryFieldName);
        EXPECT_EQ(D.GetCrossTab().Levels().GetItem(0)->FieldName, u"Region");
        EXPECT_EQ(D.tv->Selected()->Text(), u"Level 1 (Region)");
        SaveShot(KLGrab(D), "crosstab-fields");
        UserSelectTab(*D.pc, D.tsDataquery->PageIndex());
        // The query is put together in three steps: the button inserts the selected table Orders,
        // the space is typed, and a double click inserts the field at index 0, which gives "Orders
        // Amount".
        UserClick(*D.btnInsertTableInDataQuery);
        UserType(*D.memoDataQuery, u" ");
        UserDoubleClickIndex(*D.lstFieldsDataQuery, 0);
        EXPECT_EQ(D.GetCrossTab().Levels().GetItem(0)->DataQuery, u"Orders Amount");
        UserSelectIndex(*D.lstTablesDataQuery, 1);  // a table without fields
        EXPECT_EQ(D.lstFieldsDataQuery->Items().Count(), 0);
        UserClick(*D.btnInsertFieldInDataQuery);  // nothing selected: nothing inserted
        EXPECT_EQ(D.GetCrossTab().Levels().GetItem(0)->DataQuery, u"Orders Amount");
        ClickOk(D);
    });
    EXPECT_EQ(F->GetCrossTab().Levels().GetItem(0)->DataQueryFieldName, u"Region");

    // Without a provider the pickers and their splitters are hidden.
    auto G = OpenDialog(Doc);
    for (TControl* C : std::initializer_list<TControl*>{G->panHelperKeyFields, G->spltCrossTab,
                                                        G->panHelperDataQuery, G->spltDataQuery})
        EXPECT_FALSE(C->Visible());
}

// A table whose copy cannot be read in the editor's styles: no dialog, and the editor keeps its
// native-format options.
TEST(CrossTabDialog, InitFailsWhenTheTableCannotBeCopied) {
    TCrossTabDocument Doc;
    // The text below uses style 5, which exists in Rich because six styles are added here, but
    // which the editor's own style set has to lack for the copy to fail. Rich and Other are
    // declared before Foreign and so outlive it.
    TKLStyle Rich;
    for (int I = 0; I < 6; ++I) Rich.TextStyles.Add();
    TCustomKLData Other(&Rich);
    TKLReportTableItemInfo Foreign(1, 1, &Other);
    Foreign.GetCells(0, 0)->AddNLW(u"styled", 5, 0);
    // Remembered before the first Init, so that both the failing and the succeeding call are
    // compared with the editor's original options.
    const uint32_t Options = Doc.Editor.GetKLFOptions();
    std::unique_ptr<TfrmKLCrossTab> F(CreateForm<TfrmKLCrossTab>(nullptr, nullptr, false));
    EXPECT_FALSE(F->Init(&Doc.Editor, &Foreign, nullptr, nullptr));
    EXPECT_EQ(F->PreviewTable(), nullptr);
    EXPECT_EQ(Doc.Editor.GetKLFOptions(), Options);
    // The same form is used again after the failure: a failed Init must not leave behind anything
    // that stops a later one.
    EXPECT_TRUE(F->Init(&Doc.Editor, Doc.Table, nullptr, nullptr));
    EXPECT_EQ(Doc.Editor.GetKLFOptions(), Options);
}

// The Overview page introduces a cross-tab without levels and otherwise describes the table copy; a
// new generation mode shows there at once.
TEST(CrossTabDialog, TheOverviewFollowsTheSettings) {
    TCrossTabDocument Doc;
    auto F = OpenDialog(Doc);
    const UnicodeString Intro = F->klOverview->Document().GetAllText();
    // The introduction is looked up by message id in its US English form, so rewording the message
    // does not break the test.
    for (TQNMessageID Id : {qnm_ct_Overview1, qnm_ct_Overview4})
        EXPECT_NE(Intro.find(QNA_GetUS(Id, nullptr)), UnicodeString::npos);

    AddLevels(Doc, 1);
    auto G = OpenDialog(Doc);
    TCustomKalamos& Overview = G->klOverview->Document();
    // With a level present the introduction is gone, and the whole page is a single table item
    // that mentions the level's field.
    ASSERT_EQ(Overview.ItemCount(), 1);
    EXPECT_NE(dynamic_cast<TKLTableItemInfo*>(Overview.GetKLData().GetItem(0)), nullptr);
    const UnicodeString Before = Overview.GetAllText();
    EXPECT_NE(Before.find(u"F1"), UnicodeString::npos);
    Play(*G, [&Overview, &Before](TfrmKLCrossTab& D) {
        UserSelectIndex(*D.cmbColumnGenerationType, klcgtRange);
        // Compared while the Overview page has not been opened yet: the text has to be rebuilt
        // when the mode changes, not when its tab is selected. Before is a copy of the text taken
        // earlier, so it does not change along with the document.
        EXPECT_NE(Overview.GetAllText(), Before);
        UserSelectTab(*D.pc, D.tsOverview->PageIndex());
        SaveShot(KLGrab(D), "crosstab-overview");
        ClickOk(D);
    });
}

// Every text comes from its message id in the panel's language.
TEST(CrossTabDialog, TextsComeFromTheirMessageIds) {
    // Created before the dialog, so that the form picks up the pseudo texts while it is being set
    // up.
    TKLPseudoLanguage Pseudo;
    TCrossTabDocument Doc;
    AddLevels(Doc, 1);
    // Row 9 does not fit the table, which makes the dialog show the adjustment note; without it
    // lblError would have no text to compare.
    Doc.CrossTab().FirstRow = 9;  // shown adjusted
    auto F = OpenDialog(Doc);
    // Pairs a control with the message its caption comes from. The form itself is the last entry,
    // for the window title. A failing pair prints the name of its message id.
    struct TCase {
        const TControl* Control;
        TQNMessageID Id;
    } Cases[] = {
        {F->btnAddLevel, qnm_ct_AddLevel},
        {F->btnDeleteLevel, qnm_ct_DeleteLevel},
        {F->btnCheck, qnm_rgr_Check},
        {F->tsMain, qnm_rgr_PageMain},
        {F->tsOverview, qnm_rgr_PageOverview},
        {F->tsDataquery, qnm_rgr_PageDataQuery},
        {F->tsFields, qnm_ct_PageFields},
        {F->tsRange, qnm_ct_PageRange},
        {F->lblFirstRow, qnm_ct_FirstRow},
        {F->lblColumn, qnm_ct_FirstCol},
        {F->lblMaxTotalColCount, qnm_ct_MaxTotalColCount},
        {F->lblMaxColCount, qnm_ct_MaxColCountPerLevel},
        {F->lblColGenerationMode, qnm_ct_ColGenerationMode},
        {F->lblTextForEmptyCells, qnm_ct_TextForEmptyCells},
        {F->lblHighlightColor, qnm_ct_HighlightColor},
        {F->lblTablesDataQuery, qnm_dq_Tables},
        {F->lblTablesKeyFields, qnm_dq_Tables},
        {F->lblFieldsDataQuery, qnm_dq_Fields},
        {F->lblFieldsKeyFields, qnm_dq_Fields},
        {F->lblDataQuery, qnm_dq_DataQuery},
        {F->lblFieldName, qnm_ct_FieldName},
        {F->lblDataQueryFieldName, qnm_ct_DataQueryFieldName},
        {F->lblCaptionFieldName, qnm_ct_CaptionFieldName},
        {F->lblSort, qnm_ct_SortColumns},
        {F->cbCaseSensitive, qnm_ct_CaseSensitive},
        {F->lblPreview, qnm_rgr_Preview},
        {F->cbNoColor, qnm_rgr_HideColors},
        {F->lblValueType, qnm_ct_ValueType},
        {F->cbFrom, qnm_ct_BoolFrom},
        {F->cbTo, qnm_ct_BoolTo},
        {F->lblBooleanHint, qnm_ct_BoolTip},
        {F->lblNumFrom, qnm_ct_From},
        {F->lblDateTimeFrom, qnm_ct_From},
        {F->lblNumTo, qnm_ct_To},
        {F->lblDateTimeTo, qnm_ct_To},
        {F->lblNumStep, qnm_ct_Step},
        {F->lblDateTimeStep, qnm_ct_Step},
        {F->lblError, qnm_rgr_Adjusted},
        {F.get(), qnm_ct_Title},
    };
    for (const TCase& C : Cases) EXPECT_EQ(C.Control->Caption(), PseudoText(C.Id)) << QNMessageIdNames[C.Id];
    struct THint {
        const TControl* Control;
        TQNMessageID Id;
    } Hints[] = {
        {F->btnInsertTableInDataQuery, qnm_dq_TableInsertH},
        {F->btnInsertFieldInDataQuery, qnm_dq_FieldInsertH},
        {F->btnSetFieldName, qnm_ct_SetFieldNameH},
        {F->btnSetDataQueryFieldName, qnm_ct_SetDataQueryFieldNameH},
        {F->btnSetCaptionFieldName, qnm_ct_SetCaptionFieldNameH},
    };
    for (const THint& H : Hints) EXPECT_EQ(H.Control->Hint(), PseudoText(H.Id)) << QNMessageIdNames[H.Id];
    // Each list labels its enumeration in order.
    struct TRun {
        const TComboBox* Combo;
        TQNMessageID First;
    } Runs[] = {{F->cmbColumnGenerationType, qnm_ct_CGMAutoSeparate},
                {F->cmbSort, qnm_ct_SortNone},
                {F->cmbValueType, qnm_ct_VTInteger}};
    for (const TRun& R : Runs) {
        ASSERT_EQ(R.Combo->Items().Count(), 5);
        for (int I = 0; I < 5; ++I) EXPECT_EQ(R.Combo->Items().Get(I), PseudoText(TQNMessageID(R.First + I)));
    }
    // The OK and Cancel captions come from the string table of the actions library, by number, and
    // not from the report messages.
    EXPECT_EQ(F->btnOk->Caption(), KLA_GetSAsIs(324, nullptr));
    EXPECT_EQ(F->btnCancel->Caption(), KLA_GetSAsIs(325, nullptr));
    TTreeNode* Root = F->tv->GetFirstNode();
    EXPECT_EQ(Root->Text(), PseudoText(qnm_ct_TreeRoot));
    EXPECT_EQ(Root->Item(0)->Text(), PseudoText(qnm_ct_LevelN) + u" (F1)");

    // The level pages, the step units and the messages too.
    Doc.CrossTab().ColumnGenerationType = klcgtRange;
    // A second dialog is needed because the mode was changed in the document, and the first one
    // works on a copy made earlier.
    auto G = OpenDialog(Doc);
    TKLMessageBoxScript Boxes;
    Boxes.Expect(MB_YESNO | MB_ICONQUESTION, IDNO);
    Play(*G, [](TfrmKLCrossTab& D) {
        UserSelectNode(*D.tv, *D.tv->GetFirstNode()->Item(0));
        EXPECT_EQ(D.lblFieldsHint->Caption(), PseudoText(qnm_ct_FieldTipRange));
        UserSelectTab(*D.pc, D.tsRange->PageIndex());
        UserSelectIndex(*D.cmbValueType, klctvtTime);
        // The four time units also take consecutive ids, starting at milliseconds.
        for (int I = 0; I < 4; ++I)
            EXPECT_EQ(D.cmbDateTimeStep->Items().Get(I), PseudoText(TQNMessageID(qnm_ct_Milliseconds + I)));
        UserSelectIndex(*D.cmbValueType, klctvtDate);
        EXPECT_EQ(D.cmbDateTimeStep->Items().Get(0), PseudoText(qnm_ct_Days));
        // The question is answered with No, as its wording is what matters here; text and caption
        // are read from the log after the dialog has closed.
        UserClick(*D.btnDeleteLevel);
        SaveShot(KLGrab(D), "crosstab-pseudo");
        ClickCancel(D);
    });
    ASSERT_EQ(Boxes.Log().size(), 1u);
    EXPECT_EQ(Boxes.Log()[0].Text, PseudoText(qnm_ct_DeletePrompt));
    EXPECT_EQ(Boxes.Log()[0].Caption, PseudoText(qnm_rgr_DeleteTitle));
}

// The main panel, the tree, the viewers and the buttons follow the form's size; the form keeps its
// smallest size.
TEST(CrossTabDialog, ResizingKeepsTheLayout) {
    TCrossTabDocument Doc;
    auto F = OpenDialog(Doc);
    Play(*F, [](TfrmKLCrossTab& D) {
        EXPECT_EQ(D.HelpContext, 95400);
        EXPECT_EQ(KLGetHelpKeyword(95400), u"Cross tabulation dialog");
        EXPECT_EQ(D.Constraints().MinWidth, 620);
        EXPECT_EQ(D.Constraints().MinHeight, 550);
        // Sizes before the form grows by 200 by 100; the checks below compare against them.
        const int TreeW = D.tv->Width(), PreviewW = D.klPreview->Width(),
                  ComboW = D.cmbColumnGenerationType->Width();
        const int TreeH = D.tv->Height();
        D.SetBounds(D.Left(), D.Top(), D.Width() + 200, D.Height() + 100);
        // The gap to the right of the main panel has to equal the gap on its left.
        EXPECT_EQ(D.panMain->Left() + D.panMain->Width(), D.ClientWidth() - D.panMain->Left());
        EXPECT_EQ(D.btnCancel->Left() + D.btnCancel->Width(), D.panMain->Left() + D.panMain->Width());
        EXPECT_EQ(D.btnOk->Top(), D.panMain->Top() + D.panMain->Height() + 2);
        EXPECT_EQ(D.btnCheck->Top(), D.btnOk->Top());
        EXPECT_EQ(D.btnCancel->Left() - (D.btnOk->Left() + D.btnOk->Width()), 5);
        EXPECT_EQ(D.tv->Width(), TreeW);  // the tree panel keeps its width; the pages widen
        EXPECT_GT(D.tv->Height(), TreeH);
        EXPECT_EQ(D.klPreview->Width(), PreviewW + 200);
        EXPECT_EQ(D.cmbColumnGenerationType->Width(), ComboW + 200);
        // The preview grows until the pages would keep less than 220 pixels.
        const int PreviewH = D.panPreview->Height();
        // Dragging the splitter up makes the preview taller by the same 200 pixels.
        UserDrag(*D.Splitter1, 0, -200);
        EXPECT_EQ(D.panPreview->Height(), PreviewH + 200);
        // Half the panel's height more would leave the pages too little room. The preview is
        // expected to keep its height exactly, so such a drag is refused as a whole rather than
        // carried out up to the limit.
        UserDrag(*D.Splitter1, 0, -D.panMain->Height() / 2);
        EXPECT_EQ(D.panPreview->Height(), PreviewH + 200);
        EXPECT_GT(D.panMain->Height() - D.panPreview->Height(), 220);
        // A size below the constraints is raised to the minimum of 620 by 550.
        D.SetBounds(D.Left(), D.Top(), 300, 300);
        EXPECT_EQ(D.Width(), 620);
        EXPECT_EQ(D.Height(), 550);
        ClickCancel(D);
    });
}

TEST(CrossTabDialog, ZoomScalesTheFormAndKeepsTheLayout) {
    TKLAControlPanel& Panel = MainKLAControlPanel();
    const int Old = Panel.DialogZoomPercent();
    // The zoom belongs to the shared control panel, so it has to be in force while the form is
    // created. It is put back right after opening so that other tests do not inherit it; the open
    // form keeps its scaled size.
    Panel.SetDialogZoomPercent(150);
    TCrossTabDocument Doc;
    AddLevels(Doc, 2);
    auto F = OpenDialog(Doc);
    Panel.SetDialogZoomPercent(Old);
    // 680 at 150 percent is 1020, with 4 pixels allowed for rounding.
    EXPECT_NEAR(F->ClientWidth(), 680 * 3 / 2, 4);
    EXPECT_EQ(F->btnCancel->Left() + F->btnCancel->Width(), F->panMain->Left() + F->panMain->Width());
    // The gaps scale as well: 2 pixels become 3. The gap between the buttons would be 7.5, so it
    // is computed with MulDiv to be rounded in the same way.
    EXPECT_EQ(F->btnOk->Top(), F->panMain->Top() + F->panMain->Height() + MulDiv(2, 150, 100));
    EXPECT_EQ(F->btnCancel->Left() - (F->btnOk->Left() + F->btnOk->Width()), MulDiv(5, 150, 100));
    EXPECT_GE(F->Constraints().MinWidth, 620);
    Play(*F, [](TfrmKLCrossTab& D) {
        UserSelectNode(*D.tv, *D.tv->GetFirstNode()->Item(1));
        SaveShot(KLGrab(D), "crosstab-zoom150");
        ClickCancel(D);
    });
}

TEST(CrossTabDialog, HidingColoursPaintsEveryPreviewCellAlike) {
    TCrossTabDocument Doc;
    // A coloured cell in the document, to show that hiding colours neither repaints the cell
    // itself nor reaches the document's table.
    Doc.Table->GetCells(4, 0)->Color = clYellow;
    auto F = OpenDialog(Doc);
    Play(*F, [](TfrmKLCrossTab& D) {
        UserCheck(*D.cbNoColor, true);
        // The override is set on the preview's copy of the table; clearing the box returns it to
        // clNone, which lets the cells show their own colours again.
        EXPECT_EQ(D.PreviewTable()->CellColorOverride, 0xEEEEEE);
        SaveShot(KLGrab(*D.klPreview), "crosstab-hidden-colours");
        UserCheck(*D.cbNoColor, false);
        EXPECT_EQ(D.PreviewTable()->CellColorOverride, clNone);
        ClickCancel(D);
    });
    EXPECT_EQ(Doc.Table->GetCells(4, 0)->Color, clYellow);
    EXPECT_EQ(Doc.Table->CellColorOverride, clNone);
}

// A change of the panel's language while the dialog is open reaches the texts that follow the state.
TEST(CrossTabDialog, TextsFollowALanguageChangeWhileOpen) {
    TCrossTabDocument Doc;
    AddLevels(Doc, 1);
    Doc.CrossTab().FirstRow = 9;
    auto F = OpenDialog(Doc);
    Play(*F, [](TfrmKLCrossTab& D) {
        // A level is selected first, so that texts depending on the level and the mode, such as
        // the hint on the fields page, are showing when the language changes.
        UserSelectNode(*D.tv, *D.tv->GetFirstNode()->Item(0));
        // The language is switched inside the steps, with the dialog already filled in the old
        // one; KLALanguageChanged then tells the open forms about it.
        TKLPseudoLanguage Pseudo;
        KLALanguageChanged(nullptr);
        EXPECT_EQ(D.Caption(), PseudoText(qnm_ct_Title));
        EXPECT_EQ(D.tv->Selected()->Text(), PseudoText(qnm_ct_LevelN) + u" (F1)");
        // Rewriting the tree's captions must not move the selection away from the level.
        EXPECT_EQ(D.CurrentLevel(), 0);
        EXPECT_EQ(D.lblFieldsHint->Caption(), PseudoText(qnm_ct_FieldTipAuto));
        // The note was set when the dialog opened, so it has to be worded again in the new
        // language rather than kept as a finished string.
        EXPECT_EQ(D.lblError->Caption(), PseudoText(qnm_rgr_Adjusted));
        UserSelectNode(*D.tv, *D.tv->GetFirstNode());
        EXPECT_EQ(D.tv->GetFirstNode()->Text(), PseudoText(qnm_ct_TreeRoot));
        ClickCancel(D);
    });
}

}  // namespace
