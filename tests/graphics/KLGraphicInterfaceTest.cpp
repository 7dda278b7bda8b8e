// The Cairo graphic interface checked on real pixels, and the recording interface's log.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "graphics/KLBitmap.h"
#include "graphics/KLCairoGraphicInterface.h"
#include "graphics/KLRecordingGraphicInterface.h"

namespace {

// A white 100 x 100 bitmap with an open context of a Cairo interface.
class GraphicInterfaceTest : public ::testing::Test {
protected:
    TBitmap Bitmap{100, 100};
    std::unique_ptr<TKLGraphicInterface> GI = std::make_unique<TKLCairoGraphicInterface>();
    TKLGraphicContext* Ctx = GI->OpenContext(Bitmap.Canvas(), false);

    void TearDown() override { GI->CloseContext(Ctx, false); }

    TColor At(int X, int Y) const { return Bitmap.GetPixel(X, Y); }
    // Whether a pixel is close to a colour (within Tolerance per channel).
    bool Near(int X, int Y, TColor Expected, int Tolerance = 2) const {
        TColor C = At(X, Y);
        return std::abs(GetRValue(C) - GetRValue(Expected)) <= Tolerance &&
               std::abs(GetGValue(C) - GetGValue(Expected)) <= Tolerance &&
               std::abs(GetBValue(C) - GetBValue(Expected)) <= Tolerance;
    }
};

TEST_F(GraphicInterfaceTest, FreshContextHasClearPenAndNoFill) {
    Bitmap.Canvas().Pen.Color = clBlack;  // the canvas's own pen must not leak into the context
    EXPECT_EQ(GI->GetPen(Ctx), (TKLPenInfo{clNone, 0, psClear}));
    EXPECT_EQ(GI->GetFillColor(Ctx), clNone);
    GI->Rectangle(Ctx, TRect(10, 10, 50, 50));
    EXPECT_EQ(At(10, 10), clWhite);  // nothing at all: no fill, no outline

    GI->SetFill(Ctx, clRed, 255);
    GI->SetEdgeSmoothing(Ctx, false);
    GI->Rectangle(Ctx, TRect(10, 10, 50, 50));
    // The box [10, 50) is filled exactly, and its border is the fill, not a black outline.
    EXPECT_EQ(At(10, 10), clRed);
    EXPECT_EQ(At(49, 49), clRed);
    EXPECT_EQ(At(50, 30), clWhite);
    EXPECT_EQ(At(9, 30), clWhite);
}

TEST_F(GraphicInterfaceTest, PenStylesAndInsideFrame) {
    GI->SetEdgeSmoothing(Ctx, false);
    GI->SetPen(Ctx, clBlue, 4, psInsideFrame);
    GI->Rectangle(Ctx, TRect(10, 10, 50, 50));
    // The 4-pixel outline lies inside the box.
    EXPECT_EQ(At(10, 30), clBlue);
    EXPECT_EQ(At(13, 30), clBlue);
    EXPECT_EQ(At(14, 30), clWhite);
    EXPECT_EQ(At(9, 30), clWhite);
    EXPECT_EQ(At(49, 30), clBlue);
    EXPECT_EQ(At(50, 30), clWhite);

    // A clear pen draws nothing; width 0 with a visible style draws one pixel.
    GI->SetPen(Ctx, clRed, 5, psClear);
    GI->Line(Ctx, 60, 5, 90, 5);
    EXPECT_EQ(At(75, 5), clWhite);
    GI->SetPen(Ctx, clRed, 0, psSolid);
    GI->Line(Ctx, 60, 8, 90, 8);
    EXPECT_EQ(At(75, 8), clRed);
    EXPECT_EQ(At(75, 9), clWhite);

    // A dashed line has gaps.
    GI->SetPen(Ctx, clBlack, 1, psDash);
    GI->Line(Ctx, 0, 95, 99, 95);
    int Dark = 0;
    for (int X = 0; X < 100; ++X) Dark += At(X, 95) == clBlack;
    EXPECT_GT(Dark, 50);
    EXPECT_LT(Dark, 95);
}

TEST_F(GraphicInterfaceTest, TranslucentFillBlendsOverTheBackground) {
    GI->SetFill(Ctx, clBlack, 128);
    GI->Rectangle(Ctx, TRect(0, 0, 50, 50));
    // Black at 128/255 over white: 255 * (1 - 128/255) = 127.
    EXPECT_TRUE(Near(25, 25, RGBToColor(127, 127, 127), 1));
    GI->SetFill(Ctx, clRed, 0);
    GI->Rectangle(Ctx, TRect(60, 0, 90, 30));
    EXPECT_EQ(At(70, 10), clWhite);
    GI->SetFill(Ctx, clNone, 255);
    GI->Ellipse(Ctx, TRect(60, 40, 90, 70));
    EXPECT_EQ(At(75, 55), clWhite);
}

TEST_F(GraphicInterfaceTest, EvenOddPathCutsHoles) {
    GI->SetFill(Ctx, clGreen, 255);
    GI->BeginPath(Ctx);
    GI->PathEllipse(Ctx, TRect(0, 0, 100, 100));
    GI->PathEllipse(Ctx, TRect(30, 30, 70, 70));
    // A closed half disc made of a line and an arc, in the lower part: another hole.
    GI->PathLine(Ctx, 20, 80, 80, 80);
    GI->PathArc(Ctx, TRect(20, 50, 80, 110), 0, 180);
    GI->CloseFigure(Ctx);
    GI->EndPath(Ctx);
    GI->FillPath(Ctx, true, KL_FILL_ALTERNATE);
    EXPECT_EQ(At(50, 50), clWhite);  // the inner ellipse is a hole
    EXPECT_EQ(At(50, 15), clGreen);  // the ring
    EXPECT_EQ(At(50, 90), clWhite);  // the half disc is a hole
    EXPECT_EQ(At(50, 77), clGreen);  // just above the half disc's chord
    EXPECT_EQ(At(2, 2), clWhite);    // outside the disc

    // The path is consumed: another FillPath draws nothing.
    GI->SetFill(Ctx, clRed, 255);
    GI->FillPath(Ctx, true, KL_FILL_ALTERNATE);
    EXPECT_EQ(At(50, 15), clGreen);
}

TEST_F(GraphicInterfaceTest, GradientsRunInTheirDirection) {
    GI->SetEdgeSmoothing(Ctx, false);
    GI->SetGradientFill(Ctx, 0, 0, 100, 50, clBlack, clWhite, false, 255, 255);
    GI->Rectangle(Ctx, TRect(0, 0, 100, 50));
    EXPECT_TRUE(Near(0, 25, clBlack, 4));
    EXPECT_TRUE(Near(99, 25, clWhite, 4));
    for (int X = 1; X < 100; ++X) ASSERT_GE(GetRValue(At(X, 25)), GetRValue(At(X - 1, 25))) << X;
    EXPECT_EQ(At(50, 10), At(50, 40));  // horizontal: constant down a column
    EXPECT_EQ(GI->GetFillColor(Ctx), clWhite);

    // The gradient rectangle leaves the fill as it was; vertical runs top to bottom.
    GI->SetFill(Ctx, clRed, 255);
    GI->GradientRectangle(Ctx, 0, 50, 100, 100, clBlue, clYellow, true);
    EXPECT_TRUE(Near(50, 50, clBlue, 8));
    EXPECT_TRUE(Near(50, 99, clYellow, 8));
    EXPECT_EQ(At(10, 75), At(90, 75));
    EXPECT_EQ(GI->GetFillColor(Ctx), clRed);
}

TEST_F(GraphicInterfaceTest, PiesAndArcsCountClockwiseFromThreeOClock) {
    GI->SetFill(Ctx, clRed, 255);
    // Zero sweep draws nothing, not the whole ellipse.
    GI->Pie(Ctx, 0, 0, 100, 100, -90, 0);
    EXPECT_EQ(At(50, 50), clWhite);
    EXPECT_EQ(At(75, 25), clWhite);
    // From twelve o'clock over 90 degrees: the upper right quarter.
    GI->Pie(Ctx, 0, 0, 100, 100, -90, 90);
    EXPECT_EQ(At(70, 30), clRed);
    EXPECT_EQ(At(30, 30), clWhite);
    EXPECT_EQ(At(70, 70), clWhite);
    EXPECT_EQ(At(30, 70), clWhite);
    // A negative sweep runs counter-clockwise: from three o'clock back up, the same quarter.
    GI->SetFill(Ctx, clBlue, 255);
    GI->Pie(Ctx, 0, 0, 100, 100, 0, -90);
    EXPECT_EQ(At(70, 30), clBlue);
    EXPECT_EQ(At(70, 70), clWhite);
    // A full sweep is the whole disc.
    GI->SetFill(Ctx, clGreen, 255);
    GI->Pie(Ctx, 0, 0, 100, 100, 45, 360);
    EXPECT_EQ(At(30, 70), clGreen);
    EXPECT_EQ(At(2, 2), clWhite);
    // An arc from 0 over 90 is the lower right quarter of the outline, pen only.
    GI->SetPen(Ctx, clBlack, 3, psSolid);
    GI->SetFill(Ctx, clNone, 255);
    GI->Arc(Ctx, TRect(0, 0, 100, 100), 0, 90);
    EXPECT_TRUE(Near(85, 85, clBlack, 60));    // on the circle at 45 degrees below three o'clock
    EXPECT_FALSE(Near(15, 85, clBlack, 120));  // the lower left quarter stays green
    EXPECT_FALSE(Near(85, 15, clBlack, 120));  // so does the upper right
}

TEST_F(GraphicInterfaceTest, SavedFillAndFillWithPenColour) {
    GI->SetFill(Ctx, clYellow, 255);
    GI->SetPen(Ctx, clBlue, 1, psSolid);
    TKLFillState Saved = GI->SaveFill(Ctx);
    GI->FillWithPenColor(Ctx);
    GI->Ellipse(Ctx, TRect(0, 0, 40, 40));
    EXPECT_EQ(At(20, 20), clBlue);
    GI->RestoreFill(Ctx, Saved);
    GI->Ellipse(Ctx, TRect(50, 0, 90, 40));
    EXPECT_EQ(At(70, 20), clYellow);
    EXPECT_EQ(GI->GetFillColor(Ctx), clYellow);
}

TEST_F(GraphicInterfaceTest, EdgeSmoothingSwitch) {
    auto Mixed = [&](int Y0, int Y1) {
        int Count = 0;
        for (int Y = Y0; Y < Y1; ++Y)
            for (int X = 0; X < 100; ++X) {
                TColor C = At(X, Y);
                Count += C != clWhite && C != clBlack;
            }
        return Count;
    };
    GI->SetFill(Ctx, clBlack, 255);
    GI->SetEdgeSmoothing(Ctx, false);
    GI->Ellipse(Ctx, TRect(0, 0, 48, 48));
    EXPECT_EQ(Mixed(0, 50), 0);
    GI->SetEdgeSmoothing(Ctx, true);
    GI->Ellipse(Ctx, TRect(0, 50, 48, 98));
    EXPECT_GT(Mixed(50, 100), 0);
}

TEST_F(GraphicInterfaceTest, BadGeometryDrawsNothingAndNeverFails) {
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double Inf = std::numeric_limits<double>::infinity();
    GI->SetFill(Ctx, clRed, 255);
    GI->SetPen(Ctx, clBlack, INT_MAX, psInsideFrame);
    GI->Pie(Ctx, 0, 0, 100, 100, NaN, 90);
    GI->Pie(Ctx, 0, 0, 100, 100, 0, Inf);
    GI->Arc(Ctx, TRect(0, 0, 100, 100), 1e300, NaN);
    GI->Ellipse(Ctx, TRect(50, 50, 50, 90));  // zero width
    EXPECT_EQ(At(50, 70), clWhite);
    GI->Rectangle(Ctx, TRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX));
    GI->Ellipse(Ctx, TRect(INT_MAX, INT_MAX, INT_MIN, INT_MIN));
    const TPoint Huge[] = {{INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, {0, 0}};
    GI->Polygon(Ctx, Huge);
    GI->Polygon(Ctx, {});
    GI->PathArc(Ctx, TRect(0, 0, 10, 10), NaN, 1);
    GI->FillPath(Ctx, true, KL_FILL_ALTERNATE);
    // An inverted box is normalised.
    GI->SetPen(Ctx, clNone, 0, psClear);
    GI->SetFill(Ctx, clGreen, 255);
    GI->Rectangle(Ctx, TRect(90, 90, 80, 80));
    EXPECT_EQ(At(85, 85), clGreen);
    // Operations on a context of another interface, or none, are ignored.
    GI->Rectangle(nullptr, TRect(0, 0, 10, 10));
}

TEST_F(GraphicInterfaceTest, CanvasOperationsForHighlights) {
    TCanvas& Canvas = Bitmap.Canvas();
    GI->FillRectOnCanvas(Canvas, TRect(0, 0, 50, 50), clBlack, GetPhysicalOpacity(20000));
    // 20 % black over white.
    EXPECT_TRUE(Near(25, 25, RGBToColor(204, 204, 204), 1));
    GI->SetCanvasPen(Canvas, clRed, 2, psInsideFrame);
    GI->SetCanvasBrush(Canvas, clNone, 255);
    GI->CanvasRectangle(Canvas, TRect(60, 60, 90, 90));
    EXPECT_EQ(At(60, 75), clRed);
    EXPECT_EQ(At(61, 75), clRed);
    EXPECT_EQ(At(62, 75), clWhite);
    EXPECT_EQ(At(75, 75), clWhite);  // no brush: the frame is not filled
    EXPECT_EQ(GI->GetCanvasPixelsPerInch(Canvas), 96);
    EXPECT_EQ(GI->GetContextCanvas(Ctx), &Canvas);
}

TEST(WinGraphicInterface, StartsWithoutSmoothing) {
    TBitmap Bitmap(40, 40);
    TKLWinGraphicInterface GI;
    TKLGraphicContext* Ctx = GI.OpenContext(Bitmap.Canvas(), true);
    GI.SetFill(Ctx, clBlack, 255);
    GI.Ellipse(Ctx, TRect(0, 0, 40, 40));
    GI.CloseContext(Ctx, true);
    for (int Y = 0; Y < 40; ++Y)
        for (int X = 0; X < 40; ++X) {
            TColor C = Bitmap.GetPixel(X, Y);
            ASSERT_TRUE(C == clBlack || C == clWhite) << X << "," << Y;
        }
}

TEST(RecordingGraphicInterface, LogsCallsWithIntegerGeometryThroughTheFactory) {
    TBitmap Bitmap(60, 60);
    {
        TKLGraphicRecorderScope Recorder;
        auto GI = KLGraphicInterfaceFactory().CreateDrawingGraphicInterface();
        TKLGraphicContext* Ctx = GI->OpenContext(Bitmap.Canvas(), true);
        GI->SetPen(Ctx, clBlack, 1, psInsideFrame);
        GI->SetFill(Ctx, 0xC68E63, 255);
        GI->Pie(Ctx, 0, 0, 40, 40, -90, 90);
        const TPoint Tri[] = {{1, 2}, {30, 2}, {15, 20}};
        GI->Polygon(Ctx, Tri);
        EXPECT_EQ(GI->GetPen(Ctx).Style, psInsideFrame);
        GI->CloseContext(Ctx, true);
        EXPECT_EQ(Recorder.Log().Texts(), (std::vector<std::string>{
                                              "OpenContext(1)",
                                              "SetPen($000000,1,6)",
                                              "SetFill($C68E63,255)",
                                              "Pie(0,0,40,40,-90,90)",
                                              "Polygon((1,2),(30,2),(15,20))",
                                              "CloseContext(1)",
                                          }));
        EXPECT_EQ(Recorder.Log().Texts(true).size(), 7u);  // with the pen query
        std::vector<TKLGraphicCall> Pies = Recorder.Log().CallsOf("Pie");
        ASSERT_EQ(Pies.size(), 1u);
        EXPECT_EQ(Pies[0].Ints, (std::vector<int64_t>{0, 0, 40, 40}));
        EXPECT_EQ(Pies[0].Reals, (std::vector<double>{-90, 90}));
    }
    // The recorder drew through a Cairo interface: the wedge is there.
    EXPECT_EQ(Bitmap.GetPixel(28, 12), 0xC68E63);
    EXPECT_EQ(Bitmap.GetPixel(12, 28), clWhite);
    // Out of scope, the factory makes plain Cairo interfaces again.
    EXPECT_NE(dynamic_cast<TKLCairoGraphicInterface*>(
                  KLGraphicInterfaceFactory().CreateDrawingGraphicInterface().get()),
              nullptr);
}

TEST(RecordingGraphicInterface, WithoutInnerInterfaceAnswersWhatWasSet) {
    auto Log = std::make_shared<TKLGraphicLog>();
    TKLRecordingGraphicInterface GI(Log, nullptr);
    TBitmap Bitmap(10, 10);
    TKLGraphicContext* Ctx = GI.OpenContext(Bitmap.Canvas(), false);
    EXPECT_EQ(GI.GetPen(Ctx).Style, psClear);
    EXPECT_EQ(GI.GetFillColor(Ctx), clNone);
    GI.SetPen(Ctx, clRed, 2, psSolid);
    GI.SetFill(Ctx, clBlue, 100);
    TKLFillState Saved = GI.SaveFill(Ctx);
    GI.FillWithPenColor(Ctx);
    EXPECT_EQ(GI.GetFillColor(Ctx), clRed);
    GI.RestoreFill(Ctx, Saved);
    EXPECT_EQ(GI.GetFillColor(Ctx), clBlue);
    GI.Rectangle(Ctx, TRect(0, 0, 10, 10));
    GI.CloseContext(Ctx, false);
    EXPECT_EQ(Bitmap.GetPixel(5, 5), clWhite);  // nothing drawn
    EXPECT_EQ(Log->CallsOf("Rectangle").size(), 1u);
    Log->Clear();
    EXPECT_TRUE(Log->Calls().empty());
}

}  // namespace
