// The cell dialog's settings without a window: the template cell, the targets, the id bookkeeping of
// adding and deleting scales and diagrams, and what Apply writes (as one undo step).
#include <gtest/gtest.h>

#include <vector>

#include "CellTestSupport.h"
#include "KLReportBarVisualizer.h"
#include "KLReportCellSettings.h"
#include "KLReportGaugeVisualizer.h"

namespace {

// An edited cell wins over any selection; otherwise the lowest row of the selected block is
// scanned from the left for a cell that really exists. Select(0, 1, 2, 1) spans rows 0 to 2 and
// columns 1 to 2, so the answer is (2, 1). Negative extents run up and left from the start: (2, 2,
// -2, -1) covers the same block and gives the same cell.
TEST(CellTargets, TemplateCellIsTheLeftmostSelectedCellOfTheLowestSelectedRow) {
    struct {
        const char* What;
        int EditRow, EditCol;            // -1: no cell edited
        int SelRow, SelCol, DRow, DCol;  // SelRow -1: nothing selected
        bool MergeLeftColumn;            // (1, 0) covers (2, 0)
        int Row, Col;                    // the template cell, -1 for none
    } Cases[] = {
        {"block over three rows", -1, -1, 0, 1, 2, 1, false, 2, 1},
        {"block given from its bottom right", -1, -1, 2, 2, -2, -1, false, 2, 1},
        {"the edited cell wins", 1, 2, 0, 0, 2, 2, false, 1, 2},
        {"covered positions are skipped", -1, -1, 1, 0, 1, 1, true, 2, 1},
        {"the edited cell alone", 0, 2, -1, 0, 0, 0, false, 0, 2},
        {"nothing edited or selected", -1, -1, -1, 0, 0, 0, false, -1, -1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        TCellTestEditor E;
        // One column wide and two rows high, so (2, 0) has no cell of its own. The lowest selected
        // row is still row 2, and its first real cell is (2, 1).
        if (C.MergeLeftColumn) E.Table->MergeCells(1, 0, 1, 2);
        if (C.EditRow >= 0) E.Table->EditCell(C.EditRow, C.EditCol);
        if (C.SelRow >= 0) E.Table->Select(C.SelRow, C.SelCol, C.DRow, C.DCol);
        // No case expects -7, so the checks below also prove that both output positions were
        // written.
        int Row = -7, Col = -7;
        TKLReportTableCellData* Cell = TKLReportCellTargets(*E.Table).FindTemplateCell(Row, Col);
        // With no template cell there is nothing to fill the dialog from, so Load must refuse too.
        // The loop moves on before the expected position -1 is used to look up a cell.
        if (C.Row < 0) {
            EXPECT_EQ(Cell, nullptr);
            TKLReportCellSettings S;
            EXPECT_FALSE(S.Load(*E.Table));
            continue;
        }
        EXPECT_EQ(Cell, &E.Cell(C.Row, C.Col));
        EXPECT_EQ(Row, C.Row);
        EXPECT_EQ(Col, C.Col);
    }
}

// Cells (0, 0) and (1, 0) selected, each with its own query and name; (2, 2) outside the selection.
struct TCellFixture {
    TCellTestEditor E;
    TKLReportCellSettings S;
    // Each cell gets its own query and name, so a dump such as "A|a|-1|-1" shows which cell kept
    // its values and which took over another's. The selection makes (0, 0) and (1, 0) the targets,
    // and (1, 0), being lower, the template cell.
    TCellFixture() {
        E.Cell(0, 0).SetDataQuery(u"A");
        E.Cell(0, 0).SetName(u"a");
        E.Cell(1, 0).SetDataQuery(u"B");
        E.Cell(1, 0).SetName(u"b");
        E.Cell(2, 2).SetDataQuery(u"keep");
        E.Cell(2, 2).SetName(u"k");
        // The last two arguments are extents, not counts: 1 and 0 mean one more row and no further
        // column.
        E.Table->Select(0, 0, 1, 0);
    }
    // Gives the table scales (or diagrams) and lets each listed cell use item Index.
    void UseScale(int Index, std::initializer_list<std::pair<int, int>> Cells) {
        while (E.Table->BackgroundColorChangers().Count() <= Index) E.Table->BackgroundColorChangers().Add();
        // A cell stores the item's id, not its position, so the reference survives when other
        // items are removed and the positions shift.
        for (auto [R, C] : Cells)
            E.Cell(R, C).SetColorChangerId(E.Table->BackgroundColorChangers().GetItem(Index)->GetId());
    }
    // Fills the list with bars up to Index, so the class of an item can later tell an original
    // diagram from one added by a test.
    void UseDiagram(int Index, std::initializer_list<std::pair<int, int>> Cells) {
        while (E.Table->BackgroundVisualizers().Count() <= Index)
            E.Table->BackgroundVisualizers().Add(TKLReportBarVisualizer::StaticClass());
        for (auto [R, C] : Cells)
            E.Cell(R, C).SetVisualizerId(E.Table->BackgroundVisualizers().Items(Index)->GetId());
    }
};

TEST(CellSettings, OnlyTheSettingsTheUserSetReachEveryTarget) {
    TCellFixture F;
    // Asking for index 1 creates scales 0 and 1 at once; the next call finds both there and only
    // assigns the first.
    F.UseScale(1, {{0, 0}});
    F.UseScale(0, {{1, 0}});
    ASSERT_TRUE(F.S.Load(*F.E.Table));
    EXPECT_EQ(F.S.TemplateCell(), &F.E.Cell(1, 0));  // the lower row's cell fills the dialog
    EXPECT_EQ(F.S.DataQuery(), u"B");
    // Entries are counted from 1 because entry 0 stands for "none": list index 0 is entry 1.
    EXPECT_EQ(F.S.ColorScales().Entry(), 1);
    F.S.SetDataQuery(u"Q");
    F.S.Apply(*F.E.Table);
    EXPECT_EQ(CellDump(F.E.Cell(0, 0)), "Q|a|-1|1");  // its own name and scale stay
    EXPECT_EQ(CellDump(F.E.Cell(1, 0)), "Q|b|-1|0");
    EXPECT_EQ(CellDump(F.E.Cell(2, 2)), "keep|k|-1|-1");

    TKLReportCellSettings Again;  // a chosen entry goes to every target, the other settings stay
    ASSERT_TRUE(Again.Load(*F.E.Table));
    // Entry 2 is list index 1. The template cell moves from scale 0 to scale 1, while (0, 0)
    // already used scale 1 and so dumps the same as before.
    Again.ColorScales().Choose(2);
    Again.SetHighlightColor(0x123456);
    Again.Apply(*F.E.Table);
    EXPECT_EQ(CellDump(F.E.Cell(0, 0)), "Q|a|-1|1");
    EXPECT_EQ(CellDump(F.E.Cell(1, 0)), "Q|b|-1|1");
    EXPECT_EQ(F.E.Cell(0, 0).GetHighlightColor(), 0x123456);
    EXPECT_NE(F.E.Cell(2, 2).GetHighlightColor(), 0x123456);
}

TEST(CellSettings, DeletingMovesTheChoiceUpAndClearsEveryCellThatUsedTheItem) {
    struct {
        const char* What;
        int Used;   // the scale the template cell uses
        int After;  // the entry chosen after the deletion
        std::string Target, Outside;
    } Cases[] = {
        {"the second scale: the first is chosen", 1, 1, "B|b|-1|0", "keep|k|-1|-1"},
        {"the first scale: none is chosen", 0, 0, "B|b|-1|-1", "keep|k|-1|-1"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        TCellFixture F;
        // Creates both scales without giving them to a cell, so one is left over whichever of them
        // the case deletes.
        F.UseScale(1, {});
        F.UseScale(C.Used, {{1, 0}, {2, 2}});
        // With two items, 1 - Used is the index of the other one: deleting 0 keeps 1, deleting 1
        // keeps 0.
        const TKLValueVisualizerId Kept = F.E.Table->BackgroundColorChangers().GetItem(1 - C.Used)->GetId();
        ASSERT_TRUE(F.S.Load(*F.E.Table));
        F.S.ColorScales().DeleteChosen();
        EXPECT_EQ(F.S.ColorScales().Entry(), C.After);
        // The "none" entry and the one scale that is left.
        EXPECT_EQ(F.S.ColorScales().EntryCount(), 2);
        F.S.Apply(*F.E.Table);
        EXPECT_EQ(CellDump(F.E.Cell(1, 0)), C.Target);
        // (2, 2) is not a target, yet its reference must go as well, or it would keep an id that
        // no item has. Its query and name stay.
        EXPECT_EQ(CellDump(F.E.Cell(2, 2)), C.Outside);
        ASSERT_EQ(F.E.Table->BackgroundColorChangers().Count(), 1);
        // In the second case the kept scale slides from index 1 to index 0. Its id must not follow
        // the position, since cells refer to it by id.
        EXPECT_EQ(F.E.Table->BackgroundColorChangers().GetItem(0)->Id(), Kept);  // ids never change
    }
}

// If the deleted id 7 were given out again, (2, 2), which lies outside the selection and still
// holds 7, would silently show the new gauge. So the second 7 has to be rejected and the next
// draw, 9, taken.
TEST(CellSettings, AnItemAddedAfterADeletionNeverTakesTheDeletedId) {
    std::vector<int32_t> Draws = {7, 7, 9};  // the deleted id is drawn again first
    // The index stops at the last element, so any further draws keep returning 9 instead of
    // running past the end.
    std::size_t Next = 0;
    TKLIdRandomFunction Old =
        KLSetIdRandomFunction([&](int32_t) { return Draws[std::min(Next++, Draws.size() - 1)]; });
    {
        TCellFixture F;
        F.UseDiagram(0, {{1, 0}, {2, 2}});  // id 7
        ASSERT_EQ(F.E.Cell(2, 2).GetVisualizerId(), 7);
        ASSERT_TRUE(F.S.Load(*F.E.Table));
        F.S.Diagrams().DeleteChosen();
        // The returned reference is the item being set up. It is already in place before FinishAdd
        // decides whether it stays, and its margins start from the table's cell padding.
        TKLReportCustomValueVisualizer& New = F.S.AddVisualizer(klklGauge, *F.E.Table);
        EXPECT_EQ(New.HMargin, F.E.Table->CellPadding);
        EXPECT_EQ(New.VMargin, F.E.Table->CellPadding);
        F.S.Diagrams().FinishAdd(true);
        EXPECT_EQ(F.S.Diagrams().Entry(), 1);
        F.S.Apply(*F.E.Table);
        ASSERT_EQ(F.E.Table->BackgroundVisualizers().Count(), 1);
        EXPECT_EQ(F.E.Table->BackgroundVisualizers().Items(0)->Id(), 9);
        EXPECT_EQ(F.E.Table->BackgroundVisualizers().Items(0)->ClassType(),
                  TKLReportGaugeVisualizer::StaticClass());
        EXPECT_EQ(F.E.Cell(1, 0).GetVisualizerId(), 9);
        // (0, 0) had no diagram before; accepting an added item counts as choosing it, and a
        // choice goes to every target.
        EXPECT_EQ(F.E.Cell(0, 0).GetVisualizerId(), 9);
        EXPECT_EQ(F.E.Cell(2, 2).GetVisualizerId(), -1);  // no cell keeps the deleted one
    }
    // Restored after the fixture's scope has closed, because the installed function refers to
    // Draws and Next, which are local to this test.
    KLSetIdRandomFunction(Old);
}

// FinishAdd(false) must take the item out again and bring back the former choice without marking
// the list as changed. FinishAdd(true) keeps the item and chooses it, but keeping and choosing are
// separate: choosing "none" afterwards leaves the new scale in the table with no cell using it.
TEST(CellSettings, AddingCancelledOrLeftUnchosen) {
    TCellFixture F;
    F.UseScale(0, {{1, 0}});
    ASSERT_TRUE(F.S.Load(*F.E.Table));
    F.S.AddColorChanger();
    F.S.ColorScales().FinishAdd(false);  // cancelled: as before
    EXPECT_EQ(F.S.ColorChangers().Count(), 1);
    EXPECT_FALSE(F.S.ColorScales().Changed());
    EXPECT_EQ(F.S.ColorScales().Entry(), 1);

    F.S.AddColorChanger().Name = u"new";
    F.S.ColorScales().FinishAdd(true);
    // The added scale is at list index 1, hence entry 2.
    EXPECT_EQ(F.S.ColorScales().Entry(), 2);
    F.S.ColorScales().Choose(0);  // then "none"
    F.S.Apply(*F.E.Table);
    ASSERT_EQ(F.E.Table->BackgroundColorChangers().Count(), 2);
    EXPECT_EQ(F.E.Table->BackgroundColorChangers().GetItem(1)->Name, u"new");
    EXPECT_EQ(CellDump(F.E.Cell(0, 0)), "A|a|-1|-1");
    EXPECT_EQ(CellDump(F.E.Cell(1, 0)), "B|b|-1|-1");
}

TEST(CellSettings, AnIdThatNamesNoItemShowsNoneAndIsClearedFromTheTargets) {
    TCellFixture F;
    F.UseScale(0, {{0, 0}});
    F.E.Cell(1, 0).SetColorChangerId(4242);  // the template cell's scale is gone
    ASSERT_TRUE(F.S.Load(*F.E.Table));
    EXPECT_EQ(F.S.ColorScales().Entry(), 0);
    // No setter has been called, yet there is something to write: the dialog showed "none" for an
    // unknown id, and that reaches both targets. (0, 0) loses its scale although its id was valid.
    F.S.Apply(*F.E.Table);
    EXPECT_EQ(F.E.Cell(1, 0).GetColorChangerId(), -1);
    EXPECT_EQ(F.E.Cell(0, 0).GetColorChangerId(), -1);
}

TEST(CellSettings, ApplyIsOneUndoStepAndLeavesUnchangedListsAlone) {
    TCellFixture F;
    F.UseScale(0, {{1, 0}});
    // The address is kept to tell a list left alone from one rebuilt with equal content.
    const TKLReportColorChangerItem* Scale = F.E.Table->BackgroundColorChangers().GetItem(0);
    // Drops what the fixture's setup may have recorded, so the counts below are those of Apply
    // alone.
    F.E.Editor.ClearUndo();

    ASSERT_TRUE(F.S.Load(*F.E.Table));
    F.S.Apply(*F.E.Table);  // nothing set: nothing written
    EXPECT_EQ(F.E.Editor.UndoCount(), 0);

    F.S.SetName(u"n");
    F.S.Apply(*F.E.Table);
    EXPECT_EQ(F.E.Editor.UndoCount(), 1);
    EXPECT_EQ(F.E.Table->BackgroundColorChangers().GetItem(0), Scale);  // the scales were not replaced

    TKLReportCellSettings More;
    ASSERT_TRUE(More.Load(*F.E.Table));
    More.SetDataQuery(u"Q");
    More.AddVisualizer(klklBar, *F.E.Table);
    More.Diagrams().FinishAdd(true);
    More.Apply(*F.E.Table);
    // The new query and the new diagram together add one step to the earlier one for the name.
    EXPECT_EQ(F.E.Editor.UndoCount(), 2);
    EXPECT_EQ(F.E.Editor.GetUndoKind(), klutModifyTable);
    EXPECT_EQ(CellDump(F.E.Cell(0, 0)), "Q|n|0|-1");
    EXPECT_EQ(CellDump(F.E.Cell(1, 0)), "Q|n|0|0");
    ASSERT_TRUE(F.E.Editor.Undo());
    EXPECT_EQ(F.E.Table->BackgroundVisualizers().Count(), 0);
    // The query and the diagram go back together, while the name "n" stays, since it belongs to
    // the step before.
    EXPECT_EQ(CellDump(F.E.Cell(0, 0)), "A|n|-1|-1");
    EXPECT_EQ(CellDump(F.E.Cell(1, 0)), "B|n|-1|0");
    ASSERT_TRUE(F.E.Editor.Redo());
    // The dump finds the diagram's index through the cell's id, so 0 here means that redo brought
    // back both the list item and an id that matches it.
    EXPECT_EQ(CellDump(F.E.Cell(1, 0)), "Q|n|0|0");
}

// Ties three orders together: the enum values, the classes created for them and the message ids,
// which must run on without a gap from qnm_cell_VisDataBars. Classes needs an entry for every
// kind, in enum order, because the loop runs to KLReportVisualizerKindCount. No Load is needed
// before AddVisualizer.
TEST(CellSettings, TheKindTableFollowsTheChoosersOrder) {
    TCellTestEditor E;
    TKLReportCellSettings S;
    const char* Classes[] = {"TKLReportBarVisualizer",
                             "TKLReportAreaSizeVisualizer",
                             "TKLReportShapeRepeaterVisualizer",
                             "TKLReportColoredShapeVisualizer",
                             "TKLReportSignalStrengthVisualizer",
                             "TKLReportPieVisualizer",
                             "TKLReportGaugeVisualizer"};
    for (int K = 0; K < KLReportVisualizerKindCount; ++K) {
        TKLReportCustomValueVisualizer& V = S.AddVisualizer(static_cast<TKLReportVisualizerID>(K), *E.Table);
        EXPECT_EQ(UnicodeToUTF8(V.ClassName()), Classes[K]);
        EXPECT_EQ(KLReportVisualizerKind(static_cast<TKLReportVisualizerID>(K)).Text,
                  qnm_cell_VisDataBars + K);
    }
}

}  // namespace
