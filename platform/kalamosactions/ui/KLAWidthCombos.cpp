// KLAWidthCombos.cpp — the line-width lists.
#include "kalamosactions/ui/KLAWidthCombos.h"

#include <array>

#include "kalamosactions/KLAStrings.h"
#include "kalamosactions/ui/KLAControlUtils.h"
#include "rtl/KLStrings.h"

namespace {
// The position in this array is the entry index used by the combo box, the lookups and the
// drawing. Since 0 is not among the widths, KLA_GetWidthEntryPixels can use 0 for an index out of
// range.
constexpr std::array<int, 8> Widths{1, 2, 3, 4, 5, 6, 8, 10};
}

int KLA_GetWidthEntryCount() {
    return static_cast<int>(Widths.size());
}

int KLA_GetWidthEntryPixels(int Index) {
    return Index >= 0 && Index < KLA_GetWidthEntryCount() ? Widths[static_cast<size_t>(Index)] : 0;
}

void KLA_FillWidthComboBox(TControl* Combo, const TKLAControlPanel* Panel) {
    // Emptying the list first lets the box be filled again without doubling its entries.
    ClearXBoxItems(Combo);
    for (int W : Widths)
        XBoxItemsAddObject(Combo, KLIntToStrW(W) + u" " + KLA_GetUnitsNameAsIs(klunPixels, false, Panel),
                           nullptr);
}

int KLA_GetComboBorderItemIndex(int Width, const TKLStyle& Style) {
    // The comparison is exact and made in the style's units, so a width equal to 7 pixels finds no
    // entry unless rounding makes it equal to a neighbour. If two entries convert to the same
    // value, the lower index wins.
    for (int I = 0; I < KLA_GetWidthEntryCount(); ++I)
        if (KLA_GetComboBorderWidth2(I, Style) == Width) return I;
    return -1;
}

int KLA_GetComboBorderWidth2(int Index, const TKLStyle& Style) {
    return Style.StandardPixelsToUnits(KLA_GetWidthEntryPixels(Index));
}

void KLA_DrawCmbWidthItem(TCanvas& Canvas, const TRect& Rect, int Index, TColor Color,
                          TOwnerDrawState State) {
    const bool Selected = (State & odSelected) != 0;
    Canvas.Brush.Style = bsSolid;
    Canvas.Brush.Color = Selected ? clHighlight : clWindow;
    Canvas.FillRect(Rect);
    // An index out of range gives 0 pixels and ends after the background.
    const int Pixels = TKLStyle::StandardPixelsToPixels(KLA_GetWidthEntryPixels(Index), Canvas.PixelsPerInch);
    if (Pixels <= 0) return;
    // Centres the line: a 4-pixel line in a 20-pixel row starts 8 pixels down.
    const int Top = Rect.Top + static_cast<int>(Rect.Height() - Pixels) / 2;
    Canvas.Brush.Color = Selected ? clHighlightText : Color;
    Canvas.FillRect(TRect(Rect.Left + 4, Top, Rect.Right - 4, Top + Pixels));
}
