/*
 * Packs dataset cells into a kind byte and an 8-byte payload, and turns them back into variants,
 * texts or bytes. Writers put small values straight into the payload; longer content goes to the
 * shared byte store and objects to a list, with the payload keeping the offset or index. Readers
 * must look at the kind first, since it alone says how the payload is to be read. The store and
 * the list only grow until they are cleared, so offsets and indexes stay good, but pointers into
 * the vectors may not outlast the next write. Offsets and indexes mean nothing in another set of
 * records, so copying a cell across makes new ones.
 */
#include "db/KLDataRecords.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "rtl/KLStrings.h"

namespace {

// The size must fit the 32-bit prefix that AppendContent may write; a larger one would wrap in the
// cast and the content would read back too short.
uint32_t CheckedSize(size_t Size) {
    if (Size > std::numeric_limits<uint32_t>::max())
        throw EArgumentException(u"A value of more than 4 GB cannot be kept in a record");
    return static_cast<uint32_t>(Size);
}

// Copies the value to the front of a zeroed word, so a 4-byte integer leaves the other four bytes
// 0. FromBits takes the same leading bytes back, which makes the pair work in either byte order as
// long as T is the same on both sides.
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
    return FRecords && FRecords->FKinds[FCell] == TKLDataRecords::kBytes;
}

