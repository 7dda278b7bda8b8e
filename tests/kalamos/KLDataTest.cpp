// Document data: paragraphs under deletion, text appending, list numbering, invariants; styles and units.
#include <gtest/gtest.h>

#include <functional>

#include "KLTestDocs.h"
#include "kalamos/KLEdit.h"
#include "rtl/KLExceptions.h"

TEST(KLData, DeletionPassesTheParagraphRoleOn) {
    struct TCase {
        int First, Count;
        const char* Expected;
    } Cases[] = {
        {0, 1, "b+c|d/e"},  // first item of the document
        {1, 1, "a+c|d/e"},  // inside a paragraph
        {2, 2, "a+b|e"},    // across a paragraph start: the next line start takes it over
        {3, 1, "a+b+c|e"},  // a paragraph start with a line break after it
        {0, 3, "d/e"},     {1, 3, "a|e"},
    };
    for (const TCase& C : Cases) {
        TTestDoc T;
        T.Para({u"a", u"b", u"c"}).Para({u"d"});
        T.Data.AddNL(u"e", 0, -1);
        T.Data.SetBR(4, true);
        T.Data.SetPageBreaksBeforeItems(3, true);
        T.Data.DeleteItems(C.First, C.Count);
        EXPECT_EQ(Shape(T.Data), C.Expected) << C.First << "+" << C.Count;
        EXPECT_EQ(T.Data.CheckInvariants(), "");
    }
    TTestDoc T;
    T.Para({u"a"}).Para({u"d", u"x"});
    T.Data.SetPageBreaksBeforeItems(1, true);
    T.Data.DeleteItems(1, 1);
    EXPECT_TRUE(T.Data.GetPageBreakBefore(1));  // the page break stays with the paragraph
    EXPECT_THROW(T.Data.DeleteItems(1, 5), EKalamosError);
}

TEST(KLData, AppendingTextAndParagraphs) {
    TTestDoc T;
    T.Data.AddTextNLW(u"one\r\ntwo\rthree\n", 0, -1, 2);
    EXPECT_EQ(Shape(T.Data), "one|two|three|");
    EXPECT_EQ(T.Data.GetItemPara(0), 0);
    EXPECT_EQ(T.Data.GetItemPara(1), 2);
    T.Data.AddNL(u"+more", 0, -1);
    EXPECT_EQ(Shape(T.Data), "one|two|three|++more");
    EXPECT_EQ(T.Data.GetAllText(), u"one\r\ntwo\r\nthree\r\n+more");
    T.Data.SetItemPara(4, 5);  // the whole paragraph
    EXPECT_EQ(T.Data.GetItemPara(3), 5);
    T.Data.Clear();
    EXPECT_EQ(T.Data.ItemCount(), 0);
}

TEST(KLData, OffsetAfterItemCountsEmptyItemsByTheirStyle) {
    TTestDoc T;
    T.Para({u"abc", u""});
    T.Data.InsertItemAt(2, std::make_unique<TKLTabItemInfo>());
    EXPECT_EQ(T.Data.GetOffsAfterItem(0), 4);
    EXPECT_EQ(T.Data.GetOffsAfterItem(1), 1);
    EXPECT_EQ(T.Data.GetOffsAfterItem(2), 1);
    T.Style.TextStyles[0].EmptyWidth = 1;
    EXPECT_EQ(T.Data.GetOffsAfterItem(1), 2);
}

TEST(KLData, ListMarkersAreNumberedWhenUnlocked) {
    TTestDoc T;
    T.Marker(u"a").Marker(u"b").Marker(u"c").Marker(u"d");
    T.Data.LockRecalcMarkers();
    T.Data.SetListMarkerInfo(4, 0, 1, 1, -1, false);  // c: level 1
    T.Data.SetListMarkerInfo(6, 0, 0, 10, -1, true);  // d: restarts at 10
    auto Counter = [&](int i) { return static_cast<TKLListMarkerItemInfo*>(T.Data.GetItem(i))->Counter; };
    EXPECT_EQ(Counter(6), 0);  // locked: not yet numbered
    T.Data.UnlockRecalcMarkers();
    EXPECT_EQ(Counter(0), 1);
    EXPECT_EQ(Counter(2), 2);
    EXPECT_EQ(Counter(4), 1);
    EXPECT_EQ(Counter(6), 10);
    int ListNo, Level, Start;
    bool Use;
    ASSERT_TRUE(T.Data.GetListMarkerInfo(6, ListNo, Level, Start, Use));
    EXPECT_TRUE(Use);
    EXPECT_FALSE(T.Data.GetListMarkerInfo(1, ListNo, Level, Start, Use));
}

