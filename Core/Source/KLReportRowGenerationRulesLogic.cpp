/*
 * Shows, stores, arranges and checks the rules of one report table, which form a tree: top-level
 * rules in the table, nested ones in the SubRules of their parent. Showing and storing a number
 * both go through ShapeOf for the shift and StoredPlace for the member, so the two directions stay
 * inverse. Adding a rule ends in PlaceAfterPrevious, and deleting one picks the next selection
 * from KLRulesInTreeOrder. The rules themselves are the only state, so pointers to a rule and its
 * nested rules are dead after KLRuleDelete.
 */
#include "KLReportRowGenerationRulesLogic.h"

#include <algorithm>
#include <cstdint>

#include "rtl/KLFormat.h"

namespace {

bool IsTopLevel(const TKLRowGenerationCustomRule& Rule) {
    return dynamic_cast<const TKLRowGenerationRule*>(&Rule) != nullptr;
}

int RowCountOf(const TKLReportTableItemInfo* Table) {
    return Table ? Table->GetRowCount() : 0;
}

int ColCountOf(const TKLReportTableItemInfo* Table) {
    return Table ? Table->GetColCount() : 0;
}

// The rows a rule's band may take: the table's for a top-level rule, the parent's for a nested one.
int RowLimit(const TKLRowGenerationCustomRule& Rule) {
    // A nested rule counts rows from its parent's first row, so the parent's RowCount is the
    // limit, whatever the size of the table.
    if (const TKLRowGenerationCustomRule* Parent = Rule.GetParentRule()) return Parent->RowCount;
    return RowCountOf(Rule.GetTable());
}

// The columns a nested rule's offsets may take: those its parent leaves, less one for the band itself.
int OffsetLimit(const TKLRowGenerationCustomRule& Rule) {
    const TKLRowGenerationCustomRule* Parent = Rule.GetParentRule();
    if (!Parent) return 0;
    int Row = 0, Left = 0, Right = 0;
    Parent->GetPositionInTable(Row, Left, Right);
    // With 10 table columns and a parent that leaves out 2 on the left and 3 on the right, an
    // offset may go up to 10 - 2 - 3 - 1 = 4. The sum is taken in 64 bits, and a negative result
    // becomes 0.
    const int64_t M = int64_t(ColCountOf(Rule.GetTable())) - Left - Right - 1;
    return M < 0 ? 0 : int(std::min<int64_t>(M, INT32_MAX));
}

// How a setting is shown: its range before the Max >= Min rule, the shift from stored to shown, and
// whether only a smaller shown value counts as adjusted.
struct TFieldShape {
    int Min;
    int Max;
    int Shift;
    bool OnlySmallerAdjusts;
};

// Max may come out below Min here, as for a rule without a table; KLRuleShowNumber evens that out.
TFieldShape ShapeOf(const TKLRowGenerationCustomRule& Rule, TKLRuleNumberField Field) {
    const int Cols = ColCountOf(Rule.GetTable());
    switch (Field) {
        case klrnfFirstRow:
            return {1, RowLimit(Rule), 1, false};
        case klrnfRowCount:
            return {1, RowLimit(Rule), 0, false};
        case klrnfCopyFirstCol:
            return {1, Cols, 1, false};
        case klrnfCopyColCount:
            return {0, Cols, 0, false};
        case klrnfCopySpacingColCount:
            // A one-column table gives -1 here, which is shown as a maximum of 0. A negative
            // stored spacing is raised to 0 without counting as adjusted.
            return {0, Cols - 2, 0, true};
        case klrnfCopyMaxCount:
            return {0, 1000, 0, false};
        case klrnfSkipLeftColCount:
        case klrnfSkipRightColCount:
            return {0, OffsetLimit(Rule), 0, false};
    }
    return {0, 0, 0, false};
}

// Where Rule keeps a setting; null for a setting of the other kind of rule.
int* StoredPlace(TKLRowGenerationCustomRule& Rule, TKLRuleNumberField Field) {
    auto* Top = dynamic_cast<TKLRowGenerationRule*>(&Rule);
    auto* Nested = dynamic_cast<TKLRowGenerationNestedRule*>(&Rule);
    switch (Field) {
        case klrnfFirstRow:
            return &Rule.FirstRow;
        case klrnfRowCount:
            return &Rule.RowCount;
        case klrnfCopyFirstCol:
            return Top ? &Top->CopyFirstCol : nullptr;
        case klrnfCopyColCount:
            return Top ? &Top->CopyColCount : nullptr;
        case klrnfCopySpacingColCount:
            return Top ? &Top->CopySpacingColCount : nullptr;
        case klrnfCopyMaxCount:
            return Top ? &Top->CopyMaxCount : nullptr;
        case klrnfSkipLeftColCount:
            return Nested ? &Nested->SkipLeftColCount : nullptr;
        case klrnfSkipRightColCount:
            return Nested ? &Nested->SkipRightColCount : nullptr;
    }
    return nullptr;
}

int StoredValue(const TKLRowGenerationCustomRule& Rule, TKLRuleNumberField Field) {
    // The cast only lets the const path share StoredPlace; the value is read, not written.
    const int* Place = StoredPlace(const_cast<TKLRowGenerationCustomRule&>(Rule), Field);
    return Place ? *Place : 0;
}

// The rule the new one follows gives its first row, when that row still lies inside the limit.
void PlaceAfterPrevious(TKLRowGenerationCustomRule& New, int Limit) {
    const TCollection* C = New.Collection();
    if (!C || C->Count() < 2) return;
    const auto* Previous = static_cast<const TKLRowGenerationCustomRule*>(C->Items(New.Index() - 1));
    const int64_t Next = int64_t(Previous->FirstRow) + Previous->RowCount;
    if (Next < Limit) New.FirstRow = int(Next);
}

TKLRowGenerationCustomRule* AddNested(TKLRowGenerationCustomRule& Parent) {
    TKLRowGenerationCustomRule* New = Parent.SubRules().Add();
    PlaceAfterPrevious(*New, Parent.RowCount);
    return New;
}

// Each rule is pushed before its nested rules, which gives the depth-first order that KLRuleDelete
// relies on.
void AppendInTreeOrder(const TKLRowGenerationNestedRules& Rules,
                       std::vector<TKLRowGenerationCustomRule*>& Order) {
    for (int I = 0; I < Rules.Count(); ++I) {
        Order.push_back(Rules.GetItem(I));
        AppendInTreeOrder(Rules.GetItem(I)->SubRules(), Order);
    }
}

bool IsNestedIn(const TKLRowGenerationCustomRule* Rule, const TKLRowGenerationCustomRule& Ancestor) {
    // The walk starts at the parent, so a rule does not count as nested in itself; null, the root
    // entry, is nested in nothing.
    for (const TKLRowGenerationCustomRule* P = Rule ? Rule->GetParentRule() : nullptr; P;
         P = P->GetParentRule())
        if (P == &Ancestor) return true;
    return false;
}

}  // namespace

