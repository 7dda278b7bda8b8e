// The three table dialog actions on the table at the caret: when they apply, the conversion of a plain
// table (which gives the cell action back the cell or block the user was in), the cross-tab's check
// for a place for its header, and what OK and Cancel leave in the document and its undo list.
#include <gtest/gtest.h>

#include <functional>

#include "CellTestSupport.h"
#include "KLReportActions.h"
#include "KLReportCellFrm.h"
#include "KLReportCrossTabFrm.h"
#include "KLReportRowGenerationRulesFrm.h"
#include "PseudoLanguage.h"
#include "vcl/testing/KLDialogTesting.h"

namespace {

// An editor holding a line of text and a plain 3 x 3 table whose cells say where they are ("r1c2").
struct TPlainTableEditor {
    TCustomKalamosEdit Editor{nullptr};
    // Owned by the document once inserted. It goes stale when an action converts the table, so
    // tests then ask DocumentTable() instead.
    TKLTableItemInfo* Table = nullptr;
    // The converted table takes the same place in the document, so the item number outlives the
    // pointer.
    int ItemNo = -1;

    TPlainTableEditor() {
        Editor.InsertTextW(u"title");
        auto T = std::make_unique<TKLTableItemInfo>(3, 3, &Editor.GetKLData());
        for (int R = 0; R < 3; ++R)
            for (int C = 0; C < 3; ++C) {
                TKLTableCellData* Cell = T->GetCells(R, C);
                Cell->Clear();
                // Adding to the digit 0 works for single digits, which is enough for rows and
                // columns 0 to 2.
                Cell->AddNLW(u"r" + UnicodeString(1, u'0' + R) + u"c" + UnicodeString(1, u'0' + C), 0, 0);
            }
        Table = T.get();
        // The raw pointer has to be taken before this line, because the move leaves T empty.
        Editor.InsertItem(u"t", std::move(T));
        ItemNo = Editor.GetKLData().GetItemNo(Table);
        // The text and the table just inserted must not count, so every undo count in the tests
        // starts from 0.
        Editor.ClearUndo();
    }
    // Start and end are the same position, so this is a caret and not a selected range.
    void PutCaretIn(int Row, int Col) { Editor.SetSelectionBoundsIn(*Table->GetCells(Row, Col), 0, 1, 0, 1); }
    // The table item of the document now (the conversion replaces it).
    TKLTableItemInfo* DocumentTable() const {
        return dynamic_cast<TKLTableItemInfo*>(Editor.GetKLData().GetItem(ItemNo));
    }
};

// Both cases lead to template cell (2, 1), so the dialog is checked against the same cell however
// the user was placed. The check runs while the dialog is open, which shows that the conversion
// and the return of the caret or block come before the settings are loaded.
TEST(TableActions, TheCellActionGetsTheUserBackIntoTheConvertedTable) {
    struct {
        const char* What;
        bool Block;  // a block of cells selected instead of the caret in one cell
    } Cases[] = {{"the caret in cell (2, 1)", false}, {"a block selected", true}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        TPlainTableEditor E;
        E.PutCaretIn(2, 1);
        if (C.Block) {
            // Ends the editing that PutCaretIn began; an edited cell would otherwise take
            // precedence over the block.
            E.Table->EditCell(-1, -1);
            // From (2, 2) up two rows and left one column: rows 0 to 2, columns 1 to 2. The
            // leftmost cell of the lowest row is (2, 1).
            E.Table->Select(2, 2, -2, -1);
        }
        TklrActionCellProperties Action(nullptr);
        TKLMessageBoxScript Boxes;
        Boxes.Expect(MB_YESNO | MB_ICONQUESTION, IDYES, u"not a report table");
        TKLModalScript Dialogs;
        Dialogs.Expect<TfrmKLReportCell>([&](TfrmKLReportCell& F) {
            auto* Report = dynamic_cast<TKLReportTableItemInfo*>(E.DocumentTable());
            ASSERT_NE(Report, nullptr);
            EXPECT_EQ(F.Settings().TemplateCell(), Report->GetCells(2, 1));
            ClickCancel(F);
        });
        Action.ExecuteTarget(&E.Editor);
        auto* Report = dynamic_cast<TKLReportTableItemInfo*>(E.DocumentTable());
        ASSERT_NE(Report, nullptr);
        EXPECT_EQ(Report->GetCells(2, 1)->GetAllText(), u"r2c1");
        int Row, Col, DR, DC;
        if (!C.Block) {
            ASSERT_NE(Report->GetEditedCell(Row, Col), nullptr);
            EXPECT_EQ(std::make_pair(Row, Col), std::make_pair(2, 1));
        } else {
            ASSERT_TRUE(Report->GetSelectionBounds(Row, Col, DR, DC));
            // The block comes back with its starting corner and direction, not turned into the
            // equivalent (0, 1, 2, 1).
            EXPECT_EQ(std::vector<int>({Row, Col, DR, DC}), std::vector<int>({2, 2, -2, -1}));
        }
        EXPECT_EQ(E.Editor.UndoCount(), 1);  // the conversion; the cancelled dialog added nothing
    }
}

TEST(TableActions, DecliningTheConversionOpensNothing) {
    TPlainTableEditor E;
    E.PutCaretIn(0, 0);
    TklrActionCellProperties Action(nullptr);
    TKLMessageBoxScript Boxes;
    // Only the question is scripted and no dialog, since answering No has to end the action there.
    Boxes.Expect(MB_YESNO | MB_ICONQUESTION, IDNO);
    Action.ExecuteTarget(&E.Editor);
    // The same address as before means that the item was not replaced.
    EXPECT_EQ(E.DocumentTable(), E.Table);
    EXPECT_EQ(E.Editor.UndoCount(), 0);
}

TEST(TableActions, TheCellActionAppliesWhileACellIsSelectedOrEdited) {
    struct {
        const char* What;
        std::function<void(TKLTableItemInfo&)> Set;
        bool Enabled;
    } Cases[] = {
        {"no cell selected or edited", [](TKLTableItemInfo&) {}, false},
        {"a cell edited", [](TKLTableItemInfo& T) { T.EditCell(1, 1); }, true},
        {"a block selected", [](TKLTableItemInfo& T) { T.Select(0, 0, 1, 1); }, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        TCellTestEditor E;
        // Selects the table as an item of the document, so it can be found as the target while
        // none of its cells is edited or selected.
        E.Editor.SetSelectionBounds(E.Editor.GetKLData().GetItemNo(E.Table), 0,
                                    E.Editor.GetKLData().GetItemNo(E.Table), 1);
        C.Set(*E.Table);
        TklrActionCellProperties Cell(nullptr);
        Cell.UpdateTarget(&E.Editor);
        EXPECT_EQ(Cell.Enabled(), C.Enabled);
        TklrActionRowGenerationRules Rules(nullptr);  // the others apply to any table
        Rules.UpdateTarget(&E.Editor);
        EXPECT_TRUE(Rules.Enabled());
    }
}

// ExecuteTarget is called directly, without the UpdateTarget that would have disabled the action,
// so the action has to cope with a missing cell by itself and report it.
TEST(TableActions, WithoutACellTheCellDialogReportsItCannotStart) {
    TCellTestEditor E;
    const int ItemNo = E.Editor.GetKLData().GetItemNo(E.Table);
    E.Editor.SetSelectionBounds(ItemNo, 0, ItemNo, 1);
    TklrActionCellProperties Action(nullptr);
    TKLMessageBoxScript Boxes;
    Boxes.Expect(MB_ICONERROR, IDOK, u"initializing the dialog");
    Action.ExecuteTarget(&E.Editor);
}

// The header needs at least one row before the first row that a rule covers. A rule starting at
// row 0 leaves none, so the action stops with a message and records nothing; starting at row 1
// frees row 0 and the dialog opens.
TEST(TableActions, TheCrossTabNeedsARowAboveTheRules) {
    TCellTestEditor E;
    E.Table->EditCell(2, 0);
    E.Table->RowGenerationRules().Add()->FirstRow = 0;
    E.Editor.ClearUndo();
    TklrActionCrossTab Action(nullptr);
    {
        // The inner scope ends this script before the second run, which expects a dialog and no
        // message.
        TKLMessageBoxScript Boxes;
        Boxes.Expect(MB_ICONERROR, IDOK, u"no place for a cross-tab header");
        Action.ExecuteTarget(&E.Editor);
    }
    EXPECT_EQ(E.Editor.UndoCount(), 0);

    E.Table->RowGenerationRules().GetItem(0)->FirstRow = 1;  // now row 0 is free
    TKLModalScript Dialogs;
    Dialogs.Expect<TfrmKLCrossTab>([](TfrmKLCrossTab& F) { ClickCancel(F); });
    Action.ExecuteTarget(&E.Editor);
}

// OK applies each dialog's result as one undo step, which undo takes back; Cancel leaves the table and
// the undo list as they were.
TEST(TableActions, OkIsOneUndoStepAndCancelChangesNothing) {
    // Each case supplies what differs between the dialogs: how to create the action, how to play
    // its dialog with either ending, and how to read back the value that the dialog changes. The
    // steps below are then the same for all three.
    struct {
        const char* What;
        std::function<std::unique_ptr<TklActionTableCell>()> Make;
        std::function<void(TKLModalScript&, bool Ok)> Play;
        std::function<std::string(TKLReportTableItemInfo&)> Dump;
    } Cases[] = {
        {"rules", [] { return std::make_unique<TklrActionRowGenerationRules>(nullptr); },
         [](TKLModalScript& S, bool Ok) {
             // Ok is captured by value because the handler runs later, when the dialog opens,
             // after Play has returned.
             S.Expect<TfrmKLRowGenerationRules>([Ok](TfrmKLRowGenerationRules& F) {
                 UserClick(*F.btnAddRule);
                 Ok ? ClickOk(F) : ClickCancel(F);
             });
         },
         [](TKLReportTableItemInfo& T) { return std::to_string(T.RowGenerationRules().Count()); }},
        {"cross-tab", [] { return std::make_unique<TklrActionCrossTab>(nullptr); },
         [](TKLModalScript& S, bool Ok) {
             S.Expect<TfrmKLCrossTab>([Ok](TfrmKLCrossTab& F) {
                 UserSetText(*F.txtTextForEmptyCells, u"-");
                 Ok ? ClickOk(F) : ClickCancel(F);
             });
         },
         [](TKLReportTableItemInfo& T) { return UnicodeToUTF8(T.GetCrossTabulation().TextForEmptyCells); }},
        {"cell", [] { return std::make_unique<TklrActionCellProperties>(nullptr); },
         [](TKLModalScript& S, bool Ok) {
             S.Expect<TfrmKLReportCell>([Ok](TfrmKLReportCell& F) {
                 UserSetText(*F.memoDataQuery, u"Orders");
                 Ok ? ClickOk(F) : ClickCancel(F);
             });
         },
         [](TKLReportTableItemInfo& T) { return CellDump(*T.GetReportCells(1, 0)); }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        TCellTestEditor E;
        E.Table->EditCell(1, 0);
        E.Editor.ClearUndo();
        const std::string Before = C.Dump(*E.Table);
        // One action object serves both runs, so a cancelled run must leave nothing behind in it
        // that affects the next.
        std::unique_ptr<TklActionTableCell> Action = C.Make();
        {
            TKLModalScript Dialogs;
            // The same change is made in the dialog as in the OK run, so this shows that Cancel
            // discards real input and not just an untouched dialog.
            C.Play(Dialogs, false);
            Action->ExecuteTarget(&E.Editor);
        }
        EXPECT_EQ(C.Dump(*E.Table), Before);
        EXPECT_EQ(E.Editor.UndoCount(), 0);
        {
            TKLModalScript Dialogs;
            C.Play(Dialogs, true);
            Action->ExecuteTarget(&E.Editor);
        }
        const std::string After = C.Dump(*E.Table);
        // Without a visible difference, the comparisons after undo and redo would prove nothing.
        EXPECT_NE(After, Before);
        EXPECT_EQ(E.Editor.UndoCount(), 1);
        ASSERT_TRUE(E.Editor.Undo());
        EXPECT_EQ(C.Dump(*E.Table), Before);
        ASSERT_TRUE(E.Editor.Redo());
        EXPECT_EQ(C.Dump(*E.Table), After);
    }
}

TEST(TableActions, CaptionsAndHintsComeFromTheirMessageIds) {
    // Declared first so that the pseudo language is active when the actions are created and when
    // their texts are read.
    TKLPseudoLanguage Pseudo;
    TklrActionRowGenerationRules Rules(nullptr);
    TklrActionCrossTab CrossTab(nullptr);
    TklrActionCellProperties Cell(nullptr);
    struct {
        TklCustomAction& Action;
        TQNMessageID Caption;
    } Cases[] = {
        {Rules, qnm_act_RowGenerationRules}, {CrossTab, qnm_act_CrossTab}, {Cell, qnm_act_CellProperties}};
    for (const auto& C : Cases) {
        EXPECT_EQ(C.Action.Caption(), PseudoText(C.Caption));
        // Each hint's message id must directly follow its caption's id; inserting another id
        // between them would break this.
        EXPECT_EQ(C.Action.Hint(), PseudoText(static_cast<TQNMessageID>(C.Caption + 1)));
    }
}

}  // namespace
