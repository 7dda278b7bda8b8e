// KLTextInsert.cpp — the split bracket.
#include "KLTextInsert.h"

#include "KLItemRegistry.h"
#include "rtl/KLExceptions.h"

namespace {
// Puts new items before, after or inside an existing item while keeping the paragraph flags right.
// KLBeforeInsertInTextItem prepares the place and records it in TKLInsertState, the caller inserts
// one unbroken run at State.ItemNo, and KLAfterInsertInTextItem counts the new items and mends the
// flags around them. An item that gets content put before it gives up its flags and becomes a
// continuation; the first new item takes them over. Nothing else may change the item count between
// the two calls. KLInsertItemInText runs the whole sequence for one item.
void TakeRole(TKLInsertState& State, TCustomKLItemInfo* I) {
    State.SameAsPrev = I->SameAsPrev;
    State.BR = I->BR;
    State.PageBreakBefore = I->PageBreakBefore;
    I->SameAsPrev = true;
    I->BR = false;
    I->PageBreakBefore = false;
}
bool IsEmptyText(TCustomKLItemInfo* I) {
    auto* T = dynamic_cast<TKLTextItemInfo*>(I);
    return T && T->Text.empty();
}
}  // namespace

// Pos is 1-based in text: for "abcd", 1 inserts before it, 3 splits it into "ab" and "cd", and 5
// goes after it. For other items, 0 or less means before and anything greater means after.
void KLBeforeInsertInTextItem(TCustomKLData& Data, int ItemNo, int Pos, TKLInsertState& State,
                              bool SingleItem, size_t Continued) {
    State = TKLInsertState();
    State.SingleItem = SingleItem;
    State.CountBefore = Data.ItemCount();
    State.OrigItemNo = ItemNo;
    TCustomKLItemInfo* I = Data.GetItem(ItemNo);
    State.ParaNo = I->ParaNo;
    State.ItemNo = ItemNo;
    auto* T = dynamic_cast<TKLTextItemInfo*>(I);
    if (!T) {
        // A list marker keeps its paragraph's start: content before it goes after it.
        if (I->StyleNo == klsnListMarker) Pos = 1;
        if (Pos <= 0) {
            if (I->GetBoolValue(klbpFullLine)) {
                State.PageBreakBefore = I->PageBreakBefore;  // a new paragraph before it
                I->PageBreakBefore = false;
            } else {
                TakeRole(State, I);
            }
        } else {
            State.ItemNo = ItemNo + 1;
            // Content after a full-line item starts a new paragraph; after any other item it
            // continues the line.
            State.SameAsPrev = !I->GetBoolValue(klbpFullLine);
        }
        return;
    }
    // Continued lengthens the item for this choice only: with "ab", Continued 3 and Pos 3, the
    // text is split at its end and leaves an empty tail, instead of the insertion simply going
    // after it.
    const size_t Len = T->Text.size() + Continued;
    if (Len == 0) {
        TakeRole(State, I);
        // The empty item only held the place; it is deleted once something has been inserted
        // before it.
        State.DropNext = true;
    } else if (Pos <= 1) {
        TakeRole(State, I);
        State.TailItem = T;
    } else if (size_t(Pos) > Len) {
        State.ItemNo = ItemNo + 1;
        State.SameAsPrev = true;
    } else {
        auto Tail = std::make_unique<TKLTextItemInfo>(T->StyleNo, KLCutTextAt(T->Text, size_t(Pos - 1)));
        Tail->ParaNo = T->ParaNo;
        Tail->SameAsPrev = true;
        Tail->SetTag(T->GetTag());
        Tail->SetHint(T->GetHint());
        State.TailItem = static_cast<TKLTextItemInfo*>(Data.InsertItemAt(ItemNo + 1, std::move(Tail)));
        // Counted again so that the tail is not taken for inserted content.
        State.CountBefore = Data.ItemCount();
        State.WasSplit = true;
        State.ItemNo = ItemNo + 1;
        State.SameAsPrev = true;
    }
}

// Leaves the first At characters in Text and returns the rest, copying the shorter part. For
// "abcdef", At 4 copies out "ef"; At 2 moves the whole string to Rest and copies "ab" back. At
// must not exceed the length, or substr throws.
UnicodeString KLCutTextAt(UnicodeString& Text, size_t At) {
    if (At > Text.size() / 2) {
        UnicodeString Rest = Text.substr(At);
        Text.resize(At);
        return Rest;
    }
    UnicodeString Rest = std::move(Text);
    Text.assign(Rest, 0, At);
    Rest.erase(0, At);
    return Rest;
}

