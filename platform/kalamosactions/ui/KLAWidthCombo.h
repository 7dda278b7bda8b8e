// KLAWidthCombo.h — the line-width chooser of the dialogs: an owner-drawn combo box whose entries are
// line widths, each drawn as a line of that width, and the lookups between entries and widths in a
// document style's units.
#pragma once
#include "kalamos/KLStyle.h"
#include "vcl/KLStdCtrls.h"

class TKLAControlPanel;

// The widths the chooser offers, in 96-dpi pixels; 0 is no line.
constexpr int KLAWidthComboWidths[] = {0, 1, 2, 3, 4, 5, 6, 8, 10};
constexpr int KLAWidthComboCount = sizeof(KLAWidthComboWidths) / sizeof(KLAWidthComboWidths[0]);

// Gives the combo box one blank entry per width. Canvas and Reserved are kept for the signature (the
// entries' look needs no measuring); Panel gives the texts.
void KLA_FillWidthComboBox(TControl* ComboBox, TCanvas* Canvas, bool Reserved, const TKLAControlPanel* Panel);
// The entry whose width is nearest to Width (in Style's units) among the first Count entries.
int KLA_GetComboBorderItemIndex(TKLStyleLength Width, bool Reserved, const TKLStyle& Style, int Count,
                                const TKLAControlPanel* Panel);
// The width of entry Index in Style's units (0 for an index out of range); the inverse of
// KLA_GetComboBorderItemIndex.
TKLStyleLength KLA_GetComboBorderWidth2(int Index, bool Reserved, const TKLStyle& Style,
                                        const TKLAControlPanel* Panel);
// Draws entry Index: its width as a number of pixels and a line of that width in Color.
void KLA_DrawCmbWidthItem(TCanvas& Canvas, const TRect& Rect, int Index, bool Reserved, TColor Color,
                          TOwnerDrawState State, const TKLAControlPanel* Panel, const TControl* ComboBox);
