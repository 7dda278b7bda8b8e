/*
 * Draws a data bar that starts at a zero position and runs in one of four directions. DisplayValue
 * works in one dimension first: it finds the usable length, the range that length stands for, the
 * offset of zero and the bar's length, and only then maps these to rectangle edges for the
 * direction. Painting goes background, bar, axis, and each step replaces the pen and fill of the
 * one before, so the order matters. GetGradientColors has to agree with DisplayValue on which end
 * of the bar is the tip.
 */
#include "KLReportBarVisualizer.h"

#include <algorithm>
#include <cmath>

#include "KLReportShapes.h"
#include "rtl/KLMath.h"

bool KLRIsVerticalDirection(TKLReportBarDirection Direction) {
    // Any other value counts as horizontal, in line with the default branches in DisplayValue,
    // which draw to the right.
    return Direction == klrbdUp || Direction == klrbdDown;
}

KL_IMPLEMENT_CLASS(TKLReportBarVisualizer, TKLReportCustomValueVisualizer) {
    using V = TKLReportBarVisualizer;
    P.Prop("NegativeColor", &V::NegativeColor).Default(clRed);
    P.Prop("NegativeLineColor", &V::NegativeLineColor).Default(clNone);
    P.Prop("AxisColor", &V::AxisColor).Default(clBlack);
    P.Prop("BackgroundColor", &V::BackgroundColor).Default(clNone);
    P.Prop("BackgroundOpacity", &V::BackgroundOpacity).Default(50000);
    P.Prop("BarDirection", &V::BarDirection)
        .Names({"klrbdRight", "klrbdLeft", "klrbdUp", "klrbdDown"})
        .Default(0);
    P.Prop("MaxWidth", &V::MaxWidth).Default(0);
    P.Prop("MaxLength", &V::MaxLength).Default(0);
    P.Prop("AxisPosition", &V::AxisPosition).Names({"klrbapAuto", "klrbapMiddle", "klrbapSide"}).Default(0);
    P.Prop("LineUsesFillColor", &V::LineUsesFillColor).Default(true);
    P.Prop("Gradient", &V::Gradient).Default(false);
    P.Prop("FitWidth", &V::FitWidth).Default(true);
}

void TKLReportBarVisualizer::Assign(const TPersistent& Source) {
    if (const auto* Other = dynamic_cast<const TKLReportBarVisualizer*>(&Source)) {
        NegativeColor = Other->NegativeColor;
        NegativeLineColor = Other->NegativeLineColor;
        AxisColor = Other->AxisColor;
        BackgroundColor = Other->BackgroundColor;
        BackgroundOpacity = Other->BackgroundOpacity;
        BarDirection = Other->BarDirection;
        MaxWidth = Other->MaxWidth;
        MaxLength = Other->MaxLength;
        AxisPosition = Other->AxisPosition;
        LineUsesFillColor = Other->LineUsesFillColor;
        Gradient = Other->Gradient;
        FitWidth = Other->FitWidth;
    }
    TKLReportCustomValueVisualizer::Assign(Source);
}

void TKLReportBarVisualizer::DefineProperties(TFiler& Filer) {
    TKLReportCustomValueVisualizer::DefineProperties(Filer);
    // None of these four names is a property of this class; the background's opacity is published
    // as BackgroundOpacity.
    DefineLegacyKey(Filer, u"NegativeColorOpacity");
    DefineLegacyKey(Filer, u"NegativeLineColorOpacity");
    DefineLegacyKey(Filer, u"AxisColorOpacity");
    DefineLegacyKey(Filer, u"BackgroundColorOpacity");
}

void TKLReportBarVisualizer::ConvertToDifferentUnits(const TKLStyle* Style, TKLStyleUnits OldUnits,
                                                     TKLStyleUnits NewUnits) {
    TKLReportCustomValueVisualizer::ConvertToDifferentUnits(Style, OldUnits, NewUnits);
    MaxWidth = TKLStyle::GetAsDifferentUnitsEx(MaxWidth, OldUnits, NewUnits);
    MaxLength = TKLStyle::GetAsDifferentUnitsEx(MaxLength, OldUnits, NewUnits);
}

