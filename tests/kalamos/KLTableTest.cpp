// Tables: merges under row and column insertion and deletion, split tests, and blocks of cells.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <utility>

#include "KLTestDocs.h"
#include "rtl/KLExceptions.h"

namespace {
// Every position is covered by exactly one main cell whose spans reach it.
std::string GridFault(const TKLTableItemInfo& T) {
    std::vector<int> Count(size_t(T.GetRowCount()) * T.GetColCount(), 0);
    for (int r = 0; r < T.GetRowCount(); ++r)
        for (int c = 0; c < T.GetColCount(); ++c)
            if (const TKLTableCellData* Cell = T.GetCells(r, c)) {
                if (r + Cell->RowSpan() > T.GetRowCount() || c + Cell->ColSpan() > T.GetColCount())
                    return "span outside at " + std::to_string(r) + "," + std::to_string(c);
                for (int rr = r; rr < r + Cell->RowSpan(); ++rr)
                    for (int cc = c; cc < c + Cell->ColSpan(); ++cc) {
                        ++Count[size_t(rr) * T.GetColCount() + cc];
                        int mr, mc;
                        if (T.GetMainCell(rr, cc, mr, mc) != Cell || mr != r || mc != c)
                            return "wrong main cell at " + std::to_string(rr) + "," + std::to_string(cc);
                    }
                if (Cell->GetTable() != &T) return "cell of another table";
            }
    for (int N : Count)
        if (N != 1) return "position covered " + std::to_string(N) + " times";
    return "";
}

// The main position and spans of the cell covering (r, c), as "mr,mc:rsxcs".
std::string MainOf(const TKLTableItemInfo& T, int r, int c) {
    int mr, mc;
    TKLTableCellData* M = T.GetMainCell(r, c, mr, mc);
    return std::to_string(mr) + "," + std::to_string(mc) + ":" + std::to_string(M->RowSpan()) + "x" +
           std::to_string(M->ColSpan());
}

struct TLineCase {
    bool Cols, Insert;
    int Index, Count;
    const char* Expected;  // MainOf the merged cell's first remaining position
    int ProbeRow, ProbeCol;
    const char* Content;  // text of the merged cell afterwards
    int MergeRow = 1, MergeCol = 1, MergeRows = 3, MergeCols = 3;
};

// A 5x5 table whose cell (1,1) spans rows 1-3 and columns 1-3 (unless the case says otherwise),
// holding "M".
const TLineCase LineCases[] = {
    // rows: a line inside the merge grows it, a line at its edges does not
    {false, true, 2, 2, "1,1:5x3", 1, 1, "M"},
    {false, true, 1, 1, "2,1:3x3", 2, 1, "M"},
    {false, true, 4, 1, "1,1:3x3", 1, 1, "M"},
    {false, true, 0, 3, "4,1:3x3", 4, 1, "M"},
    // deleting: the main row, a middle row, all rows of the merge, rows around it
    {false, false, 1, 1, "1,1:2x3", 1, 1, "M"},
    {false, false, 2, 1, "1,1:2x3", 1, 1, "M"},
    {false, false, 0, 2, "0,1:2x3", 0, 1, "M"},
    {false, false, 3, 2, "1,1:2x3", 1, 1, "M"},
    {false, false, 1, 3, "1,1:1x1", 1, 1, "41"},
    // columns, the same cases transposed
    {true, true, 2, 2, "1,1:3x5", 1, 1, "M"},
    {true, true, 1, 1, "1,2:3x3", 1, 2, "M"},
    {true, true, 4, 1, "1,1:3x3", 1, 1, "M"},
    {true, false, 1, 1, "1,1:3x2", 1, 1, "M"},
    {true, false, 2, 1, "1,1:3x2", 1, 1, "M"},
    {true, false, 0, 2, "1,0:3x2", 1, 0, "M"},
    {true, false, 1, 3, "1,1:1x1", 1, 1, "14"},
    // a merge at the bottom-right corner: lines appended after it or inserted inside it, its last row
    // and its main column deleted
    {false, true, 5, 2, "3,3:2x2", 3, 3, "M", 3, 3, 2, 2},
    {true, true, 5, 1, "3,3:2x2", 3, 3, "M", 3, 3, 2, 2},
    {false, true, 4, 1, "3,3:3x2", 3, 3, "M", 3, 3, 2, 2},
    {false, false, 4, 1, "3,3:1x2", 3, 3, "M", 3, 3, 2, 2},
    {true, false, 3, 1, "3,3:2x1", 3, 3, "M", 3, 3, 2, 2},
    // a merge of the whole table
    {false, true, 0, 1, "1,0:5x5", 4, 4, "M", 0, 0, 5, 5},
    {false, true, 4, 3, "0,0:8x5", 7, 4, "M", 0, 0, 5, 5},
    {true, true, 1, 2, "0,0:5x7", 4, 6, "M", 0, 0, 5, 5},
    {false, false, 0, 4, "0,0:1x5", 0, 4, "M", 0, 0, 5, 5},
    {true, false, 0, 1, "0,0:5x4", 4, 3, "M", 0, 0, 5, 5},
};

class KLTableLines : public ::testing::TestWithParam<TLineCase> {};
}  // namespace

