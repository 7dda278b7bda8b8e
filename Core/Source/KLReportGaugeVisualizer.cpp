/*
 * Draws a value as a half-circle dial that fills from one end through green, yellow and red zones.
 * DisplayValue turns the value into an angle between 0 and 180 degrees, fits the dial into the
 * available box and paints in layers: background, zones, middle, outline. GetAngles shares the
 * half circle among the zones, and GetContentSize reports the space the dial takes. MaxSize limits
 * both measuring and drawing, with 0 meaning no limit in GetContentSize.
 */
#include "KLReportGaugeVisualizer.h"

#include <algorithm>
#include <cmath>

#include "KLReportShapes.h"
#include "rtl/KLMath.h"

// The defaults of Color, AutoMinValue and AutoMaxValue repeat what the constructor assigns, so
// change both together.
KL_IMPLEMENT_CLASS(TKLReportGaugeVisualizer, TKLReportCustomValueVisualizer) {
    using V = TKLReportGaugeVisualizer;
    P.Prop("GreenAreaColor", &V::GreenAreaColor).Default(0x41C589);
    P.Prop("YellowAreaColor", &V::YellowAreaColor).Default(0x39CFF8);
    P.Prop("RedAreaColor", &V::RedAreaColor).Default(0x3330D9);
    P.Prop("MiddleColor", &V::MiddleColor).Default(0xFFFFFF);
    P.Prop("Color", &TKLReportCustomValueVisualizer::Color).Default(0xFFFFFF);
    P.Prop("AutoMinValue", &TKLReportCustomValueVisualizerBase::AutoMinValue).Default(false);
    P.Prop("AutoMaxValue", &TKLReportCustomValueVisualizerBase::AutoMaxValue).Default(false);
    P.Prop("RedAreaPercent", &V::RedAreaPercent).Default(33);
    P.Prop("YellowAreaPercent", &V::YellowAreaPercent).Default(33);
    P.Prop("RedLowValues", &V::RedLowValues).Default(false);
    P.Prop("SingleColorMode", &V::SingleColorMode).Default(false);
    P.Prop("MaxSize", &V::MaxSize).Default(0);
}

TKLReportGaugeVisualizer::TKLReportGaugeVisualizer(TCollection* Collection)
    : TKLReportCustomValueVisualizer(Collection) {
    // These fields belong to the base classes, so they are assigned in the body after the base
    // constructor has run. The dial starts with a fixed range of 0 to 100.
    Color = 0xFFFFFF;
    MinValue = 0;
    MaxValue = 100;
    AutoMinValue = false;
    AutoMaxValue = false;
}

// The dial's own settings are copied only from another gauge; from any other source only the base
// class decides what is taken over.
void TKLReportGaugeVisualizer::Assign(const TPersistent& Source) {
    if (const auto* Other = dynamic_cast<const TKLReportGaugeVisualizer*>(&Source)) {
        RedAreaColor = Other->RedAreaColor;
        YellowAreaColor = Other->YellowAreaColor;
        GreenAreaColor = Other->GreenAreaColor;
        RedAreaPercent = Other->RedAreaPercent;
        YellowAreaPercent = Other->YellowAreaPercent;
        MiddleColor = Other->MiddleColor;
        RedLowValues = Other->RedLowValues;
        SingleColorMode = Other->SingleColorMode;
        MaxSize = Other->MaxSize;
    }
    TKLReportCustomValueVisualizer::Assign(Source);
}

void TKLReportGaugeVisualizer::DefineProperties(TFiler& Filer) {
    TKLReportCustomValueVisualizer::DefineProperties(Filer);
    // No opacity field stands behind these four keys: DisplayValue passes a fixed 255 with every
    // fill.
    DefineLegacyKey(Filer, u"GreenAreaColorOpacity");
    DefineLegacyKey(Filer, u"YellowAreaColorOpacity");
    DefineLegacyKey(Filer, u"RedAreaColorOpacity");
    DefineLegacyKey(Filer, u"MiddleColorOpacity");
}

