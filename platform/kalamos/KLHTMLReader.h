// KLHTMLReader.h — reading HTML into a document, as applications keep it in database fields:
// paragraphs and headings, text styles from tags, inline styles and simple class and tag rules of
// style sheets, line breaks, horizontal lines, lists, tables with spanned cells and cell colours,
// headings as "Heading N" paragraph styles, links, header rows, borders and padding of tables, page
// breaks, the @page rule, and pictures embedded as data: URIs or read through a file reader. Scripts
// are dropped; links and pictures outside the document are never fetched.
#pragma once
#include <string_view>

#include "KLControl.h"
#include "KLTemplateFiles.h"

// Replaces the content of Data. Raises EKalamosError (Data and its style sheet unchanged) for binary
// data, markup cut short (an unterminated tag or comment), or nesting beyond the limits. Encoding
// decodes the bytes as for plain text (auto: byte-order mark, else UTF-8 when valid, else Windows-1252).
// Files, when given, reads the pictures the page names by file (a picture it refuses is left out).
void KLLoadHTML(TCustomKLData& Data, std::string_view Bytes, TKLYesNoAuto Encoding = klynaAuto,
                const TKLDocumentFileReader& Files = {});
