/*
 * Implements assignment between persistent objects, and collections that own their items through
 * unique_ptr. Insertions go through AddItem, which sets an item's back pointer and ID, and
 * removals go through Detach, which clears the back pointer before ownership passes on. Adding,
 * removing and moving items all end in Changed, which calls Update at once or, inside
 * BeginUpdate/EndUpdate, leaves it to the outermost EndUpdate.
 */
#include "rtl/KLPersistent.h"

#include <algorithm>
#include <iterator>
#include <string>

KL_IMPLEMENT_CLASS(TPersistent, TObject) {}
KL_IMPLEMENT_CLASS(TCollectionItem, TPersistent) {}
KL_IMPLEMENT_CLASS(TCollection, TPersistent) {}
KL_IMPLEMENT_CLASS(TOwnedCollection, TCollection) {}

// ---- TPersistent ----

void TPersistent::Assign(const TPersistent& Source) {
    Source.AssignTo(*this);
}

void TPersistent::AssignTo(TPersistent& Dest) const {
    Dest.AssignError(this);
}

void TPersistent::AssignError(const TPersistent* Source) const {
    UnicodeString SourceName = Source ? Source->ClassName() : UnicodeString(u"nil");
    throw EConvertError(u"Cannot assign a " + SourceName + u" to a " + ClassName());
}

// ---- TCollectionItem ----

TCollectionItem::~TCollectionItem() {
    // Deleted directly (not through the collection): give up the collection's ownership first.
    if (FCollection) FCollection->Detach(this, cnDeleting).release();
}

std::unique_ptr<TCollectionItem> TCollectionItem::SetCollection(TCollection* Value) {
    // An item made for a collection but not yet added to it is free.
    const bool Member = FCollection && Index() >= 0;
    if (Member && Value == FCollection) return nullptr;
    std::unique_ptr<TCollectionItem> Self;
    if (Member) {
        Self = FCollection->Detach(this, cnExtracting);
    } else {
        // Without this, an item returned to the caller would still report the collection it was
        // made for.
        FCollection = nullptr;
        Self.reset(this);  // a free item: the caller hands over its ownership
    }
    if (!Value) return Self;
    Value->AddItem(std::move(Self));
    return nullptr;
}

int TCollectionItem::Index() const {
    if (!FCollection) return -1;
    for (int I = 0; I < FCollection->Count(); ++I)
        if (FCollection->FItems[I].get() == this) return I;
    return -1;
}

void TCollectionItem::SetIndex(int Value) {
    int Current = Index();
    if (Current < 0 || Value == Current) return;
    FCollection->MoveItem(Current, Value);
}

TPersistent* TCollectionItem::GetOwner() const {
    return FCollection;
}

UnicodeString TCollectionItem::GetNamePath() const {
    if (!FCollection) return ClassName();
    return FCollection->GetNamePath() + u"[" + UTF8ToUnicode(std::to_string(Index())) + u"]";
}

void TCollectionItem::Changed(bool AllItems) {
    if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AllItems ? nullptr : this);
}

// ---- TCollection ----

TCollection::TCollection(TClass ItemClass)
    : FItemClass(ItemClass ? ItemClass : TCollectionItem::StaticClass()) {}

TCollection::~TCollection() {
    ++FUpdateCount;  // no Update calls into a collection being destroyed
    // Clear's own BeginUpdate and EndUpdate raise the count and lower it again, but it stays at 1
    // or more, so no Update follows.
    Clear();
}

TCollectionItem* TCollection::Items(int Index) const {
    if (Index < 0 || Index >= Count()) KLListIndexError(Index);
    return FItems[Index].get();
}

TCollectionItem* TCollection::Add() {
    return Add(FItemClass);
}

TCollectionItem* TCollection::Add(TClass Class) {
    if (!Class || !Class->InheritsFrom(FItemClass) || !Class->CreateItem)
        throw EListError(u"Cannot add a " + (Class ? Class->Name : UnicodeString(u"nil")) + u" to a " +
                         ClassName() + u" of " + FItemClass->Name);
    return AddItem(Class->CreateItem(this));
}

