// The area-size visualizer: the area follows the value, smallest and largest sizes, squares, devices
// with unequal resolutions, the looks of the modes and the content size.
#include <gtest/gtest.h>

#include "KLReportAreaSizeVisualizer.h"
#include "VisualizerTestSupport.h"

namespace {

TEST(AreaSizeVisualizer, ShapeBoxByValueSizesAndShape) {
    const TRect R(0, 0, 40, 40);
    struct {
        double Min, Max, Value;
        int MinSize, MaxSize;
        TKLReportSimpleShape Shape;
        std::string Figure;  // "" when nothing is drawn
    } Cases[] = {
        {0, 100, 25, 0, 0, klrsshCircle, "Ellipse(10,10,30,30)"},  // a quarter of the area: half the diameter
        {0, 100, 100, 0, 0, klrsshCircle, "Ellipse(0,0,40,40)"},
        {0, 100, 250, 0, 0, klrsshCircle, "Ellipse(0,0,40,40)"},    // above: the largest
        {0, 100, 0, 0, 0, klrsshCircle, ""},                        // the smallest has no size
        {0, 100, -5, 10, 0, klrsshCircle, "Ellipse(15,15,25,25)"},  // below: the smallest
        {-50, 50, 0, 10, 0, klrsshCircle, "Ellipse(15,15,25,25)"},  // a negative minimum counts as 0
        {0, 100, 100, 0, 24, klrsshCircle, "Ellipse(8,8,32,32)"},
        {0, 100, 100, 20, 10, klrsshCircle, "Ellipse(10,10,30,30)"},  // MaxSize below MinSize: MinSize
        {0, 100, 0, 20, 10, klrsshCircle, "Ellipse(10,10,30,30)"},
        {0, 100, 25, 0, 0, klrsshSquare, "Rectangle(10,10,30,30)"},
        {0, 100, 100, 0, 0, klrsshSquare, "Rectangle(0,0,40,40)"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Min << ".." << C.Max << " : " << C.Value << " sizes "
                                        << C.MinSize << "/" << C.MaxSize << " shape " << C.Shape);
        TKLReportAreaSizeVisualizer V(nullptr);
        V.MinValue = C.Min;
        V.MaxValue = C.Max;
        V.MinSize = C.MinSize;
        V.MaxSize = C.MaxSize;
        V.Shape = C.Shape;
        const auto Ops = RecordDrawing(V, {R, C.Value});
        std::vector<std::string> Figures = Only(Ops, C.Shape == klrsshSquare ? "Rectangle" : "Ellipse");
        EXPECT_EQ(Figures, C.Figure.empty() ? std::vector<std::string>{} : std::vector{C.Figure});
        // Smoothing is on for the circle, off for the axis-aligned square.
        EXPECT_EQ(Only(Ops, "SetEdgeSmoothing"),
                  std::vector<std::string>{C.Shape == klrsshSquare ? "SetEdgeSmoothing(0)"
                                                                   : "SetEdgeSmoothing(1)"});
    }
}

TEST(AreaSizeVisualizer, AutomaticRangeAndAlignment) {
    TKLReportAreaSizeVisualizer V(nullptr);
    for (int Value : {400, 0, 100}) V.ProcessValue(Value);
    EXPECT_EQ(Only(RecordDrawing(V, {{0, 0, 40, 40}, 100}), "Ellipse"),
              std::vector<std::string>{"Ellipse(10,10,30,30)"});
    // Placed at the left and bottom of a wide cell, inside the margins.
    V.HAlign = klrAlignLeftOrTop;
    V.VAlign = klrAlignRightOrBottom;
    V.HMargin = 2;
    V.VMargin = 3;
    TDrawArgs Args{{0, 0, 100, 46}, 400};
    EXPECT_EQ(Only(RecordDrawing(V, Args), "Ellipse"), std::vector<std::string>{"Ellipse(2,3,42,43)"});
    // Margins wider than the cell leave nothing to draw in.
    V.HMargin = 60;
    EXPECT_TRUE(Only(RecordDrawing(V, Args), "Ellipse").empty());
}

TEST(AreaSizeVisualizer, RoundInInchesOnADeviceWithWiderPixels) {
    const TKLScreenAndDevice Device{96, 96, 192, 96};
    TKLReportAreaSizeVisualizer V(nullptr);
    V.MinValue = 0;
    V.MaxValue = 100;
    TDrawArgs Args{{0, 0, 80, 40}, 100};
    Args.PSaD = &Device;
    EXPECT_EQ(Only(RecordDrawing(V, Args), "Ellipse"), std::vector<std::string>{"Ellipse(0,0,80,40)"});
}

TEST(AreaSizeVisualizer, PensFillsAndGradientByMode) {
    TKLReportAreaSizeVisualizer V(nullptr);
    V.MinValue = 0;
    V.MaxValue = 100;
    V.Gradient = true;
    V.Color = clRed;
    auto Ops = RecordDrawing(V, {{0, 0, 40, 40}, 100});
    EXPECT_EQ(Ops, (std::vector<std::string>{
                       "SetPen($000000,1,6)", "SetFill($0000FF,255)", "SetEdgeSmoothing(1)",
                       "SetGradientFill(0,0,40,40,$FFFFFF,$0000FF,1,255,255)", "Ellipse(0,0,40,40)"}));
    // Design: the largest shape's outline, silver without a line colour, no fill and no gradient.
    V.LineColor = clNone;
    Ops = RecordDrawing(V, {{0, 0, 40, 40}, Null(), klrdmDesign});
    EXPECT_EQ(Ops, (std::vector<std::string>{"SetPen($C0C0C0,1,6)", "SetFill($1FFFFFFF,255)",
                                             "SetEdgeSmoothing(1)", "Ellipse(0,0,40,40)"}));
    // No colour: neither fill nor gradient, no outline in value mode.
    V.Color = clNone;
    Ops = RecordDrawing(V, {{0, 0, 40, 40}, 50});
    EXPECT_TRUE(Only(Ops, "SetGradientFill").empty());
    EXPECT_EQ(Only(Ops, "SetPen"), std::vector<std::string>{"SetPen($1FFFFFFF,0,5)"});
}

TEST(AreaSizeVisualizer, RealPixelsAreasFollowTheValue) {
    TKLReportAreaSizeVisualizer V(nullptr);
    V.MinValue = 0;
    V.MaxValue = 100;
    V.LineColor = clNone;
    const int Full = CountPixels(*DrawOnBitmap(V, 80, 80, {{0, 0, 80, 80}, 100}), V.Color, 8);
    const int Quarter = CountPixels(*DrawOnBitmap(V, 80, 80, {{0, 0, 80, 80}, 25}), V.Color, 8);
    EXPECT_NEAR(double(Quarter) / Full, 0.25, 0.03);
    EXPECT_NEAR(Full, 3.14159 * 40 * 40, 150);
    auto Design = DrawOnBitmap(V, 80, 80, {{0, 0, 80, 80}, Null(), klrdmDesign});
    EXPECT_EQ(Design->GetPixel(40, 40), clWhite);  // unfilled
    EXPECT_TRUE(NearColor(Design->GetPixel(40, 0), clSilver, 40));
    V.Shape = klrsshSquare;
    EXPECT_EQ(CountPixels(*DrawOnBitmap(V, 80, 80, {{0, 0, 80, 80}, 25}), V.Color), 40 * 40);
}

TEST(AreaSizeVisualizer, ContentSize) {
    TKLReportAreaSizeVisualizer V(nullptr);
    EXPECT_EQ(V.GetContentSize(TSize(100, 30), nullptr, 96), TSize(30, 30));
    V.MinSize = 40;
    V.HMargin = 2;
    EXPECT_EQ(V.GetContentSize(TSize(100, 30), nullptr, 96), TSize(44, 40));
    V.MaxSize = 20;  // below MinSize: MinSize limits
    EXPECT_EQ(V.GetContentSize(TSize(100, 30), nullptr, 96), TSize(44, 40));
    V.MinSize = 0;
    EXPECT_EQ(V.GetContentSize(TSize(100, 30), nullptr, 96), TSize(24, 20));
}

}  // namespace
