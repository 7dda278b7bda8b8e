/*
 * Draws a value as a pie wedge inside an outlined circle. DisplayValue turns the value into a
 * sweep angle, snaps it with SnapToParts, fits a square into the cell and paints the wedge first
 * and the outline second. SetPenAndBrush prepares the graphic context before each of the two
 * shapes, so its calls must stay directly tied to the shape that follows. Lengths are kept in
 * style units and become device pixels only while drawing.
 */
#include "KLReportPieVisualizer.h"

#include <algorithm>

#include "rtl/KLMath.h"

KL_IMPLEMENT_CLASS(TKLReportPieVisualizer, TKLReportCustomValueVisualizer) {
    using V = TKLReportPieVisualizer;
    // These defaults repeat the header's initial values and the LineColor set by the constructor;
    // change both places together.
    P.Prop("LineColor", &TKLReportCustomValueVisualizer::LineColor).Default(0xC68E63);
    P.Prop("LineWidth", &V::LineWidth).Default(1);
    P.Prop("Gap", &V::Gap).Default(2);
    P.Prop("Gradient", &V::Gradient).Default(false);
    P.Prop("MaxSize", &V::MaxSize).Default(0);
    P.Prop("PartsCount", &V::PartsCount).Default(0);
}

TKLReportPieVisualizer::TKLReportPieVisualizer(TCollection* Collection)
    : TKLReportCustomValueVisualizer(Collection) {
    LineColor = 0xC68E63;
}

void TKLReportPieVisualizer::Assign(const TPersistent& Source) {
    // A source of another class gives a null pointer here, so this class's own fields keep their
    // values while the base still gets its turn. LineColor is a base field and is not copied here.
    if (const auto* Other = dynamic_cast<const TKLReportPieVisualizer*>(&Source)) {
        LineWidth = Other->LineWidth;
        Gap = Other->Gap;
        Gradient = Other->Gradient;
        MaxSize = Other->MaxSize;
        PartsCount = Other->PartsCount;
    }
    TKLReportCustomValueVisualizer::Assign(Source);
}

void TKLReportPieVisualizer::ConvertToDifferentUnits(const TKLStyle* Style, TKLStyleUnits OldUnits,
                                                     TKLStyleUnits NewUnits) {
    TKLReportCustomValueVisualizer::ConvertToDifferentUnits(Style, OldUnits, NewUnits);
    // Only lengths are converted; PartsCount is a plain count and stays as it is.
    LineWidth = TKLStyle::GetAsDifferentUnitsEx(LineWidth, OldUnits, NewUnits);
    Gap = TKLStyle::GetAsDifferentUnitsEx(Gap, OldUnits, NewUnits);
    MaxSize = TKLStyle::GetAsDifferentUnitsEx(MaxSize, OldUnits, NewUnits);
}

void TKLReportPieVisualizer::SetPenAndBrush(TKLGraphicInterface& GI, TKLGraphicContext* Context, bool Outline,
                                            const TKLScreenAndDevice* PSaD, int DocumentPixelsPerInch,
                                            TKLReportDrawingMode Mode, const TKLStyle* Style) const {
    if (!Outline) {
        GI.SetPen(Context, clNone, 0, psClear);
        // Design mode has no fill and no pen for the wedge, so the later Pie call leaves nothing
        // visible.
        GI.SetFill(Context, Mode == klrdmDesign ? clNone : (Color == clNone ? clBlack : Color), 255);
        return;
    }
    if (!HasOutline(LineColor, Mode)) {
        GI.SetPen(Context, clNone, 0, psClear);
    } else {
        // A design outline is at least one standard pixel wide (a negative width counts as none).
        const int Width = Mode == klrdmDesign && LineWidth <= 0
                              ? TKLStyle::StandardPixelsToPixels(1, DocumentPixelsPerInch)
                              : GetAsDevicePixelsY(Style, LineWidth, PSaD, DocumentPixelsPerInch);
        GI.SetPen(Context, LineColor == clNone ? clSilver : LineColor, Width, psInsideFrame);
    }
    // The circle is drawn over the wedge, so an empty fill is needed to keep the wedge visible.
    GI.SetFill(Context, clNone, 255);
}