bool KLRuleHasNumber(const TKLRowGenerationCustomRule& Rule, TKLRuleNumberField Field) {
    switch (Field) {
        case klrnfFirstRow:
        case klrnfRowCount:
            return true;
        case klrnfSkipLeftColCount:
        case klrnfSkipRightColCount:
            return !IsTopLevel(Rule);
        default:
            return IsTopLevel(Rule);
    }
}

TKLRuleNumberShown KLRuleShowNumber(const TKLRowGenerationCustomRule& Rule, TKLRuleNumberField Field) {
    const TFieldShape Shape = ShapeOf(Rule, Field);
    TKLRuleNumberShown Shown;
    Shown.Min = Shape.Min;
    // std::clamp needs a lower bound no greater than the upper one, so Max is raised first.
    Shown.Max = std::max(Shape.Max, Shape.Min);
    // A stored first row of 4 in a table of 3 rows is wanted as 5, shown as 3 and marked adjusted.
    // The stored value stays 4 until KLRuleStoreNumber is called.
    const int64_t Wanted = int64_t(StoredValue(Rule, Field)) + Shape.Shift;
    Shown.Value = int(std::clamp<int64_t>(Wanted, Shown.Min, Shown.Max));
    Shown.Adjusted = Shape.OnlySmallerAdjusts ? Shown.Value < Wanted : Shown.Value != Wanted;
    return Shown;
}

