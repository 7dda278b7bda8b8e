// The gauge visualizer: the zones' sweeps, the filled part per value and option, the middle disc, the
// outline, the looks of the modes and the content size.
#include <gtest/gtest.h>

#include "KLReportGaugeVisualizer.h"
#include "VisualizerTestSupport.h"

namespace {

// A 40-pixel dial: its upper half fills the cell; the box the table reserved is the square.
TDrawArgs Dial(const Variant& Value, TKLReportDrawingMode Mode = klrdmValue) {
    TDrawArgs A{{0, 0, 40, 21}, Value, Mode};
    A.Size = TSize(40, 40);
    return A;
}

TEST(GaugeVisualizer, Defaults) {
    TKLReportGaugeVisualizer G(nullptr);
    EXPECT_EQ(G.Color, clWhite);
    EXPECT_EQ(VarType(G.MinValue), varInteger);
    EXPECT_EQ(G.MaxValue.ToInt32(), 100);
    EXPECT_FALSE(G.AutoMinValue);
    EXPECT_FALSE(G.AutoMaxValue);
    // Not widened by the values met.
    G.ProcessValue(300);
    EXPECT_EQ(G.MaxValue.ToInt32(), 100);
}

TEST(GaugeVisualizer, ZoneAngles) {
    struct {
        int Red, Yellow;
        double R, Y, G;
    } Cases[] = {
        {33, 33, 59.4, 59.4, 61.2},
        {80, 40, 120.6, 59.4, 0},
        {-5, 150, 0, 180, 0},
        {0, 0, 0, 0, 180},
    };
    for (const auto& C : Cases) {
        TKLReportGaugeVisualizer G(nullptr);
        G.RedAreaPercent = C.Red;
        G.YellowAreaPercent = C.Yellow;
        double R, Y, Gr;
        G.GetAngles(R, Y, Gr);
        EXPECT_NEAR(R, C.R, 1e-9) << C.Red << "/" << C.Yellow;
        EXPECT_NEAR(Y, C.Y, 1e-9) << C.Red << "/" << C.Yellow;
        EXPECT_NEAR(Gr, C.G, 1e-9) << C.Red << "/" << C.Yellow;
    }
}

TEST(GaugeVisualizer, FilledPartPerValueAndOption) {
    struct {
        double Value;
        bool RedLow, Single;
        std::vector<std::string> Zones;  // the pies between the face and the middle disc
    } Cases[] = {
        {50,
         false,
         false,
         {"SetFill($41C589,255)", "Pie(0,0,40,40,180,61.2)", "SetFill($39CFF8,255)",
          "Pie(0,0,40,40,241.2,28.8)"}},
        {50, false, true, {"SetFill($39CFF8,255)", "Pie(0,0,40,40,180,90)"}},  // all in the zone it ends in
        {50,
         true,
         false,
         {"SetFill($3330D9,255)", "Pie(0,0,40,40,180,59.4)", "SetFill($39CFF8,255)",
          "Pie(0,0,40,40,239.4,30.6)"}},
        {150,
         false,
         false,
         {"SetFill($41C589,255)", "Pie(0,0,40,40,180,61.2)", "SetFill($39CFF8,255)",
          "Pie(0,0,40,40,241.2,59.4)", "SetFill($3330D9,255)", "Pie(0,0,40,40,300.6,59.4)"}},
        {150, false, true, {"SetFill($3330D9,255)", "Pie(0,0,40,40,180,180)"}},
        {-10, false, false, {}},  // below: nothing filled
        {34, false, true, {"SetFill($41C589,255)", "Pie(0,0,40,40,180,61.2)"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Value << " red low " << C.RedLow << " single " << C.Single);
        TKLReportGaugeVisualizer G(nullptr);
        G.RedLowValues = C.RedLow;
        G.SingleColorMode = C.Single;
        std::vector<std::string> Expected = {"SetFill($FFFFFF,255)", "SetPen($1FFFFFFF,0,5)",
                                             "Pie(0,0,40,40,180,180)"};
        Expected.insert(Expected.end(), C.Zones.begin(), C.Zones.end());
        for (const char* Tail :
             {"SetFill($FFFFFF,255)", "Pie(10,10,30,30,180,180)", "SetPen($000000,1,0)",
              "Arc(0,0,40,40,180,180)", "Arc(10,10,30,30,180,180)", "Line(0,20,10,20)", "Line(30,20,40,20)"})
            Expected.push_back(Tail);
        EXPECT_EQ(RecordDrawing(G, Dial(C.Value)), Expected);
    }
}

TEST(GaugeVisualizer, WithoutMiddleDiscAndInDesignMode) {
    TKLReportGaugeVisualizer G(nullptr);
    G.MiddleColor = clNone;
    G.LineColor = clNone;
    // No outline colour in value mode: no outline; no middle: a full half disc.
    auto Ops = RecordDrawing(G, Dial(100));
    EXPECT_TRUE(Only(Ops, "Arc").empty());
    EXPECT_EQ(Only(Ops, "Pie").size(), 4u);
    // Design: face and silver outline with a single base line, no zones.
    Ops = RecordDrawing(G, Dial(Null(), klrdmDesign));
    EXPECT_EQ(Ops, (std::vector<std::string>{"SetFill($FFFFFF,255)", "SetPen($1FFFFFFF,0,5)",
                                             "Pie(0,0,40,40,180,180)", "SetPen($C0C0C0,1,0)",
                                             "Arc(0,0,40,40,180,180)", "Line(0,20,40,20)"}));
    // Icon: filled up to 120 degrees.
    EXPECT_EQ(Only(RecordDrawing(G, Dial(Null(), klrdmIcon)), "Pie").back(), "Pie(0,0,40,40,241.2,58.8)");
    // No value: nothing in value mode.
    EXPECT_TRUE(RecordDrawing(G, Dial(Null())).empty());
}

TEST(GaugeVisualizer, RealPixelsOfTheZonesTheFaceAndTheMiddle) {
    TKLReportGaugeVisualizer G(nullptr);
    TDrawArgs A{{0, 0, 160, 81}, 50};
    A.Size = TSize(160, 160);
    auto B = DrawOnBitmap(G, 160, 81, A);
    // Points on the band (radius 60 around (80, 80)), by their angle from the left end.
    EXPECT_EQ(B->GetPixel(28, 50), G.GreenAreaColor);   // 30 degrees
    EXPECT_EQ(B->GetPixel(64, 22), G.YellowAreaColor);  // 75 degrees
    EXPECT_EQ(B->GetPixel(110, 28), clWhite);           // 120 degrees: the face
    EXPECT_EQ(B->GetPixel(80, 60), clWhite);            // the middle disc
    auto Design = DrawOnBitmap(G, 160, 81, {A.R, 50, klrdmDesign, A.Size});
    EXPECT_EQ(CountPixels(*Design, G.GreenAreaColor, 10), 0);
    EXPECT_EQ(Design->GetPixel(80, 0), clBlack);  // the outline at the top
}

TEST(GaugeVisualizer, ContentSize) {
    TKLReportGaugeVisualizer G(nullptr);
    EXPECT_EQ(G.GetContentSize(TSize(60, 100), nullptr, 96), TSize(60, 31));
    G.MaxSize = 20;
    G.VMargin = 2;
    EXPECT_EQ(G.GetContentSize(TSize(60, 100), nullptr, 96), TSize(20, 24));
}

}  // namespace
