/*
 * Draws a value as a row of rising parts, either bars or slices of one wedge, with the filled
 * parts first and the empty ones after them. The functions above DisplayValue register, copy and
 * convert the settings; DisplayValue turns the cell size into a part width and the value into a
 * count of filled parts. Its loop runs once from left to right and calls SetPenAndBrush again when
 * it reaches that count, so the look set there holds for the parts that follow.
 */
#include "KLReportSignalStrengthVisualizer.h"

#include <algorithm>
#include <vector>

#include "KLReportShapes.h"
#include "rtl/KLMath.h"

KL_IMPLEMENT_CLASS(TKLReportSignalStrengthVisualizer, TKLReportCustomValueVisualizer) {
    using V = TKLReportSignalStrengthVisualizer;
    // Each default repeats the field's initializer in the header, so the two have to change
    // together.
    P.Prop("ColorEmpty", &V::ColorEmpty).Default(clNone);
    P.Prop("LineColorEmpty", &V::LineColorEmpty).Default(clSilver);
    P.Prop("Spacing", &V::Spacing).Default(1);
    P.Prop("MaxSize", &V::MaxSize).Default(0);
    P.Prop("PartsCount", &V::PartsCount).Default(4);
    P.Prop("Gradient", &V::Gradient).Default(true);
    P.Prop("LineUsesFillColor", &V::LineUsesFillColor).Default(true);
    // The names stand in the order of the enum's values: bars are 0, wedges 1.
    P.Prop("DisplayStyle", &V::DisplayStyle).Names({"klrsssBars", "klrsssWedges"}).Default(klrsssWedges);
    P.Prop("OpacityEmpty", &V::OpacityEmpty).Default(50000);
}

void TKLReportSignalStrengthVisualizer::Assign(const TPersistent& Source) {
    // A source of another class gives only what the base Assign takes from it. A new setting needs
    // a line here, or copies keep their old value of it.
    if (const auto* Other = dynamic_cast<const TKLReportSignalStrengthVisualizer*>(&Source)) {
        ColorEmpty = Other->ColorEmpty;
        LineColorEmpty = Other->LineColorEmpty;
        Spacing = Other->Spacing;
        MaxSize = Other->MaxSize;
        PartsCount = Other->PartsCount;
        Gradient = Other->Gradient;
        LineUsesFillColor = Other->LineUsesFillColor;
        DisplayStyle = Other->DisplayStyle;
        OpacityEmpty = Other->OpacityEmpty;
    }
    TKLReportCustomValueVisualizer::Assign(Source);
}

void TKLReportSignalStrengthVisualizer::DefineProperties(TFiler& Filer) {
    TKLReportCustomValueVisualizer::DefineProperties(Filer);
    DefineLegacyKey(Filer, u"ColorEmptyOpacity");
    DefineLegacyKey(Filer, u"LineColorEmptyOpacity");
}

void TKLReportSignalStrengthVisualizer::ConvertToDifferentUnits(const TKLStyle* Style, TKLStyleUnits OldUnits,
                                                                TKLStyleUnits NewUnits) {
    TKLReportCustomValueVisualizer::ConvertToDifferentUnits(Style, OldUnits, NewUnits);
    // Only the lengths are converted; the count, colours and opacity have no unit. The fields are
    // overwritten, so a second call with the same units would scale them twice.
    Spacing = TKLStyle::GetAsDifferentUnitsEx(Spacing, OldUnits, NewUnits);
    MaxSize = TKLStyle::GetAsDifferentUnitsEx(MaxSize, OldUnits, NewUnits);
}

void TKLReportSignalStrengthVisualizer::SetPenAndBrush(TKLGraphicInterface& GI, TKLGraphicContext* Context,
                                                       bool Empty, const TKLScreenAndDevice* PSaD,
                                                       int DocumentPixelsPerInch,
                                                       TKLReportDrawingMode Mode) const {
    SetLookPenAndFill(GI, Context, Empty ? LineColorEmpty : LineColor, Empty ? ColorEmpty : Color, Gradient,
                      LineUsesFillColor, Mode, PSaD, DocumentPixelsPerInch);
}

TSize TKLReportSignalStrengthVisualizer::GetContentSize(const TSize& Size, const TKLStyle* Style,
                                                        int DocumentPixelsPerInch) {
    return SquareContentSize(Size, MaxSize, Style, DocumentPixelsPerInch);
}

