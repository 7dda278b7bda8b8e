// KLTextInsert.h — inserting items inside a text item: the split bracket.
//
// KLBeforeInsertInTextItem prepares the insertion of new items at a character position Pos (1-based;
// Pos = length + 1 is the end) of the item ItemNo, and reports in the state where they go and with
// which paragraph settings the first of them starts:
//   - Pos 1 (or an empty item): before the item; the first new item takes over the item's paragraph
//     role (start, line break, page break), and the item continues the paragraph. An empty item is
//     marked to be dropped after the insertion (DropNext).
//   - Pos at the end: after the item, continuing its paragraph.
//   - otherwise the item is cut into a head (staying at ItemNo) and a tail (a new text item at
//     ItemNo + 1 continuing the paragraph); the new items go between them.
// A non-text item: Pos 0 is before it, any other position after it; before a full-line item is a new
// paragraph of its own; before a list marker is after it (the marker stays first in its paragraph).
// The caller inserts its items at State.ItemNo, then calls KLAfterInsertInTextItem, which gives the
// first new item the state's paragraph settings, drops the empty item, keeps a full-line item a
// paragraph of its own (the item after it starts a paragraph; a list marker left without text before
// it is removed; a list marker as first new item is treated the same), and sets State.ResultItemNo to
// the last new item. When nothing was inserted, or the
// bracketed item itself was deleted, the item now at State.ItemNo gets back the paragraph role and a
// cut item is joined again.
// Continued: the item's text goes on with that many more characters that the caller keeps outside the
// item for now. The item counts as that much longer (a position at the end of its present text cuts
// it), and State.TailItem tells the caller which item those characters then belong at the end of.
#pragma once
#include "KLData.h"

struct TKLInsertState {
    int ItemNo = 0;  // where the new items go
    bool SameAsPrev = false;
    bool BR = false;
    bool PageBreakBefore = false;
    int ParaNo = 0;         // paragraph style of the insertion point
    bool DropNext = false;  // the item after the insertion is an empty text item to drop
    bool SingleItem = true;
    int ResultItemNo = -1;  // set by KLAfterInsertInTextItem
    // The text item that holds what followed the insertion point: the tail of a cut, or the item itself
    // when the new items go before it; nullptr when they go after it. KLAfterInsertInTextItem keeps it
    // right when it joins a cut item again.
    TKLTextItemInfo* TailItem = nullptr;
    // bookkeeping
    int OrigItemNo = 0;
    int CountBefore = 0;
    bool WasSplit = false;
};

void KLBeforeInsertInTextItem(TCustomKLData& Data, int ItemNo, int Pos, TKLInsertState& State,
                              bool SingleItem, size_t Continued = 0);
void KLAfterInsertInTextItem(TCustomKLData& Data, TKLInsertState& State);

// Cuts Text at At (0-based, at most its length): Text keeps what is before, the answer is the rest.
// The longer part keeps the buffer, so that cutting a long text near its start moves the rest instead
// of copying it.
UnicodeString KLCutTextAt(UnicodeString& Text, size_t At);

// A new text item at Index with the given paragraph settings.
TKLTextItemInfo* KLInsertStringW(TCustomKLData& Data, int Index, const UnicodeString& Text, int StyleNo,
                                 int ParaNo, bool SameAsPrev, bool BR = false, bool PageBreakBefore = false);
// A new item of a style number: a text item (>= 0), a tab, or a registered or built-in kind.
TKLItemPtr KLItemFactory(int StyleNo, TCustomKLData* Data);
// Inserts one item at (ItemNo, Pos) through the bracket; answers the item's number.
int KLInsertItemInText(TCustomKLData& Data, int ItemNo, int Pos, TKLItemPtr Item);