TEST(KLData, InvariantCheckNamesTheFault) {
    TTestDoc T;
    T.Para({u"a", u"b"});
    T.Data.GetItem(1)->ParaNo = 3;
    EXPECT_NE(T.Data.CheckInvariants().find("paragraph styles"), std::string::npos);
    TTestDoc M;
    M.Data.InsertItemAt(0, std::make_unique<TKLListMarkerItemInfo>());
    EXPECT_NE(M.Data.CheckInvariants().find("list marker"), std::string::npos);
    TTestDoc F;
    F.Table(1, 1);
    F.Para({u"x"});
    F.Data.GetItem(1)->SameAsPrev = true;
    EXPECT_NE(F.Data.CheckInvariants().find("full-line"), std::string::npos);
}

// A data keeps a single item in place and moves to a list of its own from the second item on:
// every way in and out must keep the order and the invariants.
TEST(KLData, ItemsStayInOrderAsTheDataGrowsAndShrinks) {
    TTestDoc T;
    TCustomKLData& D = *T.Table(1, 1)->GetCells(0, 0);
    D.Clear();
    D.AddNL(u"b", 0, 0);
    EXPECT_EQ(Shape(D), "b");
    D.InsertItemAt(0, std::make_unique<TKLTextItemInfo>(0, u"a"));  // before the only item
    D.GetItem(1)->SameAsPrev = true;
    EXPECT_EQ(Shape(D), "a+b");
    TKLItemPtr B = D.ExtractItem(1);
    EXPECT_EQ(Shape(D), "a");
    EXPECT_EQ(B->GetOwnerData(), nullptr);
    D.DeleteItems(0, 1);
    EXPECT_EQ(D.ItemCount(), 0);
    std::vector<TKLItemPtr> Two;
    Two.push_back(std::make_unique<TKLTextItemInfo>(0, u"x"));
    Two.push_back(std::move(B));
    D.InsertItemsAt(0, std::move(Two));
    EXPECT_EQ(Shape(D), "x+b");
    TKLItemPtr X = D.ExtractItem(0);
    X->SameAsPrev = true;
    D.InsertItemAt(1, std::move(X));
    D.GetItem(0)->SameAsPrev = false;
    EXPECT_EQ(Shape(D), "b+x");
    EXPECT_EQ(D.GetAllText(), u"bx");
    EXPECT_EQ(D.CheckInvariants(), "");
    D.Clear();
    D.AddNL(u"c", 0, 0);
    EXPECT_EQ(Shape(D), "c");
}

TEST(KLData, RootLinksOfCells) {
    TTestDoc T;
    TKLTableItemInfo* Table = T.Table(1, 1);
    TKLTableCellData* Cell = Table->GetCells(0, 0);
    EXPECT_EQ(Cell->GetRootData(), &T.Data);
    EXPECT_EQ(&Cell->GetRootProperties(), &T.Data.GetRootProperties());
    EXPECT_EQ(Cell->GetFlags() & kldfRootDocument, 0);
    EXPECT_EQ(T.Data.GetFlags() & kldfRootDocument, kldfRootDocument);
    EXPECT_EQ(Table->GetMyItemNo(), 0);
}

