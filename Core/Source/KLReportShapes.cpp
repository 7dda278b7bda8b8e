/*
 * Turns a shape kind, a box and a few settings into polygons, ellipses, arcs and filled paths on a
 * graphic interface. DrawShape checks the input, condenses box and settings into one TShapeFrame
 * and passes it to DrawKind, which picks the routine for the kind. The routines keep no state
 * between calls: they compute integer points from the frame and send them through TShapeTarget,
 * using the pen and fill already set on the context. DrawShapeItem wraps this for list entries,
 * opening its own context and setting pen and fill first. TKLReportShapeProperties stores settings
 * and reports changes but draws nothing.
 */
#include "KLReportShapes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/KLCanvas.h"
#include "graphics/KLGraphicInterface.h"
#include "rtl/KLMath.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Sqrt2 = 1.41421356237309504880;
// Coordinates beyond this magnitude are not drawn: every sum and product below then fits its type.
constexpr int MaxCoord = 1 << 28;

using TPoints = std::vector<TPoint>;

// The graphic-interface operations the renderer uses, bound to one context.
class TShapeTarget {
public:
    TShapeTarget(TKLGraphicInterface& GI, TKLGraphicContext* Context) : FGI(GI), FContext(Context) {}
    void Polygon(const TPoints& Points) { FGI.Polygon(FContext, Points); }
    void Ellipse(const TRect& R) { FGI.Ellipse(FContext, R); }
    void Rectangle(const TRect& R) { FGI.Rectangle(FContext, R); }
    void Line(int X1, int Y1, int X2, int Y2) { FGI.Line(FContext, X1, Y1, X2, Y2); }
    void Arc(const TRect& R, double Start, double Sweep) { FGI.Arc(FContext, R, Start, Sweep); }
    void BeginPath() { FGI.BeginPath(FContext); }
    void EndPath() { FGI.EndPath(FContext); }
    // Even-odd, so that each figure inside another cuts a hole; outlined with the pen.
    void FillPath() { FGI.FillPath(FContext, true, KL_FILL_ALTERNATE); }
    void PathEllipse(const TRect& R) { FGI.PathEllipse(FContext, R); }
    void PathPolygon(const TPoints& Points) { FGI.PathPolygon(FContext, Points); }
    void PathLine(int X1, int Y1, int X2, int Y2) { FGI.PathLine(FContext, X1, Y1, X2, Y2); }
    void PathArc(const TRect& R, double Start, double Sweep) { FGI.PathArc(FContext, R, Start, Sweep); }
    void CloseFigure() { FGI.CloseFigure(FContext); }
    // Runs Draw with the fill made a solid fill in the pen's colour, restoring the fill afterwards, also
    // when Draw throws.
    template <class F>
    void WithPenColorFill(F Draw) {
        // Saved has to be declared before Restore, which keeps a reference to it and is destroyed
        // first.
        const TKLFillState Saved = FGI.SaveFill(FContext);
        struct TRestore {
            TKLGraphicInterface& GI;
            TKLGraphicContext* Context;
            const TKLFillState& Saved;
            ~TRestore() { GI.RestoreFill(Context, Saved); }
        } Restore{FGI, FContext, Saved};
        FGI.FillWithPenColor(FContext);
        Draw();
    }

private:
    TKLGraphicInterface& FGI;
    TKLGraphicContext* FContext;
};

// The geometry shared by the kinds: the box with its right and bottom edges pulled in by one, the outer
// and inner radii, the centre and the start angle in radians.
struct TShapeFrame {
    int L, T, R, B, W, H;
    int Rx, Ry, IRx, IRy, Cx, Cy;
    int M;           // middle percent, 0..100
    double Degrees;  // start angle in degrees
    double A;        // start angle in radians
};

// With Rect 0..100 and 50 percent, R is 99, W 99, Rx 49 (integer division), IRx 24 (24.5 goes to
// the even neighbour) and Cx 50 (from 49.5). An empty or inverted Rect gives zero or negative
// sizes here; nothing is corrected at this point.
TShapeFrame MakeFrame(const TRect& Rect, int MiddlePercent, double StartAngle) {
    TShapeFrame F{};
    F.M = std::clamp(MiddlePercent, 0, 100);
    F.L = Rect.Left;
    F.T = Rect.Top;
    F.R = Rect.Right - 1;
    F.B = Rect.Bottom - 1;
    F.W = F.R - F.L;
    F.H = F.B - F.T;
    F.Rx = F.W / 2;
    F.Ry = F.H / 2;
    F.IRx = KLRRnd(int64_t(F.Rx) * F.M / 100.0);
    F.IRy = KLRRnd(int64_t(F.Ry) * F.M / 100.0);
    F.Cx = KLRRnd(F.W / 2.0 + F.L);
    F.Cy = KLRRnd(F.H / 2.0 + F.T);
    F.Degrees = StartAngle;
    F.A = StartAngle * Pi / 180;
    return F;
}