void TKLReportGaugeVisualizer::ConvertToDifferentUnits(const TKLStyle* Style, TKLStyleUnits OldUnits,
                                                       TKLStyleUnits NewUnits) {
    TKLReportCustomValueVisualizer::ConvertToDifferentUnits(Style, OldUnits, NewUnits);
    // MaxSize is the only length added by this class; the area percentages are proportions and
    // need no conversion.
    MaxSize = TKLStyle::GetAsDifferentUnitsEx(MaxSize, OldUnits, NewUnits);
}

void TKLReportGaugeVisualizer::GetAngles(double& RedAngle, double& YellowAngle, double& GreenAngle) const {
    int Red = std::clamp(RedAreaPercent, 0, 100), Yellow = std::clamp(YellowAreaPercent, 0, 100);
    // Shares above 100 together are scaled down in proportion, and yellow takes the remainder so
    // that rounding cannot break the total. Red 80 and yellow 60 become 57 and 43, which leaves no
    // green.
    if (Red + Yellow > 100) {
        Red = int(Round(Red * 100.0 / (Red + Yellow)));
        Yellow = 100 - Red;
    }
    RedAngle = 1.8 * Red;
    YellowAngle = 1.8 * Yellow;
    // Green gets what is left: the default 33 and 33 give 59.4 degrees each and 61.2 for green.
    // Floating-point residue may remain where the exact answer is 0.
    GreenAngle = 180 - RedAngle - YellowAngle;
}

TSize TKLReportGaugeVisualizer::GetContentSize(const TSize& Size, const TKLStyle* Style,
                                               int DocumentPixelsPerInch) {
    // The dial is as wide as the shorter side and half as high, plus one pixel: 100 by 60 gives 60
    // by 31. The sums are 64-bit so that adding margins cannot overflow before ContentSize takes
    // them.
    const int S = std::max(1, std::min(Size.cx, Size.cy));
    int64_t Cx = S, Cy = int64_t(KLRRnd(S / 2.0)) + 1;
    if (MaxSize > 0) {
        const int64_t M = GetAsPixels(Style, MaxSize, DocumentPixelsPerInch);
        Cx = std::min(Cx, M + 2 * int64_t(GetAsPixels(Style, HMargin, DocumentPixelsPerInch)));
        Cy = std::min(Cy, M + 2 * int64_t(GetAsPixels(Style, VMargin, DocumentPixelsPerInch)));
    }
    return ContentSize(Cx, Cy);
}

