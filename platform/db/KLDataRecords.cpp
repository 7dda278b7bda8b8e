#include "db/KLDataRecords.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "rtl/KLStrings.h"

namespace {

uint32_t CheckedSize(size_t Size) {
    if (Size > std::numeric_limits<uint32_t>::max())
        throw EArgumentException(u"A value of more than 4 GB cannot be kept in a record");
    return static_cast<uint32_t>(Size);
}

template <class T>
uint64_t Bits(T Value) {
    static_assert(sizeof(T) <= sizeof(uint64_t));
    uint64_t Result = 0;
    std::memcpy(&Result, &Value, sizeof(T));
    return Result;
}

template <class T>
T FromBits(uint64_t Payload) {
    T Result;
    std::memcpy(&Result, &Payload, sizeof(T));
    return Result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TKLDataCell

bool TKLDataCell::HasBytes() const {
    return FRecords && FRecords->FSlots[FSlot].Kind == TKLDataRecords::kBytes;
}

TVarType TKLDataCell::VarType() const {
    if (!FRecords) return varNull;
    switch (FRecords->FSlots[FSlot].Kind) {
        case TKLDataRecords::kNull:
            return varNull;
        case TKLDataRecords::kEmpty:
        case TKLDataRecords::kBytes:
            return varEmpty;
        case TKLDataRecords::kBool:
            return varBoolean;
        case TKLDataRecords::kInt32:
            return varInteger;
        case TKLDataRecords::kInt64:
            return varInt64;
        case TKLDataRecords::kDouble:
            return varDouble;
        case TKLDataRecords::kDate:
            return varDate;
        case TKLDataRecords::kText8:
        case TKLDataRecords::kText16:
            return varUString;
        case TKLDataRecords::kObject:
            return varUnknown;
    }
    return varNull;
}

Variant TKLDataCell::Value() const {
    if (!FRecords) return Null();
    const TKLDataRecords::TSlot& Slot = FRecords->FSlots[FSlot];
    switch (Slot.Kind) {
        case TKLDataRecords::kNull:
            return Null();
        case TKLDataRecords::kEmpty:
        case TKLDataRecords::kBytes:
            return Unassigned();
        case TKLDataRecords::kBool:
            return Slot.Payload != 0;
        case TKLDataRecords::kInt32:
            return FromBits<int32_t>(Slot.Payload);
        case TKLDataRecords::kInt64:
            return FromBits<int64_t>(Slot.Payload);
        case TKLDataRecords::kDouble:
            return FromBits<double>(Slot.Payload);
        case TKLDataRecords::kDate:
            return VarFromDateTime(FromBits<double>(Slot.Payload));
        case TKLDataRecords::kText8:
        case TKLDataRecords::kText16:
            return Variant(Text());
        case TKLDataRecords::kObject:
            return Variant(FRecords->FObjects[Slot.Payload]);
    }
    return Null();
}

UnicodeString TKLDataCell::Text() const {
    if (!IsText()) return UnicodeString();
    const TKLDataRecords::TSlot& Slot = FRecords->FSlots[FSlot];
    const uint8_t* Content = FRecords->FContent.data() + Slot.Payload;
    if (Slot.Kind == TKLDataRecords::kText8) return UnicodeString(Content, Content + Slot.Size);
    UnicodeString Result;
    AppendText(Result);
    return Result;
}

void TKLDataCell::AppendText(UnicodeString& To) const {
    if (!IsText()) return;
    const TKLDataRecords::TSlot& Slot = FRecords->FSlots[FSlot];
    const uint8_t* Content = FRecords->FContent.data() + Slot.Payload;
    const size_t At = To.size();
    To.resize(At + Slot.Size);
    if (Slot.Kind == TKLDataRecords::kText8)
        std::copy(Content, Content + Slot.Size, To.begin() + static_cast<ptrdiff_t>(At));
    else if (Slot.Size)  // the content is not aligned for char16_t: copied as bytes
        std::memcpy(To.data() + At, Content, Slot.Size * sizeof(char16_t));
}

TBytes TKLDataCell::Bytes() const {
    if (!HasBytes()) return TBytes();
    const TKLDataRecords::TSlot& Slot = FRecords->FSlots[FSlot];
    const uint8_t* Content = FRecords->FContent.data() + Slot.Payload;
    return TBytes(Content, Content + Slot.Size);
}

// ---------------------------------------------------------------------------------------------------------
// TKLDataRecords

TKLDataRecords::TKLDataRecords(int CellCount) : FCellCount(std::max(CellCount, 0)) {}

int TKLDataRecords::AddRecord() {
    if (FCount >= static_cast<size_t>(std::numeric_limits<int>::max()))
        throw EArgumentException(u"A dataset cannot hold more than 2,147,483,647 records");
    FSlots.resize(FSlots.size() + FCellCount);
    return static_cast<int>(FCount++);
}

void TKLDataRecords::AppendCopy(const TKLDataRecords& From, int Record) {
    if (&From == this) {  // the content store may move while the copy is written
        const TKLDataRecords Source = From;
        AppendCopy(Source, Record);
        return;
    }
    const int Target = AddRecord();
    const int Cells = std::min(FCellCount, From.FCellCount);
    const TSlot* Source = From.FSlots.data() + static_cast<size_t>(Record) * From.FCellCount;
    for (int C = 0; C < Cells; ++C) CopySlot(From, Source[C], SlotAt(Target, C));
}

void TKLDataRecords::CopySlot(const TKLDataRecords& From, const TSlot& Source, TSlot& Target) {
    Target = Source;
    switch (Source.Kind) {
        case kText8:
        case kBytes:
            Target.Payload = StoreContent(From.FContent.data() + Source.Payload, Source.Size);
            break;
        case kText16:
            Target.Payload =
                StoreContent(From.FContent.data() + Source.Payload, Source.Size * sizeof(char16_t));
            break;
        case kObject:
            Target.Payload = FObjects.size();
            FObjects.push_back(From.FObjects[Source.Payload]);
            break;
        default:
            break;
    }
}

void TKLDataRecords::Reserve(int Records) {
    if (Records > 0) FSlots.reserve(static_cast<size_t>(Records) * FCellCount);
}

void TKLDataRecords::Clear() {
    FCount = 0;
    FSlots.clear();
    FContent.clear();
    FObjects.clear();
}

void TKLDataRecords::SetCellCount(int Count) {
    Count = std::max(Count, 0);
    if (Count == FCellCount) return;
    std::vector<TSlot> Slots(FCount * static_cast<size_t>(Count));
    const int Kept = std::min(Count, FCellCount);
    for (size_t R = 0; R < FCount; ++R)
        std::copy_n(FSlots.begin() + R * FCellCount, Kept, Slots.begin() + R * Count);
    FSlots = std::move(Slots);
    FCellCount = Count;
}

uint64_t TKLDataRecords::StoreContent(const void* Data, size_t Size) {
    const uint64_t Offset = FContent.size();
    const auto* Bytes = static_cast<const uint8_t*>(Data);
    if (Size) FContent.insert(FContent.end(), Bytes, Bytes + Size);
    return Offset;
}

void TKLDataRecords::Set(int Record, int Cell, const Variant& Value) {
    switch (Value.VarType()) {
        case varEmpty:
            SetEmpty(Record, Cell);
            break;
        case varBoolean:
            SetSlot(Record, Cell, kBool, Value.AsBooleanRaw() ? 1 : 0);
            break;
        case varInteger:
            SetSlot(Record, Cell, kInt32, Bits(Value.AsIntegerRaw()));
            break;
        case varInt64:
            SetInt64(Record, Cell, Value.AsInt64Raw());
            break;
        case varDouble:
            SetDouble(Record, Cell, Value.AsDoubleRaw());
            break;
        case varDate:
            SetSlot(Record, Cell, kDate, Bits(Value.AsDateRaw()));
            break;
        case varUString:
            SetText(Record, Cell, Value.AsStringRaw());
            break;
        case varUnknown:
            SetSlot(Record, Cell, kObject, FObjects.size());
            FObjects.push_back(Value.AsObjectRaw());
            break;
        default:  // null
            SetSlot(Record, Cell, kNull, 0);
            break;
    }
}

void TKLDataRecords::SetEmpty(int Record, int Cell) {
    SetSlot(Record, Cell, kEmpty, 0);
}

void TKLDataRecords::SetInt64(int Record, int Cell, int64_t Value) {
    SetSlot(Record, Cell, kInt64, Bits(Value));
}

void TKLDataRecords::SetDouble(int Record, int Cell, double Value) {
    SetSlot(Record, Cell, kDouble, Bits(Value));
}

void TKLDataRecords::SetText(int Record, int Cell, std::u16string_view Text) {
    const uint32_t Size = CheckedSize(Text.size());
    if (std::all_of(Text.begin(), Text.end(), [](char16_t C) { return C < 0x100; })) {
        const uint64_t Offset = FContent.size();
        FContent.insert(FContent.end(), Text.begin(), Text.end());  // each unit narrowed to its byte
        SetSlot(Record, Cell, kText8, Offset, Size);
    } else {
        SetSlot(Record, Cell, kText16, StoreContent(Text.data(), Text.size() * sizeof(char16_t)), Size);
    }
}

void TKLDataRecords::SetNarrowText(int Record, int Cell, std::string_view Units) {
    const uint32_t Size = CheckedSize(Units.size());
    SetSlot(Record, Cell, kText8, StoreContent(Units.data(), Units.size()), Size);
}

void TKLDataRecords::SetBytes(int Record, int Cell, std::span<const uint8_t> Bytes) {
    const uint32_t Size = CheckedSize(Bytes.size());
    SetSlot(Record, Cell, kBytes, StoreContent(Bytes.data(), Bytes.size()), Size);
}

size_t TKLDataRecords::MemoryBytes() const {
    return FSlots.size() * sizeof(TSlot) + FContent.size() + FObjects.size() * sizeof(FObjects[0]);
}