// A point at angle Theta (clockwise from twelve o'clock) on the ellipse of radii (P, Q) about the centre.
TPoint AtAngle(const TShapeFrame& F, double P, double Q, double Theta) {
    return {KLRRnd(F.Cx + P * std::sin(Theta)), KLRRnd(F.Cy - Q * std::cos(Theta))};
}

// The same point with the offset rounded before it is added to the centre.
TPoint AtAngleOffset(const TShapeFrame& F, double P, double Q, double Theta) {
    // Rounding the offset alone makes opposite points mirror each other exactly, whatever the
    // centre's parity: an offset of 0.5 gives 0 on both sides, whereas 3 + 0.5 rounds to 4 and 3 -
    // 0.5 to 2.
    return {F.Cx + KLRRnd(P * std::sin(Theta)), F.Cy - KLRRnd(Q * std::cos(Theta))};
}

// N sizes the vector and divides the turn, so callers check it with ValidCount first. The first
// corner lies in the direction of the start angle.
TPoints RegularPolygon(const TShapeFrame& F, int N, int P, int Q) {
    TPoints Points(N);
    const double Step = 2 * Pi / N;
    for (int I = 0; I < N; I++) Points[I] = AtAngle(F, P, Q, F.A + I * Step);
    return Points;
}

// Outer tips on (Rx, Ry), inner corners on (IRx, IRy) half a step further round.
TPoints StarPoints(const TShapeFrame& F, int N, int Rx, int Ry) {
    TPoints Points(2 * size_t(N));
    const double Step = 2 * Pi / N;
    // Tips take the even slots and inner corners the odd ones, so the outline alternates between
    // them. For N = 5 the tips are 72 degrees apart and each inner corner follows its tip by 36.
    for (int I = 0; I < N; I++) Points[2 * I] = AtAngle(F, Rx, Ry, F.A + I * Step);
    const double Inner = F.A + Step / 2;
    for (int I = 0; I < N; I++) Points[2 * I + 1] = AtAngle(F, F.IRx, F.IRy, Inner + I * Step);
    return Points;
}

// Flat teeth: of every Period points, the first two lie on the outer radii, the rest on the inner ones.
TPoints ToothedOutline(const TShapeFrame& F, int N, int Period) {
    const int K = Period * N;
    TPoints Points(K);
    const double Step = 2 * Pi / K;
    // Starting half a step early centres the first tooth on the start angle. With N = 5 and Period
    // 4 the step is 18 degrees: outer points at -9 and +9, inner ones at 27 and 45, which makes a
    // flat valley. Period 3 leaves a single inner point per tooth, so the valley is a sharp
    // corner.
    const double Start = F.A - Step / 2;
    for (int I = 0; I < K; I++) {
        const bool Outer = I % Period < 2;
        Points[I] = AtAngleOffset(F, Outer ? F.Rx : F.IRx, Outer ? F.Ry : F.IRy, Start + I * Step);
    }
    return Points;
}

// Arrows are computed on a circle of radius Rx and then squeezed vertically by Ry / Rx.
void SqueezeArrow(const TShapeFrame& F, TPoints& Points) {
    // The division needs a non-zero Rx, which DrawKind ensures by drawing arrows only when IRx is
    // non-zero. The squeeze has to come last, because the arrows' lengths and right angles hold
    // only on the circle.
    if (F.Rx == F.Ry) return;
    for (TPoint& P : Points) P.Y = F.Cy + KLRRnd(double(int64_t(P.Y - F.Cy) * F.Ry) / F.Rx);
}

// The shaft's end on the circle behind the centre, shared by both arrows.
void ArrowTail(const TShapeFrame& F, double G, TPoint& P3, TPoint& P4) {
    // G is the arcsine of IRx / Rx, so both points lie IRx away from the arrow's axis and the
    // shaft's sides run parallel to it. With Rx 50 and IRx 25, G is 30 degrees and the sideways
    // offset is 50 * sin 30 = 25.
    const double Back = F.A + Pi;
    P3 = AtAngleOffset(F, F.Rx, F.Rx, Back - G);
    P4 = AtAngleOffset(F, F.Rx, F.Rx, Back + G);
}

// The head is a triangle from the tip to the two ends of the diameter across the axis, and the
// shaft starts on that same diameter. The points run round the outline: tip, wing, shaft, tail,
// tail, shaft, wing.
TPoints Arrow1(const TShapeFrame& F) {
    const double U = Pi / 2;
    const double G = U - std::acos(double(F.IRx) / F.Rx);
    TPoints P(7);
    P[0] = AtAngleOffset(F, F.Rx, F.Rx, F.A);
    P[1] = AtAngleOffset(F, F.Rx, F.Rx, F.A + U);
    P[2] = AtAngleOffset(F, F.IRx, F.IRx, F.A + U);
    ArrowTail(F, G, P[3], P[4]);
    P[5] = AtAngleOffset(F, F.IRx, F.IRx, F.A - U);
    P[6] = AtAngleOffset(F, F.Rx, F.Rx, F.A - U);
    SqueezeArrow(F, P);
    return P;
}