void KLRuleStoreNumber(TKLRowGenerationCustomRule& Rule, TKLRuleNumberField Field, int Shown) {
    // Undoes the shift: a first row shown as 1 is stored as 0. Shown is not clamped here, so the
    // caller keeps it within the range from KLRuleShowNumber. A setting the rule lacks is ignored.
    if (int* Place = StoredPlace(Rule, Field)) *Place = int(int64_t(Shown) - ShapeOf(Rule, Field).Shift);
}

int KLCrossTabLevelCount(const TKLReportTableItemInfo& Table) {
    return Table.CrossTabulation() ? Table.CrossTabulation()->Levels().Count() : 0;
}

bool KLRulesHaveSubRules(const TKLReportTableItemInfo& Table) {
    const TKLRowGenerationRules& Rules = Table.RowGenerationRules();
    // Looking one level down is enough, since a deeper rule cannot exist without one there.
    for (int I = 0; I < Rules.Count(); ++I)
        if (Rules.GetItem(I)->SubRules().Count() > 0) return true;
    return false;
}

TKLRowGenerationCustomRule* KLRuleAdd(TKLReportTableItemInfo& Table, TKLRowGenerationCustomRule* Selected) {
    if (Selected) {
        if (TKLRowGenerationCustomRule* Parent = Selected->GetParentRule()) return AddNested(*Parent);
    }
    TKLRowGenerationRule* New = Table.RowGenerationRules().Add();
    PlaceAfterPrevious(*New, Table.GetRowCount());
    return New;
}

TKLRowGenerationCustomRule* KLRuleAddSub(TKLReportTableItemInfo& Table,
                                         TKLRowGenerationCustomRule* Selected) {
    return Selected ? AddNested(*Selected) : KLRuleAdd(Table, nullptr);
}

std::vector<TKLRowGenerationCustomRule*> KLRulesInTreeOrder(const TKLReportTableItemInfo& Table) {
    // The leading null guarantees that every real rule has an entry before it, which KLRuleDelete
    // uses when it steps back.
    std::vector<TKLRowGenerationCustomRule*> Order{nullptr};
    const TKLRowGenerationRules& Rules = Table.RowGenerationRules();
    for (int I = 0; I < Rules.Count(); ++I) {
        Order.push_back(Rules.GetItem(I));
        AppendInTreeOrder(Rules.GetItem(I)->SubRules(), Order);
    }
    return Order;
}

TKLRowGenerationCustomRule* KLRuleDelete(TKLReportTableItemInfo& Table, TKLRowGenerationCustomRule& Rule) {
    const std::vector<TKLRowGenerationCustomRule*> Order = KLRulesInTreeOrder(Table);
    const auto At = std::find(Order.begin(), Order.end(), &Rule);
    TKLRowGenerationCustomRule* Next = nullptr;
    if (At != Order.end()) {
        // For the order null, A, A1, B with A1 nested in A: deleting A answers null, because A1
        // goes with it; deleting A1 answers B; deleting B answers A1.
        if (At + 1 != Order.end())
            Next = IsNestedIn(*(At + 1), Rule) ? nullptr : *(At + 1);
        else
            Next = *(At - 1);
    }
    // Chosen before the rule goes, so that no pointer into the freed rules is kept.
    if (TCollection* C = Rule.Collection()) C->Delete(Rule.Index());
    return Next;
}

