// The signal-strength visualizer: filled parts per value, the bars' and wedge slices' geometry, the
// empty look, the looks of the modes, degenerate figures and the content size.
#include <gtest/gtest.h>

#include "KLReportSignalStrengthVisualizer.h"
#include "VisualizerTestSupport.h"

namespace {

const TRect Cell(0, 0, 50, 50);  // 4 parts of 11 with 2 between

std::unique_ptr<TKLReportSignalStrengthVisualizer> Signal(TKLReportSignalStrengthStyle Style) {
    auto V = std::make_unique<TKLReportSignalStrengthVisualizer>(nullptr);
    V->DisplayStyle = Style;
    V->Spacing = 2;
    V->MinValue = 0;
    V->MaxValue = 100;
    return V;
}

TEST(SignalStrengthVisualizer, FilledPartsRoundHalvesToEven) {
    struct {
        double Value;
        int Filled;
    } Cases[] = {{50, 2}, {62.5, 2}, {87.5, 4}, {0, 0}, {-5, 0}, {100, 4}, {300, 4}, {30, 1}};
    for (const auto& C : Cases) {
        auto V = Signal(klrsssBars);
        V->Gradient = false;
        // The filled look's fill is the first; the empty look (no fill) comes at the first empty part.
        const auto Ops = RecordDrawing(*V, {Cell, C.Value});
        int Filled = 0;
        for (const std::string& Op : Ops) {
            if (Op.rfind("SetPen($C0C0C0", 0) == 0) break;
            Filled += Op.rfind("Rectangle(", 0) == 0;
        }
        EXPECT_EQ(Filled, C.Filled) << C.Value;
        EXPECT_EQ(Only(Ops, "Rectangle").size(), 4u) << C.Value;
    }
}

TEST(SignalStrengthVisualizer, BarsRiseInQuartersOfTheHeight) {
    auto V = Signal(klrsssBars);
    EXPECT_EQ(RecordDrawing(*V, {Cell, 50}),
              (std::vector<std::string>{
                  "SetPen($C68E63,1,6)", "SetFill($C68E63,255)", "SetEdgeSmoothing(0)",
                  "SetGradientFill(0,38,11,50,$FFFFFF,$C68E63,1,255,255)", "Rectangle(0,38,11,50)",
                  "SetGradientFill(13,25,24,50,$FFFFFF,$C68E63,1,255,255)", "Rectangle(13,25,24,50)",
                  // The empty look: silver outline, no fill, so no gradient.
                  "SetPen($C0C0C0,1,6)", "SetFill($1FFFFFFF,255)", "Rectangle(26,12,37,50)",
                  "Rectangle(39,0,50,50)"}));
}

TEST(SignalStrengthVisualizer, WedgeSlicesFollowTheDiagonal) {
    auto V = Signal(klrsssWedges);
    EXPECT_EQ(Only(RecordDrawing(*V, {Cell, 50}), "Polygon"),
              (std::vector<std::string>{
                  "Polygon((0,49),(10,39),(10,49))", "Polygon((13,49),(13,36),(23,26),(23,49))",
                  "Polygon((26,49),(26,23),(36,13),(36,49))", "Polygon((39,49),(39,10),(49,0),(49,49))"}));
    // Smoothing stays on for the slanted slices.
    EXPECT_TRUE(Only(RecordDrawing(*V, {Cell, 50}), "SetEdgeSmoothing").empty());
}

TEST(SignalStrengthVisualizer, EmptyLookAndModes) {
    auto V = Signal(klrsssBars);
    V->Gradient = false;
    V->ColorEmpty = clSilver;
    // The empty parts at half opacity.
    EXPECT_EQ(
        Only(RecordDrawing(*V, {Cell, 50}), "SetFill"),
        (std::vector<std::string>{"SetFill($C68E63,255)", "SetFill($C0C0C0,255)", "SetFill($C0C0C0,128)"}));
    // Neither outline nor fill: drawing stops at the first empty part.
    V->ColorEmpty = clNone;
    V->LineColorEmpty = clNone;
    EXPECT_EQ(Only(RecordDrawing(*V, {Cell, 50}), "Rectangle").size(), 2u);
    // Design: all outlines, half in each look's colour (silver for the one without), no fills.
    const auto Design = RecordDrawing(*V, {Cell, Null(), klrdmDesign});
    EXPECT_EQ(Only(Design, "Rectangle").size(), 4u);
    EXPECT_EQ(Only(Design, "SetPen"),
              (std::vector<std::string>{"SetPen($6D4628,1,6)", "SetPen($C0C0C0,1,6)"}));
    for (const std::string& Fill : Only(Design, "SetFill"))
        EXPECT_EQ(Fill.substr(0, 18), "SetFill($1FFFFFFF,");
    // Icon: half filled.
    V->LineColorEmpty = clSilver;
    EXPECT_EQ(Only(RecordDrawing(*V, {Cell, Null(), klrdmIcon}), "SetPen")[1], "SetPen($C0C0C0,1,6)");
    EXPECT_TRUE(RecordDrawing(*V, {Cell, Null()}).empty());
}

TEST(SignalStrengthVisualizer, DegenerateFiguresDrawNothingOrStayWithinTheirBox) {
    auto V = Signal(klrsssWedges);
    V->PartsCount = 10;  // 20 pixels with gaps of 2: parts of 0
    EXPECT_TRUE(RecordDrawing(*V, {{0, 0, 20, 20}, 50}).empty());
    for (int Parts : {0, -4, KLRMaxVisualizerParts + 1, 2147483647}) {
        V->PartsCount = Parts;
        EXPECT_TRUE(RecordDrawing(*V, {Cell, 50, klrdmDesign}).empty()) << Parts;
    }
    // One part one pixel wide: the slice has no height.
    V->PartsCount = 1;
    EXPECT_EQ(Only(RecordDrawing(*V, {{0, 0, 1, 1}, 100}), "Polygon"),
              std::vector<std::string>{"Polygon((0,0),(0,0),(0,0))"});
}

TEST(SignalStrengthVisualizer, RealPixelsAndContentSize) {
    auto V = Signal(klrsssBars);
    V->Gradient = false;
    V->LineColor = clNone;
    auto B = DrawOnBitmap(*V, 50, 50, {Cell, 50});
    EXPECT_EQ(B->GetPixel(5, 45), V->Color);
    EXPECT_EQ(B->GetPixel(5, 30), clWhite);  // above the first bar
    EXPECT_EQ(B->GetPixel(18, 30), V->Color);
    EXPECT_EQ(B->GetPixel(12, 45), clWhite);   // the gap
    EXPECT_EQ(B->GetPixel(31, 30), clWhite);   // an empty part's inside
    EXPECT_EQ(B->GetPixel(26, 30), clSilver);  // its outline
    V->DisplayStyle = klrsssWedges;
    auto W = DrawOnBitmap(*V, 50, 50, {Cell, 100});
    EXPECT_EQ(W->GetPixel(45, 45), V->Color);
    EXPECT_EQ(W->GetPixel(40, 2), clWhite);  // above the diagonal

    TKLReportSignalStrengthVisualizer S(nullptr);
    EXPECT_EQ(S.GetContentSize(TSize(60, 30), nullptr, 96), TSize(30, 30));
    S.MaxSize = 10;
    S.VMargin = 3;
    EXPECT_EQ(S.GetContentSize(TSize(60, 30), nullptr, 96), TSize(10, 16));
}

}  // namespace
