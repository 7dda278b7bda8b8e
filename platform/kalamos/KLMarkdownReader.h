// KLMarkdownReader.h — reading a Markdown subset into a document: paragraphs, headings (#..######),
// bold (** or __), italic (* or _), bulleted (-, *, +) and numbered (1.) lists, and tables of
// "|"-separated cells with a "---" separator row, hard line breaks (a line ending in two spaces or a
// backslash) and pictures (![alt](file), read through Files; left out without it or when it refuses).
// Headings get the "Heading N" paragraph styles. Styles it needs are added to the document's sheet.
#pragma once
#include "KLData.h"
#include "KLTemplateFiles.h"

void KLLoadMarkdown(TCustomKLData& Data, const UnicodeString& Text, const TKLDocumentFileReader& Files = {});