// The head's edges leave the tip at 45 degrees. D1 is their length and D2 the distance from the
// centre to where the shaft meets the head; the factor Sqrt2 turns sideways distances into
// diagonal ones. With Rx 50, IRx 15 and angle 0, D1 is 49 and D2 is 21, which puts the wing at
// (35, -15) and the shaft's corner at (15, -15) from the centre, on one level.
TPoints Arrow2(const TShapeFrame& F) {
    const double Q = Pi / 4;
    const double Back = F.A + Pi;
    const double G = Pi / 2 - std::acos(double(F.IRx) / F.Rx);
    const int D1 = KLRRnd(Sqrt2 * (F.Rx - F.IRx));
    const int D2 = KLRRnd(Sqrt2 * F.IRx);
    auto FromTip = [](TPoint Tip, int D, double Theta) {
        return TPoint(Tip.X + KLRRnd(D * std::sin(Theta)), Tip.Y - KLRRnd(D * std::cos(Theta)));
    };
    TPoints P(7);
    P[0] = AtAngleOffset(F, F.Rx, F.Rx, F.A);
    P[1] = FromTip(P[0], D1, Back - Q);
    P[2] = AtAngleOffset(F, D2, D2, F.A + Q);
    ArrowTail(F, G, P[3], P[4]);
    P[5] = AtAngleOffset(F, D2, D2, F.A - Q);
    P[6] = FromTip(P[0], D1, Back + Q);
    SqueezeArrow(F, P);
    return P;
}

// The box scaled by M percent towards (Cx, Cy): the ring's hole and the faces' mouth.
TRect ScaledBox(const TShapeFrame& F, int Cx, int Cy) {
    auto Scale = [&](int Edge, int Centre) {
        // The product is taken in 64 bits, since an edge distance near the coordinate limit times
        // 100 would overflow an int.
        return Centre + KLRRnd(double(int64_t(Edge - Centre) * F.M) / 100);
    };
    return {Scale(F.L, Cx), Scale(F.T, Cy), Scale(F.R, Cx), Scale(F.B, Cy)};
}

TRect OuterBox(const TShapeFrame& F) {
    return {F.L, F.T, F.R, F.B};
}

// The hole is a second ellipse in the same path, so its size follows the middle percent in each
// direction separately and the rim is thicker along the longer side of the box.
void DrawRing(TShapeTarget& Out, const TShapeFrame& F) {
    const int Cx = KLRRnd((F.R + double(F.L)) / 2);
    const int Cy = KLRRnd((F.B + double(F.T)) / 2);
    Out.BeginPath();
    Out.PathEllipse(OuterBox(F));
    Out.PathEllipse(ScaledBox(F, Cx, Cy));
    Out.EndPath();
    Out.FillPath();
}

// A non-finite angle draws as 0; angles beyond a thousand turns are reduced to one turn (the same
// figure), so that no angle arithmetic below can overflow.
double BoundedAngle(double Degrees) {
    if (!std::isfinite(Degrees)) return 0;
    if (std::fabs(Degrees) > 360.0 * 1000) return std::fmod(Degrees, 360.0);
    return Degrees;
}

// Guards each routine that allocates or divides by the point count. The flag does neither and
// accepts any count.
bool ValidCount(int N) {
    return N >= 3 && N <= KLRMaxShapePointCount;
}

// The star's outer radii one unit smaller, so that its tips stay inside the figure around it.
void ShrinkForInnerStar(int& Rx, int& Ry) {
    if (Rx > 1) Rx--;
    if (Ry > 1) Ry--;
}

// The outer figure goes into the path first and the inner one cuts the hole. When the inner figure
// can't be built, because of a bad point count or a zero radius, the path holds the outer figure
// alone and it's drawn solid. For klrshStarInPolygon the caller must have checked N already, as
// the outer polygon uses it unchecked.
void DrawFigureWithHole(TShapeTarget& Out, const TShapeFrame& F, TKLReportShape Shape, int N) {
    Out.BeginPath();
    if (Shape == klrshStarInPolygon)
        Out.PathPolygon(RegularPolygon(F, N, F.Rx, F.Ry));
    else
        Out.PathEllipse(OuterBox(F));
    if (Shape == klrshPolygonInCircle) {
        if (ValidCount(N) && F.IRx > 0 && F.IRy > 0) Out.PathPolygon(RegularPolygon(F, N, F.IRx, F.IRy));
    } else if (ValidCount(N)) {
        int Rx = F.Rx, Ry = F.Ry;
        ShrinkForInnerStar(Rx, Ry);
        if (Rx > 0 && Ry > 0) Out.PathPolygon(StarPoints(F, N, Rx, Ry));
    }
    Out.EndPath();
    Out.FillPath();
}

