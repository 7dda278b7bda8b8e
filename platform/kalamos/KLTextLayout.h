// KLTextLayout.h — paragraphs through Pango: the paragraph's items become one Pango layout (text runs
// with their fonts, sizes, styles and colours; tabs; line breaks; items that are not text as boxes of
// their size), which gives the lines; indents, spacing, line spacing and alignment come from the
// paragraph style, list markers from the list style.
#pragma once
#include <string>
#include <vector>

#include "KLLayoutBoxes.h"

class TCustomKLData;
typedef struct _PangoLayout PangoLayout;

// Measures the paragraph of items First..Last of Data for a column Width pixels wide.
TKLParaLayout KLFormatParagraph(const TCustomKLData& Data, int First, int Last, int Width,
                                const TKLLayoutDevice& Device);
// The paragraph's Pango layout, as KLFormatParagraph measured it (the caller unrefs it).
PangoLayout* KLMakeParagraphPango(const TCustomKLData& Data, const TKLParaLayout& Para,
                                  const TKLLayoutDevice& Device);
// Where each item of the paragraph begins in the text of its Pango layout (a byte index), from
// Para.FirstItem on, followed by the text's length: the map between item offsets and Pango indices.
std::vector<unsigned> KLParagraphItemStarts(const TCustomKLData& Data, const TKLParaLayout& Para,
                                            const TKLLayoutDevice& Device);
// The list marker's text and its Pango layout (null when the paragraph has no marker).
UnicodeString KLListMarkerText(const TCustomKLData& Data, int MarkerItem);
PangoLayout* KLMakeMarkerPango(const TCustomKLData& Data, int MarkerItem, const TKLLayoutDevice& Device);
