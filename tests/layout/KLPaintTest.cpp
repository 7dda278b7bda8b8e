// Painting on real pixels (probes at known points of page images) and through the recording
// graphic interface: text inside its line box, alignment, cell colours and opacity, borders, a
// picture, and the table hooks in their order, once per cell.
#include "LayoutTestSupport.h"
#include "graphics/KLRecordingGraphicInterface.h"
#include "kalamos/KLItemPainter.h"

namespace {
// The A4 text area at 96 dpi starts 25 mm (94 pixels) from the sheet's top-left.
constexpr int Margin = 94;

// A table whose every hook call is written down.
class THookTable : public TKLTableItemInfo {
public:
    using TKLTableItemInfo::TKLTableItemInfo;
    std::vector<std::string> Calls;
    TRect FirstCell;
    int ExtraX = 0, ExtraY = 0;
    void BeginDraw(bool Flag) override {
        Calls.push_back(std::string("BeginDraw ") + (Flag ? "print" : "screen"));
    }
    void AfterDrawCellBackground(TCanvas&, const TRect& R, int Row, int Col, bool, bool,
                                 const TKLScreenAndDevice* PSaD, const TKLTableItemFormattingInfo&) override {
        if (Row == 0 && Col == 0) FirstCell = R;
        Calls.push_back("Background " + std::to_string(Row) + "," + std::to_string(Col) +
                        (PSaD ? " device" : ""));
    }
    void DrawExtraInCell(int Row, int Col, int, int, int, int, TCanvas&) override {
        Calls.push_back("InCell " + std::to_string(Row) + "," + std::to_string(Col));
    }
    void DrawExtra(int X, int Y, TCanvas&, int First, int Last, int, int, int, int) override {
        ExtraX = X;
        ExtraY = Y;
        Calls.push_back("Extra " + std::to_string(First) + ".." + std::to_string(Last));
    }
};
}  // namespace

TEST(Paint, TextInkStaysInsideItsLineBox) {
    TLayoutDoc Doc([](TKLDocumentBuilder& B) { Paragraphs(B, {u"Hello, printed world"}, Font(20)); });
    auto Page = PageImage(Doc.Data, 1);
    TKLPrintLayout Print(Doc.Data, 96);
    const TKLLineBox& Line = Print.Layout().Blocks()[0].Para.Lines[0];
    EXPECT_TRUE(
        HasInk(*Page, TRect(Margin, Margin + Line.Top, Margin + 300, Margin + Line.Top + Line.Height)));
    EXPECT_FALSE(HasInk(*Page, TRect(0, 0, 794, Margin)));  // above the text area
    EXPECT_FALSE(HasInk(*Page, TRect(0, Margin + Line.Top + Line.Height, 794, 1123)));
    EXPECT_FALSE(HasInk(*Page, TRect(0, Margin, Margin, Margin + Line.Height)));  // left margin
}

TEST(Paint, StylesColoursAndAlignmentShowOnThePage) {
    TLayoutDoc Doc([](TKLDocumentBuilder& B) {
        B.AddText(u"RED TEXT", Font(28, fsBold, clRed));
        B.EndParagraph(Font());
        B.Para.Alignment = klaRight;
        B.AddText(u"right", Font(20));
        B.EndParagraph(Font());
    });
    auto Page = PageImage(Doc.Data, 1);
    TKLPrintLayout Print(Doc.Data, 96);
    const auto& Blocks = Print.Layout().Blocks();
    // Red ink in the first line.
    int Red = 0;
    for (int y = Margin; y < Margin + Blocks[0].Height; ++y)
        for (int x = Margin; x < Margin + 250; ++x)
            if (NearColor(Page->GetPixel(x, y), clRed, 40)) ++Red;
    EXPECT_GT(Red, 100);
    // The right-aligned line ends at the right margin and leaves the left half empty.
    const TRect Second(0, Margin + Blocks[1].Top, 794, Margin + Blocks[1].Top + Blocks[1].Height);
    EXPECT_FALSE(HasInk(*Page, TRect(0, Second.Top, 500, Second.Bottom)));
    EXPECT_TRUE(HasInk(*Page, TRect(620, Second.Top, 700, Second.Bottom)));
    EXPECT_FALSE(HasInk(*Page, TRect(702, Second.Top, 794, Second.Bottom)));
}