// The no-entry sign and the prohibition sign: a disc with a bar across its inner circle.
void DrawSign(TShapeTarget& Out, const TShapeFrame& F, TKLReportShape Shape) {
    Out.BeginPath();
    Out.PathEllipse(OuterBox(F));
    const int Radius = std::min(F.Rx, F.Ry);
    const double R = double(Radius) * F.M / 100;
    // The bar is as thick as the rim. Radius 50 at 60 percent gives R = 30, a rim of 20 and
    // HalfBar = 10. R isn't zero here, because DrawKind requires non-zero inner radii.
    const double HalfBar = (Radius - R) / 2;
    // The bar fits the inner circle only while R is at least a third of Radius, that is from 34
    // percent up. Below that nothing is cut out and the disc stays solid.
    if (HalfBar / R <= 1) {
        // G is the angle between direction A, which is perpendicular to the bar, and a corner of
        // the bar on the inner circle. For R = 30 and HalfBar = 10 it is about 70.5 degrees.
        const double G = std::acos(HalfBar / R);
        double A = F.Degrees;
        TPoints P(4);
        auto OnInner = [&](double Theta) {
            return TPoint(KLRRnd(F.Cx + R * std::sin(Theta)), KLRRnd(F.Cy - R * std::cos(Theta)));
        };
        // Frac and Round are taken of the angle reduced to one turn: the same values, without overflow.
        const double Turn = std::fmod(A, 360.0);
        // At multiples of 90 degrees only two opposite corners are computed and the other two
        // borrow their coordinates, so the bar's edges are exactly horizontal or vertical. Four
        // independently rounded corners could be off by a unit and show a slanted edge.
        if (std::fabs(Turn - std::trunc(Turn)) < 0.01 && Round(Turn) % 90 == 0) {
            int64_t Whole = Round(Turn);
            while (Whole < 0) Whole += 360;
            A = double(Whole % 360);
            const double Rad = A * Pi / 180;
            // The corners must keep the order used in the other branch, with P[0]-P[3] and
            // P[1]-P[2] as the bar's long edges. At 0 and 180 degrees P[1] shares its X with P[0];
            // at 90 and 270 it shares its Y instead, so the two borrowed corners swap slots.
            const int K = (A == 90 || A == 270) ? 2 : 0;
            P[0] = OnInner(Rad + G);
            P[2] = OnInner(Rad + Pi + G);
            P[(K + 1) % 4] = TPoint(P[0].X, P[2].Y);
            P[(K + 3) % 4] = TPoint(P[2].X, P[0].Y);
        } else {
            P[0] = OnInner(F.A + G);
            P[1] = OnInner(F.A + Pi - G);
            P[2] = OnInner(F.A + Pi + G);
            P[3] = OnInner(F.A + 2 * Pi - G);
        }
        // klrshStopRect cuts the bar itself out of the disc. klrshNo cuts out the two circle
        // segments on either side of it and leaves the bar filled.
        if (Shape == klrshStopRect) {
            Out.PathPolygon(P);
        } else {
            const double GDeg = G * 180 / Pi;
            const TRect Inner(KLRRnd(F.Cx - R), KLRRnd(F.Cy - R), KLRRnd(F.Cx + R), KLRRnd(F.Cy + R));
            // Each segment is its chord followed by the arc back to the chord's start. Arc angles
            // count clockwise from three o'clock, hence the 270 added to A: the arc runs from P[3]
            // to P[0] around direction A. The second segment does the same around the opposite
            // direction with 90.
            Out.PathLine(P[0].X, P[0].Y, P[3].X, P[3].Y);
            Out.PathArc(Inner, A + 270 - GDeg, 2 * GDeg);
            Out.CloseFigure();
            Out.PathLine(P[2].X, P[2].Y, P[1].X, P[1].Y);
            Out.PathArc(Inner, A + 90 - GDeg, 2 * GDeg);
            Out.CloseFigure();
        }
    }
    Out.EndPath();
    Out.FillPath();
}

// Moves the points so that their bounding box is centred in the frame.
void CentrePoints(const TShapeFrame& F, TPoints& Points) {
    auto [MinX, MaxX] =
        std::minmax_element(Points.begin(), Points.end(), [](auto& P, auto& Q) { return P.X < Q.X; });
    auto [MinY, MaxY] =
        std::minmax_element(Points.begin(), Points.end(), [](auto& P, auto& Q) { return P.Y < Q.Y; });
    // Half the difference between the right and left gaps. Both shifts are computed before the
    // loop, because the iterators point into the points being moved.
    const int Dx = KLRRnd(((F.R - MaxX->X) - double(MinX->X - F.L)) / 2);
    const int Dy = KLRRnd(((F.B - MaxY->Y) - double(MinY->Y - F.T)) / 2);
    for (TPoint& P : Points) P = TPoint(P.X + Dx, P.Y + Dy);
}

