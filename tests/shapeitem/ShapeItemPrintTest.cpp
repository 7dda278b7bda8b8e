// A document with shapes of several kinds printed to page pictures and to PDF: every shape shows on the
// page in its colours, inside the text's lines.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "graphics/KLBitmap.h"
#include "kalamos/KLDOCXExport.h"
#include "kalamos/KLPrint.h"
#include "kalamos/KLRTFExport.h"
#include "ShapeItemTestSupport.h"

namespace {

// The colour serves as the shape's mark: a kind counts as printed when enough pixels near its
// colour are found on the page.
struct TKindCase {
    TKLReportShape Shape;
    TColor Color;
};
// No two colours may come close to each other, or one shape would be counted for another. The
// nearest pair, 0x30A030 and 0x40B040, differs by 16 in every channel, more than the tolerances of
// 6 and 12 used below.
const TKindCase Kinds[] = {
    {klrshCircle, 0x2020D0},        {klrshStar, 0x20A0E0},     {klrshArrow1, 0x30A030},
    {klrshRing, 0xC06020},          {klrshStopRect, 0x2020A0}, {klrshCheck, 0x40B040},
    {klrshEmoticonSmile, 0x10C0F0}, {klrshFlag, 0xA04080},     {klrshMan2, 0x806040},
    {klrshStarInPolygon, 0x6060F0},
};

// A heading, then a line of text with each kind of shape in it, then a larger shape with a gradient.
struct TPrintDoc : TShapeDoc {
    TPrintDoc() {
        TFontInfo F;
        F.FontName = u"DejaVu Sans";
        F.Size = 12;
        // Once the list is cleared, the added font has index 0, the style number passed to AddNL
        // below.
        Style.TextStyles.Clear();
        Style.TextStyles.Add(F);
        Data.AddNL(u"Shapes in a line:", 0, 0);
        for (const TKindCase& K : Kinds) {
            // The paragraph number -1 continues the current line, as does the true given to
            // AddShape, so the shapes stand in the text with a space before each.
            Data.AddNL(u" ", 0, -1);
            AddShape(
                Data,
                [&](TKLShapeItemInfo& I) {
                    I.ShapeProperties().SetShape(K.Shape);
                    I.Color = K.Color;
                    I.LineUsesFillColor = true;
                    I.ShapeProperties().SetMiddlePercent(K.Shape == klrshArrow1 ? 40 : 50);
                },
                true);
        }
        Data.AddNL(u"A wide star with a gradient on a yellow background:", 0, 0);
        AddShape(Data, [](TKLShapeItemInfo& I) {
            I.ShapeProperties().SetShape(klrshStar);
            I.ShapeProperties().SetPointCount(7);
            I.Width = 160;
            I.Height = 80;
            // With equal sides the star would be centred in a square instead of stretched over 160
            // x 80.
            I.EqualSides = false;
            I.GradientType = klgtHorizontal;
            I.StartColor = clWhite;
            I.Color = 0x3030C0;
            I.BackgroundColor = clYellow;
            I.BorderWidth = 1;
            I.BorderColor = clBlack;
            I.Spacing = 4;
        });
    }
};

// How many pixels of the top Rows rows are near each colour, in one pass.
std::vector<int> CountNear(const TBitmap& B, const std::vector<TColor>& Colors, int Tolerance, int Rows) {
    // The counts run parallel to Colors, and a pixel near two of the colours is counted for both.
    std::vector<int> N(Colors.size(), 0);
    for (int y = 0; y < std::min(Rows, B.Height()); ++y)
        for (int x = 0; x < B.Width(); ++x) {
            const TColor P = B.GetPixel(x, y);
            // Blank paper is near none of the colours asked for, so skipping it early spares the
            // inner loop.
            if (P == clWhite) continue;
            for (size_t i = 0; i < Colors.size(); ++i)
                if (NearColor(P, Colors[i], Tolerance)) ++N[i];
        }
    return N;
}

// The kinds' colours, then yellow.
std::vector<TColor> KindColors() {
    std::vector<TColor> C;
    for (const TKindCase& K : Kinds) C.push_back(K.Color);
    // Yellow must stay last: the page test reads it with N.back() and the kinds by their index in
    // Kinds.
    C.push_back(clYellow);
    return C;
}

std::unique_ptr<TBitmap> DecodePng(const std::string& Png) {
    auto B = std::make_unique<TBitmap>();
    B->LoadFromPNG(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Png.data()), Png.size()));
    return B;
}

// The name is fixed and the tests do not delete the directory, so the output stays for viewing and
// a later run overwrites it.
std::filesystem::path OutputDir() {
    auto Dir = std::filesystem::temp_directory_path() / "quillon_shapeitem_print";
    std::filesystem::create_directories(Dir);
    return Dir;
}

}  // namespace

