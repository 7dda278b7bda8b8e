/*
 * Gives value-range items their random ids and widens their ranges to the values met. An id is
 * drawn lazily: GetId calls KLIdRandom, compares the draw with the ids of its siblings and the
 * collection's forbidden ids, and repeats until it finds a free one. Looking an item up by id and
 * writing it to a stream both go through GetId, so either may assign ids as a side effect. The
 * installed id source is shared between threads and is reached under a lock.
 */
#include "KLReportValueRange.h"

#include <mutex>
#include <random>

#include "KLReportTypes.h"
#include "rtl/KLComponentStream.h"

namespace {

std::mutex GRandomLock;
TKLIdRandomFunction GRandomOverride;

int32_t ThreadRandom(int32_t Range) {
    // Each thread seeds its engine once, on its first draw, so drawing needs no lock.
    thread_local std::mt19937 Engine{std::random_device{}()};
    if (Range <= 0) return 0;
    return std::uniform_int_distribution<int32_t>(0, Range - 1)(Engine);
}

}  // namespace

TKLIdRandomFunction KLSetIdRandomFunction(TKLIdRandomFunction Function) {
    std::lock_guard<std::mutex> Lock(GRandomLock);
    // After the swap the parameter holds the previous source, which is what the caller gets back
    // and can install again later.
    std::swap(GRandomOverride, Function);
    return Function;
}

int32_t KLIdRandom(int32_t Range) {
    TKLIdRandomFunction Override;
    {
        std::lock_guard<std::mutex> Lock(GRandomLock);
        // The source is copied under the lock but called after it is released, so a slow source
        // blocks no other thread and one that calls KLSetIdRandomFunction does not deadlock on the
        // non-recursive mutex.
        Override = GRandomOverride;
    }
    return Override ? Override(Range) : ThreadRandom(Range);
}

// ---- TKLReportCustomValueVisualizerBase ----------------------------------------------------------

KL_IMPLEMENT_CLASS(TKLReportCustomValueVisualizerBase, TCollectionItem) {
    P.Prop("Name", &TKLReportCustomValueVisualizerBase::Name);
    P.Prop("MinValue", &TKLReportCustomValueVisualizerBase::MinValue);
    P.Prop("MaxValue", &TKLReportCustomValueVisualizerBase::MaxValue);
    P.Prop("AutoMinValue", &TKLReportCustomValueVisualizerBase::AutoMinValue).Default(true);
    P.Prop("AutoMaxValue", &TKLReportCustomValueVisualizerBase::AutoMaxValue).Default(true);
    P.Prop("ValueString", &TKLReportCustomValueVisualizerBase::ValueString);
}

TKLReportCustomValueVisualizerBase::TKLReportCustomValueVisualizerBase(TCollection* Collection)
    : TCollectionItem(Collection) {}

TKLValueVisualizerId TKLReportCustomValueVisualizerBase::GetId() {
    if (FId >= 1) return FId;
    auto* Owner = dynamic_cast<TKLReportCustomValueVisualizerCollection*>(Collection());
    for (;;) {
        FId = KLIdRandom(2147483647);
        // The default source draws from 0 to 2147483646; 0 becomes 1 because GetId takes values
        // below 1 for a missing id and would draw again.
        if (FId == 0) FId = 1;
        if (!Owner) return FId;
        // Only siblings that already have an id are compared: one without draws its own later and
        // compares it with ours. So no sibling is asked back, and a long collection needs no deep recursion.
        bool Duplicate = false;
        for (int I = 0; I < Owner->Count() && !Duplicate; I++) {
            const TKLReportCustomValueVisualizerBase* Other = Owner->Items(I);
            Duplicate = Other != this && Other->FId == FId;
        }
        if (!Duplicate) Duplicate = Owner->IsForbiddenId(FId);
        if (!Duplicate) return FId;
    }
}

// Takes the id over without comparing it with the siblings here, so keeping ids unique is up to
// the caller.
void TKLReportCustomValueVisualizerBase::AssignIdFrom(TKLReportCustomValueVisualizerBase& Source) {
    FId = Source.GetId();
}