TEST_P(KLTableLines, MergedCellsFollowInsertionAndDeletion) {
    const TLineCase& C = GetParam();
    TTestDoc D;
    TKLTableItemInfo* T = D.Table(5, 5);
    T->GetCells(C.MergeRow, C.MergeCol)->Clear();
    T->GetCells(C.MergeRow, C.MergeCol)->AddNL(u"M", 0, 0);
    ASSERT_TRUE(T->MergeCells(C.MergeRow, C.MergeCol, C.MergeCols, C.MergeRows, false));
    if (C.Cols)
        C.Insert ? T->InsertCols(C.Index, C.Count) : T->DeleteCols(C.Index, C.Count);
    else
        C.Insert ? T->InsertRows(C.Index, C.Count) : T->DeleteRows(C.Index, C.Count);
    EXPECT_EQ(GridFault(*T), "");
    EXPECT_EQ(MainOf(*T, C.ProbeRow, C.ProbeCol), C.Expected) << D.Dump();
    int mr, mc;
    EXPECT_EQ(UnicodeToUTF8(T->GetMainCell(C.ProbeRow, C.ProbeCol, mr, mc)->GetAllText()), C.Content);
    int Size = 5 + (C.Insert ? C.Count : -C.Count);
    EXPECT_EQ(C.Cols ? T->GetColCount() : T->GetRowCount(), Size);
    EXPECT_EQ(int((C.Cols ? T->ColWidths : T->RowHeights).size()), Size);
    // A copy of the table (as undo keeps it) has the same grid.
    TKLItemPtr Copy = T->CreateCopy(&D.Data);
    const auto& CopyTable = static_cast<const TKLTableItemInfo&>(*Copy);
    EXPECT_EQ(GridFault(CopyTable), "");
    EXPECT_EQ(CopyTable.SaveRowsToString(0, T->GetRowCount()), T->SaveRowsToString(0, T->GetRowCount()));
}

INSTANTIATE_TEST_SUITE_P(Cases, KLTableLines, ::testing::ValuesIn(LineCases));

namespace {
// A cell that counts its destructions.
struct TCountedCell : TKLTableCellData {
    explicit TCountedCell(int& Freed) : TKLTableCellData(nullptr), FFreed(Freed) {}
    ~TCountedCell() override { ++FFreed; }
    int& FFreed;
};
}  // namespace

// A slot records any offsets an int holds, and owns its cell until it is covered, reset or taken.
TEST(KLTableSlot, KeepsOffsetsUpToTheLargestAndOwnsItsCell) {
    const int Max = std::numeric_limits<int>::max();
    const std::pair<int, int> Offsets[] = {{1, 0},     {0, 1},       {Max, 0},  {0, Max},
                                           {Max, Max}, {Max - 1, 1}, {70000, 3}};
    for (auto [DR, DC] : Offsets) {
        SCOPED_TRACE(std::to_string(DR) + "," + std::to_string(DC));
        TKLTableSlot S;
        S.Cover(DR, DC);
        EXPECT_TRUE(S.IsCovered());
        EXPECT_EQ(S.Cell(), nullptr);
        EXPECT_EQ(S.MainDR(), DR);
        EXPECT_EQ(S.MainDC(), DC);
    }
    int Freed = 0;
    TKLTableSlot S;
    EXPECT_FALSE(S.IsCovered());
    auto Owned = std::make_unique<TCountedCell>(Freed);
    TKLTableCellData* Cell = Owned.get();
    S.Reset(std::move(Owned));
    EXPECT_EQ(S.Cell(), Cell);
    EXPECT_FALSE(S.IsCovered());
    EXPECT_EQ(S.MainDR() + S.MainDC(), 0);
    TKLTableSlot Moved(std::move(S));
    EXPECT_EQ(Moved.Cell(), Cell);
    EXPECT_EQ(S.Cell(), nullptr);
    TKLCellPtr Taken = Moved.Take();
    EXPECT_EQ(Taken.get(), Cell);
    EXPECT_EQ(Moved.Cell(), nullptr);
    Moved.Reset(std::move(Taken));
    Moved.Cover(2, 3);  // frees the cell
    EXPECT_EQ(Freed, 1);
    Moved.Reset(std::make_unique<TCountedCell>(Freed));
    Moved.Reset(std::make_unique<TCountedCell>(Freed));
    EXPECT_EQ(Freed, 2);
    Moved = TKLTableSlot();
    EXPECT_EQ(Freed, 3);
}