void TKLReportGaugeVisualizer::DisplayValue(TCanvas& Canvas, const TRect& R, const TSize& Size,
                                            const Variant& Value, const TKLStyle* Style, bool, bool,
                                            const TKLScreenAndDevice* PSaD, int DocumentPixelsPerInch,
                                            TKLReportDrawingMode Mode, bool ContextFlag) {
    // Used in the modes that have no value to show; klrdmValue replaces it.
    double FillAngle = 120;
    if (Mode == klrdmValue) {
        long double Min, Max, V;
        if (!GetMMV(Min, Max, V, Value, false, true)) return;
        // Maps the range onto the half circle: with 0 to 100, the value 75 gives 135 degrees.
        FillAngle = double((V - Min) * 180 / (Max - Min));
        if (std::isnan(FillAngle)) FillAngle = 0;  // a value that is not a number fills nothing
    }
    const int Hm = GetAsDevicePixelsX(Style, HMargin, PSaD, DocumentPixelsPerInch);
    const int Vm = GetAsDevicePixelsY(Style, VMargin, PSaD, DocumentPixelsPerInch);
    const TSize Avail = AvailableBox(Size, Hm, Vm, MaxSize, Style, PSaD, DocumentPixelsPerInch);
    int W = Avail.cx, H = Avail.cy;
    EmbedSquare(W, H, W, H, 100, PSaD);
    // Only the upper half of the dial's square is placed; its lower half lies below the box.
    const TRect Box = GetVisualizerRect(R, W, KLRRnd(H / 2.0), Hm, Vm);
    // D is the box of the full circle, which the pies and arcs need even though they sweep only
    // 180 degrees of it.
    const TRect D(Box.Left, Box.Top, Box.Right, ClampToInt32(int64_t(Box.Top) + H));
    double RedAngle, YellowAngle, GreenAngle;
    GetAngles(RedAngle, YellowAngle, GreenAngle);

    TKLVisualizerDrawing Drawing(Canvas, ContextFlag);
    TKLGraphicInterface& GI = Drawing.GI();
    TKLGraphicContext* Context = Drawing.Context();
    GI.SetFill(Context, Color, 255);
    // The pen stays off for all the pies, so no lines appear between zones; it is set again only
    // for the outline.
    GI.SetPen(Context, clNone, 0, psClear);
    if (Color != clNone) GI.Pie(Context, D.Left, D.Top, D.Right, D.Bottom, 180, 180);

    if (Mode != klrdmDesign) {
        struct TZone {
            TColor Color;
            double Sweep;
        };
        TZone Zones[3] = {
            {GreenAreaColor, GreenAngle}, {YellowAreaColor, YellowAngle}, {RedAreaColor, RedAngle}};
        // Low values come first in the sweep, so swapping the outer zones puts red at the low end
        // and green at the high end.
        if (RedLowValues) std::swap(Zones[0], Zones[2]);
        // Remaining is the part of the fill not yet used, Offset the angle where the current zone
        // starts. With default areas, 135 degrees paint 61.2 of green, 59.4 of yellow and 14.4 of
        // red.
        double Remaining = FillAngle, Offset = 0;
        for (const TZone& Zone : Zones) {
            const double Sweep = std::min(Zone.Sweep, Remaining);
            // Skips zones the fill does not reach, and slivers left by rounding in GetAngles.
            if (Sweep >= 1e-8) {
                if (!SingleColorMode) {
                    GI.SetFill(Context, Zone.Color, 255);
                    // In single-colour mode the same 135 degrees are painted only at the red zone,
                    // from the dial's start, as 120.6 + 14.4.
                    GI.Pie(Context, D.Left, D.Top, D.Right, D.Bottom, 180 + Offset, Sweep);
                } else if (Remaining - Sweep <= 1.00000001) {
                    // The whole filled part in the colour of the zone where it ends.
                    GI.SetFill(Context, Zone.Color, 255);
                    GI.Pie(Context, D.Left, D.Top, D.Right, D.Bottom, 180, Offset + Sweep);
                }
            }
            Remaining -= Sweep;
            Offset += Zone.Sweep;
        }
    }

    // The middle is inset by a quarter on each side, so a dial 100 wide gets a middle from 25 to
    // 75. Painted over the zones, it turns them into a ring.
    const int W4 = KLRRnd(W / 4.0), H4 = KLRRnd(H / 4.0);
    const TRect Inner(ClampToInt32(int64_t(D.Left) + W4), ClampToInt32(int64_t(D.Top) + H4),
                      ClampToInt32(int64_t(D.Right) - W4), ClampToInt32(int64_t(D.Bottom) - H4));
    const bool HasMiddle = MiddleColor != clNone;
    if (HasMiddle) {
        GI.SetFill(Context, MiddleColor, 255);
        GI.Pie(Context, Inner.Left, Inner.Top, Inner.Right, Inner.Bottom, 180, 180);
    }

    // The outline comes last, because the fills would otherwise cover it.
    if (!HasOutline(LineColor, Mode)) return;
    GI.SetPen(Context, LineColor == clNone ? clSilver : LineColor,
              PSaD ? OneDevicePixel(PSaD, DocumentPixelsPerInch) : 1, psSolid);
    GI.Arc(Context, D, 180, 180);
    const int BaseY = ClampToInt32(int64_t(D.Top) + 2 * int64_t(H4));
    if (HasMiddle) {
        GI.Arc(Context, Inner, 180, 180);
        GI.Line(Context, D.Left, BaseY, Inner.Left, BaseY);
        GI.Line(Context, Inner.Right, BaseY, D.Right, BaseY);
    } else {
        GI.Line(Context, D.Left, BaseY, D.Right, BaseY);
    }
}
