/*
 * Backs an owner-drawn combo box of line widths: the fill routine gives the control blank entries,
 * and the draw routine paints what is seen for each of them. The entry index is the only link
 * between the control, the width table and the two lookups, so all of them depend on the table's
 * order. Lookups work in the style's units, while drawing scales the table's 96-dpi pixels by the
 * control's resolution.
 */
#include "kalamosactions/ui/KLAWidthCombo.h"

#include <cstdlib>
#include <string>

#include "graphics/KLCanvas.h"
#include "kalamosactions/ui/KLAControlUtils.h"

void KLA_FillWidthComboBox(TControl* ComboBox, TCanvas*, bool, const TKLAControlPanel*) {
    TStringList Items;
    for (int I = 0; I < KLAWidthComboCount; ++I) Items.Add(UnicodeString());
    SetXBoxItems2(ComboBox, Items);
}

int KLA_GetComboBorderItemIndex(TKLStyleLength Width, bool, const TKLStyle& Style, int Count,
                                const TKLAControlPanel* Panel) {
    int Best = 0;
    // The value -1 means that no entry has been measured yet. A tie keeps the earlier entry: a
    // width exactly midway between those for 6 and 8 pixels gives the 6-pixel one. With Count at 0
    // the answer is 0.
    long long BestGap = -1;
    for (int I = 0; I < std::min(Count, KLAWidthComboCount); ++I) {
        long long Gap =
            std::llabs(static_cast<long long>(KLA_GetComboBorderWidth2(I, false, Style, Panel)) - Width);
        if (BestGap < 0 || Gap < BestGap) {
            Best = I;
            BestGap = Gap;
        }
    }
    return Best;
}

TKLStyleLength KLA_GetComboBorderWidth2(int Index, bool, const TKLStyle& Style, const TKLAControlPanel*) {
    if (Index < 0 || Index >= KLAWidthComboCount) return 0;
    return Style.StandardPixelsToUnits(KLAWidthComboWidths[Index]);
}

void KLA_DrawCmbWidthItem(TCanvas& Canvas, const TRect& Rect, int Index, bool, TColor Color,
                          TOwnerDrawState State, const TKLAControlPanel*, const TControl* ComboBox) {
    // The closed part of the combo box is painted in plain colours even when its entry is
    // selected.
    const bool Selected = (State & odSelected) && !(State & odComboBoxEdit);
    Canvas.Pen.Style = psClear;
    Canvas.Brush.Style = bsSolid;
    Canvas.Brush.Color = Selected ? clHighlight : clWindow;
    Canvas.FillRect(Rect);
    // The background is already painted here, so an index outside the table leaves an empty row.
    if (Index < 0 || Index >= KLAWidthComboCount) return;
    const int Ppi = ComboBox ? ComboBox->PixelsPerInch() : 96;
    const int Width = KLAWidthComboWidths[Index];
    std::string Text = std::to_string(Width) + " px";
    Canvas.Font.Color = Selected ? clHighlightText : clWindowText;
    // The text column is 48 pixels at 96 dpi, so 72 at 144 dpi.
    TRect TextBox(Rect.Left + 4, Rect.Top, Rect.Left + 4 + 48 * Ppi / 96, Rect.Bottom);
    Canvas.DrawText(UnicodeString(Text.begin(), Text.end()), TextBox, tfSingleLine | tfVCenter | tfLeft);
    if (Width == 0) return;
    // The division truncates, and the minimum of 1 keeps a thin line visible below 96 dpi.
    const int Thickness = std::max(1, Width * Ppi / 96);
    const int Top = (Rect.Top + Rect.Bottom - Thickness) / 2;
    Canvas.Brush.Color = Color == clNone ? clWindowText : Color;
    Canvas.FillRect(TRect(TextBox.Right + 4, Top, Rect.Right - 6, Top + Thickness));
}