TEST(KLTable, NewLinesAreFreshCellsOfTheTableClassAndCopyTheLayoutAsked) {
    TTestDoc D;
    TKLTableItemInfo* T = D.Table(2, 2);
    T->GetCells(1, 0)->Color = clRed;
    T->RowHeights[1] = 40;
    T->ColWidths[0] = 70;
    T->InsertRows(2, 1, 1);
    EXPECT_EQ(T->GetCells(2, 0)->Color, clRed);
    EXPECT_EQ(T->GetCells(2, 0)->ItemCount(), 0);
    EXPECT_EQ(T->RowHeights[2], 40);
    T->InsertRows(0, 1);
    EXPECT_EQ(T->GetCells(0, 0)->Color, clNone);
    T->InsertCols(1, 1, 0);
    EXPECT_EQ(T->ColWidths[1], 70);
    EXPECT_EQ(T->GetCells(3, 1)->Color, clNone);  // column copies take the width only
    EXPECT_THROW(T->InsertRows(9, 1), EKalamosError);
    EXPECT_THROW(T->DeleteCols(1, 9), EKalamosError);
    EXPECT_THROW(T->InsertRows(0, -1), EKalamosError);
    EXPECT_EQ(GridFault(*T), "");
}

TEST(KLTable, MergeExtendsOverMergedCellsAndAppendsContent) {
    TTestDoc D;
    TKLTableItemInfo* T = D.Table(3, 3);
    ASSERT_TRUE(T->MergeCells(1, 1, 2, 2, false));
    // (0,0)-(1,1) overlaps the merged cell at (1,1): the rectangle grows to (0,0)-(2,2).
    ASSERT_TRUE(T->MergeCells(0, 0, 2, 2, true));
    EXPECT_EQ(MainOf(*T, 2, 2), "0,0:3x3");
    EXPECT_EQ(T->GetCells(0, 0)->GetAllText(), u"00\r\n01\r\n02\r\n10\r\n11\r\n20");
    EXPECT_FALSE(T->MergeCells(2, 2, 2, 1));
    EXPECT_EQ(GridFault(*T), "");
    T->UnmergeCell(0, 0);
    EXPECT_EQ(MainOf(*T, 2, 2), "2,2:1x1");
    EXPECT_EQ(GridFault(*T), "");
}

TEST(KLTable, SplitTestsSeeMergedCellsCrossingTheLine) {
    TTestDoc D;
    TKLTableItemInfo* T = D.Table(4, 4);
    T->MergeCells(1, 1, 2, 2, false);  // rows 1-2, cols 1-2
    EXPECT_TRUE(T->CanSplitAboveRow(1, 0, -1));
    EXPECT_FALSE(T->CanSplitAboveRow(2, 0, -1));
    EXPECT_TRUE(T->CanSplitAboveRow(2, 3, 3));  // outside the merge's columns
    EXPECT_FALSE(T->CanSplitBelowRow(1, 0, -1));
    EXPECT_TRUE(T->CanSplitBelowRow(2, 0, -1));
    EXPECT_FALSE(T->CanSplitToTheLeftFromCol(2, 0, -1));
    EXPECT_TRUE(T->CanSplitToTheLeftFromCol(2, 0, 0));
    EXPECT_FALSE(T->CanSplitToTheRightFromCol(1, 1, 1));
    EXPECT_TRUE(T->CanSplitToTheRightFromCol(2, 0, -1));
    EXPECT_TRUE(T->CanSplitAboveRow(0) && T->CanSplitAboveRow(4));
}