TPoints CheckMark(const TShapeFrame& F) {
    // T is the stroke's thickness. Across a 45 degree arm that is T / Sqrt2 in each axis, and
    // measured vertically at the elbow it is Sqrt2 * T. With Ry 50 and 50 percent, T is 25,
    // Diagonal 18 and the elbow lies 35 above the lowest point.
    const double T = double(F.Ry) * F.M / 100;
    const int Diagonal = KLRRnd(T / Sqrt2);
    TPoints P(6);
    P[0] = TPoint(F.L + KLRRnd(F.W / 3.0), F.B);
    P[1] = TPoint(F.L, F.T + KLRRnd(2.0 * F.H / 3));
    P[2] = TPoint(P[1].X + Diagonal, P[1].Y - Diagonal);
    P[3] = TPoint(P[0].X, P[0].Y - KLRRnd(Sqrt2 * T));
    P[5] = TPoint(F.R, F.T + KLRRnd(F.H / 3.0));
    P[4] = TPoint(P[5].X - Diagonal, P[5].Y - Diagonal);
    // A thick stroke would push the long arm's end above the box, so the whole end moves down.
    // P[5] has to be changed first, since it uses the old P[4].Y: with F.T = 0, 33 and -2 become
    // 35 and 0.
    if (P[4].Y < F.T) {
        P[5].Y = P[5].Y - P[4].Y + F.T;
        P[4].Y = F.T;
    }
    CentrePoints(F, P);
    return P;
}

// The mouth's end point in direction Degrees on the ellipse of radii (IRx, IRy), relative to the centre.
TPoint LaughCorner(const TShapeFrame& F, double Degrees) {
    const double Rad = Degrees * Pi / 180;
    // C and S are the direction in hundredths, and the factor cancels out in C / D. Both inner
    // radii must be positive or D could be zero; DrawFace returns before the mouth otherwise. For
    // radii of 50 and 20 degrees, C = 94 and S = 34 give the offset (47, 17).
    const double C = KLRRnd(100 * std::cos(Rad));
    const double S = KLRRnd(100 * std::sin(Rad));
    const double Ax = double(F.IRx), Ay = double(F.IRy);
    const double D = std::sqrt((Ax * S) * (Ax * S) + (Ay * C) * (Ay * C));
    return {F.Cx + KLRRnd(Ax * Ay * C / D), F.Cy + KLRRnd(Ax * Ay * S / D)};
}

void DrawMouth(TShapeTarget& Out, const TShapeFrame& F, TKLReportShape Shape) {
    const TRect Mouth = ScaledBox(F, F.Cx, F.Cy);
    switch (Shape) {
        case klrshEmoticonSmile:
            Out.Arc(Mouth, 20, 140);
            break;
        case klrshEmoticonLaugh: {
            Out.Arc(Mouth, 20, 140);
            // The same angles at which the arc starts and ends, so the line closes the mouth.
            const TPoint P1 = LaughCorner(F, 20), P2 = LaughCorner(F, 160);
            Out.Line(P1.X, P1.Y, P2.X, P2.Y);
            break;
        }
        case klrshEmoticonStraight: {
            // Finds the chord of the face at depth IRy below the centre. X1 is its right end and
            // X2 its left, so D is negative and both ends move inwards, leaving the middle half.
            // With radii of 50 and 50 percent the chord runs from +43 to -43, D is -22 and the
            // line from +21 to -21.
            const double G = Pi / 2 - std::acos(double(F.IRy) / F.Ry);
            const int X1 = F.Cx + KLRRnd(F.Rx * std::cos(G)), Y1 = F.Cy + KLRRnd(F.Ry * std::sin(G));
            const int X2 = F.Cx + KLRRnd(F.Rx * std::cos(Pi - G)),
                      Y2 = F.Cy + KLRRnd(F.Ry * std::sin(Pi - G));
            const int D = KLRRnd((X2 - X1) / 4.0);
            Out.Line(X1 + D, Y1, X2 - D, Y2);
            break;
        }
        case klrshEmoticonSad: {
            const int Yc = F.Cy + KLRRnd(F.Ry / 2.0);
            const int Dx = KLRRnd(0.6 * F.IRx), Dy = KLRRnd(0.4 * F.IRy);
            // The upper half of an ellipse centred halfway between the face's centre and its
            // bottom, so the corners of the mouth point down.
            Out.Arc(TRect(F.Cx - Dx, Yc - Dy, F.Cx + Dx, Yc + Dy), 180, 180);
            break;
        }
        case klrshEmoticonShout: {
            // Half the mouth's width and height are subtracted, which centres it horizontally and
            // halfway down the lower half of the face.
            const int Left = KLRRnd(F.Cx - double(F.Rx) * F.M / 200);
            const int Top = KLRRnd(F.Cy + F.Ry * (0.5 - F.M / 200.0));
            Out.Ellipse(
                Bounds(Left, Top, KLRRnd(double(F.Rx) * F.M / 100), KLRRnd(double(F.Ry) * F.M / 100)));
            break;
        }
        default:  // klrshEmoticonWink
            Out.Arc(Mouth, 0, 120);
            break;
    }
}

