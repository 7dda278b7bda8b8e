#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

#include "db/KLDataRecords.h"

// The writers of one kind store a value as Set stores the variant of that kind: the same kind, value
// and text, and the same memory. A text reads back by Text and AppendText, narrow or wide.
TEST(KLDataRecords, KindWritersStoreAsSetDoes) {
    const std::string NarrowUnits = "caf\xE9";  // Latin-1
    struct Case {
        Variant Value;
        std::function<void(TKLDataRecords&, int, int)> Write;
    } Cases[] = {
        {Unassigned(), [](TKLDataRecords& R, int Row, int Cell) { R.SetEmpty(Row, Cell); }},
        {int64_t(-5), [](TKLDataRecords& R, int Row, int Cell) { R.SetInt64(Row, Cell, -5); }},
        {2.5, [](TKLDataRecords& R, int Row, int Cell) { R.SetDouble(Row, Cell, 2.5); }},
        {u"", [](TKLDataRecords& R, int Row, int Cell) { R.SetNarrowText(Row, Cell, ""); }},
        {u"caf\u00E9",
         [&](TKLDataRecords& R, int Row, int Cell) { R.SetNarrowText(Row, Cell, NarrowUnits); }},
        {u"caf\u00E9", [](TKLDataRecords& R, int Row, int Cell) { R.SetText(Row, Cell, u"caf\u00E9"); }},
        {u"\u03A9\u20AC\U0001F600",
         [](TKLDataRecords& R, int Row, int Cell) { R.SetText(Row, Cell, u"\u03A9\u20AC\U0001F600"); }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(UnicodeToUTF8(VarToUStr(C.Value)));
        TKLDataRecords BySet(2), ByKind(2);
        // A first cell moves the second one's content off the start of the store.
        BySet.AddRecord();
        ByKind.AddRecord();
        BySet.Set(0, 0, u"\u0100x");
        ByKind.Set(0, 0, u"\u0100x");
        BySet.Set(0, 1, C.Value);
        C.Write(ByKind, 0, 1);
        const TKLDataCell Cell = ByKind.At(0, 1);
        EXPECT_EQ(Cell.VarType(), BySet.At(0, 1).VarType());
        EXPECT_EQ(Cell.Value(), BySet.At(0, 1).Value());
        EXPECT_EQ(ByKind.MemoryBytes(), BySet.MemoryBytes());
        EXPECT_EQ(Cell.IsText(), C.Value.VarType() == varUString);
        EXPECT_EQ(Cell.Text(), C.Value.VarType() == varUString ? C.Value.AsStringRaw() : UnicodeString());
        UnicodeString Appended = u"> ";
        Cell.AppendText(Appended);
        EXPECT_EQ(Appended, u"> " + Cell.Text());
    }
}

TEST(KLDataRecords, TextReadersOfCellsThatHoldNoText) {
    TKLDataRecords Records(3);
    Records.AddRecord();
    Records.SetInt64(0, 0, 1);
    const uint8_t Bytes[] = {'h', 'i'};
    Records.SetBytes(0, 1, Bytes);  // cell 2 stays null
    for (const TKLDataCell& Cell : {Records.At(0, 0), Records.At(0, 1), Records.At(0, 2), Records.At(1, 0)}) {
        EXPECT_FALSE(Cell.IsText());
        EXPECT_EQ(Cell.Text(), u"");
        UnicodeString Kept = u"kept";
        Cell.AppendText(Kept);
        EXPECT_EQ(Kept, u"kept");
    }
}

namespace {

struct TObject : IVariantObject {};

// A text of Size units cycling through Units, so that a unit read from a wrong place shows.
UnicodeString Cycle(std::u16string_view Units, size_t Size) {
    UnicodeString Text(Units);
    while (Text.size() < Size) Text += Text;
    Text.resize(Size);
    return Text;
}

template <class TUnits>
bool SameMemory(const TUnits& A, const TUnits& B) {
    return A.size() == B.size() && std::memcmp(A.data(), B.data(), A.size() * sizeof(A[0])) == 0;
}

// A value a cell is written with and what it reads back as.
struct TStored {
    const char* Name;
    std::function<void(TKLDataRecords&, int, int)> Write;
    Variant Value;
    std::optional<TBytes> Bytes;  // for a blob
    size_t Content;               // the bytes it adds to the byte store
};

void ExpectStored(const TKLDataCell& Cell, const TStored& Stored) {
    SCOPED_TRACE(Stored.Name);
    ASSERT_TRUE(Cell);
    EXPECT_EQ(Cell.VarType(), Stored.Value.VarType());
    EXPECT_EQ(Cell.IsNull(), Stored.Value.VarType() == varNull);
    EXPECT_EQ(Cell.HasBytes(), Stored.Bytes.has_value());
    EXPECT_EQ(Cell.Bytes(), Stored.Bytes.value_or(TBytes()));
    const Variant Value = Cell.Value();
    ASSERT_EQ(Value.VarType(), Stored.Value.VarType());
    if (Value.VarType() == varUnknown) {
        EXPECT_EQ(Value.AsObjectRaw(), Stored.Value.AsObjectRaw());
    } else if (Value.VarType() == varUString) {
        EXPECT_EQ(Cell.Text(), Stored.Value.AsStringRaw());
    } else if (Value.VarType() != varNull && Value.VarType() != varEmpty) {
        EXPECT_EQ(Value, Stored.Value);
    }
}

std::vector<TStored> StoredKinds() {
    const auto Object = std::make_shared<TObject>();
    const UnicodeString Wide = Cycle(u"\u03A9x\U0001F600", 40);
    const UnicodeString Latin = Cycle(u"caf\u00E9 ", 40);
    const auto Put = [](Variant Value) {
        return [Value](TKLDataRecords& R, int Row, int Cell) { R.Set(Row, Cell, Value); };
    };
    const auto PutBytes = [](TBytes Bytes) {
        return [Bytes](TKLDataRecords& R, int Row, int Cell) { R.SetBytes(Row, Cell, Bytes); };
    };
    const auto Nothing = [](TKLDataRecords&, int, int) {};
    return {
        {"never written", Nothing, Null(), {}, 0},
        {"null", Put(Null()), Null(), {}, 0},
        {"unassigned", Put(Unassigned()), Unassigned(), {}, 0},
        {"false", Put(false), false, {}, 0},
        {"true", Put(true), true, {}, 0},
        {"int32", Put(int32_t(-2147483647 - 1)), int32_t(-2147483647 - 1), {}, 0},
        {"int64", Put(int64_t(9223372036854775807)), int64_t(9223372036854775807), {}, 0},
        {"double", Put(1e300), 1e300, {}, 0},
        {"date", Put(VarFromDateTime(45000.25)), VarFromDateTime(45000.25), {}, 0},
        {"empty text", Put(UnicodeString()), UnicodeString(), {}, 0},
        {"short text", Put(u"abc\u00FF\u0001 g"), u"abc\u00FF\u0001 g", {}, 0},
        {"narrow text one past short", Put(u"abcdefgh"), u"abcdefgh", {}, 8},
        {"long Latin-1 text", Put(Latin), Latin, {}, 40},
        {"short wide text", Put(u"\u0100"), u"\u0100", {}, 2},
        {"long wide text", Put(Wide), Wide, {}, 80},
        {"empty blob", PutBytes({}), Unassigned(), TBytes(), 0},
        {"blob", PutBytes({0, 1, 255}), Unassigned(), TBytes{0, 1, 255}, 3},
        {"object",
         Put(Variant(std::shared_ptr<IVariantObject>(Object))),
         Variant(std::shared_ptr<IVariantObject>(Object)),
         {},
         0},
    };
}

// Records of one cell for each kind, written in a second record behind a first of long texts, so that
// no content starts the store.
TKLDataRecords RecordsOfEveryKind(const std::vector<TStored>& Kinds) {
    TKLDataRecords Records(static_cast<int>(Kinds.size()));
    Records.AddRecord();
    for (int C = 0; C < Records.CellCount(); ++C) Records.SetText(0, C, u"first record");
    Records.AddRecord();
    for (int C = 0; C < Records.CellCount(); ++C) Kinds[C].Write(Records, 1, C);
    return Records;
}

}  // namespace

// Every kind of value reads back as it was written, takes the memory it should, and keeps its value when
// its record is copied to other records, to its own records, and when the cell count changes.
TEST(KLDataRecords, EveryKindReadsBackCopiedAndResized) {
    const std::vector<TStored> Kinds = StoredKinds();
    const int Cells = static_cast<int>(Kinds.size());
    TKLDataRecords Records = RecordsOfEveryKind(Kinds);
    size_t Content = 12 * Cells;  // "first record" in every cell of record 0
    for (const TStored& Kind : Kinds) Content += Kind.Content;
    EXPECT_EQ(Records.MemoryBytes(), 2 * Cells * 9 + Content + sizeof(std::shared_ptr<IVariantObject>));
    for (int C = 0; C < Cells; ++C) ExpectStored(Records.At(1, C), Kinds[C]);

    TKLDataRecords Wider(Cells + 1);
    Wider.AppendCopy(Records, 1);
    for (int C = 0; C < Cells; ++C) ExpectStored(Wider.At(0, C), Kinds[C]);
    EXPECT_TRUE(Wider.At(0, Cells).IsNull());

    Records.AppendCopy(Records, 1);
    Records.AppendCopy(Records, 2);
    for (int R : {1, 2, 3})
        for (int C = 0; C < Cells; ++C) ExpectStored(Records.At(R, C), Kinds[C]);

    Records.SetCellCount(Cells + 2);
    for (int C = 0; C < Cells; ++C) ExpectStored(Records.At(3, C), Kinds[C]);
    EXPECT_TRUE(Records.At(3, Cells + 1).IsNull());
    EXPECT_EQ(Records.At(0, 2).Text(), u"first record");
    Records.SetCellCount(Cells / 2);
    EXPECT_FALSE(Records.At(3, Cells / 2));
    for (int C = 0; C < Cells / 2; ++C) ExpectStored(Records.At(3, C), Kinds[C]);
}

// A text or blob keeps its size beside its place up to MaxPackedSize units and in the byte store past
// it; either way it reads back whole, alone and after a copy.
TEST(KLDataRecords, TextsAndBlobsAtTheSizeLimit) {
    constexpr size_t Limit = TKLDataRecords::MaxPackedSize;
    struct Case {
        const char* Name;
        size_t Size;
        bool Wide;
        bool Blob;
        size_t Content;
    } Cases[] = {
        {"narrow at the limit", Limit, false, false, Limit},
        {"narrow past the limit", Limit + 1, false, false, Limit + 1 + 4},
        {"wide past the limit", Limit + 1, true, false, 2 * (Limit + 1) + 4},
        {"blob past the limit", Limit + 1, false, true, Limit + 1 + 4},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const UnicodeString Text = Cycle(C.Wide ? u"\u0100bc\u20AC" : u"abc\u00E9", C.Size);
        const TBytes Bytes = C.Blob ? TBytes(Text.begin(), Text.end()) : TBytes();  // the units narrowed
        TKLDataRecords Records(2);
        Records.AddRecord();
        Records.SetText(0, 0, u"before it");
        if (C.Blob)
            Records.SetBytes(0, 1, Bytes);
        else
            Records.SetText(0, 1, Text);
        EXPECT_EQ(Records.MemoryBytes(), 2 * 9 + 9 + C.Content);
        Records.AppendCopy(Records, 0);
        for (int R : {0, 1}) {
            const TKLDataCell Cell = Records.At(R, 1);
            EXPECT_EQ(Cell.IsText(), !C.Blob);
            // compared as memory: a unit-by-unit comparison of 16 million units is slow in this build
            if (C.Blob)
                EXPECT_TRUE(SameMemory(Cell.Bytes(), Bytes));
            else
                EXPECT_TRUE(SameMemory(Cell.Text(), Text));
            EXPECT_EQ(Records.At(R, 0).Text(), u"before it");
        }
    }
}
