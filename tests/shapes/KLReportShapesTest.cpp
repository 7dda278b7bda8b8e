// The shape renderer: exact geometry through a recording interface, real pixels through Cairo, and
// the bounds that keep damaged documents from hurting the drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "KLReportShapes.h"
#include "ShapeTestSupport.h"
#include "rtl/KLComponentStream.h"

namespace {

using TPoints = std::vector<TPoint>;

// The drawing operations of one DrawShape call, without the drawing switch.
std::vector<TKLGraphicCall> Draw(TKLReportShape Shape, TRect R, int Middle = 50, int Count = 5,
                                 double Angle = 0) {
    // A fresh recorder for each call keeps the returned list free of operations from earlier
    // shapes.
    TGeometryRecorder Rec;
    DrawShape(&Rec.GI(), Rec.Context(), Shape, R, Middle, Count, Angle);
    std::vector<TKLGraphicCall> Result;
    // Calls that frame the drawing are dropped, so index 0 of the result is the first real
    // operation. An empty result therefore means that nothing was drawn, although the drawing
    // switch was still recorded.
    for (const TKLGraphicCall& C : Rec.Calls())
        if (C.Op != "SetDrawingSwitch" && C.Op != "OpenContext" && C.Op != "CloseContext")
            Result.push_back(C);
    return Result;
}

// Comparing the names first fixes the number and order of operations, so the tests can then index
// into the calls without running past the end.
std::vector<std::string> Ops(const std::vector<TKLGraphicCall>& Calls) {
    std::vector<std::string> Result;
    for (const TKLGraphicCall& C : Calls) Result.push_back(C.Op);
    return Result;
}

// The box is 101 wide because shapes give up the last pixel column and row: 101 - 0 - 1 leaves
// 100, which halves to a whole radius of 50.
const TRect Square(0, 0, 101, 101);  // W = H = 100, radii 50, centre (50, 50)
const TRect Wide(0, 0, 101, 51);     // radii 50 and 25, centre (50, 25)

TEST(DrawShape, SwitchesDrawingOffForEveryKindAndBackOnEvenWhenNothingIsDrawn) {
    // The polygon gets a count of 2, too few to draw, so the list covers a valid kind that draws,
    // a valid kind that draws nothing, and values outside the enumeration. The recorder is used
    // directly because Draw would filter out the very calls under test.
    for (int Kind : {int(klrshCircle), int(klrshPolygon), int(klrshArrow1), 26, -1, 1000}) {
        TGeometryRecorder Rec;
        DrawShape(&Rec.GI(), Rec.Context(), TKLReportShape(Kind), Square, 50, 2, 0);
        const auto Calls = Rec.Calls();
        std::vector<TKLGraphicCall> Switches;
        for (const auto& C : Calls)
            if (C.Op == "SetDrawingSwitch") Switches.push_back(C);
        ASSERT_EQ(Switches.size(), 2u) << Kind;
        EXPECT_EQ(Switches[0].Ints, std::vector<int64_t>{0});
        EXPECT_EQ(Switches[1].Ints, std::vector<int64_t>{1});
        // The restoring call has to be the last of all, not merely the second switch; an early
        // exit that skipped it would leave the interface switched off for later drawing.
        EXPECT_EQ(Calls.back().Op, "SetDrawingSwitch");
    }
    EXPECT_TRUE(Draw(TKLReportShape(26), Square).empty());
    EXPECT_TRUE(Draw(TKLReportShape(-3), Square).empty());
}

TEST(DrawShape, BoxesOfCircleAndSquareLoseOnePixelAtRightAndBottom) {
    // Right 61 and bottom 41 become 60 and 40 in the recorded call, while left and top pass
    // through unchanged. The square below follows the same rule.
    auto Circle = Draw(klrshCircle, TRect(10, 20, 61, 41));
    ASSERT_EQ(Ops(Circle), std::vector<std::string>{"Ellipse"});
    EXPECT_EQ(Circle[0].Ints, (std::vector<int64_t>{10, 20, 60, 40}));
    auto Sq = Draw(klrshSquare, TRect(10, 20, 61, 41));
    ASSERT_EQ(Ops(Sq), std::vector<std::string>{"Rectangle"});
    EXPECT_EQ(Sq[0].Ints, (std::vector<int64_t>{10, 20, 60, 40}));
}

TEST(DrawShape, PolygonAndStarPoints) {
    auto Square4 = Draw(klrshPolygon, Square, 50, 4);
    ASSERT_EQ(Ops(Square4), std::vector<std::string>{"Polygon"});
    // Points start at twelve o'clock and run clockwise, here in steps of 90 degrees on a radius of
    // 50.
    EXPECT_EQ(Square4[0].Points, (TPoints{{50, 0}, {100, 50}, {50, 100}, {0, 50}}));
    // A 2:1 box gives an elliptical polygon.
    auto Flat = Draw(klrshPolygon, Wide, 50, 4);
    EXPECT_EQ(Flat[0].Points, (TPoints{{50, 0}, {100, 25}, {50, 50}, {0, 25}}));
    // Star: tips on the outer radius, inner corners half a step further on the inner one.
    auto Star = Draw(klrshStar, Square, 50, 4);
    // Middle percent 50 gives an inner radius of 25. The first inner corner lies at 45 degrees,
    // where 25 * 0.707 = 17.7 rounds to 18, hence (50 + 18, 50 - 18) = (68, 32).
    EXPECT_EQ(Star[0].Points,
              (TPoints{{50, 0}, {68, 32}, {100, 50}, {68, 68}, {50, 100}, {32, 68}, {0, 50}, {32, 32}}));
    // Rotation by 90 degrees clockwise moves the first tip to three o'clock.
    EXPECT_EQ(Draw(klrshStar, Square, 50, 4, 90)[0].Points.front(), TPoint(100, 50));
}

TEST(DrawShape, PointCountsOfToothedOutlines) {
    struct {
        TKLReportShape Shape;
        int N;
        size_t Points;
    } Cases[] = {
        {klrshPolygon, 7, 7}, {klrshStar, 7, 14}, {klrshRoughGear, 7, 28}, {klrshBluntPointStar, 7, 21}};
    // With a count of 7, a polygon has one point per step, a star two, a blunt star three and a
    // gear four, so the last gives 28.
    for (auto& C : Cases) {
        auto Calls = Draw(C.Shape, Square, 50, C.N);
        ASSERT_EQ(Calls.size(), 1u);
        EXPECT_EQ(Calls[0].Points.size(), C.Points) << C.Shape;
    }
    // The gear: two outer points then two inner ones; the offset is rounded before it is added.
    auto Gear = Draw(klrshRoughGear, Square, 50, 4)[0].Points;
    // Four teeth of four points make 16 equal steps of 22.5 degrees. Starting half a step early,
    // at -11.25 degrees, centres the first tooth on twelve o'clock. For I = 0 the offsets are
    // -9.75 and 49.04, rounded to -10 and 49, so the point is (40, 1).
    const double S = 2 * M_PI / 16, A = -S / 2;
    for (int I = 0; I < 16; I++) {
        // Points 0 and 1 of each group of four lie on the outer radius, points 2 and 3 on the
        // inner one.
        const double R = I % 4 < 2 ? 50 : 25;
        EXPECT_EQ(Gear[I], TPoint(50 + KLRRnd(R * std::sin(A + I * S)), 50 - KLRRnd(R * std::cos(A + I * S))))
            << I;
    }
}

TEST(DrawShape, TooFewPointsOrNoInnerRadiusDrawLess) {
    // Three is the smallest count that gives an outline. Two, a negative count and a combined
    // shape with two points all end without a drawing operation.
    EXPECT_TRUE(Draw(klrshPolygon, Square, 50, 2).empty());
    EXPECT_TRUE(Draw(klrshStar, Square, 50, -4).empty());
    EXPECT_TRUE(Draw(klrshStarInPolygon, Square, 50, 2).empty());
    // Middle percent 0: no inner radius.
    for (auto Shape : {klrshRoughGear, klrshBluntPointStar, klrshArrow1, klrshArrow2, klrshStopRect, klrshNo})
        EXPECT_TRUE(Draw(Shape, Square, 0).empty()) << Shape;
    // The disc alone when the hole cannot be drawn.
    EXPECT_EQ(Ops(Draw(klrshPolygonInCircle, Square, 50, 2)),
              (std::vector<std::string>{"BeginPath", "PathEllipse", "EndPath", "FillPath"}));
    // The disc's path is still closed and filled when the star is refused, so a bad count costs
    // the hole but not the whole shape.
    EXPECT_EQ(Ops(Draw(klrshStarInCircle, Square, 50, 2)),
              (std::vector<std::string>{"BeginPath", "PathEllipse", "EndPath", "FillPath"}));
    // A face stops after its outline without inner radii.
    EXPECT_EQ(Ops(Draw(klrshEmoticonSmile, Square, 0)), std::vector<std::string>{"Ellipse"});
}

TEST(DrawShape, EmptyBoxCollapsesPolygonsToTheCentre) {
    // After the lost pixel this box is 0 wide and 0 high. Both radii are 0, so each polygon vertex
    // falls on (30, 30).
    const TRect Empty(30, 30, 31, 31);
    auto Poly = Draw(klrshPolygon, Empty, 50, 5);
    // A polygon of zero size is still issued. The shapes in the second loop need an inner radius,
    // and half of zero is zero, so they issue nothing.
    ASSERT_EQ(Poly.size(), 1u);
    for (const TPoint& P : Poly[0].Points) EXPECT_EQ(P, TPoint(30, 30));
    for (auto Shape : {klrshRoughGear, klrshBluntPointStar, klrshArrow1, klrshArrow2, klrshStopRect, klrshNo})
        EXPECT_TRUE(Draw(Shape, Empty).empty()) << Shape;
}

TEST(DrawShape, MiddlePercentIsClampedBeforeUse) {
    // 150 acts as 100 and -5 as 0, so an inner radius can neither exceed the outer one nor turn
    // negative.
    EXPECT_EQ(Draw(klrshStar, Square, 150, 5)[0].Points, Draw(klrshStar, Square, 100, 5)[0].Points);
    EXPECT_EQ(Draw(klrshRing, Square, -5)[2].Ints, Draw(klrshRing, Square, 0)[2].Ints);
    // A ring of middle percent 0 has a hole of no size: a full disc.
    EXPECT_EQ(Draw(klrshRing, Square, 0)[2].Ints, (std::vector<int64_t>{50, 50, 50, 50}));
    // Index 2 holds the inner ellipse. Half of the radius 50 is 25, so its box runs from 50 - 25
    // to 50 + 25.
    EXPECT_EQ(Draw(klrshRing, Square, 50)[2].Ints, (std::vector<int64_t>{25, 25, 75, 75}));
}

TEST(DrawShape, ArrowsAreDrawnOnACircleAndSqueezedVertically) {
    // The shape is computed on a circle of radius 50 and its heights are then scaled by 25 / 50.
    // The shaft's foot is 25 to the side, so it lies sqrt(50² - 25²) = 43.3 below the centre;
    // halved and rounded that is 22, giving y = 25 + 22 = 47.
    auto Arrow = Draw(klrshArrow1, Wide);
    ASSERT_EQ(Ops(Arrow), std::vector<std::string>{"Polygon"});
    EXPECT_EQ(Arrow[0].Points,
              (TPoints{{50, 0}, {100, 25}, {75, 25}, {75, 47}, {25, 47}, {25, 25}, {0, 25}}));
    // Arrow 2 on a square: the head's base lies IRx in front of the centre.
    auto Arrow2 = Draw(klrshArrow2, Square, 30);
    ASSERT_EQ(Arrow2.size(), 1u);
    const TPoints& P = Arrow2[0].Points;
    ASSERT_EQ(P.size(), 7u);
    EXPECT_EQ(P[0], TPoint(50, 0));
    // 49 * sin(135 degrees) is 34.65, rounded to 35, so the head's corner is (85, 35). The next
    // point works out to (65, 35): both sit 15 above the centre, which makes the base of the head
    // level.
    EXPECT_EQ(P[1], TPoint(50 + KLRRnd(49 * std::sin(0.75 * M_PI)), 0 - KLRRnd(49 * std::cos(0.75 * M_PI))));
    EXPECT_EQ(P[2], TPoint(50 + KLRRnd(21 * std::sin(M_PI / 4)), 50 - KLRRnd(21 * std::cos(M_PI / 4))));
}

TEST(DrawShape, StopSignTakesTheAxisAlignedPathOnlyNearMultiplesOf90) {
    // 90.004 is treated as exactly 90, whereas 89.996 below is not. The two differ in how corners
    // are rounded, so the pair pins down which path is taken.
    auto Axis = Draw(klrshStopRect, Square, 50, 5, 90.004);
    ASSERT_EQ(Ops(Axis),
              (std::vector<std::string>{"BeginPath", "PathEllipse", "PathPolygon", "EndPath", "FillPath"}));
    // The axis-aligned bar is symmetric by construction: 50 ± 12 across and 50 ± 22 along, the
    // latter because a corner 12 off the axis meets the circle of radius 25 about 22 from the
    // centre.
    EXPECT_EQ(Axis[2].Points, (TPoints{{62, 72}, {38, 72}, {38, 28}, {62, 28}}));
    auto Tilted = Draw(klrshStopRect, Square, 50, 5, 89.996);
    // On the general path every corner is rotated and rounded by itself, so opposite sides may
    // differ by a pixel, as 63 against 62 and 38 against 37 show.
    EXPECT_EQ(Tilted[2].Points, (TPoints{{63, 72}, {38, 72}, {37, 28}, {62, 28}}));
    // At 0 degrees the bar lies across; -270 is the same as 90.
    EXPECT_EQ(Draw(klrshStopRect, Square, 50, 5, 0)[2].Points,
              (TPoints{{72, 38}, {72, 62}, {28, 62}, {28, 38}}));
    EXPECT_EQ(Draw(klrshStopRect, Square, 50, 5, -270)[2].Points, Axis[2].Points);
    // A bar wider than the inner circle is left out.
    EXPECT_EQ(Ops(Draw(klrshStopRect, Square, 20)),
              (std::vector<std::string>{"BeginPath", "PathEllipse", "EndPath", "FillPath"}));
}

TEST(DrawShape, ProhibitionSignCutsTwoCircleSegments) {
    // The ring's hole is made of two closed figures, one on either side of the bar. Each is a line
    // along the bar followed by an arc back to its start.
    auto No = Draw(klrshNo, Square, 50, 5, 0);
    ASSERT_EQ(Ops(No),
              (std::vector<std::string>{"BeginPath", "PathEllipse", "PathLine", "PathArc", "CloseFigure",
                                        "PathLine", "PathArc", "CloseFigure", "EndPath", "FillPath"}));
    EXPECT_EQ(No[2].Ints, (std::vector<int64_t>{72, 38, 28, 38}));  // from P0 to P3, above the bar
    EXPECT_EQ(No[3].Ints, (std::vector<int64_t>{25, 25, 75, 75}));
    // The size is asserted first because the next lines index both values: the start angle and the
    // sweep.
    ASSERT_EQ(No[3].Reals.size(), 2u);
    // Angles count clockwise from three o'clock, so 270 is the top. The bar's edge is half an
    // inner radius from the centre, and arccos(0.5) = 60, so the upper arc starts at 210 and
    // sweeps 120 degrees.
    EXPECT_NEAR(No[3].Reals[0], 270 - 60, 1e-9);
    EXPECT_NEAR(No[3].Reals[1], 120, 1e-9);
    // The lower segment runs the opposite way, from left to right, so that its arc, starting at
    // 30, leads back round the bottom to the line's first point.
    EXPECT_EQ(No[5].Ints, (std::vector<int64_t>{28, 62, 72, 62}));
    EXPECT_NEAR(No[6].Reals[0], 90 - 60, 1e-9);
}

TEST(DrawShape, CheckMarkIsCentredInItsBox) {
    auto Check = Draw(klrshCheck, Square);
    ASSERT_EQ(Ops(Check), std::vector<std::string>{"Polygon"});
    // The mark spans the full width, 0 to 100, but its height of 85 leaves 7 pixels above and 8
    // below.
    EXPECT_EQ(Check[0].Points, (TPoints{{33, 92}, {0, 59}, {18, 41}, {33, 57}, {82, 7}, {100, 25}}));
}

TEST(DrawShape, FacesDrawTheirEyesInThePenColour) {
    auto Wink = Draw(klrshEmoticonWink, Square);
    // Saving and restoring the fill brackets the eyes. Without the restore, whatever is drawn next
    // would be filled with the pen's colour.
    ASSERT_EQ(Ops(Wink), (std::vector<std::string>{"Ellipse", "Arc", "SaveFill", "FillWithPenColor",
                                                   "Ellipse", "Line", "RestoreFill"}));
    EXPECT_EQ(Wink[1].Ints, (std::vector<int64_t>{25, 25, 75, 75}));
    // The sweep begins at three o'clock and covers 120 degrees through the bottom, so it stops
    // short of the left side and gives a lopsided mouth.
    EXPECT_EQ(Wink[1].Reals, (std::vector<double>{0, 120}));
    // The eye is centred on (41, 41) with radius 3, an eighth of the inner radius 25 rounded down
    // from 3.125.
    EXPECT_EQ(Wink[4].Ints, (std::vector<int64_t>{38, 38, 44, 44}));
    // The winking eye: a line three eye radii long from the eye's centre.
    EXPECT_EQ(Wink[5].Ints, (std::vector<int64_t>{59, 41, 68, 41}));

    auto Smile = Draw(klrshEmoticonSmile, Square);
    // Starting at 20 and sweeping 140 ends at 160, symmetric about the lowest point at 90.
    EXPECT_EQ(Smile[1].Reals, (std::vector<double>{20, 140}));
    EXPECT_EQ(Smile[5].Ints, (std::vector<int64_t>{56, 38, 62, 44}));
    auto Laugh = Draw(klrshEmoticonLaugh, Square);
    ASSERT_EQ(Laugh[2].Op, "Line");
    // The line that closes the laughing mouth is level and mirrored about the centre column: 50 +
    // 24 to 50 - 24.
    EXPECT_EQ(Laugh[2].Ints, (std::vector<int64_t>{74, 59, 26, 59}));
    auto Sad = Draw(klrshEmoticonSad, Square);
    EXPECT_EQ(Sad[1].Ints, (std::vector<int64_t>{35, 65, 65, 85}));
    // From 180, a sweep of 180 draws the upper half of the mouth's box, so the corners of the
    // mouth point down.
    EXPECT_EQ(Sad[1].Reals, (std::vector<double>{180, 180}));
    auto Shout = Draw(klrshEmoticonShout, Square);
    EXPECT_EQ(Shout[1].Op, "Ellipse");
    EXPECT_EQ(Shout[1].Ints, (std::vector<int64_t>{38, 62, 63, 87}));
    EXPECT_EQ(Shout[4].Ints, (std::vector<int64_t>{35, 35, 47, 47}));  // eye radius IR / 4
    auto Straight = Draw(klrshEmoticonStraight, Square);
    EXPECT_EQ(Straight[1].Op, "Line");
    // Ints holds x1, y1, x2, y2. The two heights are checked, 50 + 25 = 75 at both ends, and the
    // horizontal extent is left open.
    EXPECT_EQ(Straight[1].Ints[1], 75);
    EXPECT_EQ(Straight[1].Ints[3], 75);
}

TEST(DrawShape, FlagFormFollowsThePointCount) {
    // Counts below 4 give a pennant, 4 a rectangle, and anything larger a swallowtail. The count
    // merely selects a form here, so two billion is acceptable, unlike for outlines that allocate
    // a point per step.
    struct {
        int N;
        TPoints Cloth;
    } Cases[] = {{0, {{10, 0}, {100, 25}, {10, 50}}},
                 {3, {{10, 0}, {100, 25}, {10, 50}}},
                 {4, {{10, 0}, {100, 0}, {100, 50}, {10, 50}}},
                 {5, {{10, 0}, {100, 0}, {66, 25}, {100, 50}, {10, 50}}},
                 {2000000000, {{10, 0}, {100, 0}, {66, 25}, {100, 50}, {10, 50}}}};
    for (auto& C : Cases) {
        auto Flag = Draw(klrshFlag, Square, 50, C.N);
        ASSERT_EQ(Ops(Flag), (std::vector<std::string>{"Polygon", "SaveFill", "FillWithPenColor", "Rectangle",
                                                       "RestoreFill"}));
        EXPECT_EQ(Flag[0].Points, C.Cloth) << C.N;
        // The pole is 5 wide for a width of 100. The same share of the 10-pixel flag below would
        // be half a pixel, which is why a minimum applies.
        EXPECT_EQ(Flag[3].Ints, (std::vector<int64_t>{0, 0, 5, 100}));
    }
    // The pole is at least two pixels wide.
    EXPECT_EQ(Draw(klrshFlag, TRect(0, 0, 11, 11))[3].Ints, (std::vector<int64_t>{0, 0, 2, 10}));
}

TEST(DrawShape, Figures) {
    // The body comes first and the head second. The man's triangle stands on its tip and the
    // woman's on its base, with the shoulder line at 33 and the feet at 100.
    auto Man = Draw(klrshMan1, Square);
    EXPECT_EQ(Man[0].Points, (TPoints{{25, 33}, {75, 33}, {50, 100}}));
    EXPECT_EQ(Man[1].Ints, (std::vector<int64_t>{38, 0, 62, 24}));
    EXPECT_EQ(Draw(klrshWoman1, Square)[0].Points, (TPoints{{50, 33}, {25, 100}, {75, 100}}));
    // Man and woman share the legs (38 to 62) and the levels 30, 67 and 100. They differ in which
    // end of the torso is wide: 25 to 75 at the man's shoulders, at the woman's hem.
    auto Man2 = Draw(klrshMan2, Square);
    EXPECT_EQ(Man2[0].Points,
              (TPoints{{25, 30}, {75, 30}, {66, 67}, {62, 67}, {62, 100}, {38, 100}, {38, 67}, {34, 67}}));
    EXPECT_EQ(Man2[1].Ints, (std::vector<int64_t>{37, 0, 63, 26}));
    EXPECT_EQ(Draw(klrshWoman2, Square)[0].Points,
              (TPoints{{34, 30}, {66, 30}, {75, 67}, {62, 67}, {62, 100}, {38, 100}, {38, 67}, {25, 67}}));
}

TEST(DrawShape, DamagedInputIsBounded) {
    // A huge point count draws nothing instead of allocating without bound.
    EXPECT_TRUE(Draw(klrshStar, Square, 50, 2000000000).empty());
    // The limit is inclusive and applies to the count, not to the resulting points: one more is
    // refused, while exactly the maximum is drawn in full.
    EXPECT_TRUE(Draw(klrshRoughGear, Square, 50, KLRMaxShapePointCount + 1).empty());
    EXPECT_EQ(Draw(klrshPolygon, Square, 50, KLRMaxShapePointCount)[0].Points.size(),
              size_t(KLRMaxShapePointCount));
    EXPECT_EQ(Ops(Draw(klrshPolygonInCircle, Square, 50, 2000000000)),
              (std::vector<std::string>{"BeginPath", "PathEllipse", "EndPath", "FillPath"}));
    // Non-finite angles draw as 0; huge ones as the same angle within one turn.
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double Inf = std::numeric_limits<double>::infinity();
    for (auto Shape : {klrshStar, klrshStopRect, klrshNo, klrshArrow1}) {
        EXPECT_EQ(Draw(Shape, Square, 50, 5, NaN)[0].Points, Draw(Shape, Square, 50, 5, 0)[0].Points);
        // 1e300 is far beyond the range of an integer conversion, so it has to be reduced to one
        // turn in floating point first. The test asks just that something is drawn, since the
        // remaining angle is not obvious.
        auto Huge = Draw(Shape, Square, 50, 5, 1e300);
        EXPECT_FALSE(Huge.empty());
        auto Infinite = Draw(Shape, Square, 50, 5, -Inf);
        EXPECT_EQ(Ops(Infinite), Ops(Draw(Shape, Square, 50, 5, 0)));
    }
    // 3600000090 is exactly representable as a double, so the reduction leaves precisely 90 and
    // the stop sign reaches its axis-aligned path.
    EXPECT_EQ(Draw(klrshStopRect, Square, 50, 5, 360.0 * 1e7 + 90)[2].Points,
              Draw(klrshStopRect, Square, 50, 5, 90)[2].Points);
    // Extreme boxes and point counts.
    EXPECT_TRUE(Draw(klrshStar, TRect(-2147483647, -2147483647, 2147483647, 2147483647)).empty());
    // 2^28 on either side gives a width of 2^29, which still fits in 32 bits with room for the
    // sums formed from it.
    const int Big = 1 << 28;  // the largest coordinates drawn
    for (int Kind = 0; Kind < KLRShapeCount; Kind++) {
        EXPECT_FALSE(Draw(TKLReportShape(Kind), TRect(-Big, -Big, Big, Big), 100, 5, 33).empty()) << Kind;
        // A box with right below left, a two-pixel shape, and a tiny inner radius with a large
        // angle follow. Their results are ignored: the calls pass if they return normally.
        Draw(TKLReportShape(Kind), TRect(50, 50, 10, 10), 100, 5, 45);
        Draw(TKLReportShape(Kind), TRect(0, 0, 3, 3), 100, 3, 45);
        Draw(TKLReportShape(Kind), TRect(0, 0, 201, 101), 1, 3, 1e10);
    }
    // Valid kinds are 0 to 25, so 26 is the first value past the end.
    EXPECT_TRUE(KLRIsValidShape(25));
    EXPECT_FALSE(KLRIsValidShape(26));
    EXPECT_FALSE(KLRIsValidShape(-1));
}

// ---- real pixels -----------------------------------------------------------------------------------

constexpr TColor Fill = clRed, Pen = clBlack, Back = clWhite;

// Coordinates may be negative or exceed 100, which places a sample in the margin around the shape.
struct TSample {
    int X, Y;
    TColor Expected;
};

// Draws a shape at (10, 10, 111, 111) with a red fill and a black 1-pixel pen; samples are given in the
// shape's own box (0..100) and are at least two pixels away from any edge.
void CheckPixels(TKLReportShape Shape, std::initializer_list<TSample> Samples, int Middle = 50, int Count = 5,
                 double Angle = 0) {
    // 121 is the shape's 101 pixels plus a margin of 10 on both sides, so a sample at -5 still
    // falls inside the bitmap.
    TTestBitmap Bitmap(121, 121);
    TKLWinGraphicInterface GI;
    // Pen and fill are set on the open context, since DrawShape takes its colours from there, and
    // the context is closed before any pixel is read.
    TKLGraphicContext* Context = GI.OpenContext(Bitmap.Canvas(), false);
    GI.SetPen(Context, Pen, 1, psSolid);
    GI.SetFill(Context, Fill, 255);
    DrawShape(&GI, Context, Shape, TRect(10, 10, 111, 111), Middle, Count, Angle);
    GI.CloseContext(Context, false);
    for (const TSample& S : Samples)
        EXPECT_EQ(Bitmap.Pixel(S.X + 10, S.Y + 10), S.Expected)
            << "shape " << Shape << " at (" << S.X << ", " << S.Y << ")";
}

TEST(DrawShapePixels, EveryKindInsideOutsideAndInItsHoles) {
    CheckPixels(klrshCircle, {{50, 50, Fill}, {3, 3, Back}, {-5, 50, Back}});
    // The pentagon's bottom side lies at 50 + 50 * cos(36 degrees) = 90.5, so (50, 96) is outside
    // it although it is inside the circle around it.
    CheckPixels(klrshPolygon, {{50, 50, Fill}, {3, 3, Back}, {50, 96, Back}});
    CheckPixels(klrshStar, {{50, 50, Fill}, {50, 8, Fill}, {25, 20, Back}});
    CheckPixels(klrshRoughGear, {{50, 50, Fill}, {3, 3, Back}});
    CheckPixels(klrshBluntPointStar, {{50, 50, Fill}, {3, 3, Back}});
    CheckPixels(klrshArrow1, {{50, 20, Fill}, {50, 70, Fill}, {10, 70, Back}, {10, 10, Back}});
    CheckPixels(klrshArrow2, {{50, 10, Fill}, {50, 60, Fill}, {10, 60, Back}, {10, 10, Back}});
    // (50, 12) is 38 from the centre, between the hole's radius 25 and the outer radius 50.
    CheckPixels(klrshRing, {{50, 50, Back}, {50, 12, Fill}, {3, 3, Back}});
    CheckPixels(klrshPolygonInCircle, {{50, 50, Back}, {50, 10, Fill}, {3, 3, Back}});
    // (50, 6) lies inside a tip of the star-shaped hole, and (20, 20), 42 from the centre, lies in
    // the disc between two tips.
    CheckPixels(klrshStarInCircle, {{50, 50, Back}, {50, 6, Back}, {20, 20, Fill}, {3, 3, Back}});
    // (69, 23) is 33 from the centre, close to the direction of an inner corner of the star. There
    // the star reaches 25 and the pentagon's side lies at about 40, so the sample falls on the
    // filled band.
    CheckPixels(klrshStarInPolygon, {{50, 50, Back}, {69, 23, Fill}, {3, 3, Back}});
    CheckPixels(klrshSquare, {{50, 50, Fill}, {3, 3, Fill}, {97, 97, Fill}, {-5, -5, Back}, {103, 50, Back}});
    CheckPixels(klrshStopRect, {{50, 50, Back}, {50, 10, Fill}, {3, 3, Back}});
    // The samples run down the middle column: ring at 10, cut segment at 30, bar at 50, second
    // segment at 70.
    CheckPixels(klrshNo, {{50, 50, Fill}, {50, 30, Back}, {50, 70, Back}, {50, 10, Fill}, {3, 3, Back}});
    CheckPixels(klrshCheck, {{33, 75, Fill}, {50, 57, Fill}, {80, 80, Back}, {50, 20, Back}});
    for (auto Face : {klrshEmoticonSmile, klrshEmoticonLaugh, klrshEmoticonStraight, klrshEmoticonSad})
        CheckPixels(Face, {{50, 50, Fill}, {41, 41, Pen}, {59, 41, Pen}, {3, 3, Back}});
    // The open mouth at (50, 74) keeps the face's fill, because it is drawn before the switch to
    // the pen's colour.
    CheckPixels(klrshEmoticonShout,
                {{50, 50, Fill}, {41, 41, Pen}, {59, 41, Pen}, {50, 74, Fill}, {3, 3, Back}});
    // (63, 41) is on the winking line, and (59, 44) is just below it, where a round eye would
    // reach.
    CheckPixels(klrshEmoticonWink, {{50, 50, Fill}, {41, 41, Pen}, {63, 41, Pen}, {59, 44, Fill}});
    CheckPixels(klrshFlag, {{2, 50, Pen}, {50, 20, Fill}, {50, 80, Back}});
    // (50, 29) is in the gap between the head, which ends at 24, and the body, which starts at 33.
    CheckPixels(klrshMan1, {{50, 12, Fill}, {50, 50, Fill}, {50, 29, Back}, {10, 80, Back}});
    CheckPixels(klrshWoman1, {{50, 80, Fill}, {30, 40, Back}});
    CheckPixels(klrshMan2, {{50, 45, Fill}, {50, 85, Fill}, {30, 85, Back}});
    CheckPixels(klrshWoman2, {{50, 50, Fill}, {30, 85, Back}});
}

// ---- the settings object ---------------------------------------------------------------------------

class TCountingShapeProperties : public TKLReportShapeProperties {
public:
    // Tests reset this between phases to count the notifications of a single step.
    int Changes = 0;

protected:
    void PropChanged() override { Changes++; }
};

TEST(ShapeProperties, DefaultsAndOneNotificationPerChangedValue) {
    TCountingShapeProperties P;
    EXPECT_EQ(P.Shape(), klrshCircle);
    EXPECT_EQ(P.PointCount(), 5);
    EXPECT_EQ(P.MiddlePercent(), 50);
    EXPECT_EQ(P.StartAngle(), 0);
    EXPECT_EQ(P.Changes, 0);

    // Writing the value already held must stay silent.
    P.SetStartAngle(0);
    P.SetPointCount(5);
    P.SetShape(klrshCircle);
    EXPECT_EQ(P.Changes, 0);
    // Clamping belongs to the drawing, not to the setter, so a value out of range survives being
    // read back.
    P.SetMiddlePercent(-40);  // stored as given
    EXPECT_EQ(P.MiddlePercent(), -40);
    P.SetStartAngle(std::numeric_limits<double>::quiet_NaN());
    P.SetStartAngle(std::numeric_limits<double>::quiet_NaN());  // a NaN always differs
    // One change from the middle percent and two from the NaN assignments, as NaN compares unequal
    // even to itself.
    EXPECT_EQ(P.Changes, 3);

    TKLReportShapeProperties Source;
    Source.SetShape(klrshFlag);
    Source.SetPointCount(4);
    Source.SetMiddlePercent(-40);
    Source.SetStartAngle(12.5);
    P.Changes = 0;
    P.Assign(Source);
    // Shape, point count and start angle differ from the source, so copying notifies per value
    // instead of once for the whole assignment.
    EXPECT_EQ(P.Changes, 3);  // the middle percent was already equal
    EXPECT_EQ(P.Shape(), klrshFlag);
    EXPECT_EQ(P.PointCount(), 4);
    EXPECT_EQ(P.StartAngle(), 12.5);
}

TEST(ShapeProperties, AssignFromAnotherClassRaisesTheConversionError) {
    class TOther : public TPersistent {};
    TKLReportShapeProperties P;
    EXPECT_THROW(P.Assign(TOther()), EConvertError);
}

TEST(ShapeProperties, StreamsTheKindByNameWithoutDefaultsAndReadsThroughTheSetters) {
    TKLReportShapeProperties Source;
    Source.SetShape(klrshStarInCircle);
    Source.SetMiddlePercent(30);
    // This angle is not zero but is below the storing tolerance, so it must be missing from the
    // stream like a default.
    Source.SetStartAngle(1e-9);
    TMemoryStream Stream;
    {
        TWriter Writer(Stream);
        Writer.WriteObject(Source);
    }
    Stream.SetPosition(0);
    const UnicodeString Dump = DumpComponentStream(Stream);
    EXPECT_NE(Dump.find(u"klrshStarInCircle"), UnicodeString::npos);
    EXPECT_NE(Dump.find(u"MiddlePercent"), UnicodeString::npos);
    EXPECT_EQ(Dump.find(u"PointCount"), UnicodeString::npos);
    EXPECT_EQ(Dump.find(u"StartAngle"), UnicodeString::npos);

    // Dumping has moved the position to the end, so the stream is rewound before it is read again.
    Stream.SetPosition(0);
    TCountingShapeProperties Read;
    TReader Reader(Stream);
    Reader.ReadProperties(Read);
    EXPECT_EQ(Read.Shape(), klrshStarInCircle);
    EXPECT_EQ(Read.MiddlePercent(), 30);
    // Two properties were stored and two notifications arrive, which shows that loading goes
    // through the setters.
    EXPECT_EQ(Read.Changes, 2);

    // A kind out of range (as a damaged document may hold) is written without indexing the names.
    TKLReportShapeProperties Odd;
    Odd.SetShape(TKLReportShape(99));
    TMemoryStream OddStream;
    TWriter Writer(OddStream);
    EXPECT_NO_THROW(Writer.WriteObject(Odd));
}

TEST(ShapeProperties, StartAngleIsStoredOnlyBeyondTheTolerance) {
    TKLReportShapeProperties P;
    P.SetStartAngle(1e-9);
    EXPECT_FALSE(P.StoreStartAngle());
    // The negative value shows that the magnitude counts; the threshold lies between 1e-9 and
    // 2e-8.
    P.SetStartAngle(-2e-8);
    EXPECT_TRUE(P.StoreStartAngle());
}

}  // namespace

