// KLReportShapeProp.h — what the shape properties dialog shows of a shape item, and the changes its values
// make to the item, without the window.
//
// The dialog shows sizes in the control panel's display units, paddings, spacings and a shift given as
// a length in its fine units, border and line widths as entries of width lists (whose widths are in the
// document's style units), and the rotation in degrees. A value left empty (std::nullopt, -1 for a
// list) changes nothing.
#pragma once
#include <optional>
#include <vector>

#include "KLReportTypes.h"
#include "kalamos/KLStyle.h"

class TKLShapeItemInfo;

// The units the dialog shows lengths in.
struct TKLShapePropUnits {
    TKLUnits Display = klunCm;  // width and height
    TKLUnits Fine = klunMm;     // padding, outer spacings, a shift given as a length
};

// The shift is given in percent of the item's height, or as a length in fine units.
enum TKLShapeShiftType { klsstPercent = 0, klsstLength = 1 };
// The shift's range in percent.
constexpr int KLShapeShiftPercentLimit = 500;

struct TKLShapePropValues {
    int AlignTo = -1;  // the vertical alignment entry
    std::optional<long double> VShift;
    TKLShapeShiftType VShiftType = klsstPercent;
    std::optional<long double> Width, Height;  // display units
    bool EqualSides = true;
    std::optional<long double> Spacing, OuterHSpacing, OuterVSpacing;  // fine units
    UnicodeString Alt, Hint;
    TColor BackgroundColor = clNone;
    TKLOpacity BackgroundOpacity = 100000;
    TColor BorderColor = clBlack;
    std::optional<int> BorderWidth;  // style units
    int Shape = -1;                  // the shape kind's entry
    std::optional<int> PointCount, MiddlePercent;
    std::optional<long double> Rotation;  // degrees
    TColor LineColor = clBlack;
    bool LineUsesFillColor = false;
    std::optional<int> LineWidth;  // style units
    int Gradient = -1;             // TKLGradientType's entry
    TColor StartColor = clWhite;   // fill colour 1
    TColor Color = 0xC68E63;       // fill colour 2
    TKLOpacity Opacity = 100000;
};

// The item's values as the dialog shows them. An alignment ordinal that is not below AlignEntryCount
// shows none; a percent shift is limited to the shift's range.
TKLShapePropValues KLShapePropValuesOf(const TKLShapeItemInfo& Item, const TKLStyle& Style,
                                       const TKLShapePropUnits& Units, int AlignEntryCount);

// One change of the current item: an integer property, or a text property (IsText), by id.
struct TKLShapePropWrite {
    int Id;
    int Value = 0;
    bool IsText = false;
    UnicodeString Text;
    friend bool operator==(const TKLShapePropWrite&, const TKLShapePropWrite&) = default;
};

// The changes the dialog's values make, in the order they are applied: alignment, size, shift (whether
// it is absolute, then its value), equal sides, padding and outer spacings, alternative text and hint,
// background, border, and the shape's colours, line, gradient, kind and geometry. Lengths are
// converted into Style's units; the rotation is stored in hundredths of a degree.
std::vector<TKLShapePropWrite> KLShapePropWrites(const TKLShapePropValues& Values, const TKLStyle& Style,
                                                 const TKLShapePropUnits& Units);

// The shift shown again when its type changes, for an item Height high (display units): percent of the
// height, or a length in fine units. A height of 0.1 or less gives a shift of 0 percent.
long double KLShapeShiftToPercent(long double Length, long double Height, const TKLShapePropUnits& Units);
long double KLShapeShiftToLength(long double Percent, long double Height, const TKLShapePropUnits& Units);
