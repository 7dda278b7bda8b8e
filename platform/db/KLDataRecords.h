// KLDataRecords.h — the buffered records of a dataset, kept compactly.
//
// All records hold the same number of cells. The cells of all records lie in two parallel arrays
// (record r's cells from r * CellCount()): a byte of kind and an 8-byte payload each, 9 bytes a cell.
// The payload holds the value itself (numbers, Booleans, dates), a short text of up to 7 narrow units, or
// the place and size of the content in one shared byte store (other texts and bytes). Texts whose code
// units all fit in 8 bits are kept one byte a unit, other texts as UTF-16. Object values (nested records
// of a memory dataset) are kept aside. A cell never written is null.
//
// Cells are meant to be written once, as records are added: a text or bytes cell written again leaves
// its earlier content in the byte store until the records are cleared.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "rtl/KLStreams.h"
#include "rtl/Variant.h"

class TKLDataRecords;

// A read view of one stored cell; empty (no cell) when made by default. It stays valid while its
// records are neither changed nor freed.
class TKLDataCell {
public:
    TKLDataCell() = default;
    explicit operator bool() const { return FRecords != nullptr; }
    bool IsNull() const;
    // Bytes of a blob, kept apart from the value; their cell reads as Unassigned.
    bool HasBytes() const;
    // The value as a variant: Null for a null cell, Unassigned for bytes.
    Variant Value() const;
    // The bytes of a bytes cell; empty for any other cell.
    TBytes Bytes() const;
    // The storage kind of the value, as the variant it reads as (varEmpty for bytes).
    TVarType VarType() const;
    // Whether the cell holds a text; Text gives it (empty for any other cell) and AppendText appends it
    // to To (nothing for any other cell), both without a variant in between.
    bool IsText() const;
    UnicodeString Text() const;
    void AppendText(UnicodeString& To) const;

private:
    friend class TKLDataRecords;
    TKLDataCell(const TKLDataRecords* Records, size_t Cell) : FRecords(Records), FCell(Cell) {}
    const TKLDataRecords* FRecords = nullptr;
    size_t FCell = 0;
};

class TKLDataRecords {
public:
    explicit TKLDataRecords(int CellCount = 0);

    int CellCount() const { return FCellCount; }
    int Count() const { return static_cast<int>(FCount); }
    bool Empty() const { return FCount == 0; }

    // Appends a record of null cells and returns its index.
    int AddRecord();
    // Appends a copy of record Record (in range) of From; cells From does not have are null.
    void AppendCopy(const TKLDataRecords& From, int Record);
    void Reserve(int Records);
    void Clear();
    // Gives every record Count cells: cells beyond the old count are null, cells beyond the new one go.
    void SetCellCount(int Count);

    // Writers of one cell; Record and Cell must be in range. Unassigned is kept as such.
    void Set(int Record, int Cell, const Variant& Value);
    void SetBytes(int Record, int Cell, std::span<const uint8_t> Bytes);
    // Writers of one kind of value, storing it as Set stores a variant of that kind: Unassigned, an
    // Int64, a Double, a text. SetNarrowText takes a text of code units below 256, one byte a unit
    // (ASCII, or Latin-1).
    void SetEmpty(int Record, int Cell);
    void SetInt64(int Record, int Cell, int64_t Value);
    void SetDouble(int Record, int Cell, double Value);
    void SetText(int Record, int Cell, std::u16string_view Text);
    void SetNarrowText(int Record, int Cell, std::string_view Units);

    // The cell at (Record, Cell); an empty view when either is out of range.
    TKLDataCell At(int Record, int Cell) const;

    // The memory the records take: the cells, the stored texts and bytes, and the object references.
    size_t MemoryBytes() const;

    // Limits of the compact forms: a text of up to MaxShortText units, all below 256, is kept in its
    // cell; a text or blob of more than MaxPackedSize units (bytes) has its size kept in the byte store.
    static constexpr size_t MaxShortText = 7;
    static constexpr size_t MaxPackedSize = (size_t(1) << 24) - 2;

private:
    friend class TKLDataCell;
    // The content kinds come last, the texts together, so that IsText is one range check.
    enum TKind : uint8_t {
        kNull,
        kEmpty,
        kBool,
        kInt32,
        kInt64,
        kDouble,
        kDate,
        kObject,     // the payload is an index in FObjects
        kShortText,  // the units in the payload's first bytes, their count in its last byte
        kText8,      // the payload finds the content in FContent, as said below
        kText16,
        kBytes
    };
    // A content cell's payload: the content's offset in FContent above kSizeBits, its size below. A
    // size of kLongSize means that the offset is that of a 32-bit size that precedes the content.
    static constexpr int kSizeBits = 24;
    static constexpr uint32_t kLongSize = MaxPackedSize + 1;
    static_assert(kLongSize == (uint32_t(1) << kSizeBits) - 1);
    static constexpr uint64_t kMaxOffset = (uint64_t(1) << (64 - kSizeBits)) - 1;
    static constexpr size_t kShortCountByte = MaxShortText;  // the payload's last byte
    static constexpr size_t kCellBytes = sizeof(TKind) + sizeof(uint64_t);
    static_assert(kCellBytes == 9);

    // Where a content cell's units or bytes lie, and how many there are.
    struct TContent {
        const uint8_t* Data;
        size_t Size;
    };
    TContent ContentOf(size_t Cell) const;

    size_t CellAt(int Record, int Cell) const { return static_cast<size_t>(Record) * FCellCount + Cell; }
    void SetCell(int Record, int Cell, TKind Kind, uint64_t Payload) {
        const size_t At = CellAt(Record, Cell);
        FKinds[At] = Kind;
        FPayloads[At] = Payload;
    }
    // Appends the bytes [First, Last), a content of Size units (bytes of a blob), to the byte store
    // and returns the payload that finds them.
    template <class TIt>
    uint64_t AppendContent(size_t Size, TIt First, TIt Last);
    // Stores a text of Size units, all below 256, one byte a unit (in the cell when it is short).
    template <class TUnit>
    void SetNarrow(int Record, int Cell, const TUnit* Units, size_t Size);
    void CopyCell(const TKLDataRecords& From, size_t Source, size_t Target);

    int FCellCount = 0;
    size_t FCount = 0;
    // Kinds and payloads in arrays of their own: 9 bytes a cell, where a struct of both would pad to 16.
    std::vector<TKind> FKinds;
    std::vector<uint64_t> FPayloads;
    std::vector<uint8_t> FContent;
    std::vector<std::shared_ptr<IVariantObject>> FObjects;
};

// Readers called for every cell read, defined here so that their callers inline them.

inline bool TKLDataCell::IsNull() const {
    return !FRecords || FRecords->FKinds[FCell] == TKLDataRecords::kNull;
}

inline bool TKLDataCell::IsText() const {
    return FRecords && FRecords->FKinds[FCell] >= TKLDataRecords::kShortText &&
           FRecords->FKinds[FCell] <= TKLDataRecords::kText16;
}

inline TKLDataCell TKLDataRecords::At(int Record, int Cell) const {
    if (Record < 0 || static_cast<size_t>(Record) >= FCount || Cell < 0 || Cell >= FCellCount)
        return TKLDataCell();
    return TKLDataCell(this, static_cast<size_t>(Record) * FCellCount + Cell);
}
