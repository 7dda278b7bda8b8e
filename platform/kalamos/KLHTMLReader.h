// KLHTMLReader.h — reading HTML into a document, as applications keep it in database fields:
// paragraphs and headings, text styles from tags, inline styles and simple class and tag rules of
// style sheets, line breaks, horizontal lines, lists, tables with spanned cells and cell colours,
// and pictures embedded as data: URIs. Scripts are dropped; links and pictures outside the document
// are never fetched.
#pragma once
#include <string_view>

#include "KLControl.h"

// Replaces the content of Data. Raises EKalamosError (Data and its style sheet unchanged) for binary
// data, markup cut short (an unterminated tag or comment), or nesting beyond the limits. Encoding
// decodes the bytes as for plain text (auto: byte-order mark, else UTF-8 when valid, else Windows-1252).
void KLLoadHTML(TCustomKLData& Data, std::string_view Bytes, TKLYesNoAuto Encoding = klynaAuto);
