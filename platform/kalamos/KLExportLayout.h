// KLExportLayout.h — what the RTF and DOCX writers decide alike: the widths of a table's columns
// and the pieces of a list level's number pattern.
#pragma once
#include <vector>

#include "rtl/KLUnicode.h"

class TKLTableItemInfo;

// The page the RTF and DOCX writers declare, in twips: A4 with 2 cm margins, header and footer
// 1.25 cm from the edge.
constexpr int KLExportPageWidthTwips = 11906, KLExportPageHeightTwips = 16838;
constexpr int KLExportMarginTwips = 1134, KLExportHeaderTwips = 709;
// The text width of that page: the room of a table in the main text.
constexpr int KLExportTextTwips = KLExportPageWidthTwips - 2 * KLExportMarginTwips;
static_assert(KLExportTextTwips == 9638);

// Column widths in twips: the table's stated widths, the rest sharing what is left of the table's
// width (of the room it is in, AvailableTwips, when it has none), at least 300 twips each.
std::vector<int> KLTableColumnTwips(const TKLTableItemInfo& Table, int AvailableTwips = KLExportTextTwips);

// A list level pattern ("%0:s." style) as literal text and level-number places.
struct TKLListPatternPiece {
    int Level = -1;  // >= 0: the number of that level (0-based); -1: Text
    UnicodeString Text;
};
std::vector<TKLListPatternPiece> KLSplitListPattern(const UnicodeString& Pattern);
