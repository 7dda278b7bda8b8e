// Row-generation rules and nested rules: defaults, validity on tables with merged cells, column copies,
// overlaps, copies and the table's selected rule.
#include <gtest/gtest.h>

#include <functional>

#include "ModelTestSupport.h"

namespace {

TEST(KLRowGenerationRule, DefaultsAndValidityNeedAQuery) {
    TTestTable T(3, 3);
    TKLRowGenerationRule* R = T->RowGenerationRules().Add();
    EXPECT_EQ(R->FirstRow, 0);
    EXPECT_EQ(R->RowCount, 1);
    EXPECT_EQ(R->HighlightColor, 0xB18419);
    EXPECT_TRUE(R->AllowSummaryCols && R->AllowSummaryRows);
    EXPECT_EQ(R->GetTable(), T.Table.get());
    EXPECT_EQ(R->GetParentRule(), nullptr);
    // Position and completeness are separate questions: one row at row 0 fits the 3 x 3 table, and
    // only the missing query makes the rule invalid.
    EXPECT_TRUE(R->IsValidPosition());
    EXPECT_FALSE(R->IsValid());
    R->DataQuery = u"q";
    EXPECT_TRUE(R->IsValid());
    EXPECT_EQ(T->RowGenerationRules().GetFirstRow(), 0);
}

// Rows, Cols and Merges describe the table the test builds; Make then adds the rule to it and
// returns the one to examine, top-level or nested. The pointer is not owning: the rule belongs to
// the table and goes with it.
struct TRuleCase {
    const char* What;
    int Rows, Cols;
    std::vector<TTestMerge> Merges;
    std::function<TKLRowGenerationCustomRule*(TKLReportTableItemInfo&)> Make;
    bool Valid;
};

// A top-level rule over rows [First, First + Count).
TKLRowGenerationRule* TopRule(TKLReportTableItemInfo& T, int First, int Count) {
    TKLRowGenerationRule* R = T.RowGenerationRules().Add();
    R->FirstRow = First;
    R->RowCount = Count;
    // The query is filled in so that a later IsValid can fail only on rows, columns or merged
    // cells.
    R->DataQuery = u"q";
    return R;
}

// A nested rule inside a top-level rule over rows 1-2.
TKLRowGenerationNestedRule* Nested(TKLReportTableItemInfo& T, int First, int Count, int SkipLeft,
                                   int SkipRight) {
    // FirstRow of a nested rule counts from its parent's first row: First 0 is table row 1 and
    // First 1 is table row 2. The skips are columns left out at either side.
    TKLRowGenerationNestedRule* N = TopRule(T, 1, 2)->SubRules().Add();
    N->FirstRow = First;
    N->RowCount = Count;
    N->SkipLeftColCount = SkipLeft;
    N->SkipRightColCount = SkipRight;
    N->DataQuery = u"n";
    return N;
}

// A nested rule is bounded by columns too. Of 4 columns, skipping 2 and 1 leaves one and is valid,
// skipping 2 and 2 leaves none. A merge over rows 1-2 cuts the top of a rule that starts at row 2
// on columns 1-2 when it lies in column 1, but does not concern it in column 0.
TEST(KLRowGenerationRule, ValidityOnTablesWithMergedCells) {
    // Merges are row, column, column span, row span. A band may contain whole merged cells, but
    // its edges may not cut one: {0, 1, 1, 2} joins rows 0 and 1 across the top line of a band
    // starting at row 1, and {2, 0, 1, 2} joins rows 2 and 3 across the bottom line of rows 1-2.
    const std::vector<TRuleCase> Cases = {
        {"plain band", 4, 3, {}, [](auto& T) { return TopRule(T, 1, 2); }, true},
        {"merge inside the band", 4, 3, {{1, 0, 2, 2}}, [](auto& T) { return TopRule(T, 1, 2); }, true},
        {"top line crossed by a merge from above",
         4,
         3,
         {{0, 1, 1, 2}},
         [](auto& T) { return TopRule(T, 1, 2); },
         false},
        {"bottom line crossed by a merge going down",
         4,
         3,
         {{2, 0, 1, 2}},
         [](auto& T) { return TopRule(T, 1, 2); },
         false},
        {"band past the last row", 4, 3, {}, [](auto& T) { return TopRule(T, 3, 2); }, false},
        {"negative first row", 4, 3, {}, [](auto& T) { return TopRule(T, -1, 2); }, false},
        {"no rows", 4, 3, {}, [](auto& T) { return TopRule(T, 1, 0); }, false},
        {"nested inside its parent", 4, 4, {}, [](auto& T) { return Nested(T, 0, 2, 1, 1); }, true},
        {"nested one column left", 4, 4, {}, [](auto& T) { return Nested(T, 1, 1, 2, 1); }, true},
        {"nested past the parent's rows", 4, 4, {}, [](auto& T) { return Nested(T, 1, 2, 0, 0); }, false},
        {"nested skips leave no column", 4, 4, {}, [](auto& T) { return Nested(T, 0, 1, 2, 2); }, false},
        {"nested negative skip", 4, 4, {}, [](auto& T) { return Nested(T, 0, 1, -1, 0); }, false},
        {"nested left edge crossed by a merge",
         4,
         4,
         {{1, 0, 2, 1}},
         [](auto& T) { return Nested(T, 0, 1, 1, 0); },
         false},
        {"nested right edge crossed by a merge",
         4,
         4,
         {{2, 2, 2, 1}},
         [](auto& T) { return Nested(T, 1, 1, 0, 1); },
         false},
        {"nested top crossed inside its columns",
         4,
         4,
         {{1, 1, 1, 2}},
         [](auto& T) { return Nested(T, 1, 1, 1, 1); },
         false},
        {"nested top crossed outside its columns",
         4,
         4,
         {{1, 0, 1, 2}},
         [](auto& T) { return Nested(T, 1, 1, 1, 1); },
         true},
    };
    for (const TRuleCase& C : Cases) {
        TTestTable T(C.Rows, C.Cols, C.Merges);
        TKLRowGenerationCustomRule* R = C.Make(*T);
        // The examined rules all have a query and no column copies, so IsValid must give the same
        // answer as the position check.
        EXPECT_EQ(R->IsValid(), C.Valid) << C.What;
        EXPECT_EQ(R->IsValidPosition(), C.Valid) << C.What;
    }
}

TEST(KLRowGenerationNestedRule, PositionAddsUpThroughTheParents) {
    TTestTable T(8, 6);
    TKLRowGenerationRule* R = TopRule(*T, 2, 5);
    TKLRowGenerationNestedRule* N1 = R->SubRules().Add();
    N1->FirstRow = 1;
    N1->RowCount = 3;
    N1->SkipLeftColCount = 1;
    TKLRowGenerationNestedRule* N2 = N1->SubRules().Add();
    N2->FirstRow = 2;
    N2->SkipRightColCount = 2;
    int Row, Left, Right;
    // The rows add up as 2 + 1 + 2 = 5. The skips add up along the same chain: left 1 from N1 and
    // 0 from N2, right 0 from N1 and 2 from N2.
    N2->GetPositionInTable(Row, Left, Right);
    EXPECT_EQ(Row, 5);
    EXPECT_EQ(Left, 1);
    EXPECT_EQ(Right, 2);
    EXPECT_EQ(N2->GetParentRule(), N1);
    EXPECT_EQ(N2->GetTable(), T.Table.get());
    EXPECT_EQ(N1->SubRules().GetTable(), T.Table.get());

    // Without a parent there is no valid position.
    TKLRowGenerationNestedRules Free(nullptr);
    TKLRowGenerationNestedRule* Orphan = Free.Add();
    // With a query set, the missing parent is the one thing left that can make the rule invalid.
    Orphan->DataQuery = u"q";
    EXPECT_EQ(Orphan->GetTable(), nullptr);
    EXPECT_FALSE(Orphan->IsValid());
}

TEST(KLRowGenerationRule, CopyCount) {
    // The expected number is (Cols - First) / (Count + Spacing), rounded down: (10 - 1) / 3 = 3
    // and (9 - 1) / 3 = 2. A result of 1, as for (4 - 1) / 3, is reported as 0. Max limits the
    // number only when it is above 0: 2 gives 2, while 5 leaves 3.
    struct {
        int Cols, First, Count, Spacing, Max, Expected;
    } Cases[] = {
        {10, 1, 2, 1, 0, 3},  {10, 1, 2, 1, 2, 2}, {10, 1, 2, 1, 5, 3},
        {10, 1, 0, 0, 0, 0},  {4, 1, 2, 1, 0, 0},  // only one copy fits
        {9, 1, 2, 1, 0, 2},                        // every copy is counted with its spacing
        {10, 12, 2, 1, 0, 0},                      // first column beyond the table
    };
    for (const auto& C : Cases) {
        TTestTable T(2, C.Cols);
        TKLRowGenerationRule* R = TopRule(*T, 0, 2);
        R->CopyFirstCol = C.First;
        R->CopyColCount = C.Count;
        R->CopySpacingColCount = C.Spacing;
        R->CopyMaxCount = C.Max;
        EXPECT_EQ(R->GetCopyCount(), C.Expected) << C.Cols << " " << C.First << " " << C.Max;
    }
    TKLRowGenerationRules Free(nullptr);
    TKLRowGenerationRule* Loose = Free.Add();
    Loose->CopyColCount = 2;
    // Without a table there is no number of columns to work from, so the count is 0 although the
    // block has a width.
    EXPECT_EQ(Loose->GetCopyCount(), 0);
    EXPECT_FALSE(Loose->IsValidColCopy());
    EXPECT_EQ(Free.GetFirstRow(), 0);
}

TEST(KLRowGenerationRule, ColumnCopiesOnMergedCells) {
    // With first column 1, width 2 and spacing 1 the copies take columns 1-2, 4-5 and 7-8. Each
    // must have the same cell grid as the first: {0, 4, 2, 1} joins 4 and 5 in the second copy
    // only and fails. Columns 3, 6 and 9 are spacing, so {0, 3, 1, 2} is not compared.
    struct {
        const char* What;
        std::vector<TTestMerge> Merges;
        bool ValidColCopy;
    } Cases[] = {
        {"same grid", {}, true},
        {"same merge in every copy", {{0, 1, 2, 1}, {0, 4, 2, 1}, {0, 7, 2, 1}}, true},
        {"second copy merged where the first has two cells", {{0, 4, 2, 1}}, false},
        {"merge across the block's left edge", {{1, 0, 2, 1}}, false},
        {"merge across the block's right edge", {{0, 2, 2, 1}}, false},
        {"merge in the spacing column only", {{0, 3, 1, 2}}, true},
        {"row span differs in a copy", {{0, 5, 1, 2}}, false},
    };
    for (const auto& C : Cases) {
        TTestTable T(2, 10, C.Merges);
        TKLRowGenerationRule* R = TopRule(*T, 0, 2);
        R->CopyFirstCol = 1;
        R->CopyColCount = 2;
        R->CopySpacingColCount = 1;
        EXPECT_EQ(R->IsValidColCopy(), C.ValidColCopy) << C.What;
        // The band of two rows fits the table and a query is set, so only the column copies can
        // decide this result.
        EXPECT_EQ(R->IsValid(), C.ValidColCopy) << C.What;
        // While the table has a cross-tab, column copies are not examined.
        T->GetCrossTabulation().Levels().Add();
        EXPECT_TRUE(R->IsValid()) << C.What;
    }
}

TEST(KLRowGenerationRule, ColumnCopyBoundsAreChecked) {
    TTestTable T(2, 10);
    TKLRowGenerationRule* R = TopRule(*T, 0, 2);
    // Three columns from column 8 would need column 10, and the last one is 9.
    R->CopyFirstCol = 8;
    R->CopyColCount = 3;
    EXPECT_FALSE(R->IsValidColCopy());  // block past the last column
    R->CopyFirstCol = 0;
    R->CopyColCount = 2;
    R->CopySpacingColCount = -1;
    EXPECT_FALSE(R->IsValidColCopy());
    // The spacing is made valid again first, so that the last check fails for the band alone: rows
    // 1-2 in a table that has only rows 0 and 1.
    R->CopySpacingColCount = 0;
    R->FirstRow = 1;  // the band reaches past the table: its cells are not read
    EXPECT_FALSE(R->IsValidColCopy());
}

TEST(KLRowGenerationRule, OverlapsBetweenSiblings) {
    TTestTable T(8, 2);
    // A takes rows 2-3 and B row 4: they touch but share nothing. Moved to row 3, B lies inside A,
    // and the overlap must be reported from both sides.
    TKLRowGenerationRule* A = TopRule(*T, 2, 2);
    TKLRowGenerationRule* B = TopRule(*T, 4, 1);
    EXPECT_FALSE(A->OverlapSiblings());
    EXPECT_FALSE(B->OverlapSiblings());
    EXPECT_EQ(T->RowGenerationRules().GetFirstRow(), 2);
    B->FirstRow = 3;
    EXPECT_TRUE(A->OverlapSiblings());
    EXPECT_TRUE(B->OverlapSiblings());

    // Sub rules: valid when each is valid and none overlaps an earlier one; one level only.
    A->RowCount = 4;
    TKLRowGenerationNestedRule* N1 = A->SubRules().Add();
    N1->DataQuery = u"x";
    N1->RowCount = 2;
    TKLRowGenerationNestedRule* N2 = A->SubRules().Add();
    N2->DataQuery = u"y";
    // Rows count from A's first row here. N1 takes rows 0-1, so the one-row N2 is clear of it at
    // row 2 and overlaps it at row 1.
    N2->FirstRow = 2;
    EXPECT_TRUE(A->AreSubRulesValid());
    N2->FirstRow = 1;
    EXPECT_FALSE(A->AreSubRulesValid());
    N2->FirstRow = 2;
    N2->SubRules().Add();  // invalid (no query), but two levels down
    EXPECT_TRUE(A->AreSubRulesValid());
    // N2 is a direct sub rule of A, so its own missing query does count, unlike that of the rule
    // below it.
    N2->DataQuery.clear();
    EXPECT_FALSE(A->AreSubRulesValid());
}

TEST(KLRowGenerationRule, AssignCopiesDeepAndScriptsExactly) {
    TTestTable T(4, 4);
    TKLRowGenerationRule* Src = TopRule(*T, 1, 2);
    Src->Name = u"r";
    Src->KeyFieldNames = u"a;b";
    Src->CopyColCount = 2;
    Src->Essential = true;
    Src->GetScript(klrsBeforeRecord)->Add(u"line");
    TKLRowGenerationNestedRule* Sub = Src->SubRules().Add();
    Sub->DataQuery = u"inner";
    Sub->SkipLeftColCount = 1;

    TKLRowGenerationRules Copies(nullptr);
    TKLRowGenerationRule* Dst = Copies.Add();
    // The target gets a script the source lacks, so the copy has to remove it and not merely add
    // the source's own.
    Dst->GetScript(klrsOnStart)->Add(u"gone");
    Dst->Assign(*Src);
    EXPECT_EQ(Dst->Name, u"r");
    EXPECT_EQ(Dst->KeyFieldNames, u"a;b");
    EXPECT_EQ(Dst->FirstRow, 1);
    EXPECT_EQ(Dst->CopyColCount, 2);
    EXPECT_TRUE(Dst->Essential);
    EXPECT_EQ(Dst->GetScriptNoCreate(klrsOnStart), nullptr);  // the source never made it
    ASSERT_NE(Dst->GetScriptNoCreate(klrsBeforeRecord), nullptr);
    EXPECT_EQ(Dst->GetScriptNoCreate(klrsBeforeRecord)->Text(), u"line\r\n");
    ASSERT_EQ(Dst->SubRules().Count(), 1);
    EXPECT_NE(Dst->SubRules().GetItem(0), Sub);
    EXPECT_EQ(Dst->SubRules().GetItem(0)->SkipLeftColCount, 1);
    // Changing the source after the copy shows that the two share no nested rule.
    Sub->DataQuery = u"changed";
    EXPECT_EQ(Dst->SubRules().GetItem(0)->DataQuery, u"inner");

    // A nested rule copied from a top-level rule takes the base settings only.
    TKLRowGenerationNestedRule* N = Dst->SubRules().Add();
    N->SkipLeftColCount = 3;
    // A top-level rule has no skip counts to give, so N must keep its own 3 while it takes over
    // the query and the sub rules.
    N->Assign(*Src);
    EXPECT_EQ(N->DataQuery, u"q");
    EXPECT_EQ(N->SkipLeftColCount, 3);
    EXPECT_EQ(N->SubRules().Count(), 1);

    // Any other source is an assignment error.
    TStringList Other;
    EXPECT_THROW(Dst->Assign(Other), EConvertError);
}

// FSelectedRule is a plain pointer that does not keep its rule alive, so each way of freeing the
// rule has to clear it, or it would dangle. The blocks below go through these ways one after
// another on the same table.
TEST(KLRowGenerationRule, FreeingTheSelectedRuleClearsTheSelection) {
    TTestTable T(6, 4);
    TKLRowGenerationRule* A = TopRule(*T, 0, 2);
    TKLRowGenerationRule* B = TopRule(*T, 2, 3);
    TKLRowGenerationNestedRule* N = B->SubRules().Add();
    TKLRowGenerationNestedRule* Deep = N->SubRules().Add();

    T->FSelectedRule = A;
    // A was added first and so is item 0. After this B moves up to index 0, which the later
    // Delete(0) relies on.
    T->RowGenerationRules().Delete(0);
    EXPECT_EQ(T->FSelectedRule, nullptr);

    T->FSelectedRule = N;
    // The rule has to leave B's collection as it is destroyed, or freeing B further down would
    // free it a second time.
    delete N;  // directly, not through the collection
    EXPECT_EQ(T->FSelectedRule, nullptr);

    // The delete took Deep along with N, so both pointers are stale and are made anew before use.
    N = B->SubRules().Add();
    Deep = N->SubRules().Add();
    T->FSelectedRule = Deep;
    T->RowGenerationRules().Delete(0);  // B and everything under it
    EXPECT_EQ(T->FSelectedRule, nullptr);

    B = TopRule(*T, 2, 3);
    Deep = B->SubRules().Add()->SubRules().Add();
    T->FSelectedRule = Deep;
    TKLRowGenerationRules Empty(nullptr);
    // Assigning an empty collection frees the rules held so far, and with them the selected one
    // two levels down.
    T->SetRowGenerationRules(Empty);
    EXPECT_EQ(T->FSelectedRule, nullptr);

    B = TopRule(*T, 2, 3);
    T->FSelectedRule = B;
    // A rule being freed writes to the table's FSelectedRule, so the table must free its rules
    // before that field goes. Selecting B first makes this path run; no check can follow, because
    // the table itself is gone.
    T.Table.reset();  // the table frees its rules while the field is still there
}

}  // namespace
