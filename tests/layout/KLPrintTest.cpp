// Printing: the PDF holds the document's text in reading order on the right number of pages with its
// fonts embedded; page images are PNG pictures of the sheet; unprintable setups are refused.
#include <sstream>

#include "LayoutTestSupport.h"
#include "rtl/KLExceptions.h"

namespace {
// The words of a text in order, with every run of white space as one blank.
std::string Words(const std::string& Text) {
    std::istringstream In(Text);
    std::string W, Out;
    while (In >> W) Out += (Out.empty() ? "" : " ") + W;
    return Out;
}
}  // namespace

TEST(Print, PdfHoldsTheTextInOrderWithFontsEmbedded) {
    TLayoutDoc Doc([](TKLDocumentBuilder& B) {
        Paragraphs(B, {u"Quarterly report", u"Sales rose in every region."});
        B.AddText(u"Bold", Font(12, fsBold));
        B.AddText(u" and ", Font());
        B.AddText(u"italic", Font(12, fsItalic));
        B.EndParagraph(Font());
        B.BeginTable();
        for (const char16_t* Row : {u"North", u"South"}) {
            B.BeginRow();
            B.BeginCell();
            B.AddText(Row, Font());
            B.EndCell();
            B.BeginCell();
            B.AddText(u"100", Font());
            B.EndCell();
        }
        B.EndTable();
        B.SetPageBreak();
        Paragraphs(B, {u"Ünïcödé and €"});
    });
    const std::string Pdf = KLPrintToPDF(Doc.Data);
    ASSERT_EQ(Pdf.substr(0, 5), "%PDF-");
    EXPECT_EQ(PdfPageCount(Pdf), 2);
    EXPECT_EQ(
        Words(PdfText(Pdf)),
        "Quarterly report Sales rose in every region. Bold and italic North 100 South 100 Ünïcödé and €");
    auto Path = TestFile("fonts.pdf");
    WriteFile(Path, Pdf);
    const std::string Fonts = CommandOutput("pdffonts '" + Path.string() + "'");
    EXPECT_NE(Fonts.find("DejaVuSans-Bold"), std::string::npos) << Fonts;
    EXPECT_EQ(Fonts.find(" no "), std::string::npos) << "a font is not embedded:\n" << Fonts;
}

TEST(Print, TableSplitAcrossPagesKeepsEveryRowInOrder) {
    TLayoutDoc Doc;
    Doc.Style.TextStyles.Add(Font());
    AddTable(Doc.Data, 150, 1);
    auto* T = static_cast<TKLTableItemInfo*>(Doc.Data.GetItem(0));
    std::string Expected;
    for (int r = 0; r < 150; ++r) {
        T->GetCells(r, 0)->SetItemTextW(0, UTF8ToUnicode("row" + std::to_string(r)));
        Expected += (r ? " row" : "row") + std::to_string(r);
    }
    const std::string Pdf = KLPrintToPDF(Doc.Data);
    const int Pages = TKLPrintLayout(Doc.Data, KL_PDF_DEVICE_PPI).PageCount();
    EXPECT_GE(Pages, 3);
    EXPECT_EQ(PdfPageCount(Pdf), Pages);
    EXPECT_EQ(Words(PdfText(Pdf)), Expected);
    WriteFile(TestFile("table.pdf"), Pdf);
}

TEST(Print, PageImagesArePngPicturesOfTheSheet) {
    TLayoutDoc Doc([](TKLDocumentBuilder& B) {
        Paragraphs(B, {u"one"});
        B.SetPageBreak();
        Paragraphs(B, {u"two"});
    });
    Doc.Data.GetRootProperties().PageSetup.Orientation = klpoLandscape;
    const std::vector<std::string> Pages = KLPrintToPNG(Doc.Data, 72);
    ASSERT_EQ(Pages.size(), 2u);
    TBitmap B;
    B.LoadFromPNG(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Pages[1].data()), Pages[1].size()));
    EXPECT_EQ(B.Width(), 842);  // 297 mm at 72 dpi
    EXPECT_EQ(B.Height(), 595);
    EXPECT_EQ(B.GetPixel(5, 5), clWhite);
    EXPECT_TRUE(HasInk(B, TRect(71, 71, 120, 100)));
}

TEST(Print, UnprintableRequestsAreRefusedWithAClearError) {
    TLayoutDoc Doc([](TKLDocumentBuilder& B) { Paragraphs(B, {u"text"}); });
    Doc.Data.GetRootProperties().PageSetup.LeftMargin = 30000;
    EXPECT_THROW(KLPrintToPDF(Doc.Data), EKalamosError);
    Doc.Data.GetRootProperties().PageSetup = TKLPageSetup();
    EXPECT_THROW(KLPrintToPNG(Doc.Data, 0), EKalamosError);
    EXPECT_THROW(KLPrintToPNG(Doc.Data, 2400), EKalamosError);  // pages larger than a picture may be
    // An empty document prints one empty page.
    TLayoutDoc Empty;
    EXPECT_EQ(PdfPageCount(KLPrintToPDF(Empty.Data)), 1);
}

