// KLReportShapeProp.cpp — the shape properties dialog's values and the changes they make.
#include "KLReportShapeProp.h"

#include <algorithm>
#include <cmath>

#include "KLReportShapeItem.h"

TKLShapePropValues KLShapePropValuesOf(const TKLShapeItemInfo& Item, const TKLStyle& Style,
                                       const TKLShapePropUnits& Units, int AlignEntryCount) {
    TKLShapePropValues V;
    // An alignment the list cannot show becomes -1, which KLShapePropWrites skips, so the item
    // keeps its own value unless the user picks another.
    V.AlignTo = Item.VAlign >= 0 && Item.VAlign < AlignEntryCount ? Item.VAlign : -1;
    if (Item.VShiftAbs) {
        V.VShiftType = klsstLength;
        V.VShift = Style.GetAsKLUnitsEx(Item.VShift, Units.Fine);
    } else {
        V.VShiftType = klsstPercent;
        V.VShift = std::clamp(Item.VShift, -KLShapeShiftPercentLimit, KLShapeShiftPercentLimit);
    }
    V.Width = Style.GetAsKLUnitsEx(Item.Width, Units.Display);
    V.Height = Style.GetAsKLUnitsEx(Item.Height, Units.Display);
    V.EqualSides = Item.EqualSides;
    V.Spacing = Style.GetAsKLUnitsEx(Item.Spacing, Units.Fine);
    V.OuterHSpacing = Style.GetAsKLUnitsEx(Item.HSpacing, Units.Fine);
    V.OuterVSpacing = Style.GetAsKLUnitsEx(Item.VSpacing, Units.Fine);
    V.Alt = Item.Alt;
    V.Hint = Item.GetHint();
    V.BackgroundColor = Item.BackgroundColor;
    V.BackgroundOpacity = Item.BackgroundOpacity;
    V.BorderColor = Item.BorderColor;
    // Border and line widths are passed on unconverted in both directions, because their lists
    // already hold style units.
    V.BorderWidth = Item.BorderWidth;
    const TKLReportShapeProperties& P = Item.ShapeProperties();
    // A kind the renderer does not know gets the same -1 treatment as the alignment.
    V.Shape = KLRIsValidShape(P.Shape()) ? P.Shape() : -1;
    V.PointCount = P.PointCount();
    V.MiddlePercent = P.MiddlePercent();
    V.Rotation = P.StartAngle();
    V.LineColor = Item.LineColor;
    V.LineUsesFillColor = Item.LineUsesFillColor;
    V.LineWidth = Item.LineWidth;
    V.Gradient = Item.GradientType;
    V.StartColor = Item.StartColor;
    V.Color = Item.Color;
    V.Opacity = Item.Opacity;
    return V;
}

// The values are not compared with the item's current ones. Optional values and list entries are
// skipped when empty; colours, opacities, flags and texts have no empty state, so they are written
// each time.
std::vector<TKLShapePropWrite> KLShapePropWrites(const TKLShapePropValues& V, const TKLStyle& Style,
                                                 const TKLShapePropUnits& Units) {
    std::vector<TKLShapePropWrite> W;
    auto Int = [&W](int Id, int Value) { W.push_back({Id, Value, false, UnicodeString()}); };
    auto Text = [&W](int Id, const UnicodeString& Value) { W.push_back({Id, 0, true, Value}); };
    auto Display = [&](long double L) { return Style.KLUnitsToUnits(L, Units.Display); };
    auto Fine = [&](long double L) { return Style.KLUnitsToUnits(L, Units.Fine); };
    // std::round takes halves away from zero: 12.5 becomes 13 and -12.5 becomes -13.
    auto Whole = [](long double L) { return static_cast<int>(std::round(L)); };

    if (V.AlignTo >= 0) Int(kleipVAlign, V.AlignTo);
    if (V.Width) Int(kleipImageWidth, Display(*V.Width));
    if (V.Height) Int(kleipImageHeight, Display(*V.Height));
    if (V.VShift) {
        const bool Length = V.VShiftType == klsstLength;
        // The kind of shift goes first, so that the number after it is stored under the meaning it
        // was converted for: a length goes through Fine into style units, a percent is only
        // rounded.
        Int(kleipVShiftAbs, Length ? 1 : 0);
        Int(kleipVShift, Length ? Fine(*V.VShift) : Whole(*V.VShift));
    }
    Int(klsipEqualSides, V.EqualSides ? 1 : 0);
    if (V.Spacing) Int(kleipSpacing, Fine(*V.Spacing));
    if (V.OuterHSpacing) Int(kleipHSpacing, Fine(*V.OuterHSpacing));
    if (V.OuterVSpacing) Int(kleipVSpacing, Fine(*V.OuterVSpacing));
    Text(klesipAlt, V.Alt);
    Text(klesipHint, V.Hint);
    Int(kleipBackgroundColor, V.BackgroundColor);
    Int(klsipBackgroundOpacity, V.BackgroundOpacity);
    Int(kleipBorderColor, V.BorderColor);
    if (V.BorderWidth) Int(kleipBorderWidth, *V.BorderWidth);
    Int(klsipShapeColor, V.Color);
    Int(klsipShapeOpacity, V.Opacity);
    Int(klsipStartShapeColor, V.StartColor);
    Int(klsipLineColor, V.LineColor);
    if (V.LineWidth) Int(klsipLineWidth, *V.LineWidth);
    Int(klsipLineUsesFillColor, V.LineUsesFillColor ? 1 : 0);
    if (V.Gradient >= 0) Int(klsipGradientType, V.Gradient);
    if (V.Shape >= 0) Int(klsipShape, V.Shape);
    if (V.PointCount) Int(klsipPointCount, *V.PointCount);
    if (V.MiddlePercent) Int(klsipMiddlePercent, *V.MiddlePercent);
    // 22.5 degrees is written as 2250.
    if (V.Rotation) Int(klsipStartAngle, Whole(*V.Rotation * 100));
    return W;
}

// The height is shown in display units and a length shift in fine units: the height is taken into
// fine units before the two are compared.
namespace {
long double HeightInFineUnits(long double Height, const TKLShapePropUnits& Units) {
    return Height * KLUnitsPerInch(Units.Fine) / KLUnitsPerInch(Units.Display);
}
}  // namespace

long double KLShapeShiftToPercent(long double Length, long double Height, const TKLShapePropUnits& Units) {
    // Keeps a zero or negative height out of the division below. Otherwise, a shift of 10 mm on a
    // height of 5 cm gives 10 * 100 / 50 = 20 percent.
    if (Height <= 0.1L) return 0;
    return std::round(Length * 100 / HeightInFineUnits(Height, Units));
}

long double KLShapeShiftToLength(long double Percent, long double Height, const TKLShapePropUnits& Units) {
    // No guard is needed, as the height is only multiplied. Rounding to whole fine units means
    // that switching the type back and forth can move the value: 25 percent of 1.5 cm is 3.75 mm,
    // shown as 4, which converts back to 27 percent.
    return std::round(Percent * HeightInFineUnits(Height, Units) / 100);
}
