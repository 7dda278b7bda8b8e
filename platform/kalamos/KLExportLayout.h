// KLExportLayout.h — what the RTF and DOCX writers decide alike: the widths of a table's columns
// and the pieces of a list level's number pattern.
#pragma once
#include <vector>

#include "rtl/KLUnicode.h"

class TKLTableItemInfo;

// The text width of an A4 page with 2 cm margins, in twips: the room of a table in the main text.
constexpr int KL_EXPORT_TEXT_TWIPS = 9638;

// Column widths in twips: the table's stated widths, the rest sharing what is left of the table's
// width (of the room it is in, AvailableTwips, when it has none), at least 300 twips each.
std::vector<int> KLTableColumnTwips(const TKLTableItemInfo& Table, int AvailableTwips = KL_EXPORT_TEXT_TWIPS);

// A list level pattern ("%0:s." style) as literal text and level-number places.
struct TKLListPatternPiece {
    int Level = -1;  // >= 0: the number of that level (0-based); -1: Text
    UnicodeString Text;
};
std::vector<TKLListPatternPiece> KLSplitListPattern(const UnicodeString& Pattern);