TColor TKLReportBarVisualizer::BarFillColor(bool Negative) const {
    // clNone in NegativeColor means "same as positive bars", so it cannot by itself leave negative
    // bars unfilled.
    return Negative && NegativeColor != clNone ? NegativeColor : Color;
}

void TKLReportBarVisualizer::SetPenAndBrush(TKLGraphicInterface& GI, TKLGraphicContext* Context,
                                            bool Background, bool Negative, const TKLScreenAndDevice* PSaD,
                                            int DocumentPixelsPerInch, TKLReportDrawingMode Mode) const {
    // DisplayValue calls this twice, first for the background and then for the bar. The clear pen
    // keeps the background box without an outline.
    if (Background) {
        GI.SetPen(Context, clNone, 0, psClear);
        GI.SetFill(Context, BackgroundColor, 255);
        return;
    }
    const TColor Line = Negative && NegativeLineColor != clNone ? NegativeLineColor : LineColor;
    SetLookPenAndFill(GI, Context, Line, BarFillColor(Negative), Gradient, LineUsesFillColor, Mode, PSaD,
                      DocumentPixelsPerInch);
}

void TKLReportBarVisualizer::GetGradientColors(TColor& Color1, TColor& Color2, bool Negative) const {
    Color1 = BarFillColor(Negative);
    Color2 = GradientEndColor(Color1);
    // In side mode a negative bar grows the same way as a positive one, so its tip is at the same
    // end. This comes after the fill colour is chosen, so the bar keeps its negative colour.
    if (AxisPosition == klrbapSide) Negative = false;
    const bool Forward = BarDirection == klrbdRight || BarDirection == klrbdDown;
    // Color1 belongs at the left or top. A positive bar to the right has its axis end there and
    // needs no swap; a negative one has its tip there and does. For left and up it is the other
    // way round.
    if (Negative == Forward) std::swap(Color1, Color2);
}

TSize TKLReportBarVisualizer::GetContentSize(const TSize& Size, const TKLStyle* Style,
                                             int DocumentPixelsPerInch) {
    auto Pixels = [&](TKLStyleLength L) { return int64_t(GetAsPixels(Style, L, DocumentPixelsPerInch)); };
    const int64_t Hm = Pixels(HMargin), Vm = Pixels(VMargin);
    int64_t Cx = std::max(1, Size.cx), Cy = std::max(1, Size.cy);
    // Across the bar and along it.
    int64_t& Across = KLRIsVerticalDirection(BarDirection) ? Cx : Cy;
    int64_t& Along = KLRIsVerticalDirection(BarDirection) ? Cy : Cx;
    const int64_t AcrossMargin = KLRIsVerticalDirection(BarDirection) ? Hm : Vm;
    const int64_t AlongMargin = KLRIsVerticalDirection(BarDirection) ? Vm : Hm;
    // The limits can only enlarge the size: with a MaxLength of 100 pixels and margins of 2, a
    // horizontal bar's 60-pixel cell grows to 104, while a 150-pixel one stays as it is.
    if (MaxWidth > 0) Across = std::max(Across, Pixels(MaxWidth) + 2 * AcrossMargin);
    if (MaxLength > 0) Along = std::max(Along, Pixels(MaxLength) + 2 * AlongMargin);
    return ContentSize(Cx, Cy);
}

