// The bar visualizer: bar geometry per direction and axis position, colours of negative bars, the
// axis, the background, the design look and the content size.
#include <gtest/gtest.h>

#include "KLReportBarVisualizer.h"
#include "VisualizerTestSupport.h"

namespace {

const TRect Wide(0, 0, 201, 20);  // horizontal bars: 200 units after the axis unit
const TRect Tall(0, 0, 20, 201);  // vertical bars

TEST(BarVisualizer, BarAndAxisGeometryPerDirectionAndAxisPosition) {
    struct {
        TKLReportBarDirection Direction;
        TKLReportBarAxisPosition Axis;
        double Min, Max, Value;
        TRect R;
        std::string Bar, Line;  // the bar rectangle and the axis line; "" when there is none
    } Cases[] = {
        // 0..100 over 100 units: no axis, the bar one unit clear of the start.
        {klrbdRight, klrbapAuto, 0, 100, 50, {0, 0, 101, 20}, "Rectangle(1,0,51,20)", ""},
        {klrbdRight, klrbapAuto, 0, 100, -10, {0, 0, 101, 20}, "", ""},                       // below: empty
        {klrbdRight, klrbapAuto, 0, 100, 150, {0, 0, 101, 20}, "Rectangle(1,0,101,20)", ""},  // above: full
        // -50..150 over 200 units: the axis 50 units from the start.
        {klrbdRight, klrbapAuto, -50, 150, -20, Wide, "Rectangle(30,0,50,20)", "Line(50,0,50,20)"},
        {klrbdRight, klrbapAuto, -50, 150, 100, Wide, "Rectangle(51,0,151,20)", "Line(50,0,50,20)"},
        {klrbdLeft, klrbapAuto, -50, 150, 100, Wide, "Rectangle(50,0,150,20)", "Line(150,0,150,20)"},
        {klrbdLeft, klrbapAuto, -50, 150, -20, Wide, "Rectangle(151,0,171,20)", "Line(150,0,150,20)"},
        {klrbdUp, klrbapAuto, -50, 150, 100, Tall, "Rectangle(0,50,20,150)", "Line(0,150,20,150)"},
        {klrbdDown, klrbapAuto, -50, 150, 100, Tall, "Rectangle(0,51,20,151)", "Line(0,50,20,50)"},
        {klrbdDown, klrbapAuto, -50, 150, -20, Tall, "Rectangle(0,30,20,50)", "Line(0,50,20,50)"},
        // Only negative values: zero at the far end.
        {klrbdRight, klrbapAuto, -200, -100, -150, Wide, "Rectangle(50,0,200,20)", "Line(200,0,200,20)"},
        // -30..100 in the middle: treated as -100..100.
        {klrbdRight, klrbapMiddle, -30, 100, 50, Wide, "Rectangle(101,0,151,20)", "Line(100,0,100,20)"},
        {klrbdRight, klrbapMiddle, -30, 100, -30, Wide, "Rectangle(70,0,100,20)", "Line(100,0,100,20)"},
        // Side: the magnitude from the starting side, no axis and no axis unit.
        {klrbdRight, klrbapSide, -50, 50, -40, {0, 0, 50, 20}, "Rectangle(0,0,40,20)", ""},
        {klrbdUp, klrbapSide, -50, 50, 25, {0, 0, 20, 50}, "Rectangle(0,25,20,50)", ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message()
                     << C.Direction << "/" << C.Axis << " " << C.Min << ".." << C.Max << " : " << C.Value);
        TKLReportBarVisualizer Bar(nullptr);
        Bar.BarDirection = C.Direction;
        Bar.AxisPosition = C.Axis;
        Bar.MinValue = C.Min;
        Bar.MaxValue = C.Max;
        const auto Ops = RecordDrawing(Bar, {C.R, C.Value});
        EXPECT_EQ(Only(Ops, "Rectangle"), C.Bar.empty() ? std::vector<std::string>{} : std::vector{C.Bar});
        EXPECT_EQ(Only(Ops, "Line"), C.Line.empty() ? std::vector<std::string>{} : std::vector{C.Line});
    }
}

TEST(BarVisualizer, AutomaticRangeWidenedByTheCellValuesStartsAtZero) {
    TKLReportBarVisualizer Bar(nullptr);
    for (int V : {60, 20, 120}) Bar.ProcessValue(V);
    EXPECT_EQ(Bar.MinValue.ToDouble(), 20);
    EXPECT_EQ(Bar.MaxValue.ToDouble(), 120);
    // A positive range shows lengths from zero: 70 of 120 over 100 units is 58.
    EXPECT_EQ(Only(RecordDrawing(Bar, {{0, 0, 101, 20}, 70}), "Rectangle"),
              std::vector<std::string>{"Rectangle(1,0,59,20)"});
}

TEST(BarVisualizer, PensAndFillsOfPositiveNegativeAndDesignBars) {
    const TColor Blue = 0xC68E63;
    struct {
        TColor Negative, NegativeLine;
        bool Gradient;
        double Value;
        TKLReportDrawingMode Mode;
        std::vector<std::string> Expected;
    } Cases[] = {
        // The outline is the fill at half luminance; the background look comes first.
        {clRed,
         clNone,
         false,
         80,
         klrdmValue,
         {"SetPen($1FFFFFFF,0,5)", "SetFill($1FFFFFFF,255)", "SetEdgeSmoothing(0)", "SetPen($6D4628,1,6)",
          "SetFill($C68E63,255)", "Rectangle(51,0,131,20)", "SetPen($000000,1,1)", "SetFill($1FFFFFFF,255)",
          "Line(50,0,50,20)"}},
        {clRed,
         clNone,
         false,
         -10,
         klrdmValue,
         {"SetPen($1FFFFFFF,0,5)", "SetFill($1FFFFFFF,255)", "SetEdgeSmoothing(0)", "SetPen($000080,1,6)",
          "SetFill($0000FF,255)", "Rectangle(40,0,50,20)", "SetPen($000000,1,1)", "SetFill($1FFFFFFF,255)",
          "Line(50,0,50,20)"}},
        // No negative colours: the positive ones.
        {clNone,
         clNone,
         false,
         -10,
         klrdmValue,
         {"SetPen($1FFFFFFF,0,5)", "SetFill($1FFFFFFF,255)", "SetEdgeSmoothing(0)", "SetPen($6D4628,1,6)",
          "SetFill($C68E63,255)", "Rectangle(40,0,50,20)", "SetPen($000000,1,1)", "SetFill($1FFFFFFF,255)",
          "Line(50,0,50,20)"}},
        // With a gradient the outline is the fill itself; the negative bar is light at its tip (left).
        {clRed,
         clGreen,
         true,
         -10,
         klrdmValue,
         {"SetPen($1FFFFFFF,0,5)", "SetFill($1FFFFFFF,255)", "SetEdgeSmoothing(0)", "SetPen($0000FF,1,6)",
          "SetFill($0000FF,255)", "GradientRectangle(40,0,50,20,$FFFFFF,$0000FF,0)", "SetPen($000000,1,1)",
          "SetFill($1FFFFFFF,255)", "Line(50,0,50,20)"}},
        // Design: a full bar's outline from 0 to 100, no fill, no gradient, no axis.
        {clRed,
         clNone,
         true,
         0,
         klrdmDesign,
         {"SetPen($1FFFFFFF,0,5)", "SetFill($1FFFFFFF,255)", "SetEdgeSmoothing(0)", "SetPen($C68E63,1,6)",
          "SetFill($1FFFFFFF,255)", "Rectangle(1,0,201,20)"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << "value " << C.Value << " mode " << C.Mode);
        TKLReportBarVisualizer Bar(nullptr);
        Bar.Color = Blue;
        Bar.NegativeColor = C.Negative;
        Bar.NegativeLineColor = C.NegativeLine;
        Bar.Gradient = C.Gradient;
        Bar.MinValue = -50;
        Bar.MaxValue = 150;
        EXPECT_EQ(RecordDrawing(Bar, {Wide, C.Value, C.Mode}), C.Expected);
    }
}

TEST(BarVisualizer, GradientRunsFromTheAxisEndToTheTip) {
    struct {
        TKLReportBarDirection Direction;
        TKLReportBarAxisPosition Axis;
        bool Negative, Swapped;
    } Cases[] = {
        {klrbdRight, klrbapAuto, false, false}, {klrbdRight, klrbapAuto, true, true},
        {klrbdLeft, klrbapAuto, false, true},   {klrbdLeft, klrbapAuto, true, false},
        {klrbdUp, klrbapAuto, false, true},     {klrbdDown, klrbapAuto, true, true},
        {klrbdRight, klrbapSide, true, false},  // side bars all grow like positive ones
    };
    for (const auto& C : Cases) {
        TKLReportBarVisualizer Bar(nullptr);
        Bar.Color = clBlue;
        Bar.NegativeColor = clRed;
        Bar.BarDirection = C.Direction;
        Bar.AxisPosition = C.Axis;
        TColor C1, C2;
        Bar.GetGradientColors(C1, C2, C.Negative);
        const TColor Full = C.Negative ? clRed : clBlue;
        EXPECT_EQ(C1, C.Swapped ? KL_ChangeColorLuminance(Full, 2.0) : Full)
            << C.Direction << " " << C.Negative;
        EXPECT_EQ(C2, C.Swapped ? Full : KL_ChangeColorLuminance(Full, 2.0))
            << C.Direction << " " << C.Negative;
    }
}

TEST(BarVisualizer, ThicknessBackgroundAndContentSize) {
    TKLReportBarVisualizer Bar(nullptr);
    Bar.MinValue = 0;
    Bar.MaxValue = 100;
    Bar.BackgroundColor = clYellow;
    // FitWidth: as thick as the cell, even when the reserved box is thinner.
    TDrawArgs Args{{0, 0, 101, 40}, 50};
    Args.Size = TSize(101, 20);
    auto Ops = RecordDrawing(Bar, Args);
    EXPECT_EQ(Only(Ops, "Rectangle"),
              (std::vector<std::string>{"Rectangle(0,0,101,40)", "Rectangle(1,0,51,40)"}));
    // The background's opacity: 50000 is the physical half.
    EXPECT_EQ(Only(Ops, "SetFill")[1], "SetFill($00FFFF,128)");
    Bar.FitWidth = false;
    EXPECT_EQ(Only(RecordDrawing(Bar, Args), "Rectangle")[1], "Rectangle(1,10,51,30)");
    Bar.MaxWidth = 8;
    Bar.MaxLength = 50;
    Bar.BackgroundOpacity = 100000;
    Ops = RecordDrawing(Bar, Args);
    EXPECT_EQ(Only(Ops, "SetFill")[0], "SetFill($00FFFF,255)");
    EXPECT_EQ(Only(Ops, "Rectangle"),
              (std::vector<std::string>{"Rectangle(25,16,75,24)", "Rectangle(26,16,50,24)"}));

    TKLReportBarVisualizer Sized(nullptr);
    Sized.MaxWidth = 16;
    Sized.VMargin = 2;
    EXPECT_EQ(Sized.GetContentSize(TSize(20, 10), nullptr, 96), TSize(20, 20));
    Sized.BarDirection = klrbdUp;
    Sized.MaxLength = 30;
    EXPECT_EQ(Sized.GetContentSize(TSize(20, 10), nullptr, 96), TSize(20, 34));
    EXPECT_EQ(Sized.GetContentSize(TSize(0, -5), nullptr, 96), TSize(16, 34));
}

TEST(BarVisualizer, RealPixelsOfANegativeBarTheAxisAndAPositiveBar) {
    TKLReportBarVisualizer Bar(nullptr);
    Bar.MinValue = -50;
    Bar.MaxValue = 150;
    Bar.LineColor = clNone;  // fills only
    auto Negative = DrawOnBitmap(Bar, 201, 20, {Wide, -20});
    EXPECT_EQ(Negative->GetPixel(40, 10), clRed);
    EXPECT_EQ(Negative->GetPixel(30, 10), clRed);
    EXPECT_EQ(Negative->GetPixel(29, 10), clWhite);
    EXPECT_EQ(Negative->GetPixel(51, 10), clWhite);
    // The dashed axis: black and white pixels down its column.
    int Black = 0;
    for (int Y = 0; Y < 20; Y++) Black += Negative->GetPixel(50, Y) == clBlack;
    EXPECT_GT(Black, 4);
    EXPECT_LT(Black, 20);

    auto Positive = DrawOnBitmap(Bar, 201, 20, {Wide, 100});
    EXPECT_EQ(CountPixels(*Positive, Bar.Color), 100 * 20);
    EXPECT_EQ(Positive->GetPixel(51, 0), Bar.Color);
    EXPECT_EQ(Positive->GetPixel(150, 19), Bar.Color);
    EXPECT_EQ(Positive->GetPixel(151, 10), clWhite);

    // Design look: the outline only.
    Bar.LineColor = clBlack;
    auto Design = DrawOnBitmap(Bar, 201, 20, {Wide, Null(), klrdmDesign});
    EXPECT_EQ(Design->GetPixel(100, 10), clWhite);
    EXPECT_EQ(Design->GetPixel(100, 0), KL_ChangeColorLuminance(Bar.Color, 0.5));
    // Without a value or with a range too narrow nothing is drawn in value mode.
    EXPECT_EQ(CountPixels(*DrawOnBitmap(Bar, 201, 20, {Wide, Null()}), clWhite), 201 * 20);
    Bar.MaxValue = -50;
    EXPECT_EQ(CountPixels(*DrawOnBitmap(Bar, 201, 20, {Wide, 10}), clWhite), 201 * 20);
}

}  // namespace
