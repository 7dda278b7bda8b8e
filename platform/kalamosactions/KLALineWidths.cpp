/*
 * Converts between chooser indexes, widths in points and lengths in a style's units. The other
 * functions build on KLA_GetWidthEntryPoints, which hides the shift that a leading "no line" entry
 * causes.
 */
#include "KLALineWidths.h"

#include <cmath>
#include <iterator>

#include "kalamosactions/KLAStrings.h"
#include "rtl/KLFormat.h"

namespace {
constexpr double WidthsInPoints[] = {0.25, 0.5, 0.75, 1, 1.5, 2.25, 3, 4.5, 6};
constexpr int WidthCount = int(std::size(WidthsInPoints));
}  // namespace

int KLA_GetWidthEntryCount(bool WithNone) {
    return WidthCount + (WithNone ? 1 : 0);
}

double KLA_GetWidthEntryPoints(int Index, bool WithNone) {
    // With the "no line" entry, index 1 becomes 0 and gives 0.25, while index 0 becomes -1 and
    // gives 0.
    const int i = WithNone ? Index - 1 : Index;
    return i >= 0 && i < WidthCount ? WidthsInPoints[i] : 0;
}

TKLStyleLength KLA_GetComboBorderWidth2(int Index, bool WithNone, const TKLStyle& Style,
                                        const TKLAControlPanel*) {
    const double Points = KLA_GetWidthEntryPoints(Index, WithNone);
    if (Points <= 0) return 0;
    // A thin line could convert to 0 units and vanish, hence the minimum of 1.
    return std::max(1, Style.KLUnitsToUnits(Points, klunPoints));
}

int KLA_GetComboBorderItemIndex(TKLStyleLength Width, bool WithNone, const TKLStyle& Style, int Count,
                                const TKLAControlPanel* Panel) {
    Count = std::min(Count, KLA_GetWidthEntryCount(WithNone));
    if (Count <= 0) return -1;
    if (Width <= 0 && WithNone) return 0;
    // A visible width skips "no line" unless that is the sole entry. The strict comparison below
    // keeps the earlier, thinner entry when two are equally near.
    int Best = WithNone && Count > 1 ? 1 : 0;
    for (int i = Best; i < Count; ++i)
        if (std::abs(KLA_GetComboBorderWidth2(i, WithNone, Style, Panel) - Width) <
            std::abs(KLA_GetComboBorderWidth2(Best, WithNone, Style, Panel) - Width))
            Best = i;
    return Best;
}

UnicodeString KLA_GetWidthEntryCaption(int Index, bool WithNone, const TKLAControlPanel* Panel) {
    if (WithNone && Index == 0) return u"None";
    return KLFormatW(u"%g %s",
                     {KLA_GetWidthEntryPoints(Index, WithNone), KLA_GetUnitsName(klunPoints, false, Panel)});
}
