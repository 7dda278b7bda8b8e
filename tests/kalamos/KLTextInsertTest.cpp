// The split bracket: inserting items inside text items at every kind of position.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "KLTestDocs.h"
#include "kalamos/KLTextInsert.h"

namespace {
// These tests insert items inside text items through a bracket of two calls and check that
// paragraphs survive. KLBeforeInsertInTextItem prepares the position and fills a TKLInsertState,
// the caller then changes the document at State.ItemNo, and KLAfterInsertInTextItem finishes the
// work and leaves ResultItemNo. The state links the two calls, so the same one must go to both. A
// table of positions covers single text insertions, separate tests cover cells, tables, deletion
// and native content, and a seeded random run checks the invariants after each insertion.
struct TSplitCase {
    const char* Name;
    std::function<void(TTestDoc&)> Build;
    // Items count from 0 but positions from 1: in "abc", 1 is before "a" and 4 is after "c".
    int ItemNo, Pos;
    const char* Expected;  // Shape() after inserting "X"
    int ResultItemNo;
};

// Inserts "X" as a single item through the bracket; answers the resulting item number.
int InsertX(TCustomKLData& D, int ItemNo, int Pos) {
    TKLInsertState State;
    KLBeforeInsertInTextItem(D, ItemNo, Pos, State, true);
    // The paragraph number and the start flags come from State because the new item may take over
    // the start of the item it is put before; fixed values would break or join paragraphs.
    KLInsertStringW(D, State.ItemNo, u"X", 0, State.ParaNo, State.SameAsPrev, State.BR,
                    State.PageBreakBefore);
    // ResultItemNo is read only after this call, since finishing can remove items and so shift the
    // numbers.
    KLAfterInsertInTextItem(D, State);
    return State.ResultItemNo;
}

// In the expected shapes "+" continues a paragraph and "|" starts one. Position 2 of "abc" gives
// "a+X+bc" with X as item 1. An empty item is replaced, not kept beside X, and a position past the
// end, such as 99, counts as the end.
const TSplitCase SplitCases[] = {
    {"start",
     [](TTestDoc& T) {
         T.Para({u"abc", u"def"}).Para({u"ghi"});
     },
     0, 1, "X+abc+def|ghi", 0},
    {"middle",
     [](TTestDoc& T) {
         T.Para({u"abc", u"def"}).Para({u"ghi"});
     },
     0, 2, "a+X+bc+def|ghi", 1},
    {"end",
     [](TTestDoc& T) {
         T.Para({u"abc", u"def"}).Para({u"ghi"});
     },
     0, 4, "abc+X+def|ghi", 1},
    {"start of a continuing item",
     [](TTestDoc& T) {
         T.Para({u"abc", u"def"});
     },
     1, 1, "abc+X+def", 1},
    {"end of the document", [](TTestDoc& T) { T.Para({u"abc"}); }, 0, 4, "abc+X", 1},
    {"position beyond the end", [](TTestDoc& T) { T.Para({u"abc"}); }, 0, 99, "abc+X", 1},
    {"empty item", [](TTestDoc& T) { T.Para({u"abc"}).Para({u""}).Para({u"ghi"}); }, 1, 1, "abc|X|ghi", 1},
    {"empty first item", [](TTestDoc& T) { T.Para({u""}).Para({u"ghi"}); }, 0, 1, "X|ghi", 0},
    {"after a list marker, empty text", [](TTestDoc& T) { T.Marker(u""); }, 1, 1, "·+X", 1},
    {"after a list marker", [](TTestDoc& T) { T.Marker(u"ab"); }, 1, 1, "·+X+ab", 1},
    {"after a list marker, middle", [](TTestDoc& T) { T.Marker(u"ab"); }, 1, 2, "·+a+X+b", 2},
};

class KLSplitBracket : public ::testing::TestWithParam<TSplitCase> {};
}  // namespace

TEST_P(KLSplitBracket, InsertsAtThePositionKeepingParagraphs) {
    const TSplitCase& C = GetParam();
    TTestDoc T;
    C.Build(T);
    int Result = InsertX(T.Data, C.ItemNo, C.Pos);
    EXPECT_EQ(Shape(T.Data), C.Expected) << T.Dump();
    EXPECT_EQ(Result, C.ResultItemNo);
    // Proves that the number leads to X itself, whatever the shape says.
    EXPECT_EQ(T.Data.GetItemTextW(Result), u"X");
    EXPECT_EQ(T.Data.CheckInvariants(), "");
}