// Every kind but text knows the document holding it, however it came there: inserted, copied for
// a document, read from the native format (also inside a cell) or put back by undo; taken out, it
// belongs to none. A text item answers null throughout.
TEST(KLData, ItemsButTextKnowTheirDocument) {
    struct TCase {
        const char* Name;
        std::function<TKLItemPtr()> Make;
        bool Owned;
    } Cases[] = {
        {"text", [] { return std::make_unique<TKLTextItemInfo>(0, u"t"); }, false},
        {"tab", [] { return std::make_unique<TKLTabItemInfo>(); }, true},
        {"list marker", [] { return std::make_unique<TKLListMarkerItemInfo>(); }, true},
        {"break", [] { return std::make_unique<TKLBreakItemInfo>(); }, true},
        {"picture", [] { return std::make_unique<TKLGraphicItemInfo>(); }, true},
        {"table", [] { return std::make_unique<TKLTableItemInfo>(1, 1, nullptr); }, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Expected = [&](const TCustomKLData& Data) { return C.Owned ? &Data : nullptr; };
        // The item, then a text of its paragraph (or of the next, after an item on a line of its own).
        auto Fill = [&](TCustomKLData& Data) {
            TKLItemPtr Item = C.Make();
            auto After = std::make_unique<TKLTextItemInfo>(0, u"after");
            After->SameAsPrev = !Item->GetBoolValue(klbpFullLine);
            Data.InsertItemAt(0, std::move(Item));
            Data.InsertItemAt(1, std::move(After));
        };
        TCustomKalamosEdit E(nullptr);
        TCustomKLData& D = E.GetKLData();
        Fill(D);
        auto* Table =
            static_cast<TKLTableItemInfo*>(D.InsertItemAt(2, std::make_unique<TKLTableItemInfo>(1, 1, &D)));
        TKLTableCellData* Cell = Table->GetCells(0, 0);
        Cell->Clear();
        Fill(*Cell);
        EXPECT_EQ(D.GetItem(0)->GetOwnerData(), Expected(D));
        EXPECT_EQ(Cell->GetItem(0)->GetOwnerData(), Expected(*Cell));

        TTestDoc Back;
        EXPECT_EQ(D.GetItem(0)->CreateCopy(&Back.Data)->GetOwnerData(), Expected(Back.Data));
        Back.Data.LoadKLFFromString(D.SaveKLFToString());
        ASSERT_EQ(Back.Data.GetItem(0)->StyleNo, D.GetItem(0)->StyleNo);
        EXPECT_EQ(Back.Data.GetItem(0)->GetOwnerData(), Expected(Back.Data));
        auto* BackTable = dynamic_cast<TKLTableItemInfo*>(Back.Data.GetItem(2));
        ASSERT_NE(BackTable, nullptr);
        EXPECT_EQ(BackTable->GetOwnerData(), &Back.Data);
        TKLTableCellData* BackCell = BackTable->GetCells(0, 0);
        ASSERT_EQ(BackCell->GetItem(0)->StyleNo, D.GetItem(0)->StyleNo);
        EXPECT_EQ(BackCell->GetItem(0)->GetOwnerData(), Expected(*BackCell));
        EXPECT_EQ(Back.Data.ExtractItem(0)->GetOwnerData(), nullptr);

        // Undo puts back a copy taken before the change, in the document and in the cell.
        for (TCustomKLData* Data : {&D, static_cast<TCustomKLData*>(Cell)}) {
            int Token = E.BeginItemModify(*Data, 0);
            Data->GetItem(0)->SetTag(u"changed");
            E.EndItemModify(Token);
            ASSERT_TRUE(E.Undo());
            EXPECT_EQ(Data->GetItem(0)->GetTag(), u"");
            EXPECT_EQ(Data->GetItem(0)->GetOwnerData(), Expected(*Data));
            ASSERT_TRUE(E.Redo());
            EXPECT_EQ(Data->GetItem(0)->GetOwnerData(), Expected(*Data));
        }
    }
}

TEST(KLStyle, ColouredCopiesAreFoundAndUnusedOnesDeleted) {
    TKLStyle S;
    EXPECT_EQ(S.TextStyles.FindStyleWithColor(0, clBlack, clNone), 0);
    EXPECT_EQ(S.TextStyles.FindStyleWithColor(0, clRed, clNone), -1);
    int Red = S.TextStyles.FindOrAddStyleWithColor(0, clRed, clNone);
    EXPECT_EQ(Red, 1);
    EXPECT_FALSE(S.TextStyles[1].Standard);
    EXPECT_EQ(S.TextStyles.FindOrAddStyleWithColor(0, clRed, clNone), 1);
    EXPECT_EQ(S.TextStyles.FindStyleWithColor(1, clBlack, clNone), 0);  // back to the base
    S.TextStyles[0].Size = 12;                                          // changed in place
    S.TextStyles.Changed();
    EXPECT_EQ(S.TextStyles.FindStyleWithColor(0, clRed, clNone), -1);
    std::vector<int> Map = S.TextStyles.DeleteStyles({false, true});
    EXPECT_EQ(Map, (std::vector<int>{0, -1}));
    EXPECT_EQ(S.TextStyles.Count(), 1);
}

TEST(KLStyle, UnitConversions) {
    EXPECT_EQ(TKLStyle::StandardPixelsToTwips(2), 30);
    EXPECT_EQ(TKLStyle::StandardPixelsToEMU(2), 19050);
    EXPECT_EQ(TKLStyle::GetAsDifferentUnitsEx(15, klstuTwips, klstuPixels), 1);
    EXPECT_EQ(TKLStyle::GetAsDifferentUnitsEx(1, klstuTwips, klstuPixels), 1);  // never rounds to 0
    EXPECT_EQ(TKLStyle::GetAsDifferentUnitsEx(-1, klstuEMU, klstuPixels), -1);
    EXPECT_EQ(TKLStyle::GetAsDifferentUnitsEx(96, klstuPixels, klstuEMU), 914400);
    TKLStyle S;
    S.ParaStyles[0].LeftIndent = 10;
    S.SetUnits(klstuTwips);
    EXPECT_EQ(S.ParaStyles[0].LeftIndent, 150);
    EXPECT_EQ(S.GetAsPixels(150, 192), 20);
    EXPECT_EQ(S.StandardPixelsToUnits(3), 45);
    EXPECT_EQ(S.PixelsToUnits(20, 192), 150);
    EXPECT_EQ(S.GetAsPixels(7, 96), 1);  // a short length never vanishes
    EXPECT_EQ(S.GetAsPixels(-7, 96), -1);
    EXPECT_EQ(S.GetAsPixels(22, 96), 1);  // 1.4666 rounds to 1
    EXPECT_EQ(S.GetAsPixels(0, 96), 0);
    EXPECT_EQ(TKLStyle::StandardPixelsToPixels(3, 144), 5);  // 4.5 rounds away from zero
    TFontInfo Big = S.TextStyles[0];
    Big.Size = 30;
    int i = S.MakeTextStyle(Big);
    EXPECT_EQ(S.MakeTextStyle(Big), i);
    EXPECT_EQ(S.MakeParaStyle(S.ParaStyles[0]), 0);
}
