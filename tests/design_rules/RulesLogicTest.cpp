// The rules dialog's logic without a window: shown numbers and their ranges, adding, nesting, moving and
// deleting rules, the check of a rule, and the small texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "KLReportRowGenerationRulesLogic.h"
#include "PseudoLanguage.h"
#include "RulesTestSupport.h"

namespace {

// Builds small report tables in memory, puts row generation rules on them, calls the KLRule
// functions and compares the result, or the rule's changed fields, with worked numbers. Tests with
// many variants run over an array of cases: each pass makes a fresh table, so no rule is left from
// the case before, and SCOPED_TRACE names the case that failed. Stored first rows and columns
// count from 0 while shown ones count from 1, which is why many expected numbers differ by one.
// Utf8 narrows a name unit by unit, which suits the plain ASCII rule names used here.
std::string Utf8(const UnicodeString& S) {
    return std::string(S.begin(), S.end());
}

// Cases are filled by position, so the order of these fields must match the rows below. The
// numbers are stored values; Expected holds the range, the shown value and whether that value had
// to be corrected.
struct TShownCase {
    const char* What;
    int Rows, Cols;
    int FirstRow, RowCount, CopyFirstCol, CopyColCount, Spacing, MaxCount;
    TKLRuleNumberField Field;
    TKLRuleNumberShown Expected;
};

TEST(RulesLogic, TopLevelNumbersAreShownClampedIntoTheTable) {
    // Positions are shifted by one and then clamped, counts are only clamped. In five rows a
    // stored first row of 1 is shown as 2, while 9 would be 10 and becomes 5, adjusted. A row
    // count of 7 becomes 5 without a shift. INT32_MAX checks that the shift does not overflow
    // before the clamping.
    const TShownCase Cases[] = {
        {"first row inside", 5, 4, 1, 2, 0, 0, 0, 0, klrnfFirstRow, {1, 5, 2, false}},
        {"first row beyond the table", 5, 4, 9, 1, 0, 0, 0, 0, klrnfFirstRow, {1, 5, 5, true}},
        {"negative first row", 5, 4, -3, 1, 0, 0, 0, 0, klrnfFirstRow, {1, 5, 1, true}},
        {"row count beyond", 5, 4, 0, 7, 0, 0, 0, 0, klrnfRowCount, {1, 5, 5, true}},
        {"first copied column shown 1-based", 5, 4, 0, 1, 2, 0, 0, 0, klrnfCopyFirstCol, {1, 4, 3, false}},
        {"copied columns beyond", 5, 4, 0, 1, 0, 6, 0, 0, klrnfCopyColCount, {0, 4, 4, true}},
        {"spacing raised to 0 is not reported",
         5,
         4,
         0,
         1,
         0,
         0,
         -2,
         0,
         klrnfCopySpacingColCount,
         {0, 2, 0, false}},
        {"spacing lowered is reported", 5, 4, 0, 1, 0, 0, 3, 0, klrnfCopySpacingColCount, {0, 2, 2, true}},
        {"spacing in a one-column table", 5, 1, 0, 1, 0, 0, 0, 0, klrnfCopySpacingColCount, {0, 0, 0, false}},
        {"copy limit keeps its own range",
         5,
         4,
         0,
         1,
         0,
         0,
         0,
         2000,
         klrnfCopyMaxCount,
         {0, 1000, 1000, true}},
        {"extreme stored row", 5, 4, INT32_MAX, 1, 0, 0, 0, 0, klrnfFirstRow, {1, 5, 5, true}},
    };
    for (const TShownCase& C : Cases) {
        SCOPED_TRACE(C.What);
        TRulesTestTable T(C.Rows, C.Cols);
        TKLRowGenerationRule* R = AddTopRule(*T, C.FirstRow, C.RowCount);
        // AddTopRule sets only rows, query and name, so the copying fields are written straight
        // into the rule. Nothing clamps them on the way, which lets a case store values beyond the
        // range.
        R->CopyFirstCol = C.CopyFirstCol;
        R->CopyColCount = C.CopyColCount;
        R->CopySpacingColCount = C.Spacing;
        R->CopyMaxCount = C.MaxCount;
        const TKLRuleNumberShown S = KLRuleShowNumber(*R, C.Field);
        EXPECT_EQ(S.Min, C.Expected.Min);
        EXPECT_EQ(S.Max, C.Expected.Max);
        EXPECT_EQ(S.Value, C.Expected.Value);
        EXPECT_EQ(S.Adjusted, C.Expected.Adjusted);
    }
}

TEST(RulesLogic, NestedNumbersFollowTheParent) {
    TRulesTestTable T(6, 5);
    TKLRowGenerationRule* Top = AddTopRule(*T, 1, 3);
    // Nested rows are relative to the parent: Mid's row 0 is the table's row 1, where Top starts.
    TKLRowGenerationNestedRule* Mid = AddNestedRule(*Top, 0, 2);
    Mid->SkipLeftColCount = 1;
    Mid->SkipRightColCount = 1;
    TKLRowGenerationNestedRule* Deep = AddNestedRule(*Mid, 1, 1);
    // Deliberately too large, so that the shown offset has to be lowered.
    Deep->SkipLeftColCount = 4;
    // Rows within the parent's two rows; offsets within 5 - 1 - 1 - 1 = 2 columns.
    EXPECT_EQ(KLRuleShowNumber(*Deep, klrnfFirstRow).Max, 2);
    // Deep's stored row 1 is shown as 2, the last of Mid's two rows, and needs no correction.
    EXPECT_EQ(KLRuleShowNumber(*Deep, klrnfFirstRow).Value, 2);
    const TKLRuleNumberShown Left = KLRuleShowNumber(*Deep, klrnfSkipLeftColCount);
    // Mid's own offsets leave 3 of the 5 columns. One of these must remain for Deep itself, so at
    // most 2 can be skipped and the stored 4 is shown as 2.
    EXPECT_EQ(Left.Max, 2);
    EXPECT_EQ(Left.Value, 2);
    EXPECT_TRUE(Left.Adjusted);
    // The excessive left offset does not make the right one count as adjusted.
    EXPECT_FALSE(KLRuleShowNumber(*Deep, klrnfSkipRightColCount).Adjusted);
    // A parent without rows still gives a usable range.
    Mid->RowCount = 0;
    // The parent's row count of 0 would put the maximum below the minimum of 1; the range becomes
    // 1 to 1 instead of an inverted one.
    const TKLRuleNumberShown Rows = KLRuleShowNumber(*Deep, klrnfRowCount);
    EXPECT_EQ(Rows.Min, 1);
    EXPECT_EQ(Rows.Max, 1);

    // Offsets belong to nested rules and column copying to top-level ones, so each kind of rule
    // answers false for the other's fields.
    EXPECT_TRUE(KLRuleHasNumber(*Deep, klrnfSkipLeftColCount));
    EXPECT_FALSE(KLRuleHasNumber(*Deep, klrnfCopyColCount));
    EXPECT_FALSE(KLRuleHasNumber(*Top, klrnfSkipRightColCount));
    EXPECT_TRUE(KLRuleHasNumber(*Top, klrnfCopyMaxCount));
}

TEST(RulesLogic, StoringTurnsShownValuesBackIntoStoredOnes) {
    TRulesTestTable T(5, 4);
    TKLRowGenerationRule* R = AddTopRule(*T, 0, 1);
    // The reverse of showing: positions lose one and counts stay as they are. Row 3 is stored as 2
    // and column 2 as 1, but a count of 2 remains 2.
    KLRuleStoreNumber(*R, klrnfFirstRow, 3);
    KLRuleStoreNumber(*R, klrnfCopyFirstCol, 2);
    KLRuleStoreNumber(*R, klrnfCopyColCount, 2);
    KLRuleStoreNumber(*R, klrnfSkipLeftColCount, 9);  // a top-level rule has no offsets: nothing happens
    EXPECT_EQ(R->FirstRow, 2);
    EXPECT_EQ(R->CopyFirstCol, 1);
    EXPECT_EQ(R->CopyColCount, 2);
}

TEST(RulesLogic, NewRulesStartBelowThePreviousOneWhileItFits) {
    TRulesTestTable T(5, 3);
    TKLRowGenerationCustomRule* First = KLRuleAdd(*T, nullptr);
    EXPECT_EQ(First->FirstRow, 0);
    // First now covers rows 0 and 1, so the rule added after it starts at row 2.
    First->RowCount = 2;
    TKLRowGenerationCustomRule* Second = KLRuleAdd(*T, First);
    EXPECT_EQ(Second->FirstRow, 2);
    EXPECT_EQ(Second->GetParentRule(), nullptr);
    Second->RowCount = 3;  // ends at the table's last row
    // Second covers rows 2 to 4, so the next start would be row 5, outside a table of five rows.
    // The new rule falls back to row 0 even though it overlaps First there.
    EXPECT_EQ(KLRuleAdd(*T, nullptr)->FirstRow, 0);
    EXPECT_EQ(T->RowGenerationRules().Count(), 3);

    // Nested rules are placed within the parent's rows.
    TKLRowGenerationCustomRule* Sub1 = KLRuleAddSub(*T, Second);
    // Sub1's row 0 is counted from Second's first row, not from the top of the table.
    EXPECT_EQ(Sub1->GetParentRule(), Second);
    EXPECT_EQ(Sub1->FirstRow, 0);
    TKLRowGenerationCustomRule* Sub2 = KLRuleAdd(*T, Sub1);  // "Add rule" on a nested rule: a sibling
    EXPECT_EQ(Sub2->GetParentRule(), Second);
    // Sub1 still has the row count it was created with, and Sub2 starting at row 1 shows that this
    // is one row.
    EXPECT_EQ(Sub2->FirstRow, 1);
    Sub2->RowCount = 2;
    // Sub2 now ends with the last of Second's three rows: 1 + 2 = 3 is no longer a valid relative
    // row, so the start returns to 0.
    EXPECT_EQ(KLRuleAddSub(*T, Second)->FirstRow, 0);
    EXPECT_EQ(KLRuleAddSub(*T, Sub2)->GetParentRule(), Sub2);
    // "Add subrule" on the root is "Add rule".
    EXPECT_EQ(KLRuleAddSub(*T, nullptr)->GetParentRule(), nullptr);
    // Only top-level rules are counted: First, Second, the one that fell back to row 0 and the one
    // just added on the root.
    EXPECT_EQ(T->RowGenerationRules().Count(), 4);
}

// Rules A (with A1, A2), B, C (with C1 (with C1a)) by name; the case deletes one and expects the
// selection that follows (empty: the root).
struct TDeleteCase {
    const char* Deleted;
    const char* Selected;
};

TEST(RulesLogic, DeletingSelectsTheNextRuleOrTheOneBefore) {
    // The tree order is A, A1, A2, B, C, C1, C1a. The node right after the deleted one decides: if
    // it survives, it is selected. If it was nested in the deleted rule it goes too, and the root
    // is selected, which is why deleting A does not lead to B.
    const TDeleteCase Cases[] = {
        {"A", ""},      // its first nested rule followed it
        {"B", "C"},     // the next top-level rule
        {"A2", "B"},    // the next node after a nested rule
        {"C1a", "C1"},  // the last node: the one before it
        {"C", ""},      // the last top-level rule, but its nested rule followed it
    };
    for (const TDeleteCase& C : Cases) {
        SCOPED_TRACE(C.Deleted);
        TRulesTestTable T(8, 3);
        TKLRowGenerationRule* A = AddTopRule(*T, 0, 2, u"A");
        AddNestedRule(*A, 0, 1, u"A1");
        AddNestedRule(*A, 1, 1, u"A2");
        AddTopRule(*T, 2, 1, u"B");
        TKLRowGenerationRule* CRule = AddTopRule(*T, 3, 2, u"C");
        AddNestedRule(*AddNestedRule(*CRule, 0, 2, u"C1"), 0, 1, u"C1a");
        TKLRowGenerationCustomRule* Target = nullptr;
        // The list in tree order may hold a null entry for the root, so both loops test the
        // pointer before reading a name.
        for (TKLRowGenerationCustomRule* R : KLRulesInTreeOrder(*T))
            if (R && Utf8(R->Name) == C.Deleted) Target = R;
        ASSERT_NE(Target, nullptr);
        TKLRowGenerationCustomRule* Next = KLRuleDelete(*T, *Target);
        // A null result stands for the root and is turned into the empty string used in the cases.
        EXPECT_EQ(Next ? Utf8(Next->Name) : std::string(), C.Selected);
        // The search goes by name and not by Target, which must not be read once its rule has been
        // deleted.
        for (TKLRowGenerationCustomRule* R : KLRulesInTreeOrder(*T))
            EXPECT_TRUE(!R || Utf8(R->Name) != C.Deleted);
    }
}

// The deletions build on one another, from the end of the tree A, A1, B, B1 to its start. Each
// expectation holds only for the tree left by the calls before it, so their order matters.
TEST(RulesLogic, DeletingTheLastRulesSelectsWhatComesBefore) {
    TRulesTestTable T(5, 3);
    TKLRowGenerationRule* A = AddTopRule(*T, 0, 2, u"A");
    TKLRowGenerationNestedRule* A1 = AddNestedRule(*A, 0, 1, u"A1");
    TKLRowGenerationRule* B = AddTopRule(*T, 2, 1, u"B");
    TKLRowGenerationNestedRule* B1 = AddNestedRule(*B, 0, 1, u"B1");
    // The only nested rule of the last top-level rule: that rule.
    EXPECT_EQ(KLRuleDelete(*T, *B1), B);
    // The last top-level rule: the deepest last nested rule of the one before.
    EXPECT_EQ(KLRuleDelete(*T, *B), A1);
    EXPECT_EQ(KLRuleDelete(*T, *A1), A);
    // The only rule: the root.
    EXPECT_EQ(KLRuleDelete(*T, *A), nullptr);
    EXPECT_EQ(T->RowGenerationRules().Count(), 0);
}

TEST(RulesLogic, DeletingTheSelectedRuleClearsTheTableSelection) {
    TRulesTestTable T(5, 3);
    TKLRowGenerationRule* A = AddTopRule(*T, 0, 2);
    // The selected rule is nested in the one to be deleted. Deleting A removes it as well, so the
    // table's pointer must be cleared for descendants too, or it would point to a rule that no
    // longer exists.
    T->FSelectedRule = AddNestedRule(*A, 0, 1);
    KLRuleDelete(*T, *A);
    EXPECT_EQ(T->FSelectedRule, nullptr);
}

TEST(RulesLogic, MovingChangesOnlyTheOrderAmongSiblings) {
    TRulesTestTable T(5, 3);
    TKLRowGenerationRule* A = AddTopRule(*T, 0, 1, u"A");
    TKLRowGenerationRule* B = AddTopRule(*T, 1, 1, u"B");
    TKLRowGenerationNestedRule* B1 = AddNestedRule(*B, 0, 1);
    // A is already first, B already last, and B1 has no sibling. A move never takes a rule into
    // another parent; it returns false when there is no place among the siblings.
    EXPECT_FALSE(KLRuleMove(*A, -1));
    EXPECT_FALSE(KLRuleMove(*B, +1));
    EXPECT_FALSE(KLRuleMove(*B1, +1));
    EXPECT_TRUE(KLRuleMove(*B, -1));
    EXPECT_EQ(T->RowGenerationRules().GetItem(0), B);
    // The place in the list and the place in the table are separate: B is now first in the list
    // but still starts at row 1, and its nested rule has moved with it.
    EXPECT_EQ(B->FirstRow, 1);
    EXPECT_EQ(B->SubRules().GetItem(0), B1);
    EXPECT_TRUE(KLRuleMove(*B, +1));
    EXPECT_EQ(T->RowGenerationRules().GetItem(0), A);
}

// Make fills an empty table and returns the rule to check, which need not be the first or the
// outermost one. Texts lists the expected messages in order, none for a valid rule, and Page is
// the dialog page the problem belongs to.
struct TCheckCase {
    const char* What;
    // The return type is the common base class, so the lambdas can return top-level and nested
    // rules alike.
    std::function<TKLRowGenerationCustomRule*(TKLReportTableItemInfo&)> Make;
    std::vector<TQNMessageID> Texts;
    TKLRulePage Page;
};

TEST(RulesLogic, CheckNamesTheFirstProblem) {
    // All cases run on 5 rows and 3 columns. A rule at row 5 with two rows is therefore outside,
    // while row 2 with one row is valid.
    const std::vector<TCheckCase> Cases = {
        {"valid", [](auto& T) { return AddTopRule(T, 2, 1); }, {}, klrpNone},
        {"rows outside the table",
         [](auto& T) { return AddTopRule(T, 5, 2); },
         {qnm_rgr_ErrorPos1, qnm_rgr_ErrorPos3},
         klrpNone},
        {"nested offsets leave no column",
         [](auto& T) {
             // The parent spans all three columns, and 2 + 1 skipped columns use them up.
             auto* N = AddNestedRule(*AddTopRule(T, 1, 2), 0, 1);
             N->SkipLeftColCount = 2;
             N->SkipRightColCount = 1;
             return N;
         },
         {qnm_rgr_ErrorPos1, qnm_rgr_ErrorPos2, qnm_rgr_ErrorPos3},
         klrpNone},
        {"top-level rule in the cross-tab header",
         [](auto& T) {
             // The header takes rows 0 and 1, so a rule at row 1 lies in it.
             AddCrossTab(T, 0, 2);
             return AddTopRule(T, 1, 1);
         },
         {qnm_rgr_ErrorCrossTabOverlap},
         klrpNone},
        {"nested rule below the header, relative row 0",
         [](auto& T) {
             // The nested row 0 is the table's row 2, just below header rows 0 and 1. Comparing
             // the stored 0 with the header directly would report a false overlap.
             AddCrossTab(T, 0, 2);
             return AddNestedRule(*AddTopRule(T, 2, 2), 0, 1);
         },
         {},
         klrpNone},
        {"nested rule inside the header",
         [](auto& T) {
             // Row 1 of a parent starting at row 0 is the table's row 1, the first header row. The
             // parent also covers the header, but only the returned nested rule is checked.
             AddCrossTab(T, 1, 2);
             auto* Top = AddTopRule(T, 0, 4);
             return AddNestedRule(*Top, 1, 1);
         },
         {qnm_rgr_ErrorCrossTabOverlap},
         klrpNone},
        {"overlapping siblings",
         [](auto& T) {
             // Rows 0 to 1 and 1 to 2 share row 1. The later rule is the one checked.
             AddTopRule(T, 0, 2);
             return AddTopRule(T, 1, 2);
         },
         {qnm_rgr_ErrorOverlap},
         klrpNone},
        {"bad column copying",
         [](auto& T) {
             // A block of three columns fills the table's whole width and leaves no room for a
             // copy.
             auto* R = AddTopRule(T, 0, 1);
             R->CopyColCount = 3;
             return R;
         },
         {qnm_rgr_ErrorCopy},
         klrpColumns},
        {"column copying is left out under a cross-tab",
         [](auto& T) {
             // The same copy count as in the case above would fail without a cross-tab. The
             // cleared query gives the check a later problem to find, which proves that the
             // columns were passed over.
             AddCrossTab(T, 0, 1);
             auto* R = AddTopRule(T, 1, 1);
             R->CopyColCount = 3;
             R->DataQuery.clear();
             return R;
         },
         {qnm_rgr_ErrorNoDataQuery},
         klrpDataQuery},
        {"no data query",
         [](auto& T) {
             // AddTopRule always sets a query, so it has to be cleared for this case.
             auto* R = AddTopRule(T, 0, 1);
             R->DataQuery.clear();
             return R;
         },
         {qnm_rgr_ErrorNoDataQuery},
         klrpDataQuery},
        {"overlapping nested rules",
         [](auto& T) {
             // The nested rules share relative row 1. The parent is checked here, so the message
             // speaks of its subrules and not of an overlap with siblings.
             auto* R = AddTopRule(T, 0, 3);
             AddNestedRule(*R, 0, 2);
             AddNestedRule(*R, 1, 2);
             return R;
         },
         {qnm_rgr_ErrorSubRules},
         klrpNone},
    };
    for (const TCheckCase& C : Cases) {
        SCOPED_TRACE(C.What);
        TRulesTestTable T(5, 3);
        TKLRowGenerationCustomRule* Rule = C.Make(*T);
        const TKLRuleProblem P = KLCheckRule(*T, *Rule);
        EXPECT_EQ(P.Texts, C.Texts);
        EXPECT_EQ(P.Page, C.Page);
        EXPECT_EQ(P.Found(), !C.Texts.empty());
    }
}

TEST(RulesLogic, ProblemTextsAreJoinedInThePanelsLanguage) {
    // Not used by name again, but it must be alive while the texts are fetched.
    TKLPseudoLanguage Pseudo;
    const TKLRuleProblem P{{qnm_rgr_ErrorPos1, qnm_rgr_ErrorPos2, qnm_rgr_ErrorPos3}, klrpNone};
    // The texts are joined in the order of the list with nothing added between them.
    EXPECT_EQ(KLRuleProblemText(P, nullptr),
              PseudoText(qnm_rgr_ErrorPos1) + PseudoText(qnm_rgr_ErrorPos2) + PseudoText(qnm_rgr_ErrorPos3));
}

TEST(RulesLogic, TreeNamesAndCopyResults) {
    TRulesTestTable T(2, 7);
    TKLRowGenerationRule* R = AddTopRule(*T, 0, 1);
    R->Name.clear();
    EXPECT_EQ(KLRuleNameForTree(*R, nullptr), u"(Untitled rule)");
    R->Name = u"Orders";
    EXPECT_EQ(KLRuleNameForTree(*R, nullptr), u"Orders");

    // The rule's copying fields are still as created, which counts as no copying.
    EXPECT_EQ(KLRuleCopyResultText(*R, nullptr), u"Result: no copying");
    R->CopyFirstCol = 1;
    R->CopyColCount = 2;  // three copies fit in columns 1-6
    // The blocks are columns 1-2, 3-4 and 5-6. This count includes the source block, whereas the
    // text below tells only the copies made from it: 3 - 1 = 2.
    ASSERT_EQ(R->GetCopyCount(), 3);
    EXPECT_EQ(KLRuleCopyResultText(*R, nullptr),
              u"Result: the source cells will be copied from left to right 2 times");
}

TEST(RulesLogic, KeyFieldsAreAppendedWithASemicolon) {
    // The separator depends only on whether the list is empty. A list that already ends with a
    // semicolon gets another one, as the last case pins down.
    const struct {
        const char16_t* List;
        const char16_t* Field;
        const char16_t* Expected;
    } Cases[] = {
        {u"", u"Id", u"Id"},
        {u"Id", u"Name", u"Id;Name"},
        {u"Id;", u"Name", u"Id;;Name"},
    };
    for (const auto& C : Cases) EXPECT_EQ(KLAppendKeyField(C.List, C.Field), C.Expected);
}

TEST(RulesLogic, SubRulesAndCrossTabLevelsAreSeenWithoutMakingSettings) {
    TRulesTestTable T(4, 3);
    // The order of these two checks matters: the pointer is still null after the levels were
    // counted, so asking for the count did not create the settings.
    EXPECT_EQ(KLCrossTabLevelCount(*T), 0);
    EXPECT_EQ(T->CrossTabulation(), nullptr);
    TKLRowGenerationRule* R = AddTopRule(*T, 0, 2);
    EXPECT_FALSE(KLRulesHaveSubRules(*T));
    AddNestedRule(*R, 0, 1);
    EXPECT_TRUE(KLRulesHaveSubRules(*T));
    // GetCrossTabulation, used by this helper, creates the settings on demand, so it can only be
    // called after the null check above.
    AddCrossTab(*T, 0, 2);
    EXPECT_EQ(KLCrossTabLevelCount(*T), 2);
}

}  // namespace
