// The item walk: order, cells, and what callbacks that change the document see.
#include <gtest/gtest.h>

#include "KLTestDocs.h"
#include "kalamos/KLTextInsert.h"

namespace {
// Records "text" of each visited text item (and "T" for tables) into a string.
std::string Walk(TCustomKLData& D, const TKLEnumItemsProcEx& Extra = nullptr, int Start = 0,
                 bool* Result = nullptr) {
    std::string Seen;
    bool R = D.EnumItemsEx(
        [&](TCustomKLData* Data, int& ItemNo, void*& UserData, bool& Enter, bool& Continue, bool& Deleted) {
            EXPECT_EQ(UserData, &Seen);
            TCustomKLItemInfo* I = Data->GetItem(ItemNo);
            Seen += I->IsText() ? UnicodeToUTF8(Data->GetItemTextW(ItemNo)) : "T";
            Seen += ' ';
            if (Extra) Extra(Data, ItemNo, UserData, Enter, Continue, Deleted);
        },
        &Seen, Start);
    if (Result) *Result = R;
    return Seen;
}
}  // namespace

TEST(KLTraversal, VisitsItemsAndCellsRowByRow) {
    TTestDoc T;
    T.Para({u"a"});
    TKLTableItemInfo* Table = T.Table(2, 2);
    Table->MergeCells(0, 0, 2, 1, false);  // row 0 is one cell
    T.Para({u"b"});
    bool Result = false;
    EXPECT_EQ(Walk(T.Data, nullptr, 0, &Result), "a T 00 10 11 b ");
    EXPECT_TRUE(Result);
    EXPECT_EQ(Walk(T.Data, nullptr, 2), "b ");

    // The callback receives the cell's data; its source data is the cell.
    bool SawCell = false;
    T.Data.EnumItemsEx(
        [&](TCustomKLData* Data, int&, void*&, bool&, bool&, bool&) {
            if (Data != &T.Data)
                SawCell = dynamic_cast<TKLTableCellData*>(Data->GetSourceKLData()) != nullptr;
        },
        nullptr);
    EXPECT_TRUE(SawCell);
}

TEST(KLTraversal, NotEnteringSubItemsSkipsCells) {
    TTestDoc T;
    T.Table(1, 2);
    T.Para({u"b"});
    EXPECT_EQ(Walk(T.Data, [](TCustomKLData*, int&, void*&, bool& Enter, bool&, bool&) { Enter = false; }),
              "T b ");
}

TEST(KLTraversal, StopReturnsFalseThroughAllLevels) {
    TTestDoc T;
    T.Table(2, 1);
    T.Para({u"b"});
    bool Result = true;
    std::string Seen = Walk(
        T.Data,
        [](TCustomKLData* D, int& i, void*&, bool&, bool& Continue, bool&) {
            if (D->GetItem(i)->IsText() && D->GetItemTextW(i) == u"00") Continue = false;
        },
        0, &Result);
    EXPECT_EQ(Seen, "T 00 ");
    EXPECT_FALSE(Result);
}

TEST(KLTraversal, InsertedItemsAreSkippedWhenTheCallbackMovesOn) {
    TTestDoc T;
    T.Para({u"a"}).Para({u"b"});
    // The callback appends two items after each "a"-like item and moves the index to the last one.
    std::string Seen = Walk(T.Data, [](TCustomKLData* D, int& i, void*&, bool&, bool&, bool&) {
        if (D->GetItemTextW(i) != u"a") return;
        KLInsertStringW(*D, i + 1, u"new1", 0, 0, true);
        KLInsertStringW(*D, i + 2, u"new2", 0, 0, true);
        i += 2;
    });
    EXPECT_EQ(Seen, "a b ");
    EXPECT_EQ(Shape(T.Data), "a+new1+new2|b");
}

TEST(KLTraversal, DeletedItemIsFollowedByTheNextAtTheSameIndex) {
    TTestDoc T;
    T.Para({u"a"});
    T.Table(1, 1);
    T.Para({u"b"}).Para({u"c"});
    // Deleting the table: its cells are not entered, and the next item comes at the same index.
    std::string Seen = Walk(T.Data, [](TCustomKLData* D, int& i, void*&, bool&, bool&, bool& Deleted) {
        if (D->GetItemStyle(i) == klsnTable || D->GetItemTextW(i) == u"b") {
            D->DeleteItems(i, 1);
            Deleted = true;
        }
    });
    EXPECT_EQ(Seen, "a T b c ");
    EXPECT_EQ(Shape(T.Data), "a|c");
}

TEST(KLTraversal, TraversalOfCellsSeesRowsTheCallbackAdds) {
    TTestDoc T;
    TKLTableItemInfo* Table = T.Table(1, 1);
    int Added = 0;
    std::string Seen = Walk(T.Data, [&](TCustomKLData* D, int&, void*&, bool&, bool&, bool&) {
        if (D != &T.Data && Added++ == 0) {
            Table->InsertRows(1, 1);
            Table->GetCells(1, 0)->AddNL(u"added", 0, 0);
        }
    });
    EXPECT_EQ(Seen, "T 00 added ");
}
