// KLALineWidths.h — the line widths that the actions library's width choosers offer, and their
// lengths in a style sheet's units.
//
// The entries are fixed widths in points (0.25 to 6), optionally preceded by a "no line" entry of
// width 0. A chooser shows them in order; a length maps back to the entry nearest to it.
#pragma once
#include "kalamos/KLStyle.h"

class TKLAControlPanel;

// The entries of a chooser (WithNone: a "no line" entry first).
int KLA_GetWidthEntryCount(bool WithNone);
// The width of entry Index in points; 0 for the "no line" entry and for an index out of range.
double KLA_GetWidthEntryPoints(int Index, bool WithNone);
// The width of entry Index in Style's units; a visible width is at least one unit.
TKLStyleLength KLA_GetComboBorderWidth2(int Index, bool WithNone, const TKLStyle& Style,
                                        const TKLAControlPanel* Panel);
// The entry nearest to Width (in Style's units) among the first Count entries; -1 when Count is 0.
// A width of 0 or less chooses the "no line" entry when there is one.
int KLA_GetComboBorderItemIndex(TKLStyleLength Width, bool WithNone, const TKLStyle& Style, int Count,
                                const TKLAControlPanel* Panel);
// The caption of entry Index ("0.75 pt"; the "no line" entry "None").
UnicodeString KLA_GetWidthEntryCaption(int Index, bool WithNone, const TKLAControlPanel* Panel);
