// Cross-tab settings: defaults, completeness checks in each mode, range checks and the header position.
#include <gtest/gtest.h>

#include "ModelTestSupport.h"

namespace {

TEST(KLCrossTab, DefaultsAndCopy) {
    TTestTable T(2, 2);
    // CrossTabulation() only looks, while GetCrossTabulation() creates the object on first use, so
    // this check has to come first.
    EXPECT_EQ(T->CrossTabulation(), nullptr);
    TKLCrossTab& X = T->GetCrossTabulation();
    EXPECT_EQ(&X, T->CrossTabulation());
    EXPECT_EQ(X.HighlightColor, 0xFF0099);
    EXPECT_EQ(X.ColumnGenerationType, klcgtAutoSeparate);
    EXPECT_EQ(X.MaxColCount, 1000);
    TKLCrossTabLevel* L = X.Levels().Add();
    EXPECT_EQ(L->SortType, klrstAscending);
    EXPECT_EQ(L->MaxColCount, 100);
    EXPECT_TRUE(VarIsEmpty(L->MinValue) && VarIsEmpty(L->Step));

    L->FieldName = u"f";
    L->MinValue = 3;
    X.FirstRow = 4;
    TKLCrossTab Copy(nullptr);
    Copy.Assign(X);
    // Assign takes over the settings and the levels but not the table they belong to.
    EXPECT_EQ(Copy.Table(), nullptr);
    EXPECT_EQ(Copy.FirstRow, 4);
    ASSERT_EQ(Copy.Levels().Count(), 1);
    EXPECT_EQ(Copy.Levels().GetItem(0)->FieldName, u"f");
    // The type matters besides the value: range checks tell integer bounds from float bounds, so a
    // 3 that came back as 3.0 could make a valid range invalid.
    EXPECT_EQ(VarType(Copy.Levels().GetItem(0)->MinValue), varInteger);
}

TEST(KLCrossTab, CompletenessInEachMode) {
    const TKLColGenerationType Modes[] = {klcgtAutoSeparate, klcgtAutoGroup, klcgtDataQuerySeparate,
                                          klcgtDataQueryCascade, klcgtRange};
    TKLCrossTab X(nullptr);
    for (TKLColGenerationType M : Modes) {
        X.ColumnGenerationType = M;
        EXPECT_TRUE(X.IsValid()) << M;  // no level: no cross-tab, not an error
    }
    TKLCrossTabLevel* L = X.Levels().Add();
    for (TKLColGenerationType M : Modes) {
        X.ColumnGenerationType = M;
        EXPECT_FALSE(X.IsValid()) << M;  // a level without a field
    }
    L->FieldName = u"f";
    // The level has a field but no query. Cascade mode needs the query and automatic grouping does
    // not, so the same level turns valid with the change of mode alone.
    X.ColumnGenerationType = klcgtDataQueryCascade;
    EXPECT_FALSE(X.AreAllDataQueriesDefined());
    EXPECT_FALSE(X.IsValid());
    X.ColumnGenerationType = klcgtAutoGroup;
    EXPECT_TRUE(X.AreAllDataQueriesDefined());
    EXPECT_TRUE(X.IsValid());
    L->DataQuery = u"q";
    X.ColumnGenerationType = klcgtDataQuerySeparate;
    EXPECT_TRUE(X.IsValid());
}

TEST(KLCrossTab, RangeChecks) {
    // The first pair are days at noon, the second pair bare times of day, 6:00 and 18:00, so dates
    // and times are both covered.
    const Variant Day1 = VarFromDateTime(45000.5), Day9 = VarFromDateTime(45008.5);
    const Variant Morning = VarFromDateTime(0.25), Evening = VarFromDateTime(0.75);
    // Both bounds must be of one kind and the step must suit it: an integer for integers, a float
    // for floats, dates and times. The step may not be 0 and must lead from Min to Max: 1 to 10
    // takes 2 but not -2, 10 to 1 takes -2. Equal bounds and Booleans pass whatever the step is.
    struct {
        const char* What;
        Variant Min, Max, Step;
        bool Valid;
    } Cases[] = {
        {"integers upwards", 1, 10, 2, true},
        {"step 0", 1, 10, 0, false},
        {"step against the direction", 1, 10, -2, false},
        {"integers downwards", 10, 1, -2, true},
        {"equal bounds, any step", 5, 5, UnicodeString(u"x"), true},
        {"integer and float bounds", 1, 10.0, 2, false},
        {"float step with integer bounds", 1, 10, 2.0, false},
        {"floats", 0.5, 2.5, 0.5, true},
        {"dates with an integer step", Day1, Day9, 1, false},
        {"dates with a float step", Day1, Day9, 1.0, true},
        {"times with a float step", Morning, Evening, 0.125, true},
        {"float step 0 with dates", Day1, Day9, 0.0, false},
        {"Booleans, any step", false, true, Variant(), true},
        {"texts", UnicodeString(u"a"), UnicodeString(u"z"), 1, false},
        {"unassigned bounds", Variant(), Variant(), 1, false},
    };
    for (const auto& C : Cases) {
        TKLCrossTab X(nullptr);
        X.ColumnGenerationType = klcgtRange;
        TKLCrossTabLevel* L = X.Levels().Add();
        L->FieldName = u"f";
        L->MinValue = C.Min;
        L->MaxValue = C.Max;
        L->Step = C.Step;
        // The level has its field, so the range alone decides and both checks must agree.
        EXPECT_EQ(X.AreAllRangesValid(), C.Valid) << C.What;
        EXPECT_EQ(X.IsValid(), C.Valid) << C.What;
        X.ColumnGenerationType = klcgtAutoGroup;  // ranges only matter in range mode
        EXPECT_TRUE(X.AreAllRangesValid()) << C.What;
    }
}

// A 7 x 4 table with a two-level header at row 1, column 1, whose first cell spans columns 1-2.
struct TPositionCase {
    const char* What;
    std::vector<TTestMerge> Merges;
    int RuleFirstRow;  // -1: no rule
    bool Valid;
};

TEST(KLCrossTab, HeaderPosition) {
    // The numbers are row, column, column span and row span: {1, 1, 2, 1} joins columns 1 and 2 of
    // row 1.
    const TTestMerge Header{1, 1, 2, 1};
    // Two levels take one row each, so the block is rows 1-2, columns 1-2. A merge in the row
    // above may cover the block entirely but not in part: {0, 2, 2, 1} takes column 2 and leaves
    // column 1. Row 3, directly below, may be crossed at the left border, row 4 may not.
    const std::vector<TPositionCase> Cases = {
        {"clean header", {Header}, 3, true},
        {"first header cell over two rows", {{1, 1, 2, 2}}, 3, false},
        {"second level wider than the first", {Header, {2, 1, 3, 1}}, 3, false},
        {"rule further down", {Header}, 4, true},
        {"cell inside the block reaching out", {Header, {2, 2, 2, 1}}, 3, false},
        {"rule starting in the last header row", {Header}, 2, false},
        {"merge across the left border two rows below", {Header, {4, 0, 2, 1}}, 3, false},
        {"merge across the left border directly below", {Header, {3, 0, 2, 1}}, 3, true},
        {"merge across the right border below", {Header, {5, 2, 2, 1}}, 3, false},
        {"row above covering the whole block", {Header, {0, 0, 4, 1}}, 3, true},
        {"row above leaving the block at the right", {Header, {0, 2, 2, 1}}, 3, false},
        {"row above entering the block from the left", {Header, {0, 0, 2, 1}}, 3, false},
    };
    for (const TPositionCase& C : Cases) {
        TTestTable T(7, 4, C.Merges);
        TKLCrossTab& X = T->GetCrossTabulation();
        X.FirstRow = 1;
        X.Column = 1;
        // The levels get no field on purpose: the position depends on how many there are, not on
        // whether they are complete.
        X.Levels().Add();
        X.Levels().Add();
        if (C.RuleFirstRow >= 0) T->RowGenerationRules().Add()->FirstRow = C.RuleFirstRow;
        EXPECT_EQ(X.IsValidPosition(), C.Valid) << C.What;
    }
}

TEST(KLCrossTab, HeaderPositionBounds) {
    TTestTable T(3, 3);
    TKLCrossTab& X = T->GetCrossTabulation();
    X.FirstRow = 99;
    X.Column = -5;
    EXPECT_TRUE(X.IsValidPosition());  // no level: nothing to place
    X.Levels().Add();
    X.Levels().Add();
    // Two levels need two rows. In three rows the header can start at row 1 and fill rows 1-2, but
    // starting at row 2 it would need a row 3.
    for (auto [Row, Col, Valid] :
         {std::tuple{1, 0, true}, {2, 0, false}, {0, 3, false}, {-1, 0, false}, {0, -1, false}}) {
        X.FirstRow = Row;
        X.Column = Col;
        EXPECT_EQ(X.IsValidPosition(), Valid) << Row << "," << Col;
    }
    TKLCrossTab Free(nullptr);
    // With a level to place but no table to place it in, the position is invalid, unlike the case
    // without levels above.
    Free.Levels().Add();
    EXPECT_FALSE(Free.IsValidPosition());
}

}  // namespace