void TKLReportBarVisualizer::DisplayValue(TCanvas& Canvas, const TRect& R, const TSize& Size,
                                          const Variant& Value, const TKLStyle* Style, bool, bool,
                                          const TKLScreenAndDevice* PSaD, int DocumentPixelsPerInch,
                                          TKLReportDrawingMode Mode, bool ContextFlag) {
    long double Min = 0, Max = 100, V = 100;  // a full bar outside value mode
    if (Mode == klrdmValue && !GetMMV(Min, Max, V, Value, false, true)) return;
    const bool Side = AxisPosition == klrbapSide;
    // Outside value mode Min is 0, so design and icon bars have no axis line.
    const bool HasAxis = AxisColor != clNone && !Side && Min < 0;
    const bool Vertical = KLRIsVerticalDirection(BarDirection);

    // Both limits are converted vertically, whatever the direction.
    const int Hm = GetAsDevicePixelsX(Style, HMargin, PSaD, DocumentPixelsPerInch);
    const int Vm = GetAsDevicePixelsY(Style, VMargin, PSaD, DocumentPixelsPerInch);
    const int Mw = GetAsDevicePixelsY(Style, MaxWidth, PSaD, DocumentPixelsPerInch);
    const int Ml = GetAsDevicePixelsY(Style, MaxLength, PSaD, DocumentPixelsPerInch);

    // The bar box (W x H) and the bar's length L.
    int W = AvailableLength(Size.cx, Hm), H = AvailableLength(Size.cy, Vm);
    // References into W and H, so the changes below also shape the box built from them.
    int& Thickness = Vertical ? W : H;
    int& Extent = Vertical ? H : W;
    if (FitWidth) {
        // Margins wider than the cell leave no thickness rather than an inverted box.
        const int64_t Cell = Vertical ? int64_t(R.Right) - R.Left - 2 * int64_t(Hm)
                                      : int64_t(R.Bottom) - R.Top - 2 * int64_t(Vm);
        Thickness = ClampToInt32(std::max<int64_t>(0, Cell));
    }
    // Signed and 64 bits wide: margins larger than the cell give a negative length, which the L <=
    // 0 test below catches.
    int64_t L = Vertical ? int64_t(Size.cy) - 2 * int64_t(Vm) : int64_t(Size.cx) - 2 * int64_t(Hm);
    // Applied after FitWidth, so MaxWidth still limits a bar that is as thick as the cell.
    if (Mw > 0) Thickness = std::min(Thickness, Mw);
    if (Ml > 0) {
        Extent = std::min(Extent, Ml);
        L = std::min<int64_t>(L, Ml);
    }
    if (!Side) L -= 1;  // room for the axis line
    // Leaves before anything is painted, the background included.
    if (L <= 0) return;
    const TRect Box = GetVisualizerRect(R, W, H, Hm, Vm);

    // The range the length stands for, and where zero sits from the bar's starting edge.
    const long double Widest = std::max(std::fabs(Min), std::fabs(Max));
    // For -50 to 150 the automatic range is 200, the middle one 300 and the side one 150. When the
    // whole range is above zero it still starts at 0, so 20 to 100 gives 100 and bar lengths stay
    // proportional to the values.
    const long double Range = AxisPosition == klrbapMiddle ? 2 * Widest
                              : Side                       ? Widest
                              : Min > 0                    ? Max
                              : Max > 0                    ? Max - Min
                                                           : -Min;
    const long double Scale = L / Range;
    // Only the length loses its sign in side mode; Negative below is taken from V itself and still
    // selects the negative colours.
    const long double Shown = Side ? std::fabs(V) : V;
    int64_t Offset = 0;
    if (AxisPosition == klrbapMiddle)
        Offset = KLRRnd(L / 2.0);
    else if (!Side && Max < 0)
        Offset = L;
    else if (!Side && Min < 0)
        Offset = KLRRnd(double(std::fabs(Min) * Scale));
    const bool Negative = V < 0;

    TKLVisualizerDrawing Drawing(Canvas, ContextFlag);
    TKLGraphicInterface& GI = Drawing.GI();
    TKLGraphicContext* Context = Drawing.Context();
    SetPenAndBrush(GI, Context, true, Negative, PSaD, DocumentPixelsPerInch, Mode);
    GI.SetEdgeSmoothing(Context, false);
    if (BackgroundColor != clNone) {
        // SetPenAndBrush has just set an opaque fill, so it is replaced only when the opacity is
        // below or otherwise not the full 100000.
        if (BackgroundOpacity != 100000)
            GI.SetFill(Context, BackgroundColor, GetPhysicalOpacity(BackgroundOpacity));
        GI.Rectangle(Context, Box);
    }
    SetPenAndBrush(GI, Context, false, Negative, PSaD, DocumentPixelsPerInch, Mode);

    // The bar from the axis along the direction, then clear of the axis line (positive) or back over
    // its own length (negative, so that it ends at the axis).
    const int64_t D = Trunc(double(std::fabs(Shown) * Scale));
    // With L = 200, a range of -50 to 150 and direction right, Offset is 50. A value of 100 covers
    // 51 to 151, leaving position 50 to the axis; -30 has D = 30 and covers 20 to 50, ending at
    // the axis.
    const int64_t Shift = Side ? 0 : (Negative ? -D : 1);
    int64_t Bl = Box.Left, Bt = Box.Top, Br = Box.Right, Bb = Box.Bottom;
    switch (BarDirection) {
        case klrbdLeft:
            Br = Box.Right - Offset - Shift;
            Bl = Br - D;
            break;
        case klrbdDown:
            Bt = Box.Top + Offset + Shift;
            Bb = Bt + D;
            break;
        case klrbdUp:
            Bb = Box.Bottom - Offset - Shift;
            Bt = Bb - D;
            break;
        default:
            Bl = Box.Left + Offset + Shift;
            Br = Bl + D;
            break;
    }
    const TRect Bar(ClampToInt32(Bl), ClampToInt32(Bt), ClampToInt32(Br), ClampToInt32(Bb));
    // A value of 0 gives an empty rectangle and no bar, but the axis below is still drawn.
    if (Bar.Left < Bar.Right && Bar.Top < Bar.Bottom) {
        if (Gradient && Mode != klrdmDesign && BarFillColor(Negative) != clNone) {
            TColor C1, C2;
            GetGradientColors(C1, C2, Negative);
            GI.GradientRectangle(Context, Bar.Left, Bar.Top, Bar.Right, Bar.Bottom, C1, C2, Vertical);
        } else {
            GI.Rectangle(Context, Bar);
        }
    }

    if (!HasAxis) return;
    // Drawn last, so the axis lies over the background. The width is one device pixel when the
    // device is known, else 1.
    GI.SetPen(Context, AxisColor, PSaD ? OneDevicePixel(PSaD, DocumentPixelsPerInch) : 1, psDash);
    GI.SetFill(Context, clNone, 255);
    // The axis reaches into the margins.
    auto Line = [&](int64_t X1, int64_t Y1, int64_t X2, int64_t Y2) {
        GI.Line(Context, ClampToInt32(X1), ClampToInt32(Y1), ClampToInt32(X2), ClampToInt32(Y2));
    };
    const int64_t L0 = Box.Left, T0 = Box.Top, R0 = Box.Right, B0 = Box.Bottom;
    switch (BarDirection) {
        case klrbdLeft:
            // Counted from the right edge, positive bars end at Offset + 1 and negative ones start
            // at Offset, so the extra 1 puts the line in the column between them. The upward case
            // does the same from the bottom.
            Line(R0 - Offset - 1, T0 - Vm, R0 - Offset - 1, B0 + Vm);
            break;
        case klrbdUp:
            Line(L0 - Hm, B0 - Offset - 1, R0 + Hm, B0 - Offset - 1);
            break;
        case klrbdDown:
            Line(L0 - Hm, T0 + Offset, R0 + Hm, T0 + Offset);
            break;
        default:
            Line(L0 + Offset, T0 - Vm, L0 + Offset, B0 + Vm);
            break;
    }
}
