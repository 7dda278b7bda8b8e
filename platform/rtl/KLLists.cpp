/*
 * Keeps ordered lists over a vector, one owning objects through unique_ptr and one holding plain
 * integers. Positions are checked before the vector is touched, and a bad one raises EListError
 * through KLListIndexError with the list unchanged. In the object list, Delete and Clear both go
 * through Extract, so an entry is freed only after it has left the vector.
 */
#include "rtl/KLLists.h"

#include <algorithm>
#include <string>

KL_IMPLEMENT_CLASS(TKLList, TObject) {}
KL_IMPLEMENT_CLASS(TKLIntegerList, TObject) {}

// ---- TKLList ----

void TKLList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) KLListIndexError(Index);
}

TObject* TKLList::Items(int Index) const {
    CheckIndex(Index);
    return FItems[Index].get();
}

// An empty pointer is stored like any other entry, so Items can return nullptr for a valid index
// and Sort can pass it to Compare.
int TKLList::Add(std::unique_ptr<TObject> Item) {
    FItems.push_back(std::move(Item));
    return Count() - 1;
}

void TKLList::Insert(int Index, std::unique_ptr<TObject> Item) {
    // Index may equal Count, which appends; CheckIndex would refuse that.
    if (Index < 0 || Index > Count()) KLListIndexError(Index);
    FItems.insert(FItems.begin() + Index, std::move(Item));
}

void TKLList::Delete(int Index) {
    Extract(Index).reset();
}

void TKLList::Clear() {
    // Free last first, and never while the vector is being changed.
    while (!FItems.empty()) Extract(Count() - 1).reset();
}

std::unique_ptr<TObject> TKLList::Extract(int Index) {
    CheckIndex(Index);
    std::unique_ptr<TObject> Item = std::move(FItems[Index]);
    FItems.erase(FItems.begin() + Index);
    return Item;
}

void TKLList::Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FItems[Index1], FItems[Index2]);
}

// NewIndex is the position after the removal: with A, B, C, D, Move(0, 2) first leaves B, C, D and
// then gives B, C, A, D.
void TKLList::Move(int CurIndex, int NewIndex) {
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    auto Item = std::move(FItems[CurIndex]);
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, std::move(Item));
}

int TKLList::IndexOf(const TObject* Item) const {
    for (int I = 0; I < Count(); ++I)
        if (FItems[I].get() == Item) return I;
    return -1;
}

// Compare must order consistently, as std::stable_sort requires: a negative answer for one order
// of two entries rules it out for the reverse.
void TKLList::Sort(const std::function<int(const TObject*, const TObject*)>& Compare) {
    std::stable_sort(FItems.begin(), FItems.end(),
                     [&](const auto& A, const auto& B) { return Compare(A.get(), B.get()) < 0; });
}

// ---- TKLIntegerList ----

void TKLIntegerList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) KLListIndexError(Index);
}

int TKLIntegerList::Items(int Index) const {
    CheckIndex(Index);
    return FItems[Index];
}

void TKLIntegerList::SetItem(int Index, int Value) {
    CheckIndex(Index);
    FItems[Index] = Value;
}

int TKLIntegerList::Add(int Value) {
    FItems.push_back(Value);
    return Count() - 1;
}

void TKLIntegerList::Insert(int Index, int Value) {
    if (Index < 0 || Index > Count()) KLListIndexError(Index);
    FItems.insert(FItems.begin() + Index, Value);
}

void TKLIntegerList::Delete(int Index) {
    CheckIndex(Index);
    FItems.erase(FItems.begin() + Index);
}

int TKLIntegerList::IndexOf(int Value) const {
    auto It = std::find(FItems.begin(), FItems.end(), Value);
    return It == FItems.end() ? -1 : static_cast<int>(It - FItems.begin());
}

void TKLIntegerList::Sort() {
    std::sort(FItems.begin(), FItems.end());
}
