// KLAWidthCombos.h — the lists of line widths that the actions library's dialogs offer for borders and
// outlines: owner-drawn entries, each showing a line of its width.
//
// The entries are widths of 1, 2, 3, 4, 5, 6, 8 and 10 pixels at 96 pixels per inch; a document keeps
// them in its style's units.
#pragma once
#include "kalamos/KLStyle.h"
#include "vcl/KLStdCtrls.h"

class TKLAControlPanel;

// The number of entries, and the width of entry Index in 96-dpi pixels (0 out of range).
int KLA_GetWidthEntryCount();
int KLA_GetWidthEntryPixels(int Index);
// Fills an owner-drawn combo box with the entries (their texts name the widths); none is chosen.
void KLA_FillWidthComboBox(TControl* Combo, const TKLAControlPanel* Panel);
// The entry of exactly Width (in Style's units), -1 when no entry has that width.
int KLA_GetComboBorderItemIndex(int Width, const TKLStyle& Style);
// The width of entry Index in Style's units; 0 out of range.
int KLA_GetComboBorderWidth2(int Index, const TKLStyle& Style);
// Paints entry Index into Rect: the background (highlighted when State holds odSelected) and a line of
// the entry's width at the canvas's resolution, in Color.
void KLA_DrawCmbWidthItem(TCanvas& Canvas, const TRect& Rect, int Index, TColor Color, TOwnerDrawState State);
