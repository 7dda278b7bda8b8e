// Every example of examples/ runs without errors and gives the report kept in examples/expected/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "KLCliTestSupport.h"
#include "KLReportBarVisualizer.h"
#include "KLReportSignalStrengthVisualizer.h"
#include "KLReportTable.h"
#include "graphics/KLBitmap.h"
#include "kalamos/KLData.h"

namespace {

const std::string Examples = KL_EXAMPLES_DIR;

// The arguments of an example's .args file: the template, then the options, one per line.
std::vector<std::string> ExampleArguments(const std::filesystem::path& ArgsFile) {
    std::ifstream In(ArgsFile);
    std::vector<std::string> Lines;
    for (std::string Line; std::getline(In, Line);) Lines.push_back(Line);
    return Lines;
}

// The words of a text, one blank between each two.
std::string Words(const std::string& Text) {
    std::istringstream In(Text);
    std::string W, Out;
    while (In >> W) Out += (Out.empty() ? "" : " ") + W;
    return Out;
}

// The text of a PDF file as pdftotext reads it.
std::string PdfText(const std::string& File) {
    std::string Out;
    if (FILE* P = popen(("pdftotext -layout '" + File + "' -").c_str(), "r")) {
        char Buf[4096];
        for (size_t N; (N = fread(Buf, 1, sizeof Buf, P)) > 0;) Out.append(Buf, N);
        pclose(P);
    }
    return Out;
}

std::vector<std::string> ExampleNames() {
    std::vector<std::string> Names;
    for (const auto& Entry : std::filesystem::directory_iterator(Examples))
        if (Entry.path().extension() == ".args") Names.push_back(Entry.path().stem().string());
    std::sort(Names.begin(), Names.end());
    return Names;
}

class KLCliExample : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() {
        Dir = new TKLCliScratch;
        KLCliTestMakeShopDataBase(Dir->Path("shop.sqlite"));
    }
    static void TearDownTestSuite() {
        delete Dir;
        Dir = nullptr;
    }
    // klreport run with the example's template and options, the database and Extra.
    static TKLCliResult Run(const std::string& Name, const std::vector<std::string>& Extra) {
        std::vector<std::string> Lines = ExampleArguments(Examples + "/" + Name + ".args");
        EXPECT_FALSE(Lines.empty());
        std::vector<std::string> Args = {"run", Examples + "/" + Lines.at(0), "--db",
                                         Dir->Path("shop.sqlite")};
        Args.insert(Args.end(), Lines.begin() + 1, Lines.end());
        Args.insert(Args.end(), Extra.begin(), Extra.end());
        return KLCliTestRun(Args);
    }
    static TKLCliScratch* Dir;
};
TKLCliScratch* KLCliExample::Dir = nullptr;

TEST_P(KLCliExample, GivesTheExpectedReport) {
    const std::string Name = GetParam();
    const std::string Expected = KLCliTestReadFile(Examples + "/expected/" + Name + ".txt");
    ASSERT_FALSE(Expected.empty()) << "examples/expected/" << Name << ".txt is missing";

    const std::string Txt = Dir->Path(Name + ".txt");
    TKLCliResult R = Run(Name, {"-o", Txt});
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Err, "");
    EXPECT_EQ(KLCliTestReadFile(Txt), Expected);

    // The same report from a threaded run, on standard output.
    TKLCliResult Threaded = Run(Name, {"--threaded"});
    EXPECT_EQ(Threaded.Status, 0);
    EXPECT_EQ(Threaded.Err, "");
    EXPECT_EQ(Threaded.Out, Expected + "\n");

    // Every other format is written without errors.
    for (const char* Ext : {".html", ".klf", ".rtf", ".docx", ".pdf"}) {
        TKLCliResult Other = Run(Name, {"-o", Dir->Path(Name + Ext)});
        EXPECT_EQ(Other.Status, 0) << Ext << ": " << Other.Err;
        EXPECT_GT(std::filesystem::file_size(Dir->Path(Name + Ext)), 0u) << Ext;
    }
    // The printed pages hold the report's text, in its order.
    EXPECT_EQ(Words(PdfText(Dir->Path(Name + ".pdf"))), Words(Expected));
}

// The product list colours its stock cells by the scale: the smallest stock in the scale's first
// colour, the largest in its last, and the others in between.
TEST_F(KLCliExample, ProductStockIsColouredByItsScale) {
    const std::string Html = Dir->Path("colours.html");
    TKLCliResult R = Run("products", {"-o", Html});
    ASSERT_EQ(R.Status, 0) << R.Err;
    const std::string Page = KLCliTestReadFile(Html);
    auto Count = [&](const std::string& Part) {
        size_t N = 0;
        for (size_t P = Page.find(Part); P != std::string::npos; P = Page.find(Part, P + 1)) ++N;
        return N;
    };
    // The cells of a background colour: those whose class in the style sheet has it.
    const size_t HeadEnd = Page.find("</style>");
    auto Cells = [&](const std::string& Colour) {
        size_t N = 0;
        for (size_t P = Page.find("\n.cl"); P < HeadEnd; P = Page.find("\n.cl", P + 1)) {
            const std::string Rule = Page.substr(P + 1, Page.find('}', P) - P - 1);
            if (Rule.find("background-color:" + Colour) != std::string::npos)
                N += Count("class=\"" + Rule.substr(1, Rule.find(' ') - 1) + "\"");
        }
        return N;
    };
    EXPECT_EQ(Cells("#F8696B"), 1u);  // the smallest stock, 21 (one product)
    EXPECT_EQ(Cells("#63BE7B"), 2u);  // the largest, 234 (two products)
    EXPECT_EQ(Cells(""), 30u);        // one cell per product
}

