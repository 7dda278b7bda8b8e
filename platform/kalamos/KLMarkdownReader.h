// KLMarkdownReader.h — reading a Markdown subset into a document: paragraphs, headings (#..######),
// bold (** or __), italic (* or _), bulleted (-, *, +) and numbered (1.) lists, and tables of
// "|"-separated cells with a "---" separator row. Styles it needs are added to the document's sheet.
#pragma once
#include "KLData.h"

void KLLoadMarkdown(TCustomKLData& Data, const UnicodeString& Text);