void DrawFace(TShapeTarget& Out, const TShapeFrame& F, TKLReportShape Shape) {
    Out.Ellipse(OuterBox(F));
    // Without an inner size only the head is drawn. The mouth and eye formulas below rely on
    // positive radii.
    if (F.IRx <= 0 || F.IRy <= 0) return;
    DrawMouth(Out, F, Shape);
    auto EyeOffset = [&](int Edge, int Centre) {
        // Places the eyes on the diagonals of an ellipse half the mouth's size. An edge 50 away at
        // 50 percent gives 50 * 50 / 200 / Sqrt2, rounded to 9.
        return Centre + KLRRnd(double(Edge - Centre) * F.M / 200 / Sqrt2);
    };
    const int Ex1 = EyeOffset(F.L, F.Cx), Ex2 = EyeOffset(F.R, F.Cx), Ey = EyeOffset(F.T, F.Cy);
    const int E = std::max(1, KLRRnd(std::min(F.IRx, F.IRy) / (Shape == klrshEmoticonShout ? 4.0 : 8.0)));
    Out.WithPenColorFill([&] {
        Out.Ellipse(TRect(Ex1 - E, Ey - E, Ex1 + E, Ey + E));
        if (Shape == klrshEmoticonWink)
            Out.Line(Ex2, Ey, Ex2 + 3 * E, Ey);
        else
            Out.Ellipse(TRect(Ex2 - E, Ey - E, Ex2 + E, Ey + E));
    });
}

// The middle percent sets the cloth's height as a share of the pole's, and N picks its outline.
// Counts below 3, negative ones included, give the pennant, and everything above 4 the
// swallow-tail, whose notch reaches 38 percent into the cloth.
void DrawFlag(TShapeTarget& Out, const TShapeFrame& F, int N) {
    const int X0 = KLRRnd(2.0 * F.W / 20 + F.L);
    const int Yb = F.T + KLRRnd(double(int64_t(F.H) * F.M) / 100);
    const int Middle = KLRRnd((F.T + double(Yb)) / 2);
    TPoints Cloth{TPoint(X0, F.T)};
    if (N <= 3) {
        Cloth.emplace_back(F.R, Middle);  // a pennant
    } else if (N == 4) {
        Cloth.insert(Cloth.end(), {TPoint(F.R, F.T), TPoint(F.R, Yb)});
    } else {  // a swallow-tail
        Cloth.insert(Cloth.end(),
                     {TPoint(F.R, F.T), TPoint(F.R - KLRRnd((F.R - X0) * 0.38), Middle), TPoint(F.R, Yb)});
    }
    Cloth.emplace_back(X0, Yb);
    Out.Polygon(Cloth);
    // The pole is a twentieth of the width but at least 2 units, so it stays visible in small
    // icons.
    const int Xp = std::max(KLRRnd(F.W / 20.0 + F.L), F.L + 2);
    Out.WithPenColorFill([&] { Out.Rectangle(TRect(F.L, F.T, Xp, F.B)); });
}

void DrawHead(TShapeTarget& Out, const TShapeFrame& F, double Share) {
    // Hd is the radius and is taken from the height for both axes, so the head stays round in a
    // box that isn't square.
    const int Hd = std::max(1, KLRRnd(Share * F.H));
    Out.Ellipse(TRect(F.Cx - Hd, F.T, F.Cx + Hd, F.T + 2 * Hd));
}

// The body is one triangle, point up for the woman and point down for the man, with IRx as half
// its width. It starts a third of the way down, below the head, which takes about a quarter of the
// height.
void DrawFigure1(TShapeTarget& Out, const TShapeFrame& F, bool Woman) {
    const int Y = F.T + KLRRnd(F.H / 3.0);
    if (Woman)
        Out.Polygon({TPoint(F.Cx, Y), TPoint(F.Cx - F.IRx, F.B), TPoint(F.Cx + F.IRx, F.B)});
    else
        Out.Polygon({TPoint(F.Cx - F.IRx, Y), TPoint(F.Cx + F.IRx, Y), TPoint(F.Cx, F.B)});
    DrawHead(Out, F, 1.0 / 8);
}

// One eight-point outline, clockwise from the upper left corner. Widths are shares of IRx, so the
// middle percent changes the figure's breadth and not its height. Both outlines narrow to 0.5 at
// Y2 for the legs.
void DrawFigure2(TShapeTarget& Out, const TShapeFrame& F, bool Woman) {
    const int Y1 = F.T + KLRRnd(0.3 * F.H), Y2 = F.T + KLRRnd(0.67 * F.H);
    auto X = [&](double Share) { return KLRRnd(F.Cx + Share * F.IRx); };
    const int Wide = F.IRx;
    // Shoulders (man) or hem (woman) at the wide corners; the legs are the same for both.
    TPoints P = Woman ? TPoints{TPoint(X(-0.62), Y1), TPoint(X(0.62), Y1), TPoint(F.Cx + Wide, Y2)}
                      : TPoints{TPoint(F.Cx - Wide, Y1), TPoint(F.Cx + Wide, Y1), TPoint(X(0.62), Y2)};
    P.insert(P.end(), {TPoint(X(0.5), Y2), TPoint(X(0.5), F.B), TPoint(X(-0.5), F.B), TPoint(X(-0.5), Y2)});
    P.push_back(Woman ? TPoint(F.Cx - Wide, Y2) : TPoint(X(-0.62), Y2));
    Out.Polygon(P);
    DrawHead(Out, F, 0.127);
}