TEST(KLTable, BlocksKeepMergesAndAttributesWhenPasted) {
    TTestDoc D;
    TKLTableItemInfo* T = D.Table(3, 3);
    T->MergeCells(0, 0, 2, 1, false);  // row 0: (0,0)-(0,1)
    T->GetCells(0, 2)->Color = clBlue;
    T->GetCells(0, 2)->SetHint(u"h");
    T->RowHeights[0] = 33;
    std::string Rows = T->SaveRowsToString(0, 1);
    T->InsertRows(3, 1);
    T->LoadFromStringEx(Rows, 3, 0, true);
    EXPECT_EQ(MainOf(*T, 3, 1), "3,0:1x2");
    EXPECT_EQ(T->GetCells(3, 0)->GetAllText(), u"00");
    EXPECT_EQ(T->GetCells(3, 2)->Color, clBlue);
    EXPECT_EQ(T->GetCells(3, 2)->GetHint(), u"h");
    EXPECT_EQ(T->RowHeights[3], 33);

    // A rectangle pasted over a merged cell dissolves it and recreates the block's layout.
    std::string Rect = T->SaveRectangleToString(1, 1, 2, 2);
    T->MergeCells(0, 0, 3, 3, false);
    T->LoadFromStringEx(Rect, 0, 0, false);
    EXPECT_EQ(MainOf(*T, 0, 0), "0,0:1x1");
    EXPECT_EQ(T->GetCells(1, 1)->GetAllText(), u"22");
    EXPECT_EQ(T->GetCells(2, 2)->ItemCount(), 0);  // covered by the old merge, now a fresh cell
    EXPECT_EQ(GridFault(*T), "");

    // A block is cut at its edges: a merged cell reaching outside is clipped.
    TTestDoc E;
    TKLTableItemInfo* U = E.Table(2, 3);
    U->MergeCells(0, 1, 2, 2, false);
    std::string Part = U->SaveRectangleToString(0, 0, 2, 2);
    TKLTableItemInfo* V = E.Table(2, 2);
    V->LoadFromStringEx(Part, 0, 0, true);
    EXPECT_EQ(MainOf(*V, 1, 1), "0,1:2x1");
    EXPECT_EQ(GridFault(*V), "");
}

TEST(KLTable, BlockReadOncePastesLikeItsTextEveryTime) {
    TTestDoc D;
    TKLTableItemInfo* T = D.Table(2, 3);
    T->MergeCells(0, 0, 2, 1, false);
    T->GetCells(0, 2)->Color = clBlue;
    T->RowHeights[0] = 33;
    const std::string Rows = T->SaveRowsToString(0, 1);
    auto Block = T->ReadBlock(Rows);
    T->InsertRows(2, 3);
    T->PasteBlock(*Block, 2, 0, true);
    T->GetCells(2, 0)->Clear();  // the pasted cells are copies: the block keeps its own
    T->PasteBlock(*Block, 3, 0, true);
    T->LoadFromStringEx(Rows, 4, 0, true);
    EXPECT_EQ(T->SaveRowsToString(3, 1), Rows);
    EXPECT_EQ(T->SaveRowsToString(4, 1), Rows);
    EXPECT_EQ(T->GetCells(2, 0)->ItemCount(), 0);
    EXPECT_EQ(GridFault(*T), "");
    const std::string Before = D.Dump();
    EXPECT_THROW(T->PasteBlock(*Block, 5, 0, true), EKalamosError);
    EXPECT_THROW(T->PasteBlock(*Block, 0, 1, true), EKalamosError);
    EXPECT_EQ(D.Dump(), Before);
}