TVarType TKLDataCell::VarType() const {
    if (!FRecords) return varNull;
    switch (FRecords->FKinds[FCell]) {
        case TKLDataRecords::kNull:
            return varNull;
        case TKLDataRecords::kEmpty:
        // A blob gives the same answer as an unassigned cell; HasBytes tells the two apart.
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
        case TKLDataRecords::kShortText:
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
    const uint64_t Payload = FRecords->FPayloads[FCell];
    switch (FRecords->FKinds[FCell]) {
        case TKLDataRecords::kNull:
            return Null();
        case TKLDataRecords::kEmpty:
        case TKLDataRecords::kBytes:
            return Unassigned();
        case TKLDataRecords::kBool:
            return Payload != 0;
        case TKLDataRecords::kInt32:
            return FromBits<int32_t>(Payload);
        case TKLDataRecords::kInt64:
            return FromBits<int64_t>(Payload);
        case TKLDataRecords::kDouble:
            return FromBits<double>(Payload);
        case TKLDataRecords::kDate:
            return VarFromDateTime(FromBits<double>(Payload));
        case TKLDataRecords::kShortText:
        case TKLDataRecords::kText8:
        case TKLDataRecords::kText16:
            return Variant(Text());
        case TKLDataRecords::kObject:
            return Variant(FRecords->FObjects[Payload]);
    }
    return Null();
}

UnicodeString TKLDataCell::Text() const {
    if (!IsText()) return UnicodeString();
    if (FRecords->FKinds[FCell] != TKLDataRecords::kText16) {
        const TKLDataRecords::TContent Units = FRecords->ContentOf(FCell);
        // Each stored byte becomes one code unit. The bytes are unsigned, so 0xE9 widens to
        // U+00E9.
        return UnicodeString(Units.Data, Units.Data + Units.Size);
    }
    UnicodeString Result;
    AppendText(Result);
    return Result;
}

void TKLDataCell::AppendText(UnicodeString& To) const {
    if (!IsText()) return;
    const TKLDataRecords::TContent Units = FRecords->ContentOf(FCell);
    const size_t At = To.size();
    // Grows the string once by the number of units, then fills from At; what To already held stays
    // in front.
    To.resize(At + Units.Size);
    if (FRecords->FKinds[FCell] != TKLDataRecords::kText16)
        std::copy(Units.Data, Units.Data + Units.Size, To.begin() + static_cast<ptrdiff_t>(At));
    else if (Units.Size)  // the content is not aligned for char16_t: copied as bytes
        std::memcpy(To.data() + At, Units.Data, Units.Size * sizeof(char16_t));
}

TBytes TKLDataCell::Bytes() const {
    if (!HasBytes()) return TBytes();
    const TKLDataRecords::TContent Content = FRecords->ContentOf(FCell);
    return TBytes(Content.Data, Content.Data + Content.Size);
}

// ---------------------------------------------------------------------------------------------------------
// TKLDataRecords

TKLDataRecords::TKLDataRecords(int CellCount) : FCellCount(std::max(CellCount, 0)) {}

// Valid only for text and bytes kinds, as any other payload would be taken for an offset. The size
// is in units, so a kText16 content is twice that many bytes long.
TKLDataRecords::TContent TKLDataRecords::ContentOf(size_t Cell) const {
    if (FKinds[Cell] == kShortText) {
        // The result points into the payload array itself, so it can dangle once a record is
        // added.
        const auto* Units = reinterpret_cast<const uint8_t*>(&FPayloads[Cell]);
        return {Units, Units[kShortCountByte]};
    }
    const uint64_t Payload = FPayloads[Cell];
    // A content of 20 bytes at offset 100 has the payload 100 * 2^24 + 20 = 1,677,721,620; the
    // shift gives back 100 and the mask 20.
    const uint8_t* At = FContent.data() + (Payload >> kSizeBits);
    const auto Size = static_cast<uint32_t>(Payload & kLongSize);
    if (Size != kLongSize) return {At, Size};
    uint32_t LongSize;
    // The prefix can start at any offset, so it is copied out rather than read through a uint32_t
    // pointer.
    std::memcpy(&LongSize, At, sizeof LongSize);
    return {At + sizeof LongSize, LongSize};
}

int TKLDataRecords::AddRecord() {
    // Records are indexed by int; this keeps Count and the returned index within its range.
    if (FCount >= static_cast<size_t>(std::numeric_limits<int>::max()))
        throw EArgumentException(u"A dataset cannot hold more than 2,147,483,647 records");
    // Both arrays must grow by the same number of cells, because one index from CellAt serves
    // both.
    FKinds.resize(FKinds.size() + FCellCount, kNull);
    FPayloads.resize(FPayloads.size() + FCellCount);
    return static_cast<int>(FCount++);
}

void TKLDataRecords::AppendCopy(const TKLDataRecords& From, int Record) {
    if (&From == this) {  // the content store may move while the copy is written
        // The record goes through a one-record store of its own. The inner call then sees two
        // different objects, so the recursion ends there.
        TKLDataRecords Source(From.FCellCount);
        Source.AppendCopy(From, Record);
        AppendCopy(Source, 0);
        return;
    }
    const size_t Source = From.CellAt(Record, 0);
    const size_t Target = CellAt(AddRecord(), 0);
    // Surplus cells of the source are dropped; surplus cells here keep the null that AddRecord
    // gave them.
    const int Cells = std::min(FCellCount, From.FCellCount);
    for (int C = 0; C < Cells; ++C) CopyCell(From, Source + C, Target + C);
}

void TKLDataRecords::CopyCell(const TKLDataRecords& From, size_t Source, size_t Target) {
    const TKind Kind = From.FKinds[Source];
    FKinds[Target] = Kind;
    switch (Kind) {
        case kText8:
        case kText16:
        case kBytes: {
            const TContent Content = From.ContentOf(Source);
            // The payload needs the count of units and the copy needs the count of bytes: ten
            // UTF-16 units are recorded as size 10 but take 20 bytes.
            const size_t Bytes = Kind == kText16 ? Content.Size * sizeof(char16_t) : Content.Size;
            FPayloads[Target] = AppendContent(Content.Size, Content.Data, Content.Data + Bytes);
            break;
        }
        case kObject:
            FPayloads[Target] = FObjects.size();
            // Both sets of records now share the object; it is not cloned.
            FObjects.push_back(From.FObjects[From.FPayloads[Source]]);
            break;
        default:
            // The payload holds the whole value here, short texts included, so it can be copied as
            // it is.
            FPayloads[Target] = From.FPayloads[Source];
            break;
    }
}

void TKLDataRecords::Reserve(int Records) {
    if (Records <= 0) return;
    // Records is a total, not a number to add, and no room is set aside for contents or objects.
    FKinds.reserve(static_cast<size_t>(Records) * FCellCount);
    FPayloads.reserve(static_cast<size_t>(Records) * FCellCount);
}

void TKLDataRecords::Clear() {
    // The cell count is kept, so records can be added again at once.
    FCount = 0;
    FKinds.clear();
    FPayloads.clear();
    FContent.clear();
    FObjects.clear();
}

void TKLDataRecords::SetCellCount(int Count) {
    Count = std::max(Count, 0);
    if (Count == FCellCount) return;
    // A new cell count moves the start of every record after the first, so the cells are laid out
    // afresh: going from 2 to 3 cells takes record 1 from index 2 to index 3. Contents and objects
    // of dropped cells stay stored until Clear.
    std::vector<TKind> Kinds(FCount * static_cast<size_t>(Count), kNull);
    std::vector<uint64_t> Payloads(Kinds.size());
    const int Kept = std::min(Count, FCellCount);
    for (size_t R = 0; R < FCount; ++R) {
        std::copy_n(FKinds.begin() + R * FCellCount, Kept, Kinds.begin() + R * Count);
        std::copy_n(FPayloads.begin() + R * FCellCount, Kept, Payloads.begin() + R * Count);
    }
    FKinds = std::move(Kinds);
    FPayloads = std::move(Payloads);
    FCellCount = Count;
}

template <class TIt>
uint64_t TKLDataRecords::AppendContent(size_t Size, TIt First, TIt Last) {
    const uint32_t Checked = CheckedSize(Size);
    const uint64_t Offset = FContent.size();
    // The offset has the upper 40 bits of the payload; a larger one would lose its top bits in the
    // shift below.
    if (Offset > kMaxOffset)
        throw EArgumentException(u"The records of a dataset cannot keep more than 1 TB of texts and bytes");
    // A size of 16,777,214 still fits in the payload. The next one, 16,777,215, is the marker
    // itself, so from there on the real size is written in front as 4 bytes.
    if (Checked > MaxPackedSize) {
        const auto* Prefix = reinterpret_cast<const uint8_t*>(&Checked);
        FContent.insert(FContent.end(), Prefix, Prefix + sizeof Checked);
    }
    FContent.insert(FContent.end(), First, Last);
    // The minimum turns every size above the packed limit into the marker. Offset was taken before
    // the inserts, so it finds the prefix when there is one.
    return Offset << kSizeBits | std::min(Checked, kLongSize);
}

// Each unit is narrowed to its byte.
template <class TUnit>
void TKLDataRecords::SetNarrow(int Record, int Cell, const TUnit* Units, size_t Size) {
    if (Size <= MaxShortText) {
        // "Oslo" fills bytes 0 to 3, leaves 4 to 6 zero and puts its count, 4, in byte 7. An empty
        // text has count 0 and keeps the kind kShortText, so it stays distinct from null.
        uint8_t Short[sizeof(uint64_t)] = {};
        std::copy(Units, Units + Size, Short);
        Short[kShortCountByte] = static_cast<uint8_t>(Size);
        uint64_t Payload;
        std::memcpy(&Payload, Short, sizeof Payload);
        SetCell(Record, Cell, kShortText, Payload);
        return;
    }
    SetCell(Record, Cell, kText8, AppendContent(Size, Units, Units + Size));
}

void TKLDataRecords::Set(int Record, int Cell, const Variant& Value) {
    switch (Value.VarType()) {
        case varEmpty:
            SetEmpty(Record, Cell);
            break;
        case varBoolean:
            SetCell(Record, Cell, kBool, Value.AsBooleanRaw() ? 1 : 0);
            break;
        case varInteger:
            SetCell(Record, Cell, kInt32, Bits(Value.AsIntegerRaw()));
            break;
        case varInt64:
            SetInt64(Record, Cell, Value.AsInt64Raw());
            break;
        case varDouble:
            SetDouble(Record, Cell, Value.AsDoubleRaw());
            break;
        case varDate:
            SetCell(Record, Cell, kDate, Bits(Value.AsDateRaw()));
            break;
        case varUString:
            SetText(Record, Cell, Value.AsStringRaw());
            break;
        case varUnknown:
            // The size before the push is the index of the new entry. Setting the cell again adds
            // another entry, and the earlier object stays referenced until Clear.
            SetCell(Record, Cell, kObject, FObjects.size());
            FObjects.push_back(Value.AsObjectRaw());
            break;
        default:  // null
            SetCell(Record, Cell, kNull, 0);
            break;
    }
}

void TKLDataRecords::SetEmpty(int Record, int Cell) {
    SetCell(Record, Cell, kEmpty, 0);
}

void TKLDataRecords::SetInt64(int Record, int Cell, int64_t Value) {
    SetCell(Record, Cell, kInt64, Bits(Value));
}

void TKLDataRecords::SetDouble(int Record, int Cell, double Value) {
    SetCell(Record, Cell, kDouble, Bits(Value));
}

void TKLDataRecords::SetText(int Record, int Cell, std::u16string_view Text) {
    // One unit of 256 or more makes the whole text UTF-16: "café" fits in its cell, while "5 €"
    // takes six bytes in the store. An empty text passes the test and is stored as a short one.
    if (std::all_of(Text.begin(), Text.end(), [](char16_t C) { return C < 0x100; })) {
        SetNarrow(Record, Cell, Text.data(), Text.size());
        return;
    }
    const auto* Bytes = reinterpret_cast<const uint8_t*>(Text.data());
    SetCell(Record, Cell, kText16, AppendContent(Text.size(), Bytes, Bytes + Text.size() * sizeof(char16_t)));
}

void TKLDataRecords::SetNarrowText(int Record, int Cell, std::string_view Units) {
    // Nothing is decoded: each byte is one code unit, so a two-byte UTF-8 sequence would read back
    // as two characters.
    SetNarrow(Record, Cell, reinterpret_cast<const uint8_t*>(Units.data()), Units.size());
}

void TKLDataRecords::SetBytes(int Record, int Cell, std::span<const uint8_t> Bytes) {
    // Bytes go to the store however few they are. An empty span still makes a bytes cell, for
    // which HasBytes is true.
    SetCell(Record, Cell, kBytes, AppendContent(Bytes.size(), Bytes.begin(), Bytes.end()));
}

size_t TKLDataRecords::MemoryBytes() const {
    // Counts what is in use, not spare capacity, and includes content no cell refers to any more.
    // The sizeof operand is not evaluated, so an empty FObjects does no harm.
    return FKinds.size() * kCellBytes + FContent.size() + FObjects.size() * sizeof(FObjects[0]);
}