void DrawKind(TShapeTarget& Out, const TShapeFrame& F, TKLReportShape Shape, int N) {
    // A zero inner radius would make the sign divide by zero, and arrows and toothed outlines
    // collapse, so those kinds draw nothing. A plain star is still drawn, with its inner corners
    // at the centre.
    const bool HasInner = F.IRx != 0 && F.IRy != 0;
    switch (Shape) {
        case klrshCircle:
            Out.Ellipse(OuterBox(F));
            break;
        case klrshSquare:
            Out.Rectangle(OuterBox(F));
            break;
        case klrshPolygon:
            if (ValidCount(N)) Out.Polygon(RegularPolygon(F, N, F.Rx, F.Ry));
            break;
        case klrshStar:
            if (ValidCount(N)) Out.Polygon(StarPoints(F, N, F.Rx, F.Ry));
            break;
        case klrshRoughGear:
        case klrshBluntPointStar:
            if (ValidCount(N) && HasInner) Out.Polygon(ToothedOutline(F, N, Shape == klrshRoughGear ? 4 : 3));
            break;
        case klrshArrow1:
            if (HasInner) Out.Polygon(Arrow1(F));
            break;
        case klrshArrow2:
            if (HasInner) Out.Polygon(Arrow2(F));
            break;
        case klrshRing:
            DrawRing(Out, F);
            break;
        case klrshPolygonInCircle:
        case klrshStarInCircle:
            DrawFigureWithHole(Out, F, Shape, N);
            break;
        case klrshStarInPolygon:
            if (ValidCount(N)) DrawFigureWithHole(Out, F, Shape, N);
            break;
        case klrshStopRect:
        case klrshNo:
            if (HasInner) DrawSign(Out, F, Shape);
            break;
        case klrshCheck:
            Out.Polygon(CheckMark(F));
            break;
        case klrshEmoticonSmile:
        case klrshEmoticonLaugh:
        case klrshEmoticonStraight:
        case klrshEmoticonSad:
        case klrshEmoticonShout:
        case klrshEmoticonWink:
            DrawFace(Out, F, Shape);
            break;
        case klrshFlag:
            DrawFlag(Out, F, N);
            break;
        case klrshMan1:
        case klrshWoman1:
            DrawFigure1(Out, F, Shape == klrshWoman1);
            break;
        case klrshMan2:
        case klrshWoman2:
            DrawFigure2(Out, F, Shape == klrshWoman2);
            break;
    }
}

}  // namespace

// ---- TKLReportShapeProperties ---------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TKLReportShapeProperties, TPersistent) {
    // The names stand in the order of the enumerators, so a new kind has to be added at the same
    // place in both lists. The defaults here and below match the fields' initial values in the
    // class.
    P.Prop("Shape", &TKLReportShapeProperties::Shape, &TKLReportShapeProperties::SetShape)
        .Names({"klrshCircle",
                "klrshPolygon",
                "klrshStar",
                "klrshRoughGear",
                "klrshBluntPointStar",
                "klrshArrow1",
                "klrshArrow2",
                "klrshRing",
                "klrshPolygonInCircle",
                "klrshStarInCircle",
                "klrshStarInPolygon",
                "klrshSquare",
                "klrshStopRect",
                "klrshNo",
                "klrshCheck",
                "klrshEmoticonSmile",
                "klrshEmoticonLaugh",
                "klrshEmoticonStraight",
                "klrshEmoticonSad",
                "klrshEmoticonShout",
                "klrshEmoticonWink",
                "klrshFlag",
                "klrshMan1",
                "klrshWoman1",
                "klrshMan2",
                "klrshWoman2"})
        .Default(klrshCircle);
    P.Prop("PointCount", &TKLReportShapeProperties::PointCount, &TKLReportShapeProperties::SetPointCount)
        .Default(5);
    P.Prop("MiddlePercent", &TKLReportShapeProperties::MiddlePercent,
           &TKLReportShapeProperties::SetMiddlePercent)
        .Default(50);
    P.Prop("StartAngle", &TKLReportShapeProperties::StartAngle, &TKLReportShapeProperties::SetStartAngle)
        .Stored(&TKLReportShapeProperties::StoreStartAngle);
}

void TKLReportShapeProperties::SetShape(TKLReportShape Value) {
    if (Value == FShape) return;
    FShape = Value;
    PropChanged();
}

void TKLReportShapeProperties::SetPointCount(int Value) {
    if (Value == FPointCount) return;
    FPointCount = Value;
    PropChanged();
}

void TKLReportShapeProperties::SetMiddlePercent(int Value) {
    if (Value == FMiddlePercent) return;
    FMiddlePercent = Value;
    PropChanged();
}

void TKLReportShapeProperties::SetStartAngle(double Value) {
    if (Value == FStartAngle) return;  // false for a NaN on either side
    FStartAngle = Value;
    PropChanged();
}

bool TKLReportShapeProperties::StoreStartAngle() const {
    // A NaN fails this comparison, so it isn't stored.
    return std::fabs(FStartAngle) > 1e-8;
}

