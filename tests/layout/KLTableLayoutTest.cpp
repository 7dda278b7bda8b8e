// Table layout: the writers' column rule, merged cells, row heights from cell documents, and the
// formatting record the table's hooks read.
#include "LayoutTestSupport.h"
#include "kalamos/KLExportLayout.h"
#include "kalamos/KLTable.h"
#include "kalamos/KLTableLayout.h"

TEST(TableLayout, ColumnsFollowTheWritersRuleAndCellsStack) {
    TLayoutDoc Doc;
    Doc.Style.TextStyles.Add(Font());
    TTellingTable* T = AddTable(Doc.Data, 3, 3);
    T->ColWidths = {150, 0, 0};  // pixels: the first column stated, the others share the rest
    T->BorderWidth = 2;
    T->CellBorderWidth = 1;
    T->CellPadding = 3;
    T->CellHSpacing = 4;
    T->CellVSpacing = 5;
    TScreenLayout L(Doc.Data, 620);
    ASSERT_EQ(T->Formatted, 1);
    const TKLTableItemFormattingInfo& FI = *T->GetFormattingInfo();
    // The rule in twips over the room inside the borders and the spacing, back to pixels.
    const int Room = 620 - 2 * 2 - 4 * 4;
    const std::vector<int> Twips = KLTableColumnTwips(*T, Room * 15);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(FI.ColWidths[c], Twips[c] / 15, 1) << c;
    EXPECT_EQ(FI.ColWidths[0], 150);
    EXPECT_EQ(FI.ColStarts[0], 2 + 4);
    EXPECT_EQ(FI.ColStarts[1], FI.ColStarts[0] + 150 + 4);
    EXPECT_EQ(FI.RowStarts[0], 2 + 5);
    EXPECT_EQ(FI.RowStarts[2], FI.RowStarts[1] + FI.RowHeights[1] + 5);
    // A row is as high as its cell's text plus the cell's frame.
    const TKLDocLayout* Cell = L.Layout.Blocks()[0].Table->Cell(0, 0);
    EXPECT_EQ(FI.RowHeights[0], Cell->Height() + 2 * (1 + 3));
    EXPECT_EQ(L.Layout.Height(), FI.RowStarts[2] + FI.RowHeights[2] + 5 + 2);
}

TEST(TableLayout, MergedCellsSpanTheirColumnsAndRows) {
    TLayoutDoc Doc;
    Doc.Style.TextStyles.Add(Font());
    TTellingTable* T = AddTable(Doc.Data, 3, 2);
    T->CellHSpacing = T->CellVSpacing = 0;
    ASSERT_TRUE(T->MergeCells(0, 0, 2, 1));  // row 0 across both columns
    ASSERT_TRUE(T->MergeCells(1, 1, 1, 2));  // column 1 over rows 1 and 2
    // The tall merged cell: five paragraphs, more than its two rows of one line.
    for (int i = 0; i < 4; ++i) T->GetCells(1, 1)->AddNL(u"more", 0, 0);
    TScreenLayout L(Doc.Data, 400);
    const TKLTableItemFormattingInfo& FI = *T->GetFormattingInfo();
    EXPECT_EQ(FI.CellSize(0, 0)->Width, FI.ColWidths[0] + FI.ColWidths[1]);
    EXPECT_EQ(FI.CellSize(0, 1)->Width, 0);  // covered
    const TKLTableLayout& TL = *L.Layout.Blocks()[0].Table;
    const int Need = TL.Cell(1, 1)->Height() + 2 * (TL.CellBorder() + TL.PaddingY());
    EXPECT_EQ(FI.CellSize(1, 1)->Height, Need);
    EXPECT_EQ(FI.RowHeights[1] + FI.RowHeights[2], Need);  // the last row took what was missing
    EXPECT_EQ(FI.RowHeights[1], TL.Cell(1, 0)->Height() + 2 * (TL.CellBorder() + TL.PaddingY()));
}
