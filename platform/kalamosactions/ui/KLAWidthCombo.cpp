#include "kalamosactions/ui/KLAWidthCombo.h"

#include <algorithm>
#include <cmath>

#include "graphics/KLCanvas.h"

namespace {
constexpr int Margin = 4;
constexpr int CaptionRoom = 56;  // 96-dpi pixels kept for the caption at the right
}  // namespace

void KLA_FillWidthComboBox(TComboBox* Combo, TCanvas*, bool WithNone, const TKLAControlPanel* Panel) {
    if (!Combo) return;
    Combo->SetStyle(csOwnerDrawFixed);
    Combo->SetDropDownCount(20);
    TStrings& Items = Combo->Items();
    Items.Clear();
    for (int i = 0; i < KLA_GetWidthEntryCount(WithNone); ++i)
        Items.Add(KLA_GetWidthEntryCaption(i, WithNone, Panel));
    Combo->SetItemIndex(-1);
}

void KLA_DrawCmbWidthItem(TCanvas& Canvas, const TRect& Rect, int Index, bool WithNone, TColor Color,
                          TOwnerDrawState State, const TKLAControlPanel* Panel, TComboBox*) {
    const bool Selected = State & odSelected;
    Canvas.FillRectAlpha(Rect, Selected ? clHighlight : clWindow, 255);
    const int Ppi = Canvas.PixelsPerInch > 0 ? Canvas.PixelsPerInch : 96;
    const int M = KLConvertFrom96DPI(Margin, Ppi);
    const int TextLeft = std::max(Rect.Left + M, Rect.Right - KLConvertFrom96DPI(CaptionRoom, Ppi));
    const double Points = KLA_GetWidthEntryPoints(Index, WithNone);
    if (Points > 0 && Color != clNone) {
        const int Thickness = std::max(1, int(std::lround(Points * Ppi / 72)));
        const int Top = (Rect.Top + Rect.Bottom - Thickness) / 2;
        Canvas.FillRectAlpha(TRect(Rect.Left + M, Top, TextLeft - M, Top + Thickness), Color, 255);
    }
    const UnicodeString Caption = KLA_GetWidthEntryCaption(Index, WithNone, Panel);
    Canvas.Font.Color = Selected ? clHighlightText : clWindowText;
    Canvas.Brush.Style = bsClear;
    Canvas.TextOut(Points > 0 ? TextLeft : Rect.Left + M,
                   (Rect.Top + Rect.Bottom - Canvas.TextHeight(Caption)) / 2, Caption);
}
