// The shape-repeater visualizer: how many shapes are filled, the order they are filled in, the block's
// geometry, the looks of the modes, the background, bounded counts and the content size.
#include <gtest/gtest.h>

#include "KLReportShapeRepeaterVisualizer.h"
#include "VisualizerTestSupport.h"

namespace {

// Five 11-pixel circles in a row, 1 pixel apart, 1 pixel of padding: the block is 61 x 13.
const TRect Row5(0, 0, 62, 14);

// Each shape drawn, with the fill in effect when it was drawn.
std::vector<std::string> ShapesWithFills(TKLReportShapeRepeaterVisualizer& V, const TDrawArgs& A) {
    std::vector<std::string> Result;
    std::string Fill;
    for (const std::string& Op : RecordDrawing(V, A)) {
        if (Op.rfind("SetFill(", 0) == 0) Fill = Op.substr(8, Op.find(',') - 8);
        if (Op.rfind("Ellipse(", 0) == 0) Result.push_back(Op + " " + Fill);
    }
    return Result;
}

// Flat fills, Rows x Cols shapes, range 0..100.
std::unique_ptr<TKLReportShapeRepeaterVisualizer> Flat(int Rows, int Cols) {
    auto V = std::make_unique<TKLReportShapeRepeaterVisualizer>(nullptr);
    V->Gradient = false;
    V->RowCount = Rows;
    V->ColCount = Cols;
    V->MinValue = 0;
    V->MaxValue = 100;
    return V;
}

TEST(ShapeRepeaterVisualizer, FilledCountRoundsHalvesToEven) {
    struct {
        int Cols;
        double Value;
        int Filled;
    } Cases[] = {{5, 50, 2},  {5, 100, 5}, {5, 0, 0},  {5, -20, 0},
                 {5, 250, 5}, {5, 70, 4},  {2, 25, 0}, {2, 75, 2}};
    for (const auto& C : Cases) {
        auto V = Flat(1, C.Cols);
        const auto Shapes = ShapesWithFills(*V, {{0, 0, 13 * C.Cols, 14}, C.Value});
        ASSERT_EQ(int(Shapes.size()), C.Cols) << C.Value;
        int Filled = 0;
        for (const std::string& S : Shapes) Filled += S.find("$39CFF8") != std::string::npos;
        EXPECT_EQ(Filled, C.Filled) << C.Cols << " shapes, value " << C.Value;
    }
}

TEST(ShapeRepeaterVisualizer, BlockGeometryAndFillOrder) {
    auto V = Flat(1, 5);
    EXPECT_EQ(ShapesWithFills(*V, {Row5, 50}),
              (std::vector<std::string>{"Ellipse(1,1,11,11) $39CFF8", "Ellipse(13,1,23,11) $39CFF8",
                                        "Ellipse(25,1,35,11) $C0C0C0", "Ellipse(37,1,47,11) $C0C0C0",
                                        "Ellipse(49,1,59,11) $C0C0C0"}));
    // Leftwards: the rightmost shapes are filled first.
    V->Direction = klrbdLeft;
    EXPECT_EQ(ShapesWithFills(*V, {Row5, 50})[0], "Ellipse(49,1,59,11) $39CFF8");
    EXPECT_EQ(ShapesWithFills(*V, {Row5, 50})[1], "Ellipse(37,1,47,11) $39CFF8");
    // Downwards in one row is rightwards.
    V->Direction = klrbdDown;
    EXPECT_EQ(ShapesWithFills(*V, {Row5, 50})[0], "Ellipse(1,1,11,11) $39CFF8");

    struct {
        TKLReportBarDirection Direction;
        int Rows, Cols;
        std::vector<std::pair<int, int>> Cells;  // row and column of the first indices
    } Orders[] = {
        {klrbdUp, 3, 1, {{2, 0}, {1, 0}, {0, 0}}},
        {klrbdUp, 2, 3, {{1, 2}, {0, 2}, {1, 1}, {0, 1}}},
        {klrbdDown, 2, 3, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {klrbdRight, 2, 3, {{0, 0}, {0, 1}, {0, 2}, {1, 0}}},
        {klrbdLeft, 2, 3, {{1, 2}, {1, 1}, {1, 0}, {0, 2}}},
    };
    for (const auto& O : Orders) {
        auto W = Flat(O.Rows, O.Cols);
        W->Direction = O.Direction;
        for (size_t I = 0; I < O.Cells.size(); I++) {
            int Row, Col;
            W->GetCellOfIndex(int(I), Row, Col);
            EXPECT_EQ(std::make_pair(Row, Col), O.Cells[I]) << O.Direction << " index " << I;
        }
    }
}

TEST(ShapeRepeaterVisualizer, EmptyLookOpacityGradientsAndInvisibleEmptyShapes) {
    TKLReportShapeRepeaterVisualizer V(nullptr);
    V.MinValue = 0;
    V.MaxValue = 100;
    // Filled: light to colour; empty: colour to light, at the empty opacity.
    const auto Gradients = Only(RecordDrawing(V, {Row5, 50}), "SetGradientFill");
    ASSERT_EQ(Gradients.size(), 5u);
    EXPECT_EQ(Gradients[0], "SetGradientFill(1,1,12,12,$FFFFFF,$39CFF8,1,255,255)");
    EXPECT_EQ(Gradients[2], "SetGradientFill(25,1,36,12,$C0C0C0,$FFFFFF,1,128,128)");
    // Neither fill nor outline for the empty look: they are not drawn at all.
    V.ColorEmpty = clNone;
    V.LineColorEmpty = clNone;
    EXPECT_EQ(Only(RecordDrawing(V, {Row5, 50}), "Ellipse").size(), 2u);
    // In design mode their outlines are silver.
    const auto Design = RecordDrawing(V, {Row5, 50, klrdmDesign});
    EXPECT_EQ(Only(Design, "Ellipse").size(), 5u);
    EXPECT_TRUE(Only(Design, "SetGradientFill").empty());
    EXPECT_EQ(Only(Design, "SetPen"),
              (std::vector<std::string>{"SetPen($39CFF8,1,6)", "SetPen($C0C0C0,1,6)"}));
}

TEST(ShapeRepeaterVisualizer, DesignAndIconLooksAndTheBackground) {
    auto V = Flat(2, 2);
    V->BackgroundColor = clYellow;
    V->BackgroundOpacity = 50000;
    const TRect R(0, 0, 27, 27);  // 2 x 2 shapes of 12
    const auto Design = RecordDrawing(*V, {R, Null(), klrdmDesign});
    EXPECT_EQ(
        std::vector<std::string>(Design.begin(), Design.begin() + 5),
        (std::vector<std::string>{"SetPen($1FFFFFFF,0,5)", "SetFill($00FFFF,128)", "SetEdgeSmoothing(0)",
                                  "Rectangle(0,0,27,27)", "SetEdgeSmoothing(1)"}));
    // Two outlines in each look, no fills.
    EXPECT_EQ(ShapesWithFills(*V, {R, Null(), klrdmDesign}),
              (std::vector<std::string>{"Ellipse(1,1,12,12) $1FFFFFFF", "Ellipse(14,1,25,12) $1FFFFFFF",
                                        "Ellipse(1,14,12,25) $1FFFFFFF", "Ellipse(14,14,25,25) $1FFFFFFF"}));
    EXPECT_EQ(Only(Design, "SetPen").size(), 3u);
    // Icon: half of the shapes filled.
    const auto Icon = ShapesWithFills(*V, {R, Null(), klrdmIcon});
    EXPECT_EQ(Icon[1], "Ellipse(14,1,25,12) $39CFF8");
    EXPECT_EQ(Icon[2], "Ellipse(1,14,12,25) $C0C0C0");
}

TEST(ShapeRepeaterVisualizer, CountsOutOfBoundsDrawNothing) {
    for (auto [Rows, Cols] :
         {std::pair{0, 5}, {1, -3}, {100000, 100000}, {2147483647, 2147483647}, {101, 100}}) {
        auto V = Flat(Rows, Cols);
        EXPECT_TRUE(RecordDrawing(*V, {Row5, 50}).empty()) << Rows << " x " << Cols;
        EXPECT_TRUE(RecordDrawing(*V, {Row5, 50, klrdmDesign}).empty()) << Rows << " x " << Cols;
        EXPECT_EQ(V->GetContentSize(TSize(62, 14), nullptr, 96), TSize(0, 0));
    }
    // The largest grid allowed is drawn, each shape at least a pixel.
    auto V = Flat(100, 100);
    EXPECT_EQ(Only(RecordDrawing(*V, {Row5, 50, klrdmDesign}), "Ellipse").size(), 10000u);
}

TEST(ShapeRepeaterVisualizer, RealPixelsAndContentSize) {
    auto V = Flat(1, 5);
    V->LineColor = clNone;
    V->LineColorEmpty = clNone;
    auto B = DrawOnBitmap(*V, 62, 14, {Row5, 60});
    EXPECT_EQ(B->GetPixel(6, 6), V->Color);
    EXPECT_EQ(B->GetPixel(30, 6), V->Color);
    EXPECT_TRUE(NearColor(B->GetPixel(54, 6), 0xE0E0E0, 3));  // silver at half opacity over white
    EXPECT_EQ(B->GetPixel(12, 6), clWhite);                   // the gap

    TKLReportShapeRepeaterVisualizer S(nullptr);
    S.VMargin = 10;
    EXPECT_EQ(S.GetContentSize(TSize(62, 34), nullptr, 96), TSize(59, 31));
    S.MaxShapeSize = 5;
    EXPECT_EQ(S.GetContentSize(TSize(62, 34), nullptr, 96), TSize(29, 25));
}

}  // namespace
