// The run session: levels by name, "^" and number; finished levels; variable scopes; cross-tab fields;
// the scratch editor.
#include <gtest/gtest.h>

#include "KLReportTable.h"
#include "GeneratorTestSupport.h"

namespace {

// Member order matters: S is built from Gen and Doc and, as the last of the three, is destroyed
// first.
struct Session : ::testing::Test {
    TKLReportGenerator Gen{nullptr};
    TCustomKalamos Doc{nullptr};
    TKLReportGenerationSession S{Gen, Doc.GetKLData()};
    TKLReportQueryProcessor *Root = nullptr, *Orders = nullptr, *Items = nullptr;

    // Pushes a level around an empty table. The session owns the processor, so the returned
    // pointer is good only while that level exists.
    TKLReportQueryProcessor* PushLevel(const UnicodeString& Name, TKLReportTableItemInfo* Table = nullptr) {
        return S.Push(std::make_unique<TMemProcessor>(TMemTable{}), Table, nullptr, Name)
            .QueryProcessor.get();
    }
    void ThreeLevels() {
        Root = PushLevel(u"");
        Orders = PushLevel(u"Orders");
        Items = PushLevel(u"Items");
    }
};

TEST_F(Session, LevelsAreFoundByRuleNameCaretsAndNumberSkippingFinishedOnes) {
    ThreeLevels();
    // Items(I) counts from the outermost level, while GetRecNo and IsFirstRecord count from the
    // innermost: GetRecNo(0) reads the 2 set on Items(2).
    S.Items(0).RecNo = 4;
    S.Items(1).RecNo = 0;
    S.Items(2).RecNo = 2;
    // An empty name means the innermost level, even though Root was pushed with an empty name.
    // Each "^" goes one level out, so a third one passes Root and gives null.
    struct {
        const char16_t* Name;
        TKLReportQueryProcessor* Expected;
    } Cases[] = {
        {u"", Items},  {u"orders", Orders}, {u"ITEMS", Items},    {u"^", Orders},
        {u"^^", Root}, {u"^^^", nullptr},   {u"nosuch", nullptr},
    };
    for (const auto& C : Cases) EXPECT_EQ(S.GetQueryProcessor(C.Name), C.Expected) << UnicodeToUTF8(C.Name);
    int RecNo = -5;
    bool First = false;
    EXPECT_TRUE(S.GetRecNo(0, RecNo));
    EXPECT_EQ(RecNo, 2);
    EXPECT_TRUE(S.IsFirstRecord(1, First));
    EXPECT_TRUE(First);
    // With three levels the valid numbers are 0 to 2.
    EXPECT_FALSE(S.GetRecNo(3, RecNo));

    S.Pop(true);  // Items finished: invisible by name, "^" and number
    // The innermost level is already finished, so this second call changes nothing: Orders stays
    // active and the finished count stays 1.
    S.Pop(true);
    EXPECT_EQ(S.FinishedItemsCount(), 1);
    EXPECT_EQ(S.GetQueryProcessor(u""), Orders);
    EXPECT_EQ(S.GetQueryProcessor(u"items"), nullptr);
    EXPECT_EQ(S.GetQueryProcessor(u"^"), Root);
    EXPECT_TRUE(S.GetRecNo(0, RecNo));
    EXPECT_EQ(RecNo, 0);
    // Pop(false) removes the finished level itself, which leaves Root and Orders.
    S.Pop(false);
    EXPECT_EQ(S.FinishedItemsCount(), 0);
    EXPECT_EQ(S.Count(), 2);
}

TEST_F(Session, FreeingTheSessionFreesTheProcessorsOfItsLevels) {
    // Declared outside the block because the processors still count into it while the block's
    // objects are destroyed.
    int Freed = 0;
    {
        TKLReportGenerationSession Own(Gen, Doc.GetKLData());
        Own.Push(std::make_unique<TMemProcessor>(TMemTable{}, &Freed), nullptr, nullptr, u"");
        Own.Push(std::make_unique<TMemProcessor>(TMemTable{}, &Freed), nullptr, nullptr, u"");
        Own.Pop(false);
        EXPECT_EQ(Freed, 1);
        std::unique_ptr<TKLReportGenerationSessionItem> Taken = Own.PopTemporary();
        EXPECT_EQ(Freed, 1);  // the caller owns it now
        // This goes into a session that is empty again, so one processor is left for its
        // destructor to free.
        Own.Push(std::make_unique<TMemProcessor>(TMemTable{}, &Freed), nullptr, nullptr, u"");
    }
    // One was freed by Pop(false), one by Taken and one by the session at the end of the block.
    EXPECT_EQ(Freed, 3);
}

TEST_F(Session, AnActiveTablesVariableHidesTheGeneratorsOfTheSameName) {
    TKLReportTableItemInfo Table(1, 1, &Doc.GetKLData());
    Table.Variables().Add(u"Total=table");
    Gen.Variables().Add(u"total=generator");
    Gen.Variables().Add(u"plain");
    PushLevel(u"");
    PushLevel(u"rule", &Table);
    EXPECT_TRUE(S.IsNestedInTable() == false);  // only the innermost level has a table
    // The new level has no table of its own, so the lookups below must go outwards to the table of
    // "rule".
    PushLevel(u"");
    EXPECT_TRUE(S.IsNestedInTable());
    UnicodeString Value;
    TObject* Obj = nullptr;
    ASSERT_TRUE(S.GetVariableValue(u"TOTAL", Value, Obj));
    EXPECT_EQ(Value, u"table");
    EXPECT_FALSE(S.GetVariableValue(u"plain", Value, Obj));  // a line without "=" names nothing
    S.Pop(false);
    // "rule" stays on the stack as finished. Its table no longer takes part in the lookup, and the
    // generator's value shows through.
    S.Pop(true);
    ASSERT_TRUE(S.GetVariableValue(u"total", Value, Obj));
    EXPECT_EQ(Value, u"generator");
    EXPECT_FALSE(S.GetVariableValue(u"none", Value, Obj));
}

// A column of a two-level cross-tab.
struct TTestColumn : IKLReportCrossTabColumn {
    // Null ends the path at the outermost column.
    TTestColumn* Parent = nullptr;
    UnicodeString Field, Caption;
    // Position in both Values and Captions; nothing here keeps it within their sizes.
    int Index = 0;
    TKLReportVariantArray Values;
    TKLReportStringArray Captions;
    IKLReportCrossTabColumn* GetParentColumn() const override { return Parent; }
    UnicodeString GetLevelFieldName() const override { return Field; }
    UnicodeString GetLevelCaptionFieldName() const override { return Caption; }
    int GetCurrentValueIndex() const override { return Index; }
    const TKLReportVariantArray& GetSourceFieldValues() const override { return Values; }
    const TKLReportStringArray& GetSourceFieldCaptions() const override { return Captions; }
};

TEST_F(Session, CrossTabFieldsAreReadAlongTheColumnPathWithIndexesChecked) {
    TTestColumn Year, Month;
    Year.Field = u"year";
    Year.Caption = u"yearname";
    Year.Values = {2024, 2025};
    Year.Captions = {u"last", u"this"};
    Year.Index = 1;
    Month.Parent = &Year;
    Month.Field = u"month";
    Month.Values = {};  // not built yet
    // The session gets the innermost column and reaches Year through Parent.
    S.CrossTab = &Month;
    Variant V;
    ASSERT_TRUE(S.GetCrossTabField(u"YEAR", V));
    // Index 1 picks the second of the values 2024 and 2025.
    EXPECT_EQ(V.ToInt64(), 2025);
    ASSERT_TRUE(S.GetCrossTabField(u"yearname", V));
    EXPECT_EQ(VarToUStr(V), u"this");
    // Month's index 0 is already out of range for its empty values, so the field counts as not
    // found.
    EXPECT_FALSE(S.GetCrossTabField(u"month", V));
    EXPECT_FALSE(S.GetCrossTabField(u"", V));  // an empty caption field name matches nothing
    // Values and captions are checked separately: index 1 still fits the values, but no longer the
    // captions.
    Year.Captions.clear();
    EXPECT_FALSE(S.GetCrossTabField(u"yearname", V));
    S.CrossTab = nullptr;
    EXPECT_FALSE(S.GetCrossTabField(u"year", V));
}

TEST_F(Session, TheScratchEditorHasItsOwnCopyOfTheDocumentsStyles) {
    TKLStyle& Mine = S.ReportHelper().GetKLStyle();
    EXPECT_NE(&Mine, &Doc.GetKLStyle());
    EXPECT_EQ(Mine.TextStyles.Count(), Doc.GetKLStyle().TextStyles.Count());
    // Holds only if both bits of the mask are set.
    EXPECT_EQ(S.ReportHelper().GetKLData().GetRootProperties().KLFOptions & 0x1800, 0x1800u);
    TFontInfo Big;
    Big.Size = 40;
    // Changes the document after the copy was made, so the counts differ until the styles are
    // reset.
    Doc.GetKLStyle().TextStyles.Add(Big);
    EXPECT_NE(Mine.TextStyles.Count(), Doc.GetKLStyle().TextStyles.Count());
    // The reset must refill the same style object, since Mine still refers to it afterwards.
    S.ResetTempStyles();
    EXPECT_EQ(Mine.TextStyles.Count(), Doc.GetKLStyle().TextStyles.Count());
}

}  // namespace
