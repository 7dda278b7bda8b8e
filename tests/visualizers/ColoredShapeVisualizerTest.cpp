// The coloured-shape visualizer and its conditions: which condition a value meets, the colour and
// angle it gives, outlines and fills per mode, the shape's proportions and the content size.
#include <gtest/gtest.h>

#include "KLReportColoredShapeVisualizer.h"
#include "VisualizerTestSupport.h"
#include "graphics/KLRecordingGraphicInterface.h"

namespace {

const TRect Cell(0, 0, 41, 41);

void AddCondition(TKLReportColoredShapeVisualizer& V, const Variant& Value, TColor Color, double Delta = 0) {
    TKLConditionalShapePropertiesItem* Item = V.ConditionalShapeProperties().Add();
    Item->Value = Value;
    Item->Color = Color;
    Item->DeltaAngle = Delta;
}

// The fill colour each drawing of V for Value chooses.
std::string ChosenFill(TKLReportColoredShapeVisualizer& V, const Variant& Value) {
    auto Fills = Only(RecordDrawing(V, {Cell, Value}), "SetFill");
    return Fills.empty() ? "" : Fills[0];
}

TEST(ColoredShapeVisualizer, TheLastConditionMetFromTheEndDecides) {
    struct {
        std::vector<double> Thresholds;  // in list order, coloured 1, 2, 3
        bool Absolute;
        double Min, Max, Value;
        std::string Fill;
    } Cases[] = {
        {{0, 50, 80}, false, 0, 200, 100, "SetFill($000002,255)"},  // 50 %
        {{0, 50, 80}, false, 0, 200, 200, "SetFill($000003,255)"},
        {{0, 50, 80}, false, 0, 200, 0, "SetFill($000001,255)"},
        {{0, 50, 80}, false, 0, 200, 99, "SetFill($000001,255)"},   // 49.5 %
        {{80, 0, 50}, false, 0, 200, 180, "SetFill($000003,255)"},  // 90 %: the 50 listed last wins
        {{0, 50, 80}, true, 0, 200, 60, "SetFill($000002,255)"},    // the value itself
        {{0, 50, 80}, false, 0, 10, 30, "SetFill($000003,255)"},    // clamped to 100 %
        {{10, 50}, false, 0, 100, 5, "SetFill($C68E63,255)"},       // none met: Color
        {{}, false, 0, 100, 5, "SetFill($C68E63,255)"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message()
                     << C.Min << ".." << C.Max << " : " << C.Value << " absolute " << C.Absolute);
        TKLReportColoredShapeVisualizer V(nullptr);
        V.Gradient = false;
        V.AbsoluteValues = C.Absolute;
        V.MinValue = C.Min;
        V.MaxValue = C.Max;
        for (size_t I = 0; I < C.Thresholds.size(); I++) AddCondition(V, C.Thresholds[I], TColor(I + 1));
        EXPECT_EQ(ChosenFill(V, C.Value), C.Fill);
    }
}

TEST(ColoredShapeVisualizer, ThresholdsThatAreNoNumbersAreNeverMet) {
    TKLReportColoredShapeVisualizer V(nullptr);
    V.Gradient = false;
    V.MinValue = 0;
    V.MaxValue = 100;
    AddCondition(V, 10, clRed);
    AddCondition(V, Variant(u"abc"), clGreen);
    AddCondition(V, Unassigned(), clBlue);
    EXPECT_EQ(ChosenFill(V, 50), "SetFill($0000FF,255)");
}

// The polygon DrawShape gives for a square 4-gon in the cell's box at Angle.
std::string PolygonAt(double Angle) {
    TKLGraphicRecorderScope Recorder(false);
    auto GI = KLGraphicInterfaceFactory().CreateDrawingGraphicInterface();
    TBitmap Bitmap(4, 4);
    TKLGraphicContext* Context = GI->OpenContext(Bitmap.Canvas(), true);
    DrawShape(GI.get(), Context, klrshPolygon, Cell, 50, 4, Angle);
    GI->CloseContext(Context, true);
    return Recorder.Log().CallsOf("Polygon").at(0).Text;
}

TEST(ColoredShapeVisualizer, ConditionsTurnTheShapeFurther) {
    TKLReportColoredShapeVisualizer V(nullptr);
    V.MinValue = 0;
    V.MaxValue = 100;
    V.ShapeProperties().SetShape(klrshPolygon);
    V.ShapeProperties().SetPointCount(4);
    V.ShapeProperties().SetStartAngle(10);
    AddCondition(V, 50, clRed, 90);
    EXPECT_EQ(Only(RecordDrawing(V, {Cell, 70}), "Polygon"), std::vector{PolygonAt(100)});
    EXPECT_EQ(Only(RecordDrawing(V, {Cell, 20}), "Polygon"), std::vector{PolygonAt(10)});
    // Design and icon modes ignore the value: the shape's own angle.
    EXPECT_EQ(Only(RecordDrawing(V, {Cell, 70, klrdmDesign}), "Polygon"), std::vector{PolygonAt(10)});
}

TEST(ColoredShapeVisualizer, OutlinesFillsAndGradientPerMode) {
    TKLReportColoredShapeVisualizer V(nullptr);
    V.MinValue = 0;
    V.MaxValue = 100;
    V.Color = clRed;
    const std::string Light = "$FFFFFF";
    // Value mode with a gradient: the outline in the fill colour, the gradient over the shape's box.
    EXPECT_EQ(RecordDrawing(V, {Cell, 50}),
              (std::vector<std::string>{"SetPen($0000FF,1,6)", "SetFill($0000FF,255)",
                                        "SetGradientFill(0,0,41,41," + Light + ",$0000FF,1,255,255)",
                                        "Ellipse(0,0,40,40)"}));
    // No line colour: no outline in value mode, even with LineUsesFillColor.
    V.LineColor = clNone;
    EXPECT_EQ(Only(RecordDrawing(V, {Cell, 50}), "SetPen"),
              std::vector<std::string>{"SetPen($1FFFFFFF,0,5)"});
    // Design: the outline follows the fill colour, or is silver without LineUsesFillColor; no fill.
    EXPECT_EQ(
        RecordDrawing(V, {Cell, Null(), klrdmDesign}),
        (std::vector<std::string>{"SetPen($0000FF,1,6)", "SetFill($1FFFFFFF,255)", "Ellipse(0,0,40,40)"}));
    V.LineUsesFillColor = false;
    EXPECT_EQ(Only(RecordDrawing(V, {Cell, Null(), klrdmDesign}), "SetPen"),
              std::vector<std::string>{"SetPen($C0C0C0,1,6)"});
    // Without a gradient the outline is the fill at half luminance.
    V.LineColor = clBlack;
    V.LineUsesFillColor = true;
    V.Gradient = false;
    EXPECT_EQ(Only(RecordDrawing(V, {Cell, 50}), "SetPen"), std::vector<std::string>{"SetPen($000080,1,6)"});
    // Nothing without a value or a range, in value mode only.
    EXPECT_TRUE(RecordDrawing(V, {Cell, Null()}).empty());
    V.MaxValue = 0;
    EXPECT_TRUE(RecordDrawing(V, {Cell, 5}).empty());
    EXPECT_FALSE(RecordDrawing(V, {Cell, 5, klrdmDesign}).empty());
}

TEST(ColoredShapeVisualizer, ProportionsMaxSizeAndContentSize) {
    TKLReportColoredShapeVisualizer V(nullptr);
    V.MinValue = 0;
    V.MaxValue = 100;
    V.ShapeScaleX = 200;
    EXPECT_EQ(Only(RecordDrawing(V, {{0, 0, 101, 41}, 5}), "Ellipse"),
              std::vector<std::string>{"Ellipse(9,0,90,40)"});
    V.MaxSize = 20;
    EXPECT_EQ(Only(RecordDrawing(V, {{0, 0, 101, 41}, 5}), "Ellipse"),
              std::vector<std::string>{"Ellipse(40,15,59,24)"});
    // A scale below 1 is painted as 1 and stays 1.
    V.ShapeScaleX = 0;
    RecordDrawing(V, {{0, 0, 101, 41}, 5});
    EXPECT_EQ(V.ShapeScaleX, 1);

    TKLReportColoredShapeVisualizer S(nullptr);
    S.ShapeScaleX = 200;
    EXPECT_EQ(S.GetContentSize(TSize(100, 40), nullptr, 96), TSize(80, 40));
    S.MaxSize = 20;
    S.HMargin = 2;
    S.VMargin = 2;
    EXPECT_EQ(S.GetContentSize(TSize(100, 40), nullptr, 96), TSize(24, 12));
}

TEST(ColoredShapeVisualizer, RealPixelsOfTheChosenColourAndTheDesignOutline) {
    TKLReportColoredShapeVisualizer V(nullptr);
    V.Gradient = false;
    V.LineColor = clNone;
    V.MinValue = 0;
    V.MaxValue = 100;
    AddCondition(V, 60, clGreen);
    EXPECT_EQ(DrawOnBitmap(V, 41, 41, {Cell, 80})->GetPixel(20, 20), clGreen);
    EXPECT_EQ(DrawOnBitmap(V, 41, 41, {Cell, 30})->GetPixel(20, 20), V.Color);
    auto Design = DrawOnBitmap(V, 41, 41, {Cell, 80, klrdmDesign});
    EXPECT_EQ(Design->GetPixel(20, 20), clWhite);
    EXPECT_TRUE(NearColor(Design->GetPixel(20, 0), KL_ChangeColorLuminance(V.Color, 0.5), 60));
}

TEST(ConditionalShapes, FindByValueAndSort) {
    TKLConditionalShapePropertiesCollection List;
    EXPECT_EQ(List.FindByValue(5), -1);
    for (double V : {80.0, 5.0, 50.0, 5.0}) List.Add()->Value = V;
    List.GetItem(1)->Color = clRed;
    EXPECT_EQ(List.FindByValue(5), 1);  // the lower index of two equal values
    EXPECT_EQ(List.FindByValue(Variant(u"50")), 2);
    EXPECT_EQ(List.FindByValue(7), -1);
    List.Sort();
    std::vector<double> Sorted;
    for (int I = 0; I < List.Count(); I++) Sorted.push_back(List.GetItem(I)->Value.ToDouble());
    EXPECT_EQ(Sorted, (std::vector<double>{5, 5, 50, 80}));
    // Values that cannot be compared are kept, in some order.
    List.Add()->Value = Variant(u"abc");
    List.Add()->Value = Unassigned();
    List.Sort();
    EXPECT_EQ(List.Count(), 6);
    TKLConditionalShapePropertiesItem Item(nullptr);
    EXPECT_THROW(Item.Assign(TKLReportShapeProperties()), EConvertError);
}

}  // namespace
