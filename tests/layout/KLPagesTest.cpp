// Pages: documents made to fill a known number of pages, page breaks, tables split between rows,
// merged rows kept together, and pictures that do not fit moved to the next page.
#include "LayoutTestSupport.h"
#include "kalamos/KLPages.h"
#include "kalamos/KLTable.h"

namespace {
// The number of pages of a document at 96 dpi.
int Pages(const TCustomKLData& Data) {
    return TKLPrintLayout(Data, 96).PageCount();
}
// Lines of one paragraph each, to fill a text area of Height pixels LinesPerPage times.
int LineHeight() {
    TLayoutDoc One([](TKLDocumentBuilder& B) { Paragraphs(B, {u"x"}); });
    return TScreenLayout(One.Data, 500).Layout.Height();
}
}  // namespace

TEST(Pages, ParagraphsFillAKnownNumberOfPages) {
    // The A4 text area at 96 dpi: 1123 - 2 x 94 = 935 pixels.
    const int PerPage = 935 / LineHeight();
    for (int Pages_ : {1, 2, 3}) {
        SCOPED_TRACE(Pages_);
        TLayoutDoc Doc([&](TKLDocumentBuilder& B) {
            for (int i = 0; i < PerPage * Pages_; ++i) Paragraphs(B, {u"line"});
        });
        EXPECT_EQ(Pages(Doc.Data), Pages_);
        // One more line starts a new page.
        Doc.Data.AddNL(u"one more", 0, 0);
        EXPECT_EQ(Pages(Doc.Data), Pages_ + 1);
    }
}

TEST(Pages, PageBreaksAndCopiesStartNewPages) {
    TLayoutDoc Doc([](TKLDocumentBuilder& B) {
        Paragraphs(B, {u"first page"});
        B.SetPageBreak();
        Paragraphs(B, {u"second page", u"still second"});
        B.SetPageBreak();
        Paragraphs(B, {u"third page"});
    });
    TKLPrintLayout Print(Doc.Data, 96);
    ASSERT_EQ(Print.PageCount(), 3);
    EXPECT_EQ(Print.Pages()[1].Fragments.size(), 2u);
    // A break before the first paragraph makes no empty page.
    Doc.Data.SetPageBreaksBeforeItems(0, true);
    EXPECT_EQ(Pages(Doc.Data), 3);
}

TEST(Pages, LongParagraphSplitsBetweenLines) {
    std::u16string Text;
    for (int i = 0; i < 2000; ++i) Text += u"word ";
    TLayoutDoc Doc([&](TKLDocumentBuilder& B) { Paragraphs(B, {Text.c_str()}); });
    TKLPrintLayout Print(Doc.Data, 96);
    ASSERT_GE(Print.PageCount(), 2);
    const TKLPageFragment& A = Print.Pages()[0].Fragments[0];
    const TKLPageFragment& B = Print.Pages()[1].Fragments[0];
    EXPECT_EQ(B.FirstLine, A.LastLine + 1);
    EXPECT_LE(A.Height, int(Print.TextArea().Height()));
}

TEST(Pages, TableSplitsBetweenRowsAndTellsItsParts) {
    TLayoutDoc Doc;
    Doc.Style.TextStyles.Add(Font());
    Doc.Data.AddNL(u"Heading", 0, 0);
    TTellingTable* Table = AddTable(Doc.Data, 120, 2);
    ASSERT_TRUE(Table->MergeCells(40, 0, 1, 12, false));  // rows 40..51 stay together
    TKLPrintLayout Print(Doc.Data, 96);
    const int Pages_ = Print.PageCount();
    ASSERT_GE(Pages_, 3);
    int Next = 0;
    for (int p = 0; p < Pages_; ++p) {
        for (const TKLPageFragment& F : Print.Pages()[p].Fragments) {
            if (Print.Layout().Blocks()[F.Block].Kind != TKLBlock::bkTable) continue;
            EXPECT_EQ(F.FirstRow, Next) << "page " << p + 1;  // no row lost or repeated
            EXPECT_TRUE(F.FirstRow <= 40 || F.FirstRow > 51) << "a merged cell was cut";
            EXPECT_LE(F.Top + F.Height, int(Print.TextArea().Height()));
            Next = F.LastRow + 1;
        }
    }
    EXPECT_EQ(Next, 120);
    // The table was told each page's part: its rows, and their tops from the part's top.
    ASSERT_EQ(int(Table->PartRows.size()), Pages_);
    const TKLTableItemFormattingInfo& FI = *Table->GetFormattingInfo();
    for (const auto& Rows : Table->PartRows) EXPECT_EQ(Rows.back() - Rows.front() + 1, int(Rows.size()));
    const auto& Pos = Table->PartPos[1];
    const int First = Table->PartRows[1][0];
    ASSERT_EQ(Pos.size(), Table->PartRows[1].size() + 1);
    EXPECT_EQ(Pos[0], FI.RowStarts[0]);  // the first row just below the top border, as on page 1
    EXPECT_EQ(Pos[1] - Pos[0], FI.RowStarts[First + 1] - FI.RowStarts[First]);
}

TEST(Pages, PictureThatDoesNotFitMovesToTheNextPage) {
    const int PerPage = 935 / LineHeight();
    TLayoutDoc Doc([&](TKLDocumentBuilder& B) {
        for (int i = 0; i < PerPage - 2; ++i) Paragraphs(B, {u"line"});
        B.AddPicture(SolidPng(100, 200, clBlue), 0, 0);
        B.EndParagraph(Font());
        Paragraphs(B, {u"after"});
    });
    TKLPrintLayout Print(Doc.Data, 96);
    ASSERT_EQ(Print.PageCount(), 2);
    const TKLPageFragment& First = Print.Pages()[1].Fragments[0];
    EXPECT_EQ(First.Top, 0);
    EXPECT_EQ(Print.Layout().Blocks()[First.Block].Para.Inlines.size(), 1u);
}

// A table of rows 100 pixels high: nine fit the 935-pixel text area between the table's borders, so
// 27 rows fill three pages exactly and the 28th starts a fourth.
TEST(Pages, TableFillsAKnownNumberOfPages) {
    for (int Rows : {9, 27, 28}) {
        SCOPED_TRACE(Rows);
        TLayoutDoc Doc;
        Doc.Style.TextStyles.Add(Font());
        TTellingTable* T = AddTable(Doc.Data, Rows, 2);
        T->BorderWidth = 1;
        T->CellVSpacing = 0;
        T->RowHeights.assign(Rows, 100);
        TKLPrintLayout Print(Doc.Data, 96);
        EXPECT_EQ(Print.PageCount(), (Rows + 8) / 9);
        EXPECT_EQ(int(T->PartRows.size()), Print.PageCount());
        EXPECT_EQ(PdfPageCount(KLPrintToPDF(Doc.Data)), (Rows + 8) / 9);
    }
}
