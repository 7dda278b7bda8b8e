// KLExportLayout.h — what the RTF, DOCX and HTML writers decide alike: the widths of a table's
// columns, the pieces of a list level's number pattern, page lengths and heading styles.
#pragma once
#include <vector>

#include "KLPageSetup.h"
#include "rtl/KLUnicode.h"

class TKLTableItemInfo;

// Column widths in twips: the table's stated widths (for a column without one, the widest best width
// of its one-column cells with their padding and border), the rest sharing what is left of the table's width
// (of the room it is in, AvailableTwips, when it has none), at least 300 twips each.
std::vector<int> KLTableColumnTwips(const TKLTableItemInfo& Table, int AvailableTwips);

// A list level pattern ("%0:s." style) as literal text and level-number places.
struct TKLListPatternPiece {
    int Level = -1;  // >= 0: the number of that level (0-based); -1: Text
    UnicodeString Text;
};
std::vector<TKLListPatternPiece> KLSplitListPattern(const UnicodeString& Pattern);

// Page lengths (hundredths of a millimetre) as twips, rounded to nearest, and back, rounded to a tenth
// of a millimetre so that metric paper sizes and margins come back as they were.
int KLPageLengthToTwips(int Length);
int KLTwipsToPageLength(int Twips);
// The width between the margins of a page, in twips: the room of a table in the main text.
int KLTextRoomTwips(const TKLPageSetup& Setup);

// The level (1 to 9) of a paragraph style named as the formats' built-in headings ("Heading 1"), 0
// for any other name.
int KLHeadingLevel(const UnicodeString& StyleName);
// The name of the built-in heading of a level (1 to 9).
UnicodeString KLHeadingStyleName(int Level);
// The name a paragraph keeps for a format's paragraph style: the built-in headings under their usual
// names ("heading 1" is kept as "Heading 1"), other styles under their own, the normal style under none.
UnicodeString KLKeptStyleName(const UnicodeString& FormatName);