// A block copied in memory pastes as the block read from the rectangle's text: merges inside it, a
// merge reaching out of it (clipped) and one reaching into it from outside, attributes, heights, and
// a rectangle outside the table raises.
TEST(KLTable, CopiedBlockPastesLikeTheReadOne) {
    TTestDoc D;
    TKLTableItemInfo* T = D.Table(4, 4);
    T->MergeCells(0, 0, 2, 1, false);  // inside the blocks below
    T->MergeCells(1, 2, 2, 2, false);  // reaching out of some of them
    T->MergeCells(2, 0, 1, 2, false);  // reaching into some from above
    T->GetCells(0, 2)->Color = clBlue;
    T->GetCells(0, 2)->SetHint(u"h");
    T->GetCells(0, 3)->VAlign = 2;
    T->RowHeights = {10, 20, 30, 40};
    struct TRect4 {
        int Row, Col, Rows, Cols;
    };
    for (const TRect4& R : {TRect4{0, 0, 2, 4}, TRect4{0, 1, 2, 2}, TRect4{1, 0, 2, 3}, TRect4{3, 1, 1, 3},
                            TRect4{0, 0, 4, 4}, TRect4{2, 2, 0, 1}}) {
        SCOPED_TRACE(std::to_string(R.Row) + "," + std::to_string(R.Col) + " " + std::to_string(R.Rows) +
                     "x" + std::to_string(R.Cols));
        TTestDoc A, B;
        TKLTableItemInfo* TA = A.Table(5, 5);
        TKLTableItemInfo* TB = B.Table(5, 5);
        TA->PasteBlock(*T->CopyBlock(R.Row, R.Col, R.Rows, R.Cols), 1, 1, true);
        TB->PasteBlock(*T->ReadBlock(T->SaveRectangleToString(R.Row, R.Col, R.Rows, R.Cols)), 1, 1, true);
        EXPECT_EQ(A.Dump(), B.Dump());
        EXPECT_EQ(TA->SaveRowsToString(0, 5), TB->SaveRowsToString(0, 5));
        EXPECT_EQ(GridFault(*TA), "");
    }
    EXPECT_THROW(T->CopyBlock(3, 0, 2, 1), EKalamosError);
    EXPECT_THROW(T->CopyBlock(0, -1, 1, 1), EKalamosError);
}

TEST(KLTable, MalformedOrMisplacedBlockChangesNothing) {
    TTestDoc D;
    TKLTableItemInfo* T = D.Table(2, 2);
    std::string Block = T->SaveRowsToString(0, 1);
    std::string Before = D.Dump();
    EXPECT_THROW(T->LoadFromStringEx(Block, 2, 0, true), EKalamosError);  // below the last row
    EXPECT_THROW(T->LoadFromStringEx(Block.substr(0, Block.size() / 2), 0, 0, true), EKalamosError);
    std::string Bad = Block;
    Bad.replace(Bad.find("cell 1 1"), 8, "cell 1 2");  // overlaps the next cell record
    EXPECT_THROW(T->LoadFromStringEx(Bad, 1, 0, true), EKalamosError);
    EXPECT_THROW(T->LoadFromStringEx("KLF block 99999999 99999999\n", 0, 0, true), EKalamosError);
    EXPECT_EQ(D.Dump(), Before);
}

TEST(KLTable, RandomOperationsKeepTheGridSound) {
    std::mt19937 Rng(7);
    TTestDoc D;
    TKLTableItemInfo* T = D.Table(6, 6);
    auto R = [&](int N) { return N <= 0 ? 0 : int(Rng() % unsigned(N)); };
    for (int Step = 0; Step < 400; ++Step) {
        int Rows = T->GetRowCount(), Cols = T->GetColCount();
        switch (R(7)) {
            case 0:
                T->InsertRows(R(Rows + 1), 1 + R(2));
                break;
            case 1:
                if (Rows > 2) T->DeleteRows(R(Rows - 1), 1);
                break;
            case 2:
                T->InsertCols(R(Cols + 1), 1 + R(2));
                break;
            case 3:
                if (Cols > 2) T->DeleteCols(R(Cols - 1), 1);
                break;
            case 4:
                T->UnmergeCell(R(Rows), R(Cols));
                break;
            case 5: {
                std::string B = T->SaveRectangleToString(0, 0, 1 + R(Rows - 1), 1 + R(Cols - 1));
                T->LoadFromStringEx(B, 0, 0, true);
                break;
            }
            default:
                T->MergeCells(R(Rows), R(Cols), 1 + R(3), 1 + R(3), false);
                break;
        }
        ASSERT_EQ(GridFault(*T), "") << "step " << Step;
        if (T->GetRowCount() > 14) T->DeleteRows(0, 4);
        if (T->GetColCount() > 14) T->DeleteCols(0, 4);
    }
}