void KLAfterInsertInTextItem(TCustomKLData& Data, TKLInsertState& State) {
    int Inserted = Data.ItemCount() - State.CountBefore;
    int First = State.ItemNo;
    if (Inserted <= 0 || First >= Data.ItemCount()) {
        // Nothing new: give the paragraph role back to the item now at the insertion point.
        if (First < Data.ItemCount()) {
            TCustomKLItemInfo* N = Data.GetItem(First);
            // Only needed if the item gave its flags away and still stands as a continuation.
            if (!State.SameAsPrev && N->SameAsPrev) {
                N->SameAsPrev = false;
                N->BR = State.BR;
                N->PageBreakBefore = State.PageBreakBefore;
            }
            if (First == 0) N->SameAsPrev = N->BR = false;
            // Undoes a split that turned out needless by joining the tail to its head again,
            // provided both still have the same style and the tail continues the line.
            if (State.WasSplit && Inserted == 0 && First > 0) {
                auto* Head = dynamic_cast<TKLTextItemInfo*>(Data.GetItem(First - 1));
                auto* Tail = dynamic_cast<TKLTextItemInfo*>(N);
                if (Head && Tail && Head->StyleNo == Tail->StyleNo && Tail->SameAsPrev) {
                    Head->Text += Tail->Text;
                    // The tail leaves the data next, so the state must point to the item that now
                    // holds its text.
                    if (State.TailItem == Tail) State.TailItem = Head;
                    Data.ExtractItem(First);
                    First -= 1;
                }
            }
        }
        int Count = Data.ItemCount();
        // Without new items the answer is the original item, the last one if the data became
        // shorter, or -1 if it is empty.
        State.ResultItemNo = Count == 0 ? -1 : (State.OrigItemNo < Count ? State.OrigItemNo : Count - 1);
        if (State.WasSplit && Inserted == 0) State.ResultItemNo = First;
        return;
    }
    TCustomKLItemInfo* F = Data.GetItem(First);
    // A full-line item or a list marker starts its own paragraph and takes over nothing but the page
    // break; a list marker left before it without text goes.
    if (F->GetBoolValue(klbpFullLine) || F->StyleNo == klsnListMarker) {
        F->SameAsPrev = F->BR = false;
        F->PageBreakBefore = State.PageBreakBefore;
        if (First > 0 && Data.GetItem(First - 1)->StyleNo == klsnListMarker) {
            // The marker's page break is saved before the marker is removed; the removal moves F
            // down by one, hence the smaller First.
            F->PageBreakBefore = F->PageBreakBefore || Data.GetItem(First - 1)->PageBreakBefore;
            Data.ExtractItem(First - 1);
            --First;
        }
    } else {
        // Only the first new item takes over the flags; the first item of the data has nothing to
        // continue, so both flags are cleared there.
        F->SameAsPrev = First == 0 ? false : State.SameAsPrev;
        F->BR = First == 0 ? false : State.BR;
        F->PageBreakBefore = State.PageBreakBefore;
        if (State.SingleItem) F->ParaNo = State.ParaNo;
    }
    // First may have moved down above, so the end is worked out only now: First 3 with 2 new items
    // gives Last 4 and Next 5.
    int Last = First + Inserted - 1;
    int Next = Last + 1;
    if (State.DropNext && Next < Data.ItemCount() && IsEmptyText(Data.GetItem(Next)))
        Data.DeleteItems(Next, 1);
    if (Next < Data.ItemCount() && Data.GetItem(Last)->GetBoolValue(klbpFullLine)) {
        TCustomKLItemInfo* N = Data.GetItem(Next);
        // Nothing can share a line with a full-line item, so what follows begins a new paragraph.
        if (N->SameAsPrev) N->SameAsPrev = false;
    }
    State.ResultItemNo = Last;
}

TKLTextItemInfo* KLInsertStringW(TCustomKLData& Data, int Index, const UnicodeString& Text, int StyleNo,
                                 int ParaNo, bool SameAsPrev, bool BR, bool PageBreakBefore) {
    auto Item = std::make_unique<TKLTextItemInfo>(StyleNo, Text);
    Item->ParaNo = ParaNo;
    Item->SameAsPrev = SameAsPrev;
    // A line break or page break applies only to an item that starts a line, so a continuation
    // drops both.
    Item->BR = BR && !SameAsPrev;
    Item->PageBreakBefore = PageBreakBefore && !SameAsPrev;
    return static_cast<TKLTextItemInfo*>(Data.InsertItemAt(Index, std::move(Item)));
}

TKLItemPtr KLItemFactory(int StyleNo, TCustomKLData* Data) {
    TKLItemPtr Item = KLCreateItem(StyleNo, Data);
    if (!Item) throw EKalamosError(u"No item class for style " + UTF8ToUnicode(std::to_string(StyleNo)));
    return Item;
}

int KLInsertItemInText(TCustomKLData& Data, int ItemNo, int Pos, TKLItemPtr Item) {
    // With no item to split, the new one simply becomes the first.
    if (Data.ItemCount() == 0) {
        Item->SameAsPrev = Item->BR = false;
        Data.InsertItemAt(0, std::move(Item));
        return 0;
    }
    TKLInsertState State;
    KLBeforeInsertInTextItem(Data, ItemNo, Pos, State, true);
    Data.InsertItemAt(State.ItemNo, std::move(Item));
    KLAfterInsertInTextItem(Data, State);
    return State.ResultItemNo;
}