INSTANTIATE_TEST_SUITE_P(Positions, KLSplitBracket, ::testing::ValuesIn(SplitCases), [](const auto& Info) {
    std::string N = Info.param.Name;
    // GoogleTest allows only letters, digits and underscores in these names, so case names must
    // still differ after the replacement.
    for (char& Ch : N)
        if (!isalnum(static_cast<unsigned char>(Ch))) Ch = '_';
    return N;
});

TEST(KLSplitBracket, FirstNewItemTakesOverParagraphRoleAndPageBreak) {
    TTestDoc T;
    T.Para({u"abc"}).Para({u"def"}, 3);
    // Item 1 now carries a paragraph start, paragraph number 3 and a page break. X must take all
    // three, while "def" moves to item 2 as a plain continuation.
    T.Data.SetPageBreaksBeforeItems(1, true);
    InsertX(T.Data, 1, 1);
    EXPECT_EQ(Shape(T.Data), "abc|X+def");
    EXPECT_TRUE(T.Data.GetPageBreakBefore(1));
    EXPECT_FALSE(T.Data.GetPageBreakBefore(2));
    EXPECT_EQ(T.Data.GetItemPara(1), 3);

    // A line break start passes on the same way.
    TTestDoc B;
    B.Para({u"abc"});
    B.Data.AddNL(u"def", 0, 0);
    B.Data.SetBR(1, true);
    InsertX(B.Data, 1, 1);
    EXPECT_EQ(Shape(B.Data), "abc/X+def");
}

TEST(KLSplitBracket, InCellOfTable) {
    TTestDoc T;
    TKLTableItemInfo* Table = T.Table(1, 2);
    TKLTableCellData* Cell = Table->GetCells(0, 1);
    // The cell is passed as the document, so item 0 is the cell's own text "01", split between its
    // two digits.
    int Result = InsertX(*Cell, 0, 2);
    EXPECT_EQ(Shape(*Cell), "0+X+1");
    EXPECT_EQ(Result, 1);
    EXPECT_EQ(Cell->GetKLStyle(), &T.Style);
}

TEST(KLSplitBracket, FullLineItemBecomesParagraphOfItsOwn) {
    TTestDoc T;
    T.Para({u"abcd"});
    TKLInsertState State;
    KLBeforeInsertInTextItem(T.Data, 0, 3, State, true);
    // The table is inserted without State's start flags. It fills a whole line, so "cd" must start
    // a new paragraph and not continue after it.
    T.Data.InsertItemAt(State.ItemNo, std::make_unique<TKLTableItemInfo>(1, 1, &T.Data));
    KLAfterInsertInTextItem(T.Data, State);
    EXPECT_EQ(Shape(T.Data), "ab|·|cd");
    EXPECT_EQ(State.ResultItemNo, 1);
    EXPECT_EQ(T.Data.CheckInvariants(), "");

    // A table put where the text after a list marker was leaves no marker without text.
    TTestDoc M;
    M.Marker(u"");
    KLBeforeInsertInTextItem(M.Data, 1, 1, State, true);
    M.Data.InsertItemAt(State.ItemNo, std::make_unique<TKLTableItemInfo>(1, 1, &M.Data));
    KLAfterInsertInTextItem(M.Data, State);
    EXPECT_EQ(Shape(M.Data), "·");
    // Shape draws a marker and a table alike as "·", so only the style tells that the table is
    // what remained.
    EXPECT_EQ(M.Data.GetItemStyle(0), klsnTable);
    EXPECT_EQ(M.Data.CheckInvariants(), "");
}

TEST(KLSplitBracket, NothingInsertedRestoresTheItem) {
    // Start, middle and end of "abc". At 2 the closing call must also join "a" and "bc" again.
    for (int Pos : {1, 2, 4}) {
        TTestDoc T;
        T.Para({u"abc", u"def"}).Para({u"ghi"});
        TKLInsertState State;
        KLBeforeInsertInTextItem(T.Data, 0, Pos, State, true);
        KLAfterInsertInTextItem(T.Data, State);
        EXPECT_EQ(Shape(T.Data), "abc+def|ghi") << Pos;
        EXPECT_EQ(State.ResultItemNo, 0) << Pos;
    }
}

TEST(KLSplitBracket, DeletedItemPassesParagraphStartOn) {
    TTestDoc T;
    T.Para({u"x"}).Para({u"abc", u"def"});
    T.Data.SetPageBreaksBeforeItems(1, true);
    TKLInsertState State;
    KLBeforeInsertInTextItem(T.Data, 1, 1, State, true);
    // At position 1 "abc" is still whole as item 1, so this removes all of it. "def" was its
    // continuation and must inherit the paragraph start and the page break, or it would join "x".
    T.Data.DeleteItems(1, 1);
    KLAfterInsertInTextItem(T.Data, State);
    EXPECT_EQ(Shape(T.Data), "x|def");
    EXPECT_TRUE(T.Data.GetPageBreakBefore(1));
}

