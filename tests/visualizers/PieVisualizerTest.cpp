// The pie visualizer: the wedge's sweep per value and parts, the gap, the circle's outline per mode,
// the looks of the modes and the content size.
#include <gtest/gtest.h>

#include "KLReportPieVisualizer.h"
#include "VisualizerTestSupport.h"

namespace {

const TRect Cell(0, 0, 40, 40);

// A pie of the range 0..100.
struct TPie0To100 : TKLReportPieVisualizer {
    TPie0To100() : TKLReportPieVisualizer(nullptr) {
        MinValue = 0;
        MaxValue = 100;
    }
};

TEST(PieVisualizer, SweepPerValueAndParts) {
    struct {
        int Parts;
        double Value;
        std::string Pie;
    } Cases[] = {
        {0, 25, "Pie(2,2,38,38,-90,90)"},    {0, 100, "Pie(2,2,38,38,-90,360)"},
        {0, 0, "Pie(2,2,38,38,-90,0)"},      {0, -40, "Pie(2,2,38,38,-90,0)"},
        {0, 300, "Pie(2,2,38,38,-90,360)"},  {4, 30, "Pie(2,2,38,38,-90,90)"},
        {4, 37.5, "Pie(2,2,38,38,-90,180)"}, {4, 62.5, "Pie(2,2,38,38,-90,180)"},  // halves to the even count
        {-3, 30, "Pie(2,2,38,38,-90,108)"},                                        // no parts: smooth
    };
    for (const auto& C : Cases) {
        TPie0To100 P;
        P.PartsCount = C.Parts;
        EXPECT_EQ(Only(RecordDrawing(P, {Cell, C.Value}), "Pie"), std::vector{C.Pie})
            << C.Parts << " " << C.Value;
    }
}

TEST(PieVisualizer, WedgeAndCircleOutlinePerMode) {
    TPie0To100 P;
    EXPECT_EQ(
        RecordDrawing(P, {Cell, 25}),
        (std::vector<std::string>{"SetPen($1FFFFFFF,0,5)", "SetFill($C68E63,255)", "Pie(2,2,38,38,-90,90)",
                                  "SetPen($C68E63,1,6)", "SetFill($1FFFFFFF,255)", "Ellipse(0,0,40,40)"}));
    // Design: the wedge has neither pen nor fill, the circle is at least one standard pixel wide.
    P.LineWidth = 0;
    P.LineColor = clNone;
    EXPECT_EQ(
        RecordDrawing(P, {Cell, Null(), klrdmDesign, {-1, -1}, nullptr, 192}),
        (std::vector<std::string>{"SetPen($1FFFFFFF,0,5)", "SetFill($1FFFFFFF,255)", "Pie(4,4,36,36,-90,250)",
                                  "SetPen($C0C0C0,2,6)", "SetFill($1FFFFFFF,255)", "Ellipse(0,0,40,40)"}));
    // Value mode without a width or a colour: no circle. No colour: a black wedge, with its gradient.
    P.LineColor = clBlue;
    P.Color = clNone;
    P.Gradient = true;
    P.Gap = 0;
    EXPECT_EQ(RecordDrawing(P, {Cell, 50, klrdmIcon}),
              (std::vector<std::string>{"SetPen($1FFFFFFF,0,5)", "SetFill($000000,255)",
                                        "SetGradientFill(0,0,40,40,$000000,$000000,1,255,255)",
                                        "Pie(0,0,40,40,-90,250)"}));
    P.LineWidth = 3;
    EXPECT_EQ(Only(RecordDrawing(P, {Cell, 50}), "SetPen").back(), "SetPen($FF0000,3,6)");
    EXPECT_TRUE(RecordDrawing(P, {Cell, Null()}).empty());
}

TEST(PieVisualizer, CircleBoxAndContentSize) {
    TPie0To100 P;
    // A 40 x 20 cell gives a 20-pixel circle in its middle.
    EXPECT_EQ(Only(RecordDrawing(P, {{0, 0, 40, 20}, 50}), "Ellipse"),
              std::vector<std::string>{"Ellipse(10,0,30,20)"});
    P.MaxSize = 16;
    EXPECT_EQ(Only(RecordDrawing(P, {Cell, 50}), "Ellipse"),
              std::vector<std::string>{"Ellipse(12,12,28,28)"});
    // A gap wider than the radius leaves an inverted wedge box, drawn as the interface draws it.
    P.Gap = 30;
    EXPECT_EQ(Only(RecordDrawing(P, {Cell, 50}), "Pie"),
              std::vector<std::string>{"Pie(42,42,-2,-2,-90,180)"});

    TKLReportPieVisualizer S(nullptr);
    EXPECT_EQ(S.GetContentSize(TSize(40, 20), nullptr, 96), TSize(20, 20));
    S.MaxSize = 16;
    S.HMargin = 2;
    S.VMargin = 2;
    EXPECT_EQ(S.GetContentSize(TSize(100, 100), nullptr, 96), TSize(20, 20));
}

TEST(PieVisualizer, RoundInInchesOnADeviceWithWiderPixels) {
    const TKLScreenAndDevice Printer{96, 96, 600, 300};
    TPie0To100 P;
    TDrawArgs Args{{0, 0, 100, 50}, 50};
    Args.PSaD = &Printer;
    // Lengths at the device's resolutions: the gap is 12 across and 6 down, the line 3 (vertical).
    EXPECT_EQ(
        RecordDrawing(P, Args),
        (std::vector<std::string>{"SetPen($1FFFFFFF,0,5)", "SetFill($C68E63,255)", "Pie(12,6,88,44,-90,180)",
                                  "SetPen($C68E63,3,6)", "SetFill($1FFFFFFF,255)", "Ellipse(0,0,100,50)"}));
}

TEST(PieVisualizer, RealPixelsOfAQuarterAndOfNothing) {
    TPie0To100 P;
    P.Color = clRed;
    P.LineColor = clBlue;
    auto Quarter = DrawOnBitmap(P, 40, 40, {Cell, 25});
    EXPECT_EQ(Quarter->GetPixel(28, 12), clRed);    // half past one
    EXPECT_EQ(Quarter->GetPixel(20, 32), clWhite);  // six o'clock
    EXPECT_EQ(Quarter->GetPixel(12, 12), clWhite);
    EXPECT_TRUE(NearColor(Quarter->GetPixel(20, 0), clBlue, 16));  // the circle
    // A value at the minimum shows the circle only.
    auto Zero = DrawOnBitmap(P, 40, 40, {Cell, 0});
    EXPECT_EQ(CountPixels(*Zero, clRed, 60), 0);
    EXPECT_GT(CountPixels(*Zero, clBlue, 60), 60);
    EXPECT_EQ(CountPixels(*DrawOnBitmap(P, 40, 40, {Cell, 100}), clRed),
              CountPixels(*DrawOnBitmap(P, 40, 40, {Cell, 150}), clRed));
}

}  // namespace
