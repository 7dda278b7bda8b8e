// KLRTFReader.h — reading RTF into a document: paragraphs with alignment, indents and spacing, text
// styles (font, size, bold, italic, underline, strike-out, colours), line and page breaks, tabs,
// lists, tables (merged cells, cell colours, nested tables, cell borders, padding, header rows), PNG
// and JPEG pictures, the page setup, the page header and footer (PAGE fields and \chpgn as page
// numbers), heading styles of the style sheet and HYPERLINK fields as links. Destinations it does
// not know are skipped; other fields keep their result text; objects and links are never followed.
#pragma once
#include <string_view>

#include "KLData.h"

// Replaces the content of Data. Raises EKalamosError (Data and its style sheet unchanged) when the
// bytes are not RTF, the groups do not balance, or limits are passed.
void KLLoadRTF(TCustomKLData& Data, std::string_view Bytes);