// The product list draws each price as a bar and each stock as signal strength: the report keeps the
// values and the ranges they widened. The two columns are drawn into a picture under the build folder.
TEST_F(KLCliExample, ProductPricesAndStockKeepTheirVisualizerValues) {
    const std::string Klf = Dir->Path("visualizers.klf");
    TKLCliResult R = Run("products", {"-o", Klf});
    ASSERT_EQ(R.Status, 0) << R.Err;
    TKLStyle Style;
    TCustomKLData Report(&Style);
    Report.SetFlags(kldfRootDocument);
    Report.LoadKLFFromString(KLCliTestReadFile(Klf));
    TKLReportTableItemInfo* Table = nullptr;
    for (int I = 0; I < Report.ItemCount() && !Table; I++)
        Table = dynamic_cast<TKLReportTableItemInfo*>(Report.GetItem(I));
    ASSERT_NE(Table, nullptr);
    ASSERT_TRUE(Table->Processed);
    ASSERT_EQ(Table->GetRowCount(), 31);
    auto* Bar = dynamic_cast<TKLReportBarVisualizer*>(Table->BackgroundVisualizers().Items(0));
    auto* Signal = dynamic_cast<TKLReportSignalStrengthVisualizer*>(Table->BackgroundVisualizers().Items(1));
    ASSERT_TRUE(Bar && Signal);
    EXPECT_EQ(Bar->MinValue.ToDouble(), 0);             // fixed
    EXPECT_DOUBLE_EQ(Bar->MaxValue.ToDouble(), 49.98);  // the dearest product
    EXPECT_EQ(Signal->MaxValue.ToInt32(), 234);         // the largest stock
    auto Cell = [&](int Row, int Col) {
        return dynamic_cast<TKLReportTableCellData*>(Table->GetCells(Row, Col));
    };
    EXPECT_DOUBLE_EQ(Cell(1, 3)->GetValue().ToDouble(), 6.43);
    EXPECT_EQ(Cell(1, 4)->GetValue().ToInt32(), 218);
    EXPECT_EQ(Cell(30, 3)->GetVisualizer(), Bar);
    EXPECT_EQ(Cell(30, 4)->GetVisualizer(), Signal);

    // Each row's price and stock cells as they are drawn in value mode.
    constexpr int W = 120, H = 18;
    TBitmap Picture(2 * W + 4, 30 * H);
    for (int Row = 1; Row <= 30; Row++)
        for (int Col : {3, 4}) {
            const TRect Box((Col - 3) * (W + 4), (Row - 1) * H, (Col - 3) * (W + 4) + W, Row * H);
            Cell(Row, Col)->GetVisualizer()->DisplayValue(Picture.Canvas(), Box, TSize(W, H),
                                                          Cell(Row, Col)->GetValue(), &Style, false, false,
                                                          nullptr, 96, klrdmValue, true);
        }
    EXPECT_NE(Picture.GetPixel(5, 9), clWhite);  // a bar in the first row
    std::filesystem::create_directories(KL_TEST_OUTPUT_DIR);
    const std::vector<uint8_t> Png = Picture.SaveToPNG();
    std::ofstream(std::string(KL_TEST_OUTPUT_DIR) + "/products-visualizers.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(Png.data()), std::streamsize(Png.size()));
}

// The invoices are one copy of the document per order, with page breaks between the copies: each
// prints on a page of its own.
TEST_F(KLCliExample, InvoicesPrintOnePerPage) {
    const std::string Pdf = Dir->Path("invoices-pages.pdf");
    TKLCliResult R = Run("invoices", {"-o", Pdf});
    ASSERT_EQ(R.Status, 0) << R.Err;
    std::istringstream Pages(PdfText(Pdf));
    std::vector<std::string> Firsts;
    for (std::string Page; std::getline(Pages, Page, '\f');)
        if (!Words(Page).empty()) Firsts.push_back(Words(Page).substr(0, 12));
    EXPECT_EQ(Firsts,
              (std::vector<std::string>{"Invoice 1001", "Invoice 1002", "Invoice 1003", "Invoice 1004",
                                        "Invoice 1005", "Invoice 1006", "Invoice 1007", "Invoice 1008"}));
}

INSTANTIATE_TEST_SUITE_P(Examples, KLCliExample, ::testing::ValuesIn(ExampleNames()),
                         [](const ::testing::TestParamInfo<std::string>& Info) { return Info.param; });

}  // namespace