void TKLReportShapeProperties::Assign(const TPersistent& Source) {
    const auto* Other = dynamic_cast<const TKLReportShapeProperties*>(&Source);
    if (!Other) {
        TPersistent::Assign(Source);
        return;
    }
    // Each setter that changes something calls PropChanged, so one Assign can notify up to four
    // times, and an override may see a mix of old and new settings before the last call.
    SetPointCount(Other->FPointCount);
    SetMiddlePercent(Other->FMiddlePercent);
    SetStartAngle(Other->FStartAngle);
    SetShape(Other->FShape);
}

// ---- the renderer ----------------------------------------------------------------------------------

bool KLRIsValidShape(int Ordinal) {
    return Ordinal >= 0 && Ordinal < KLRShapeCount;
}

int KLRRnd(double X) {
    return ClampToInt32(Round(static_cast<float>(X)));
}

void DrawShape(TKLGraphicInterface* GraphicInterface, TKLGraphicContext* Context, TKLReportShape Shape,
               const TRect& Rect, int MiddlePercent, int PointCount, double StartAngle) {
    if (!GraphicInterface) return;
    TKLGraphicInterface& GI = *GraphicInterface;
    GI.SetDrawingSwitch(false);
    // The destructor switches drawing back on at every way out, including the early return for
    // input that is out of range.
    struct TSwitchOn {
        TKLGraphicInterface& GI;
        ~TSwitchOn() { GI.SetDrawingSwitch(true); }
    } SwitchOn{GI};
    const bool InRange =
        std::abs(int64_t(Rect.Left)) <= MaxCoord && std::abs(int64_t(Rect.Top)) <= MaxCoord &&
        std::abs(int64_t(Rect.Right)) <= MaxCoord && std::abs(int64_t(Rect.Bottom)) <= MaxCoord;
    if (!KLRIsValidShape(Shape) || !InRange) return;
    TShapeTarget Out(GI, Context);
    DrawKind(Out, MakeFrame(Rect, MiddlePercent, BoundedAngle(StartAngle)), Shape, PointCount);
}

void KLRPaintListEntryBackground(TCanvas& Canvas, const TRect& Rect, bool Selected) {
    Canvas.Brush.Color = Selected ? clHighlight : clWindow;
    Canvas.Brush.Style = bsSolid;
    Canvas.Font.Color = Selected ? clHighlightText : clWindowText;
    Canvas.Pen.Style = psClear;
    Canvas.FillRect(Rect);
}

void DrawShapeItem(TCanvas& Canvas, TKLReportShape Shape, const UnicodeString& Caption, const TRect& Rect,
                   int MiddlePercent, int PointCount, double StartAngle, TColor LineColor, TColor FillColor,
                   bool Selected, int PixelsPerInch) {
    // Comes first because it fills the whole entry and sets the font colour the caption is drawn
    // with.
    KLRPaintListEntryBackground(Canvas, Rect, Selected);

    // A square icon, centred on the entry's longer axis.
    TRect Icon(Rect.Left + 2, Rect.Top + 2, Rect.Right - 2, Rect.Bottom - 2);
    const int W = Icon.Right - Icon.Left, H = Icon.Bottom - Icon.Top;
    // An entry of 100 x 20 at the origin leaves 96 x 16, so the icon spans 42 to 58 horizontally.
    // With a caption it moves to 2..18 and the text starts at 20.
    if (W > H) {
        Icon.Left = (Icon.Left + Icon.Right - H) / 2;
        Icon.Right = Icon.Left + H;
    } else {
        Icon.Top = (Icon.Top + Icon.Bottom - W) / 2;
        Icon.Bottom = Icon.Top + W;
    }
    if (!Caption.empty()) {
        // The icon moves to the left edge and the caption follows it.
        const int Size = Icon.Right - Icon.Left;
        Icon.Left = Rect.Left + 2;
        Icon.Right = Icon.Left + Size;
        TRect Text(Icon.Right + 2, Rect.Top + 2, Rect.Right - 2, Rect.Bottom - 2);
        // Keeps the text from painting its own background over the entry's.
        Canvas.Brush.Style = bsClear;
        Canvas.DrawText(Caption, Text, tfSingleLine | tfVCenter | tfLeft);
    }

    std::unique_ptr<TKLGraphicInterface> GI = KLGraphicInterfaceFactory().CreateDrawingGraphicInterface();
    TKLGraphicContext* Context = GI->OpenContext(Canvas, false);
    // Declared after GI, so the context is closed before the interface that opened it is
    // destroyed, also when drawing throws.
    struct TClose {
        TKLGraphicInterface& GI;
        TKLGraphicContext* Context;
        ~TClose() { GI.CloseContext(Context, false); }
    } Close{*GI, Context};
    // DrawShape sets neither pen nor fill, so both must be set on this context beforehand. The pen
    // is 1 wide at 96 pixels per inch and 2 at 192.
    GI->SetPen(Context, LineColor, MulDiv(1, PixelsPerInch, 96), psSolid);
    GI->SetFill(Context, FillColor, 255);
    DrawShape(GI.get(), Context, Shape, Icon, MiddlePercent, PointCount, StartAngle);
    Canvas.Brush.Style = bsClear;
}