double TKLReportPieVisualizer::SnapToParts(double Angle) const {
    if (PartsCount <= 0) return Angle;
    const double Part = 360.0 / PartsCount;
    // With 4 parts a part is 90 degrees: 100 / 90 rounds to 1 and gives 90, while 135 / 90 is a
    // half and goes to the even 2, giving 180.
    return double(Round(Angle / Part)) * Part;
}

TSize TKLReportPieVisualizer::GetContentSize(const TSize& Size, const TKLStyle* Style,
                                             int DocumentPixelsPerInch) {
    return SquareContentSize(Size, MaxSize, Style, DocumentPixelsPerInch);
}

void TKLReportPieVisualizer::DisplayValue(TCanvas& Canvas, const TRect& R, const TSize& Size,
                                          const Variant& Value, const TKLStyle* Style, bool, bool,
                                          const TKLScreenAndDevice* PSaD, int DocumentPixelsPerInch,
                                          TKLReportDrawingMode Mode, bool ContextFlag) {
    // Used by the modes that have no value; it is snapped too, so 4 parts turn 250 into 270.
    double Sweep = 250;
    if (Mode == klrdmValue) {
        long double Min, Max, V;
        // Leaving before the drawing object exists means neither wedge nor outline is painted.
        if (!GetMMV(Min, Max, V, Value, false, true)) return;
        // With a range of 0 to 200, a value of 50 sweeps 50 * 360 / 200 = 90 degrees.
        Sweep = double((V - Min) * 360 / (Max - Min));
    }
    Sweep = SnapToParts(Sweep);
    auto DevX = [&](TKLStyleLength L) { return GetAsDevicePixelsX(Style, L, PSaD, DocumentPixelsPerInch); };
    auto DevY = [&](TKLStyleLength L) { return GetAsDevicePixelsY(Style, L, PSaD, DocumentPixelsPerInch); };
    const int Hm = DevX(HMargin), Vm = DevY(VMargin);
    const TSize Avail = AvailableBox(Size, Hm, Vm, MaxSize, Style, PSaD, DocumentPixelsPerInch);
    int W = Avail.cx, H = Avail.cy;
    EmbedSquare(W, H, W, H, 100, PSaD);
    const TRect Circle = GetVisualizerRect(R, W, H, Hm, Vm);
    // The gap is taken off both sides, so a circle 100 wide with a gap of 2 holds a wedge 96 wide.
    // The 64-bit sums cannot overflow before being clamped.
    const int64_t Gx = DevX(Gap), Gy = DevY(Gap);
    const TRect Wedge(ClampToInt32(Circle.Left + Gx), ClampToInt32(Circle.Top + Gy),
                      ClampToInt32(Circle.Right - Gx), ClampToInt32(Circle.Bottom - Gy));

    TKLVisualizerDrawing Drawing(Canvas, ContextFlag);
    TKLGraphicInterface& GI = Drawing.GI();
    TKLGraphicContext* Context = Drawing.Context();
    SetPenAndBrush(GI, Context, false, PSaD, DocumentPixelsPerInch, Mode, Style);
    if (Gradient && Mode != klrdmDesign) {
        // The solid fill set just above supplies the gradient's base colour, so SetPenAndBrush has
        // to run first.
        const TColor Fill = GI.GetFillColor(Context);
        GI.SetGradientFill(Context, Wedge.Left, Wedge.Top, Wedge.Right, Wedge.Bottom, GradientEndColor(Fill),
                           Fill, true, 255, 255);
    }
    // Twelve o'clock, growing clockwise.
    GI.Pie(Context, Wedge.Left, Wedge.Top, Wedge.Right, Wedge.Bottom, -90, Sweep);
    if ((LineColor != clNone && LineWidth > 0) || Mode == klrdmDesign) {
        SetPenAndBrush(GI, Context, true, PSaD, DocumentPixelsPerInch, Mode, Style);
        GI.Ellipse(Context, Circle);
    }
}
