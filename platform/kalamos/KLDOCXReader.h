// KLDOCXReader.h — reading a DOCX package into a document: paragraphs with alignment, indents,
// spacing and page breaks, runs with their formatting (direct, and from paragraph and character
// styles), line breaks, tabs, numbered and bulleted lists, tables with merged and shaded cells (nested
// too, with their borders, padding and repeated header rows) and inline pictures kept in the package;
// the page setup, the default page header and footer (with PAGE fields as page numbers), heading
// style names and links (by relationship or HYPERLINK field). Neighbouring runs of one formatting
// become one text. The package is read with a byte budget; parts and pictures outside the package
// (external relationships, links) are never fetched.
#pragma once
#include <string_view>

#include "KLData.h"

// Replaces the content of Data. Raises EKalamosError (Data and its style sheet unchanged) when the
// bytes are not a readable package, the document part is missing or malformed, or limits are passed.
void KLLoadDocX(TCustomKLData& Data, std::string_view Bytes);