// Every kind of content on two pages, for a person to look at (the PDF stays in the test's folder):
// styled runs, indents and alignment, a list, a line break, an inline picture, a horizontal line, and
// a table with merged cells, colours, opacity and borders split across the page break.
TEST(Print, GalleryOfContentPrintsInOrder) {
    TLayoutDoc Doc([](TKLDocumentBuilder& B) {
        B.AddText(u"Gallery", Font(24, fsBold, 0x7F3F00));
        B.EndParagraph(Font());
        B.AddText(u"Plain, ", Font());
        B.AddText(u"bold, ", Font(12, fsBold));
        B.AddText(u"italic, ", Font(12, fsItalic));
        B.AddText(u"underlined, ", Font(12, fsUnderline));
        B.AddText(u"struck out", Font(12, fsStrikeOut));
        B.AddText(u" and red.", Font(12, 0, clRed));
        B.AddLineBreak();
        B.AddText(u"A second line of the same paragraph, with a picture", Font());
        B.AddPicture(SolidPng(48, 32, 0x3399FF), 0, 0);
        B.AddText(u" in it.", Font());
        B.EndParagraph(Font());
        B.Para.LeftIndent = 48;
        B.Para.SpaceBefore = 12;
        B.AddText(
            u"An indented paragraph with space before it, long enough to wrap onto a second line at the "
            u"indent that it keeps on every line.",
            Font(11));
        B.EndParagraph(Font());
        B.Para = TParaInfo();
        B.Para.Alignment = klaCenter;
        B.AddText(u"Centred", Font(14));
        B.EndParagraph(Font());
        B.Para = TParaInfo();
        TKLListInfo List;
        List.Levels.push_back(TKLListLevel());
        int ListNo = B.ListStyle(List);
        for (const char16_t* T : {u"first point", u"second point"}) {
            B.SetListMarker(ListNo, 0);
            B.AddText(T, Font());
            B.EndParagraph(Font());
        }
        B.AddBreak(2, clGray);
        for (int i = 0; i < 28; ++i) Paragraphs(B, {u"Filler line to bring the table to the page's end."});
        B.BeginTable();
        for (int r = 0; r < 12; ++r) {
            B.BeginRow();
            for (int c = 0; c < 3; ++c) {
                B.BeginCell();
                B.AddText(UTF8ToUnicode("cell " + std::to_string(r) + "." + std::to_string(c)), Font(10));
                TKLCellAttrs A;
                A.Color = c == 1 ? 0x99FFCC : (r % 2 ? 0xEEEEEE : clNone);
                A.VMerge = c == 0 && r % 3 == 0 ? 1 : (c == 0 ? 2 : 0);
                B.EndCell(A);
            }
        }
        B.EndTable();
        Paragraphs(B, {u"The end."});
    });
    Doc.Data.RecalcMarkers();
    const std::string Pdf = KLPrintToPDF(Doc.Data);
    WriteFile(TestFile("gallery.pdf"), Pdf);
    EXPECT_EQ(PdfPageCount(Pdf), 2);
    const std::string Text = Words(PdfText(Pdf));
    for (const char* Part : {"Gallery Plain, bold, italic, underlined, struck out and red.", "Centred",
                             "first point", "second point", "cell 0.0", "cell 11.2", "The end."}) {
        EXPECT_NE(Text.find(Part), std::string::npos) << Part;
    }
    EXPECT_LT(Text.find("cell 0.0"), Text.find("cell 11.2"));
}

// Lengths and sizes far out of range, as a damaged or hostile document may hold them, print without
// failing: they are clamped, and what does not fit a page is cut at its bottom.
TEST(Print, ExtremeSizesPrintWithoutFailing) {
    TLayoutDoc Doc([](TKLDocumentBuilder& B) {
        B.Para.LeftIndent = -100000;
        B.Para.RightIndent = 2000000000;
        B.Para.FirstIndent = -2000000000;
        B.Para.LineSpacing = -5;
        B.Para.SpaceBefore = 2000000000;
        B.AddText(u"squeezed", Font(100000));
        B.EndParagraph(Font());
        B.Para = TParaInfo();
        B.AddPicture(SolidPng(4, 4, clRed), 0, 0);
        B.EndParagraph(Font());
    });
    auto* Pic = dynamic_cast<TKLGraphicItemInfo*>(Doc.Data.GetItem(1));
    ASSERT_NE(Pic, nullptr);
    Pic->ImageWidth = 2000000000;
    Pic->ImageHeight = 2000000000;
    Pic->BorderWidth = 2000000000;
    auto T = std::make_unique<TKLTableItemInfo>(2, 2, &Doc.Data);
    T->RowHeights = {2000000000, -5};
    T->ColWidths = {2000000000, -7};
    T->CellPadding = 2000000000;
    T->BorderWidth = -3;
    Doc.Data.InsertItemAt(Doc.Data.ItemCount(), std::move(T));
    std::string Pdf;
    ASSERT_NO_THROW(Pdf = KLPrintToPDF(Doc.Data));
    EXPECT_GE(PdfPageCount(Pdf), 1);
    EXPECT_NO_THROW(KLPrintToPNG(Doc.Data, 30));
}