void TKLReportSignalStrengthVisualizer::DisplayValue(TCanvas& Canvas, const TRect& R, const TSize& Size,
                                                     const Variant& Value, const TKLStyle* Style, bool, bool,
                                                     const TKLScreenAndDevice* PSaD,
                                                     int DocumentPixelsPerInch, TKLReportDrawingMode Mode,
                                                     bool ContextFlag) {
    const int P = PartsCount;
    if (P < 1 || P > KLRMaxVisualizerParts) return;
    long double Min = 0, Max = 0, V = 0;
    // Only value mode needs a value. In the other modes the three numbers stay 0 and are not used,
    // as the count of filled parts is then P / 2.
    if (Mode == klrdmValue && !GetMMV(Min, Max, V, Value, false, true)) return;
    const int Hm = GetAsDevicePixelsX(Style, HMargin, PSaD, DocumentPixelsPerInch);
    const int Vm = GetAsDevicePixelsY(Style, VMargin, PSaD, DocumentPixelsPerInch);
    const int64_t Sp = GetAsDevicePixelsX(Style, Spacing, PSaD, DocumentPixelsPerInch);
    const TSize Avail = AvailableBox(Size, Hm, Vm, MaxSize, Style, PSaD, DocumentPixelsPerInch);
    int W = Avail.cx, H = Avail.cy;
    EmbedSquare(W, H, W, H, 100, PSaD);
    // The gaps come off first and the rest is shared out in whole pixels: W = 100, P = 4 and Sp =
    // 2 give 94 / 4 = 23.5, cut to 23. The figure is then (23 + 2) * 4 - 2 = 98 wide, not 100.
    const int64_t PartWidth = Trunc((W - (P - 1) * double(Sp)) / P);
    if (PartWidth < 1) return;
    const TRect B = GetVisualizerRect(R, ClampToInt32((PartWidth + Sp) * P - Sp), H, Hm, Vm);
    // For a range of 0 to 100 and four parts, a value of 60 gives 2.4, so two parts are filled.
    const int Filled = Mode == klrdmValue ? ClampToInt32(Round(double((V - Min) * P / (Max - Min)))) : P / 2;

    // The wedge's height at x: the diagonal from the figure's bottom-left to its top-right corner.
    const int64_t L1 = B.Left, T1 = B.Top, R1 = int64_t(B.Right) - 1, B1 = int64_t(B.Bottom) - 1;
    auto WedgeHeight = [&](int64_t X) {
        // A figure one pixel wide has no slope, and dividing by R1 - L1 would be a division by
        // zero.
        return R1 == L1 ? 0 : KLRRnd(double((B1 - T1) * (X - L1)) / double(R1 - L1));
    };

    TKLVisualizerDrawing Drawing(Canvas, ContextFlag);
    TKLGraphicInterface& GI = Drawing.GI();
    TKLGraphicContext* Context = Drawing.Context();
    SetPenAndBrush(GI, Context, false, PSaD, DocumentPixelsPerInch, Mode);
    TColor Fill = GI.GetFillColor(Context);
    int Alpha = 255;
    const bool Bars = DisplayStyle == klrsssBars;
    if (Bars) GI.SetEdgeSmoothing(Context, false);
    int64_t Left = B.Left;
    for (int I = 0; I < P; I++) {
        // With Filled at 0 the first part already switches to the empty look; with Filled equal to
        // P the loop ends before any switch.
        if (I == Filled) {
            SetPenAndBrush(GI, Context, true, PSaD, DocumentPixelsPerInch, Mode);
            Fill = GI.GetFillColor(Context);
            // The remaining parts would not show.
            if (GI.GetPen(Context).Style == psClear && Fill == clNone && Mode != klrdmDesign) break;
            Alpha = GetPhysicalOpacity(OpacityEmpty);
            // A plain fill is set once and serves all the remaining parts. A gradient depends on
            // the part's own rectangle, so it is set anew for each part below, with the same
            // Alpha.
            if (!Gradient || Mode == klrdmDesign) GI.SetFill(Context, Fill, Alpha);
        }
        if (I > 0) Left += Sp;
        const int64_t Right = Left + PartWidth;
        const int64_t Top = B.Bottom - int64_t(KLRRnd(double((I + 1) * int64_t(H)) / P));
        const TRect Part(ClampToInt32(Left), ClampToInt32(Top), ClampToInt32(Right), B.Bottom);
        if (Gradient && Fill != clNone && Mode != klrdmDesign)
            GI.SetGradientFill(Context, Part.Left, Part.Top, Part.Right, Part.Bottom, GradientEndColor(Fill),
                               Fill, true, Alpha, Alpha);
        if (Bars) {
            GI.Rectangle(Context, Part);
        } else {
            const int64_t L2 = Left, R2 = Right - 1, B2 = int64_t(B.Bottom) - 1;
            std::vector<TPoint> Slice;
            auto Add = [&Slice](int64_t X, int64_t Y) {
                Slice.emplace_back(ClampToInt32(X), ClampToInt32(Y));
            };
            Add(L2, B2);
            // The first slice starts where the diagonal has height 0, so it is a triangle and
            // needs no second point on its left side.
            if (I > 0) Add(L2, B2 - WedgeHeight(L2));
            Add(R2, B2 - WedgeHeight(R2));
            Add(R2, B2);
            GI.Polygon(Context, Slice);
        }
        Left = Right;
    }
}
