// KLAWidthCombo.h — the owner-drawn line-width chooser: a combo box whose entries show a line of each
// width (KLALineWidths.h) with its caption.
#pragma once
#include "graphics/KLGraphics.h"
#include "kalamosactions/KLALineWidths.h"
#include "vcl/KLStdCtrls.h"

class TCanvas;

// Fills Combo with the width entries (WithNone: "no line" first) and makes it a fixed owner-drawn
// list that shows up to 20 entries; the entry chosen is none. Canvas is not used (the entries are
// measured when drawn).
void KLA_FillWidthComboBox(TComboBox* Combo, TCanvas* Canvas, bool WithNone, const TKLAControlPanel* Panel);
// Draws entry Index into Rect: the background in the highlight or window colour by State, a bar as
// thick as the width (at the canvas's resolution, at least one pixel) in Color, and the caption to
// its right. Combo is not used.
void KLA_DrawCmbWidthItem(TCanvas& Canvas, const TRect& Rect, int Index, bool WithNone, TColor Color,
                          TOwnerDrawState State, const TKLAControlPanel* Panel, TComboBox* Combo);
