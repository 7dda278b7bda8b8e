#include <gtest/gtest.h>

#include <functional>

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