TCollectionItem* TCollection::Insert(int Index) {
    // Checked before Add, so a bad index leaves the collection unchanged. With three items,
    // Insert(1) adds at index 3 and moves the item to 1, while Insert(3) needs no move.
    if (Index < 0 || Index > Count()) KLListIndexError(Index);
    TCollectionItem* Item = Add();
    MoveItem(Count() - 1, Index);
    return Item;
}

TCollectionItem* TCollection::AddItem(std::unique_ptr<TCollectionItem> Item, int Index) {
    if (!Item) return nullptr;
    if (!Item->InheritsFrom(FItemClass))
        throw EListError(u"Cannot add a " + Item->ClassName() + u" to a " + ClassName());
    if (Index < 0 || Index > Count()) Index = Count();
    TCollectionItem* Raw = Item.get();
    Raw->FCollection = this;
    // IDs count up and are not reset by Clear, so a removed item's ID is not handed to a newer
    // one. An item that changes collection gets a new ID.
    Raw->FID = FNextID++;
    FItems.insert(FItems.begin() + Index, std::move(Item));
    Notify(Raw, cnAdded);
    Changed();
    return Raw;
}

void TCollection::Delete(int Index) {
    TCollectionItem* Item = Items(Index);
    // Detach has cleared FCollection by the time reset destroys the item, so the item's destructor
    // does not detach it a second time.
    Detach(Item, cnDeleting).reset();
}

void TCollection::Clear() {
    if (FItems.empty()) return;
    BeginUpdate();
    while (!FItems.empty()) Detach(FItems.back().get(), cnDeleting).reset();
    EndUpdate();
}

std::unique_ptr<TCollectionItem> TCollection::Extract(TCollectionItem* Item) {
    return Detach(Item, cnExtracting);
}

TCollectionItem* TCollection::FindItemID(int ID) const {
    for (const auto& Item : FItems)
        if (Item->FID == ID) return Item.get();
    return nullptr;
}

std::unique_ptr<TCollectionItem> TCollection::Detach(TCollectionItem* Item, TCollectionNotification Action) {
    // Searched from the end: clearing removes the last item first.
    auto Found =
        std::find_if(FItems.rbegin(), FItems.rend(), [Item](const auto& P) { return P.get() == Item; });
    if (Found == FItems.rend()) return nullptr;
    // base() of a reverse iterator points one element further on, hence the extra step: for index
    // 1 of three items, Found.base() is at index 2 and next(Found).base() at index 1.
    auto It = std::next(Found).base();
    // Sent while the item is still in the list with its collection set, so an override can read
    // its Index().
    Notify(Item, Action);
    std::unique_ptr<TCollectionItem> Owned = std::move(*It);
    FItems.erase(It);
    Owned->FCollection = nullptr;
    Changed();
    return Owned;
}

void TCollection::MoveItem(int From, int To) {
    // Needs at least one item, which both callers ensure. To is the final index: moving 0 to 2 in
    // A, B, C erases to B, C and inserts at the end, giving B, C, A.
    To = std::clamp(To, 0, Count() - 1);
    if (From == To) return;
    auto Item = std::move(FItems[From]);
    FItems.erase(FItems.begin() + From);
    FItems.insert(FItems.begin() + To, std::move(Item));
    Changed();
}

void TCollection::Assign(const TPersistent& Source) {
    const auto* Other = dynamic_cast<const TCollection*>(&Source);
    if (!Other) {
        TPersistent::Assign(Source);
        return;
    }
    // Clear would otherwise destroy the very items about to be copied.
    if (Other == this) return;
    BeginUpdate();
    try {
        Clear();
        for (const auto& SourceItem : Other->FItems) {
            TClass Class = SourceItem->ClassType();
            // A source item whose class does not fit here is copied into an item of this
            // collection's own item class.
            if (!Class->InheritsFrom(FItemClass) || !Class->CreateItem) Class = FItemClass;
            Add(Class)->Assign(*SourceItem);
        }
    } catch (...) {
        // Keeps the count balanced when creating or assigning an item throws; the items added so
        // far stay.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCollection::EndUpdate() {
    // A surplus EndUpdate is ignored, so the count does not drop below zero.
    if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TCollection::Changed() {
    if (FUpdateCount == 0) Update(nullptr);
}

UnicodeString TCollection::GetNamePath() const {
    TPersistent* Owner = GetOwner();
    return Owner ? Owner->GetNamePath() : ClassName();
}