TEST(Paint, CellColoursOpacityBordersAndAPicture) {
    TLayoutDoc Doc;
    Doc.Style.TextStyles.Add(Font());
    TTellingTable* T = AddTable(Doc.Data, 2, 2);
    T->RowHeights = {80, 80};
    T->GetCells(0, 0)->Color = clLime;
    T->GetCells(0, 1)->Color = clBlue;
    T->GetCells(0, 1)->Opacity = 50000;
    auto Pic = std::make_unique<TKLGraphicItemInfo>();
    Pic->Data = SolidPng(30, 30, clRed);
    Pic->SameAsPrev = true;
    T->GetCells(1, 1)->AddItem(u"", std::move(Pic));
    TKLGraphicRecorderScope Recorder;
    auto Page = PageImage(Doc.Data, 1);
    const TKLTableItemFormattingInfo& FI = *T->GetFormattingInfo();
    auto At = [&](int Row, int Col, int DX, int DY) {
        return Page->GetPixel(Margin + FI.ColStarts[Col] + DX, Margin + FI.RowStarts[Row] + DY);
    };
    const int Right = FI.ColWidths[0] - 10, Low = FI.RowHeights[0] - 10;  // away from the cell's text
    EXPECT_EQ(At(0, 0, Right, Low), clLime);
    EXPECT_TRUE(NearColor(At(0, 1, Right, Low), 0xFF7F7F, 2))
        << std::hex << At(0, 1, Right, Low);  // blue at half
    EXPECT_EQ(At(1, 0, Right, Low), clWhite);
    EXPECT_EQ(At(0, 0, 0, Low), clBlack);  // the cell's border, inside its box
    // The picture stands in its cell, after the "x" of that cell.
    int RedPixels = 0;
    for (int y = 0; y < FI.RowHeights[1]; ++y)
        for (int x = 0; x < FI.ColWidths[1]; ++x)
            if (At(1, 1, x, y) == clRed) ++RedPixels;
    EXPECT_EQ(RedPixels, 30 * 30);
    // The colours went through the graphic interface, with the cell's box and the opacity as alpha.
    bool Found = false;
    for (const TKLGraphicCall& C : Recorder.Log().CallsOf("FillRectOnCanvas"))
        if (C.Ints.size() >= 6 && C.Ints[4] == clBlue) {
            Found = true;
            EXPECT_EQ(C.Ints[5], GetPhysicalOpacity(50000));
            EXPECT_EQ(C.Ints[2] - C.Ints[0], FI.ColWidths[1]);
        }
    EXPECT_TRUE(Found);
}

TEST(Paint, TableHooksRunInOrderOncePerCell) {
    TLayoutDoc Doc;
    Doc.Style.TextStyles.Add(Font());
    auto Table = std::make_unique<THookTable>(2, 2, &Doc.Data);
    ASSERT_TRUE(Table->MergeCells(1, 0, 2, 1, false));
    THookTable* T = static_cast<THookTable*>(Doc.Data.InsertItemAt(0, std::move(Table)));
    auto Page = PageImage(Doc.Data, 1);
    EXPECT_EQ(T->Calls, (std::vector<std::string>{"BeginDraw print", "Background 0,0 device", "InCell 0,0",
                                                  "Background 0,1 device", "InCell 0,1",
                                                  "Background 1,0 device", "InCell 1,0", "Extra 0..1"}));
    // DrawExtra's offset turns the formatting record's edges into the canvas positions of the cells.
    const TKLTableItemFormattingInfo& FI = *T->GetFormattingInfo();
    EXPECT_EQ(T->FirstCell.Left, FI.ColStarts[0] + T->ExtraX);
    EXPECT_EQ(T->FirstCell.Top, FI.RowStarts[0] + T->ExtraY);
    EXPECT_EQ(T->FirstCell.Left, Margin + FI.ColStarts[0]);
}

// On screen the same engine paints without a device: items paint themselves with Paint, tables are
// told it is no print and get no device record.
TEST(Paint, ScreenPaintingHasNoDevice) {
    TLayoutDoc Doc;
    Doc.Style.TextStyles.Add(Font());
    auto Pic = std::make_unique<TKLGraphicItemInfo>();
    Pic->Data = SolidPng(20, 10, clRed);
    Doc.Data.AddItem(u"", std::move(Pic));
    THookTable* T =
        static_cast<THookTable*>(Doc.Data.InsertItemAt(1, std::make_unique<THookTable>(1, 1, &Doc.Data)));
    TScreenLayout L(Doc.Data, 300);
    TBitmap Screen(320, L.Layout.Height() + 20);
    TKLDocPainter(Screen.Canvas(), false).PaintLayout(L.Layout, 10, 10);
    EXPECT_EQ(T->Calls,
              (std::vector<std::string>{"BeginDraw screen", "Background 0,0", "InCell 0,0", "Extra 0..0"}));
    const TKLInlineBox& Box = L.Layout.Blocks()[0].Para.Inlines.at(0);
    EXPECT_EQ(Screen.GetPixel(10 + Box.Rect.Left + 10, 10 + Box.Rect.Top + 5), clRed);
    EXPECT_EQ(T->FirstCell.Top, 10 + L.Layout.Blocks()[1].Top + T->GetFormattingInfo()->RowStarts[0]);
}