TEST(ShapeItemPrint, EveryKindShowsOnThePageImagesAtTwoResolutions) {
    TPrintDoc Doc;
    for (int Dpi : {96, 300}) {
        SCOPED_TRACE(Dpi);
        const std::vector<std::string> Pages = KLPrintToPNG(Doc.Data, Dpi);
        ASSERT_EQ(Pages.size(), 1u);
        std::ofstream(OutputDir() / ("shapes-" + std::to_string(Dpi) + ".png"), std::ios::binary) << Pages[0];
        auto Page = DecodePng(Pages[0]);
        // Pixel counts grow with the square of the resolution: at 300 dpi Scale is about 9.77, and
        // the limit of 60 pixels becomes 585.
        const double Scale = (Dpi / 96.0) * (Dpi / 96.0);
        // Only the top third of the page is counted, so the shapes have to fit there if the
        // document is ever extended.
        const std::vector<int> N = CountNear(*Page, KindColors(), 6, Page->Height() / 3);
        for (size_t i = 0; i < std::size(Kinds); ++i)
            EXPECT_GT(N[i], int(60 * Scale)) << "kind " << Kinds[i].Shape;
        // The wide star's background: about half its box, around the star.
        EXPECT_GT(N.back(), int(0.4 * 168 * 88 * Scale));
    }
}

TEST(ShapeItemPrint, ThePdfShowsTheShapes) {
    TPrintDoc Doc;
    const std::string Pdf = KLPrintToPDF(Doc.Data);
    ASSERT_EQ(Pdf.substr(0, 5), "%PDF-");
    const auto Path = OutputDir() / "shapes.pdf";
    std::ofstream(Path, std::ios::binary) << Pdf;
    // The same document in the office formats, beside it for people to compare.
    std::ofstream(OutputDir() / "shapes.rtf", std::ios::binary) << KLSaveRTF(Doc.Data);
    std::ofstream(OutputDir() / "shapes.docx", std::ios::binary) << KLSaveDocX(Doc.Data);
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
    const auto Prefix = OutputDir() / "shapes-pdf";
    ASSERT_EQ(std::system(("pdftoppm -r 96 -png '" + Path.string() + "' '" + Prefix.string() + "'").c_str()),
              0);
    // pdftoppm adds the page number to the prefix, so the first page of this short document is
    // shapes-pdf-1.png.
    std::ifstream In(Prefix.string() + "-1.png", std::ios::binary);
    const std::string Png((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    auto Page = DecodePng(Png);
    // Another renderer draws these pixels, so the tolerance is wider and the limit lower than for
    // the library's own page images.
    const std::vector<int> N = CountNear(*Page, KindColors(), 12, Page->Height() / 3);
    for (size_t i = 0; i < std::size(Kinds); ++i) EXPECT_GT(N[i], 40) << "kind " << Kinds[i].Shape;
}

TEST(ShapeItemPrint, ADamagedStoredShapeLoadsClampedAndPrints) {
    // The second number of each item header counts the property lines after it, 7 and then 2.
    // Change it together with the lines, or the reader will lose its place.
    const std::string Klf =
        "KLF 1\noptions 14848\nunits 0\nitems 2\n"
        "-211 7 0 0 0 - - "
        "-\nshape=99\ngradienttype=9\npointcount=2147483647\n#3=-5\n#4=200000\nlinewidth=-1\n"
        "shapecolor=255\n"
        "-211 2 0 0 0 - - -\nshape=2\nmiddlepercent=-2147483648\nend\n";
    TShapeDoc Doc;
    Doc.Data.LoadKLFFromString(Klf);
    ASSERT_EQ(Doc.Data.ItemCount(), 2);
    auto* Bad = dynamic_cast<TKLShapeItemInfo*>(Doc.Data.GetItem(0));
    ASSERT_TRUE(Bad);
    // Shape 99, gradient 9 and the huge point count are refused and leave the defaults, whereas
    // the negative width and line width become 0.
    EXPECT_EQ(Bad->ShapeProperties().Shape(), klrshCircle);
    EXPECT_EQ(Bad->GradientType, klgtNone);
    EXPECT_EQ(Bad->ShapeProperties().PointCount(), 5);
    EXPECT_EQ(Bad->Width, 0);
    EXPECT_EQ(Bad->LineWidth, 0);
    // The colour is the last line of the record, so this also shows that reading went on past the
    // bad values. 255 is red because red is the low byte.
    EXPECT_EQ(Bad->Color, clRed);
    // Too tall for a picture: left out of the export, and the pages still print.
    EXPECT_EQ(Bad->GetBitmap(&Doc.Style, clWhite, false, 96, nullptr), nullptr);
    EXPECT_FALSE(KLPrintToPNG(Doc.Data, 24).empty());
}