void TKLReportCustomValueVisualizerBase::Assign(const TPersistent& Source) {
    const auto* Range = dynamic_cast<const TKLReportCustomValueVisualizerBase*>(&Source);
    if (!Range) {
        TCollectionItem::Assign(Source);
        return;
    }
    Name = Range->Name;
    MinValue = Range->MinValue;
    MaxValue = Range->MaxValue;
    ValueString = Range->ValueString;
    AutoMinValue = Range->AutoMinValue;
    AutoMaxValue = Range->AutoMaxValue;
}

void TKLReportCustomValueVisualizerBase::ProcessValue(const Variant& Value) {
    if (VarIsClearOrNull(Value)) return;
    // A null end takes the first value met, and both ends are tested for each value: 5, 2, 9 give
    // the ranges 5 to 5, 2 to 5 and 2 to 9. An end whose flag is off stays as set, even when null.
    if (AutoMinValue && (VarIsClearOrNull(MinValue) || MinValue > Value)) MinValue = Value;
    if (AutoMaxValue && (VarIsClearOrNull(MaxValue) || MaxValue < Value)) MaxValue = Value;
}

double TKLReportCustomValueVisualizerBase::GetFloat(const Variant& Value) {
    if (VarIsStr(Value)) {
        Variant Number = Value;
        return VarToNumber(Number, false) ? Number.ToDouble() : 0.0;
    }
    if (VarType(Value) == varBoolean) return Value.AsBooleanRaw() ? 1.0 : 0.0;
    return Value.ToDouble();
}

void TKLReportCustomValueVisualizerBase::DefineProperties(TFiler& Filer) {
    TCollectionItem::DefineProperties(Filer);
    // Always written, so that writing an item gives it an id; read back unchanged.
    Filer.DefineProperty(
        u"IDProp", [this](TReader& Reader) { FId = Reader.ReadInteger(); },
        [this](TWriter& Writer) { Writer.WriteInteger(GetId()); }, true);
}

// ---- TKLReportCustomValueVisualizerCollection ----------------------------------------------------

KL_IMPLEMENT_CLASS(TKLReportCustomValueVisualizerCollection, TOwnedCollection) {}

TKLReportCustomValueVisualizerCollection::TKLReportCustomValueVisualizerCollection(TPersistent* Owner,
                                                                                   TClass ItemClass)
    : TOwnedCollection(Owner, ItemClass) {}

TKLReportCustomValueVisualizerBase* TKLReportCustomValueVisualizerCollection::Items(int Index) const {
    return static_cast<TKLReportCustomValueVisualizerBase*>(TCollection::Items(Index));
}

int TKLReportCustomValueVisualizerCollection::FindById(TKLValueVisualizerId Id) {
    if (Id < 0) return -1;
    // The search stops at the match, so items behind it keep their missing ids.
    for (int I = 0; I < Count(); I++)
        if (Items(I)->GetId() == Id) return I;
    return -1;
}

TKLReportCustomValueVisualizerBase* TKLReportCustomValueVisualizerCollection::FindItemById(
    TKLValueVisualizerId Id) {
    const int Index = FindById(Id);
    return Index < 0 ? nullptr : Items(Index);
}

TKLIntegerList& TKLReportCustomValueVisualizerCollection::GetForbiddenIds() {
    if (!FForbiddenIds) FForbiddenIds = std::make_unique<TKLIntegerList>();
    return *FForbiddenIds;
}

bool TKLReportCustomValueVisualizerCollection::IsForbiddenId(TKLValueVisualizerId Id) const {
    return FForbiddenIds && FForbiddenIds->IndexOf(Id) >= 0;
}

void TKLReportCustomValueVisualizerCollection::AssignWithId(
    TKLReportCustomValueVisualizerCollection& Source) {
    // Assign must come first: it fills this collection, and only then do items exist at Source's
    // indexes to take the ids.
    Assign(Source);
    for (int I = 0; I < Count() && I < Source.Count(); I++) Items(I)->AssignIdFrom(*Source.Items(I));
}
