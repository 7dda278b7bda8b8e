// KLReportBindSourceDataProvider.cpp — the adapter processor and the bind-source data provider.
#include "KLReportBindSourceDataProvider.h"

#include <algorithm>

#include "rtl/KLExceptions.h"
#include "rtl/KLFormat.h"
#include "rtl/KLStrings.h"

KL_IMPLEMENT_CLASS(TKLReportBindSourceAdapterQueryProcessor, TKLReportTValueQueryProcessor) {}

// Only stores the pointer and the cap. The adapter must not be null and must outlive the
// processor; CreateQueryProcessor checks the first.
TKLReportBindSourceAdapterQueryProcessor::TKLReportBindSourceAdapterQueryProcessor(
    TBindSourceAdapter* ABindSourceAdapter, int32_t AMaxRecordCount)
    : FMaxRecordCount(AMaxRecordCount), FBindSourceAdapter(ABindSourceAdapter) {}

bool TKLReportBindSourceAdapterQueryProcessor::Execute() {
    FBindSourceAdapter->GetMemberNames(*FFieldNames);
    // Reading starts at the first item, so that what is read agrees with the count.
    FBindSourceAdapter->First();
    // Success depends on fields, not on records: an adapter with members but no items still
    // returns true, and GetRecordCount then gives 0.
    return FFieldNames->Count() > 0;
}

int32_t TKLReportBindSourceAdapterQueryProcessor::GetRecordCount() {
    int32_t Count = FBindSourceAdapter->ItemCount();
    // With 2500 items a cap of 1000 gives 1000, a cap of 0 gives 0 and a cap of -1 gives 2500.
    if (FMaxRecordCount >= 0) Count = std::min(Count, FMaxRecordCount);
    return Count < 1 ? 0 : Count;
}

TValue TKLReportBindSourceAdapterQueryProcessor::GetTValue(int Index) {
    // Reads from the adapter's current item, so the Move methods decide which record this is.
    // Index has to mean the same member here as in the list GetMemberNames filled.
    return FBindSourceAdapter->Fields(Index).GetTValue();
}

bool TKLReportBindSourceAdapterQueryProcessor::MoveToFirstRecord() {
    FBindSourceAdapter->First();
    return true;
}

bool TKLReportBindSourceAdapterQueryProcessor::MoveBy(uint32_t Distance) {
    // 64-bit arithmetic, since Distance can exceed the int range. With 10 records and the adapter
    // at 7, a distance of 5 aims at 12, stops at 9 and returns false.
    int64_t Last = int64_t(GetRecordCount()) - 1;
    int64_t Current = FBindSourceAdapter->ItemIndex();
    if (Last < 0 || Current < 0) return false;  // no records: the adapter is left as it is
    int64_t Target = Current + Distance;
    int64_t Reached = std::min(Target, Last);
    // Skipped when the position stays the same, as for a step at the last record, so the adapter
    // is not set again without need.
    if (Reached != Current) FBindSourceAdapter->SetItemIndex(static_cast<int>(Reached));
    return Reached == Target;
}

// ---------------------------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TKLBindSourceItem, TKLReportProviderItem) {
    P.Prop("BindSourceAdapter", &TKLBindSourceItem::BindSourceAdapter,
           &TKLBindSourceItem::SetBindSourceAdapter);
    P.Prop("BindSource", &TKLBindSourceItem::BindSource, &TKLBindSourceItem::SetBindSource);
    P.Prop("Name", &TKLBindSourceItem::Name, &TKLBindSourceItem::SetName);
    P.Prop("MaxRecordCount", &TKLBindSourceItem::MaxRecordCount).Default(1000);
}

TKLBindSourceItem::TKLBindSourceItem(TCollection* Collection) : TKLReportProviderItem(Collection) {}

TKLBindSourceItem::~TKLBindSourceItem() {
    SetBindSourceAdapter(nullptr);
    SetBindSource(nullptr);
}

TKLReportBindSourceDataProvider* TKLBindSourceItem::GetDataProvider() const {
    // The cast also yields nullptr for an item without a collection; SetWatched then stores the
    // component without watching it.
    auto* Owner = dynamic_cast<TKLBindSourceCollection*>(Collection());
    return Owner ? Owner->Provider() : nullptr;
}

// Shared by both setters: replaces the component in Field and moves the provider's free
// notification from the old one to the new. That notification lets the provider clear the item's
// pointers when the component is freed.
void TKLBindSourceItem::SetWatched(TComponent*& Field, TComponent* Value) {
    TKLReportBindSourceDataProvider* Provider = GetDataProvider();
    TComponent* Old = Field;
    // Must come before the search below, which would otherwise find the old component in this very
    // field and keep watching it.
    Field = Value;
    // The provider stops watching the old component unless another item still holds it.
    if (Old && Provider && Provider->BindSources().IndexOfComponent(Old) < 0)
        Old->RemoveFreeNotification(Provider);
    if (!Value) return;
    AdoptName(Value->Name());
    if (Provider) Value->FreeNotification(Provider);
}

void TKLBindSourceItem::SetBindSourceAdapter(TBindSourceAdapter* Value) {
    // Setting the same adapter again changes nothing, so its name is not adopted a second time.
    if (Value == FBindSourceAdapter) return;
    SetWatched(FAdapterRef, Value);
    // FAdapterRef and FBindSourceAdapter must point to the same object; whatever changes one has
    // to change the other.
    FBindSourceAdapter = Value;
}

