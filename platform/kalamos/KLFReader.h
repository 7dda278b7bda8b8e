// KLFReader.h — reading the native document format (KLF); see KLFWriter.h for its shape.
//
// The reader is total: malformed, truncated or hostile input raises EKalamosError and changes
// nothing; nesting is limited (KLFMaxDepth) and every count is checked against the lines that are
// actually there before anything is allocated for it.
#pragma once
#include <string_view>
#include <vector>

#include "KLData.h"

struct TKLFReadContext {
    int Depth = 0;
    TKLStyle* Style = nullptr;  // the target's style sheet (may be null: no check)
    // Stream style number -> target style number; empty: numbers are kept (and checked).
    std::vector<int> TextStyleMap, ParaStyleMap, ListStyleMap;
    int MapText(int StyleNo) const;
    int MapPara(int ParaNo) const;
    int MapList(int ListNo) const;
};

// Splits text into lines at LF (a CR before the LF is dropped). Raises on NUL bytes.
TKLFLines KLFSplitLines(std::string_view Text);
// Reads a body ("items <n>" and the records) at Lines[Pos], advancing Pos.
void KLFReadBody(TCustomKLData* Owner, const TKLFLines& Lines, size_t& Pos, TKLFReadContext& Context,
                 std::vector<TKLItemPtr>& Items);
// Reads one item record; null (the record skipped) for an item kind that is not registered.
TKLItemPtr KLFReadItem(TCustomKLData* Owner, const TKLFLines& Lines, size_t& Pos, TKLFReadContext& Context);
// The next Count lines from Pos, checked to be there.
TKLFLines KLFTakeLines(const TKLFLines& Lines, size_t& Pos, int64_t Count);
// "keyword <n>": the count after a keyword, checked to be at most Limit.
int KLFReadCountLine(std::string_view Line, std::string_view Keyword, int64_t Limit);

// Inserts a KLF document's items before Index (styles mapped onto the target's); raises on bad input.
void KLFInsertItems(TCustomKLData& Data, int Index, std::string_view Text);
// Replaces the content (and, on a root data, the document objects); raises on bad input.
void KLFLoadDocument(TCustomKLData& Data, std::string_view Text);
// Makes the paragraph flags sound: item 0 and full-line items start paragraphs, and so do the items
// after full-line items.
void KLFNormalizeParagraphs(std::vector<TKLItemPtr>& Items);