TEST(KLSplitBracket, NativeModeReportsEmptyItemToDrop) {
    TTestDoc T;
    T.Para({u"a"}).Para({u""}).Para({u"b"});
    TKLInsertState State;
    KLBeforeInsertInTextItem(T.Data, 1, 1, State, false);
    EXPECT_TRUE(State.DropNext);
    EXPECT_EQ(State.ItemNo, 1);
    EXPECT_FALSE(State.SameAsPrev);
    // State is reused on purpose: DropNext was true and must be reset. The new item goes to 1,
    // before the empty item, and continues the paragraph of "a".
    KLBeforeInsertInTextItem(T.Data, 0, 2, State, false);  // end of "a"
    EXPECT_FALSE(State.DropNext);
    EXPECT_EQ(State.ItemNo, 1);
    EXPECT_TRUE(State.SameAsPrev);
}

TEST(KLSplitBracket, NativeListContentStartsItsOwnParagraph) {
    // A list paragraph inserted where an empty item after a list marker was: the old marker goes.
    TTestDoc Src;
    Src.Marker(u"item");
    std::string List = Src.Data.SaveKLFToString();
    TTestDoc T;
    T.Para({u"x"}).Marker(u"");
    TKLInsertState State;
    KLBeforeInsertInTextItem(T.Data, 2, 1, State, false);
    TColor C = clNone;
    ASSERT_TRUE(T.Data.InsertKLFFromString(List, State.ItemNo, C));
    KLAfterInsertInTextItem(T.Data, State);
    EXPECT_EQ(Shape(T.Data), "x|·+item");
    EXPECT_EQ(T.Data.CheckInvariants(), "");
    // The loaded content brings its own marker as item 1, so the result is its last item, the text
    // at 2.
    EXPECT_EQ(State.ResultItemNo, 2);
}

class KLSplitRandom : public ::testing::TestWithParam<int> {};

TEST_P(KLSplitRandom, SingleInsertionsKeepTheParagraphRules) {
    std::mt19937 Rng(GetParam());
    // Gives 0 to N-1, and 0 when N is not positive, which avoids a division by zero. Plain
    // remainders of the generator keep a seed's sequence the same with every standard library.
    auto R = [&](int N) { return N <= 0 ? 0 : int(Rng() % unsigned(N)); };
    TTestDoc T;
    T.Para({u"abc", u"de"}).Marker(u"").Marker(u"li").Para({u""}).Para({u"xyz"}, 2);
    for (int Step = 0; Step < 500; ++Step) {
        TCustomKLData& D = T.Data;
        int ItemNo = R(D.ItemCount());
        TCustomKLItemInfo* At = D.GetItem(ItemNo);
        // Text of length 3 gives positions 1 to 4, both ends included; other items have only 0
        // (before) and 1 (after).
        int Pos = At->IsText() ? 1 + R(int(D.GetItemTextW(ItemNo).size()) + 1) : R(2);
        TKLItemPtr Item;
        switch (R(4)) {
            case 0:
                Item = std::make_unique<TKLTextItemInfo>(0, u"t");
                break;
            case 1:
                Item = std::make_unique<TKLTabItemInfo>();
                break;
            case 2:
                Item = std::make_unique<TKLBreakItemInfo>();
                break;
            default:
                Item = std::make_unique<TKLTableItemInfo>(1, 1, &D);
                break;
        }
        // Taken before the insertion, so that a failure can show the document on both sides of the
        // faulty step.
        std::string Before = T.Dump();
        KLInsertItemInText(D, ItemNo, Pos, std::move(Item));
        // Stops at the first broken step, as later ones would only build on a damaged document.
        ASSERT_EQ(D.CheckInvariants(), "") << "step " << Step << " at " << ItemNo << "/" << Pos << "\n"
                                           << Before << "\n"
                                           << T.Dump();
        // Keeps the document small over 500 steps, while leaving enough items to pick from.
        if (D.ItemCount() > 80) D.DeleteItems(0, 40);
        if (R(10) == 0) T.Marker(u"");  // new list paragraphs to insert into
    }
}

// The upper bound is excluded: seeds 1 to 10.
INSTANTIATE_TEST_SUITE_P(Seeds, KLSplitRandom, ::testing::Range(1, 11));
