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