void TKLBindSourceItem::SetBindSource(TBaseObjectBindSource* Value) {
    if (Value == FBindSource) return;
    SetWatched(FBindSourceRef, Value);
    FBindSource = Value;
}

TBindSourceAdapter* TKLBindSourceItem::EffectiveAdapter() const {
    if (FBindSourceAdapter) return FBindSourceAdapter;
    // Asked for on each call and not kept, so the result follows the bind source.
    return FBindSource ? FBindSource->InternalAdapter() : nullptr;
}

void TKLBindSourceItem::Assign(const TPersistent& Source) {
    if (auto* Other = dynamic_cast<const TKLBindSourceItem*>(&Source)) {
        SetBindSourceAdapter(Other->FBindSourceAdapter);
        SetBindSource(Other->FBindSource);
        // Comes after the two setters, which pass the components' names to AdoptName, so that the
        // source item's name is the one that stays.
        StoreName(Other->Name());
        MaxRecordCount = Other->MaxRecordCount;
        return;
    }
    TCollectionItem::Assign(Source);
}

UnicodeString TKLBindSourceItem::GetDisplayName() const {
    // The adapter comes first, as in EffectiveAdapter. An adapter Adapter1 in an item named Orders
    // shows as "Adapter Adapter1 (Orders)".
    if (FBindSourceAdapter) return u"Adapter " + FBindSourceAdapter->Name() + u" (" + Name() + u")";
    if (FBindSource) return FBindSource->Name() + u" (" + Name() + u")";
    return u"(undefined)";
}

KL_IMPLEMENT_CLASS(TKLBindSourceCollection, TOwnedCollection) {}

TKLBindSourceCollection::TKLBindSourceCollection(TKLReportBindSourceDataProvider* AOwner)
    : TOwnedCollection(AOwner, TKLBindSourceItem::StaticClass()), FProvider(AOwner) {}

int TKLBindSourceCollection::IndexOfName(const UnicodeString& Name) const {
    return TKLReportProviderItem::IndexOfName(*this, Name);
}

// A null Component would match an item with an empty reference; SetWatched asks only about a
// component that is set.
int TKLBindSourceCollection::IndexOfComponent(const TComponent* Component) const {
    for (int I = 0; I < Count(); ++I)
        if (Items(I)->FAdapterRef == Component || Items(I)->FBindSourceRef == Component) return I;
    return -1;
}

// The two clearers compare addresses only: they also serve while the component is being freed.
void TKLBindSourceCollection::ClearBindSource(const TComponent* BindSource) {
    // Goes through all items without stopping at a match, since several may hold the same bind
    // source. It bypasses SetBindSource, which would call into the component being freed.
    for (int I = 0; I < Count(); ++I) {
        TKLBindSourceItem* Item = Items(I);
        if (Item->FBindSourceRef != BindSource) continue;
        Item->FBindSourceRef = nullptr;
        Item->FBindSource = nullptr;
    }
}

void TKLBindSourceCollection::ClearBindSourceAdapter(const TComponent* Adapter) {
    for (int I = 0; I < Count(); ++I) {
        TKLBindSourceItem* Item = Items(I);
        if (Item->FAdapterRef != Adapter) continue;
        Item->FAdapterRef = nullptr;
        Item->FBindSourceAdapter = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TKLReportBindSourceDataProvider, TKLReportDataProvider) {
    P.Object("BindSources", [](TKLReportBindSourceDataProvider& O) { return &O.BindSources(); });
}

TKLReportBindSourceDataProvider::TKLReportBindSourceDataProvider(TComponent* AOwner)
    : TKLReportDataProvider(AOwner), FBindSources(std::make_unique<TKLBindSourceCollection>(this)) {}

TKLReportBindSourceDataProvider::~TKLReportBindSourceDataProvider() {
    FBindSources.reset();
}

// DataQuery is an item's name. An unknown name or an item without an adapter gives nullptr. The
// cap is copied into the processor, so a later change of MaxRecordCount affects only processors
// created afterwards.
std::unique_ptr<TKLReportQueryProcessor> TKLReportBindSourceDataProvider::CreateQueryProcessor(
    const UnicodeString& DataQuery) {
    int Index = FBindSources->IndexOfName(DataQuery);
    if (Index < 0) return nullptr;
    TKLBindSourceItem* Item = FBindSources->Items(Index);
    TBindSourceAdapter* Adapter = Item->EffectiveAdapter();
    if (!Adapter) return nullptr;
    return std::make_unique<TKLReportBindSourceAdapterQueryProcessor>(Adapter, Item->MaxRecordCount);
}

void TKLReportBindSourceDataProvider::GetTableList(TStrings& List) {
    List.BeginUpdate();
    List.Clear();
    // Items without an adapter are listed too, although CreateQueryProcessor returns nullptr for
    // them.
    for (int I = 0; I < FBindSources->Count(); ++I) List.Add(FBindSources->Items(I)->Name());
    List.EndUpdate();
}

void TKLReportBindSourceDataProvider::Notification(TComponent* AComponent, TOperation Operation) {
    TKLReportDataProvider::Notification(AComponent, Operation);
    if (Operation != opRemove || !FBindSources) return;
    // The component may be an adapter, a bind source or neither; both clearers run, and the one
    // that finds no match changes nothing.
    FBindSources->ClearBindSourceAdapter(AComponent);
    FBindSources->ClearBindSource(AComponent);
}
