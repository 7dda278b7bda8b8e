// KLExportLayout.h — what the RTF and DOCX writers decide alike: the widths of a table's columns
// and the pieces of a list level's number pattern.
#pragma once
#include <vector>

#include "rtl/KLUnicode.h"

class TKLTableItemInfo;

// Column widths in twips: the table's stated widths, the rest sharing what is left of the table's
// width (of the page's text width when it has none), at least 300 twips each.
std::vector<int> KLTableColumnTwips(const TKLTableItemInfo& Table);

// A list level pattern ("%0:s." style) as literal text and level-number places.
struct TKLListPatternPiece {
    int Level = -1;  // >= 0: the number of that level (0-based); -1: Text
    UnicodeString Text;
};
std::vector<TKLListPatternPiece> KLSplitListPattern(const UnicodeString& Pattern);
