// Table layout: the writers' column rule, merged cells, row heights from cell documents, and the
// formatting record the table's hooks read.
#include "LayoutTestSupport.h"
#include "kalamos/KLExportLayout.h"
#include "kalamos/KLExportPicture.h"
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

// A cell's best height is the least height of its row; a taller text still wins.
TEST(TableLayout, BestHeightIsTheLeastHeightOfTheCell) {
    TLayoutDoc Doc;
    Doc.Style.TextStyles.Add(Font());
    TTellingTable* T = AddTable(Doc.Data, 2, 1);
    T->GetCells(0, 0)->SetBestHeight(60);
    T->GetCells(1, 0)->SetBestHeight(2);
    TScreenLayout L(Doc.Data, 400);
    const TKLTableItemFormattingInfo& FI = *T->GetFormattingInfo();
    EXPECT_EQ(FI.RowHeights[0], 60);
    const TKLTableLayout& TL = *L.Layout.Blocks()[0].Table;
    EXPECT_EQ(FI.RowHeights[1], TL.Cell(1, 0)->Height() + 2 * (TL.CellBorder() + TL.PaddingY()));
}

// A column without a width of its own takes the widest best width of its cells, pasted copies of a
// template cell included; a stated width wins over its cells'.
TEST(TableLayout, ColumnsWithoutWidthTakeTheirCellsWidestBestWidth) {
    TLayoutDoc Doc;
    TTellingTable* T = AddTable(Doc.Data, 3, 3);
    T->ColWidths = {0, 0, 150};
    T->GetCells(0, 0)->SetBestWidth(40);
    T->GetCells(0, 2)->SetBestWidth(500);
    const std::unique_ptr<TKLTableBlock> Row = T->CopyBlock(0, 0, 1, 3);
    for (int r : {1, 2}) T->PasteBlock(*Row, r, 0, true);
    EXPECT_EQ(T->GetCells(2, 0)->GetBestWidth(), 40);
    T->GetCells(1, 0)->SetBestWidth(90);
    const int Frame = 2 * (T->CellPadding + T->CellBorderWidth);
    const int Available = 9000;
    const std::vector<int> Twips = KLTableColumnTwips(*T, Available);
    const int First = KLLengthToTwips(Doc.Data, 90 + Frame), Last = KLLengthToTwips(Doc.Data, 150);
    EXPECT_EQ(Twips, (std::vector<int>{First, Available - First - Last, Last}));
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
    const TKLTableLayout& TL = *L.Layout.Blocks()[0].Table;
    const TRect Wide = TL.CellRect(0, 0);
    EXPECT_EQ(Wide.Right - Wide.Left, FI.ColWidths[0] + FI.ColWidths[1]);
    // The formatting record holds the content's size: the box less the cell border and the padding.
    const int FrameX = 2 * (TL.CellBorder() + TL.PaddingX()), FrameY = 2 * (TL.CellBorder() + TL.PaddingY());
    EXPECT_EQ(FI.CellSize(0, 0)->Width, Wide.Right - Wide.Left - FrameX);
    EXPECT_EQ(FI.CellSize(0, 1)->Width, 0);  // covered
    const int Need = TL.Cell(1, 1)->Height() + FrameY;
    EXPECT_EQ(TL.CellRect(1, 1).Bottom - TL.CellRect(1, 1).Top, Need);
    EXPECT_EQ(FI.CellSize(1, 1)->Height, TL.Cell(1, 1)->Height());
    EXPECT_EQ(FI.RowHeights[1] + FI.RowHeights[2], Need);  // the last row took what was missing
    EXPECT_EQ(FI.RowHeights[1], TL.Cell(1, 0)->Height() + 2 * (TL.CellBorder() + TL.PaddingY()));
}

// A cell's document is laid out like any other, tables in it too.
TEST(TableLayout, TablesInCellsAreLaidOutInTheirCell) {
    TLayoutDoc Doc;
    Doc.Style.TextStyles.Add(Font());
    TTellingTable* Outer = AddTable(Doc.Data, 1, 2);
    TKLTableCellData* Cell = Outer->GetCells(0, 1);
    auto Inner = std::make_unique<TTellingTable>(3, 2, Cell);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) Inner->GetCells(r, c)->AddNL(u"in", 0, 0);
    TTellingTable* In = static_cast<TTellingTable*>(Cell->InsertItemAt(Cell->ItemCount(), std::move(Inner)));
    TScreenLayout L(Doc.Data, 400);
    EXPECT_EQ(In->Formatted, 1);
    const TKLTableLayout& TL = *L.Layout.Blocks()[0].Table;
    const TKLDocLayout* CellDoc = TL.Cell(0, 1);
    ASSERT_EQ(CellDoc->Blocks().size(), 2u);  // its paragraph, then the table
    const int InnerWidth = CellDoc->Blocks()[1].Table->Width();
    EXPECT_LE(InnerWidth, CellDoc->Width());  // the inner table fits its cell
    EXPECT_EQ(CellDoc->Height(), CellDoc->Blocks()[1].Top + CellDoc->Blocks()[1].Table->Height());
    EXPECT_GT(Outer->GetFormattingInfo()->RowHeights[0], CellDoc->Blocks()[1].Table->Height());
    const std::string Text = PdfText(KLPrintToPDF(Doc.Data));
    EXPECT_NE(Text.find("in"), std::string::npos);
}

// Typing in a cell measures that cell again and arranges the rows; the other cells are kept.
TEST(TableLayout, ReformatCellKeepsTheOtherCells) {
    TLayoutDoc Doc;
    Doc.Style.TextStyles.Add(Font());
    Doc.Data.AddNL(u"Above", 0, 0);
    TTellingTable* T = AddTable(Doc.Data, 3, 2);
    Doc.Data.AddNL(u"Below", 0, 0);
    TScreenLayout L(Doc.Data, 400);
    const TKLTableLayout& TL = *L.Layout.Blocks()[1].Table;
    const TKLDocLayout* Kept = TL.Cell(0, 0);
    const int Row1 = T->GetFormattingInfo()->RowHeights[1], BelowTop = L.Layout.Blocks()[2].Top;

    TKLTableCellData* Cell = T->GetCells(1, 1);
    for (int i = 0; i < 3; ++i) Cell->AddNL(u"more", 0, 0);  // three paragraphs appended
    L.Layout.ReformatCell(1, 1, 1, 1, 3, 3);
    EXPECT_EQ(TL.Cell(0, 0), Kept);
    EXPECT_EQ(TL.Cell(1, 1)->MeasuredBlocks(), 3);
    EXPECT_EQ(T->Formatted, 2);
    const int Grown = T->GetFormattingInfo()->RowHeights[1] - Row1;
    EXPECT_EQ(Grown, 3 * TL.Cell(1, 1)->Blocks()[0].Height);
    EXPECT_EQ(L.Layout.Blocks()[2].Top, BelowTop + Grown);

    TScreenLayout Fresh(Doc.Data, 400);
    EXPECT_EQ(Fresh.Layout.Height(), L.Layout.Height());
}
