// KLReportRowGenerationRulesLogic.h — what the row generation rules dialog does to the rules of a report
// table, without a window: the numbers its pages show with their ranges, adding, nesting, moving and
// deleting rules, the check of one rule, and the small texts the pages build.
//
// Everything works on the rules of one table (the dialog's copy). Rows and the first copied column are
// shown 1-based and stored 0-based; the other numbers are shown as stored.
#pragma once
#include <vector>

#include "KLReportLocalize.h"
#include "KLReportTable.h"

class TKLAControlPanel;

// The numeric settings of a rule that the dialog edits in spin edits.
enum TKLRuleNumberField {
    klrnfFirstRow,             // Main page
    klrnfRowCount,             // Main page
    klrnfCopyFirstCol,         // Columns page; top-level rules only
    klrnfCopyColCount,         // Columns page; top-level rules only
    klrnfCopySpacingColCount,  // Columns page; top-level rules only
    klrnfCopyMaxCount,         // Columns page; top-level rules only
    klrnfSkipLeftColCount,     // Subrule properties page; nested rules only
    klrnfSkipRightColCount     // Subrule properties page; nested rules only
};
constexpr int KLRuleNumberFieldCount = klrnfSkipRightColCount + 1;

// What a spin edit shows for a setting: its range (Max never below Min), the shown value (the stored
// value in shown form, clamped into the range) and whether that value had to be adjusted to fit. The
// spacing between copies counts as adjusted only when it is shown smaller than stored.
struct TKLRuleNumberShown {
    int Min = 0;
    int Max = 0;
    int Value = 0;
    bool Adjusted = false;
};

// Whether Rule has the setting (the Columns settings belong to top-level rules, the offsets to nested ones).
bool KLRuleHasNumber(const TKLRowGenerationCustomRule& Rule, TKLRuleNumberField Field);
// The range and shown value of a setting that Rule has, measured against its table (and, for a nested
// rule, its parent rule): rows within the table's rows (the parent's rows for a nested rule), columns
// within the table's columns, offsets within the columns the parent leaves.
TKLRuleNumberShown KLRuleShowNumber(const TKLRowGenerationCustomRule& Rule, TKLRuleNumberField Field);
// Stores a shown value of a setting that Rule has (1-based rows and first column become 0-based).
void KLRuleStoreNumber(TKLRowGenerationCustomRule& Rule, TKLRuleNumberField Field, int Shown);

// The number of cross-tab levels of Table (0 when it has no cross-tab settings; none are made).
int KLCrossTabLevelCount(const TKLReportTableItemInfo& Table);
// Whether some top-level rule of Table has a nested rule.
bool KLRulesHaveSubRules(const TKLReportTableItemInfo& Table);

// Adds a rule as the "Add rule" button does and answers it: a top-level rule when Selected is null (the
// root) or a top-level rule; a sibling of Selected when it is nested. The new rule starts below the rule
// before it when that leaves it a row inside its table (or parent); otherwise it keeps its defaults.
TKLRowGenerationCustomRule* KLRuleAdd(TKLReportTableItemInfo& Table, TKLRowGenerationCustomRule* Selected);
// Adds a rule nested in Selected (at any depth), placed as KLRuleAdd places it; with Selected null it
// is KLRuleAdd.
TKLRowGenerationCustomRule* KLRuleAddSub(TKLReportTableItemInfo& Table, TKLRowGenerationCustomRule* Selected);

// The rules of Table in the order the dialog's tree lists them (depth first), the root first as null.
std::vector<TKLRowGenerationCustomRule*> KLRulesInTreeOrder(const TKLReportTableItemInfo& Table);
// Frees Rule with its nested rules and answers the rule to select then (null: the root): the rule that
// followed it in tree order, or the one before it when none followed. When the rule that followed was
// nested in the deleted one, the root.
TKLRowGenerationCustomRule* KLRuleDelete(TKLReportTableItemInfo& Table, TKLRowGenerationCustomRule& Rule);
// Moves Rule one place earlier (Delta -1) or later (+1) among its siblings; false when it is already
// first or last. Row positions stay as they are.
bool KLRuleMove(TKLRowGenerationCustomRule& Rule, int Delta);

// The page of the dialog a check result points the user to.
enum TKLRulePage { klrpNone, klrpDataQuery, klrpColumns };
// The first problem of a rule: the texts of its message, to be joined, and the page to show (no texts:
// no problem found).
struct TKLRuleProblem {
    std::vector<TQNMessageID> Texts;
    TKLRulePage Page = klrpNone;
    bool Found() const { return !Texts.empty(); }
};
// Checks Rule of Table, in order: its position; the cross-tab header (the rule's first table row must lie
// below it); overlapping siblings; for a top-level rule, the column copying (skipped while the table has
// a cross-tab, which leaves copying out); the data query; the nested rules.
TKLRuleProblem KLCheckRule(const TKLReportTableItemInfo& Table, const TKLRowGenerationCustomRule& Rule);
// The texts of a problem in the language of Panel, joined.
UnicodeString KLRuleProblemText(const TKLRuleProblem& Problem, const TKLAControlPanel* Panel);

// The tree's text for a rule: its name, or "(Untitled rule)".
UnicodeString KLRuleNameForTree(const TKLRowGenerationCustomRule& Rule, const TKLAControlPanel* Panel);
// What the column copying of Rule gives: "no copying", or the number of copies beside the source cells.
UnicodeString KLRuleCopyResultText(const TKLRowGenerationRule& Rule, const TKLAControlPanel* Panel);
// Appends a key field name to a ";"-separated list (the name alone for an empty list). No separator
// check is made: a list that ends with ";" gets a second one.
UnicodeString KLAppendKeyField(const UnicodeString& List, const UnicodeString& FieldName);
