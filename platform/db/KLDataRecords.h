// KLDataRecords.h — the buffered records of a dataset, kept compactly.
//
// All records hold the same number of cells. The cells of all records lie in one array (record r's
// cells from r * CellCount()), each a 16-byte slot holding its kind and either the value itself
// (numbers, Booleans, dates) or the place of its content in one shared byte store (texts and bytes).
// Texts whose code units all fit in 8 bits are kept one byte a unit, other texts as UTF-16. Object
// values (nested records of a memory dataset) are kept aside. A cell never written is null.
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
    TKLDataCell(const TKLDataRecords* Records, size_t Slot) : FRecords(Records), FSlot(Slot) {}
    const TKLDataRecords* FRecords = nullptr;
    size_t FSlot = 0;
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

    // The memory the records take: the slots, the stored texts and bytes, and the object references.
    size_t MemoryBytes() const;

private:
    friend class TKLDataCell;
    enum TKind : uint8_t {
        kNull,
        kEmpty,
        kBool,
        kInt32,
        kInt64,
        kDouble,
        kDate,
        kText8,
        kText16,
        kBytes,
        kObject
    };
    struct TSlot {
        uint64_t Payload = 0;  // the value, or the offset of the content in FContent, or an index in FObjects
        uint32_t Size = 0;     // the units of a text, the bytes of a blob
        TKind Kind = kNull;
    };
    static_assert(sizeof(TSlot) == 16);

    TSlot& SlotAt(int Record, int Cell) { return FSlots[static_cast<size_t>(Record) * FCellCount + Cell]; }
    void SetSlot(int Record, int Cell, TKind Kind, uint64_t Payload, uint32_t Size = 0) {
        SlotAt(Record, Cell) = TSlot{Payload, Size, Kind};
    }
    // Stores Size bytes at the end of the content store and returns their offset.
    uint64_t StoreContent(const void* Data, size_t Size);
    void CopySlot(const TKLDataRecords& From, const TSlot& Source, TSlot& Target);

    int FCellCount = 0;
    size_t FCount = 0;
    std::vector<TSlot> FSlots;
    std::vector<uint8_t> FContent;
    std::vector<std::shared_ptr<IVariantObject>> FObjects;
};

// Readers called for every cell read, defined here so that their callers inline them.

inline bool TKLDataCell::IsNull() const {
    return !FRecords || FRecords->FSlots[FSlot].Kind == TKLDataRecords::kNull;
}

inline bool TKLDataCell::IsText() const {
    return FRecords && (FRecords->FSlots[FSlot].Kind == TKLDataRecords::kText8 ||
                        FRecords->FSlots[FSlot].Kind == TKLDataRecords::kText16);
}

inline TKLDataCell TKLDataRecords::At(int Record, int Cell) const {
    if (Record < 0 || static_cast<size_t>(Record) >= FCount || Cell < 0 || Cell >= FCellCount)
        return TKLDataCell();
    return TKLDataCell(this, static_cast<size_t>(Record) * FCellCount + Cell);
}