bool KLRuleMove(TKLRowGenerationCustomRule& Rule, int Delta) {
    const TCollection* C = Rule.Collection();
    const int To = Rule.Index() + Delta;
    // With 3 siblings, moving the one at index 2 by +1 would give 3 and is refused, leaving the
    // order untouched.
    if (!C || Delta == 0 || To < 0 || To >= C->Count()) return false;
    Rule.SetIndex(To);
    return true;
}

// Stops at the first problem, so the order of the checks decides which message the user sees when
// several apply.
TKLRuleProblem KLCheckRule(const TKLReportTableItemInfo& Table, const TKLRowGenerationCustomRule& Rule) {
    const bool Top = IsTopLevel(Rule);
    if (!Rule.IsValidPosition()) {
        if (Top) return {{qnm_rgr_ErrorPos1, qnm_rgr_ErrorPos3}, klrpNone};
        return {{qnm_rgr_ErrorPos1, qnm_rgr_ErrorPos2, qnm_rgr_ErrorPos3}, klrpNone};
    }
    const int Levels = KLCrossTabLevelCount(Table);
    if (Levels > 0) {
        // A nested rule's first row is relative to its parent: compare the row it takes in the table.
        int Row = 0, Left = 0, Right = 0;
        Rule.GetPositionInTable(Row, Left, Right);
        // A cross-tab starting at row 1 with 2 levels takes rows 1 and 2, so a rule at row 2 is
        // refused (1 + 2 > 2) and one at row 3 passes.
        if (int64_t(Table.CrossTabulation()->FirstRow) + Levels > Row)
            return {{qnm_rgr_ErrorCrossTabOverlap}, klrpNone};
    }
    if (Rule.OverlapSiblings()) return {{qnm_rgr_ErrorOverlap}, klrpNone};
    // Top must be tested first: it is what makes the static_cast valid.
    if (Top && Levels == 0 && !static_cast<const TKLRowGenerationRule&>(Rule).IsValidColCopy())
        return {{qnm_rgr_ErrorCopy}, klrpColumns};
    if (Rule.DataQuery.empty()) return {{qnm_rgr_ErrorNoDataQuery}, klrpDataQuery};
    // Comes last, so a rule's own problems are reported before those of its nested rules.
    if (!Rule.AreSubRulesValid()) return {{qnm_rgr_ErrorSubRules}, klrpNone};
    return {};
}

UnicodeString KLRuleProblemText(const TKLRuleProblem& Problem, const TKLAControlPanel* Panel) {
    UnicodeString Text;
    // Nothing is put between the texts, so any spacing has to come from the texts themselves.
    for (TQNMessageID Id : Problem.Texts) Text += QNA_GetS(Id, Panel);
    return Text;
}

UnicodeString KLRuleNameForTree(const TKLRowGenerationCustomRule& Rule, const TKLAControlPanel* Panel) {
    // The substitute is for display only; Rule.Name stays empty.
    return Rule.Name.empty() ? QNA_GetSAsIs(qnm_rgr_UntitledRule, Panel) : Rule.Name;
}

UnicodeString KLRuleCopyResultText(const TKLRowGenerationRule& Rule, const TKLAControlPanel* Panel) {
    const int N = Rule.GetCopyCount();
    if (N == 0) return QNA_GetSAsIs(qnm_rgr_NoCopy, Panel);
    // The count includes the source cells, hence the 1 taken off: a count of 3 is reported as 2.
    return KLFormatW(QNA_GetSAsIs(qnm_rgr_Copy, Panel), {Variant(N - 1)});
}

UnicodeString KLAppendKeyField(const UnicodeString& List, const UnicodeString& FieldName) {
    return List.empty() ? FieldName : List + u";" + FieldName;
}