// ---- list entries ----------------------------------------------------------------------------------

namespace {

// The 24-pixel row leaves a 20-pixel icon inside margins of 2. Centred in 200 it starts at (200 -
// 20) / 2 = 90, and losing a pixel it ends at 109. Doubling the resolution doubles the pen width
// but not the icon.
TEST(DrawShapeItem, IconIsCentredWithoutCaptionAndAtTheLeftWithOne) {
    struct {
        const char16_t* Caption;
        bool Selected;
        int Ppi;
        std::vector<int64_t> Box;  // the circle's ellipse
        int PenWidth;
    } Cases[] = {{u"", false, 96, {90, 2, 109, 21}, 1}, {u"Star", true, 192, {2, 2, 21, 21}, 2}};
    for (auto& C : Cases) {
        TTestBitmap Bitmap(200, 24);
        // The recorder logs the calls while the bitmap receives the real drawing, so geometry and
        // pixels are checked from a single call.
        TKLGraphicRecorderScope Recorder;
        DrawShapeItem(Bitmap.Canvas(), klrshCircle, C.Caption, TRect(0, 0, 200, 24), 50, 5, 0, clBlack, clRed,
                      C.Selected, C.Ppi);
        auto Ellipses = Recorder.Log().CallsOf("Ellipse");
        ASSERT_EQ(Ellipses.size(), 1u);
        EXPECT_EQ(Ellipses[0].Ints, C.Box);
        auto Pens = Recorder.Log().CallsOf("SetPen");
        ASSERT_EQ(Pens.size(), 1u);
        EXPECT_EQ(Pens[0].Ints, (std::vector<int64_t>{clBlack, C.PenWidth, psSolid}));
        EXPECT_EQ(Bitmap.Pixel(150, 12), ColorToRGB(C.Selected ? clHighlight : clWindow));
        // Nine pixels right of the box's left edge is near the circle's middle, well clear of the
        // pen.
        EXPECT_EQ(Bitmap.Pixel(C.Box[0] + 9, 12), clRed);
        const auto& Texts = Bitmap.Canvas().DrawnTexts();
        if (C.Caption[0]) {
            ASSERT_EQ(Texts.size(), 1u);
            EXPECT_EQ(Texts[0].Text, C.Caption);
            // The text has to start to the right of the icon's square area, which is as wide as
            // the row is high.
            EXPECT_GE(Texts[0].Bounds.Left, 24);
            EXPECT_EQ(ColorToRGB(Texts[0].Color), ColorToRGB(clHighlightText));
        } else {
            EXPECT_TRUE(Texts.empty());
        }
        // The canvas is left with a clear brush in both cases, although the background has been
        // filled.
        EXPECT_EQ(Bitmap.Canvas().Brush.Style, bsClear);
    }
}

}  // namespace
