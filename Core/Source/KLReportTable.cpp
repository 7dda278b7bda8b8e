/*
 * Keeps the report settings of a table (row generation rules with their nested rules, cross-tab
 * levels, variables, visualizers, colour scales and per-cell data) and checks that they fit the
 * table's geometry. Rules find their table by climbing through their collections, and those
 * collections report removals back to it, so that the selected rule never outlives its object. The
 * Set methods of the table go through ChangeUndoably, which puts the old state into an undo record
 * before the new one is applied; the Undo methods then swap the record's state with the table's.
 * The Assign methods change the table directly, without a record.
 */
#include "KLReportTable.h"

#include <algorithm>
#include <limits>

#include "KLReportDataProvider.h"
#include "kalamos/KLControl.h"
#include "kalamos/KLEdit.h"
#include "kalamos/KLFReader.h"
#include "kalamos/KLItemRegistry.h"
#include "rtl/KLComponentStream.h"
#include "rtl/KLMath.h"
#include "rtl/KLStreams.h"

namespace {
// Sums in 64 bits, so that stored extremes cannot overflow the checks.
int64_t Sum(int64_t A, int64_t B) {
    // The int arguments are widened before the addition: 2147483647 + 1 gives 2147483648 here
    // instead of overflowing.
    return A + B;
}
}  // namespace

// =========================================================================================== rules

KL_IMPLEMENT_CLASS(TKLRowGenerationCustomRule, TCollectionItem) {
    P.Prop("HighlightColor", &TKLRowGenerationCustomRule::HighlightColor)
        .Default(TKLRowGenerationCustomRule::DefaultHighlightColor);
    P.Prop("FirstRow", &TKLRowGenerationCustomRule::FirstRow).Default(0);
    P.Prop("RowCount", &TKLRowGenerationCustomRule::RowCount).Default(1);
    P.Prop("DataQuery", &TKLRowGenerationCustomRule::DataQuery);
    P.Prop("Name", &TKLRowGenerationCustomRule::Name);
    P.Object("SubRules", [](TKLRowGenerationCustomRule& R) { return &R.SubRules(); });
}

// The nested collection gets this rule as its owner, which is the link FindTable later climbs.
TKLRowGenerationCustomRule::TKLRowGenerationCustomRule(TCollection* Collection)
    : TCollectionItem(Collection), FSubRules(std::make_unique<TKLRowGenerationNestedRules>(this)) {}

TKLRowGenerationCustomRule::~TKLRowGenerationCustomRule() {
    // Deleted directly, the rule is still in its collection here; deleted through the collection, the
    // collection's notification has done this already.
    if (TKLReportTableItemInfo* T = FindTable()) T->ForgetRule(this);
    // The nested rules go while this rule is still whole, because emptying their collection sends
    // notifications that look for the table.
    FSubRules.reset();
}

// Climbs from nested collection to owning rule until a top-level collection supplies the table.
// For a rule nested two deep that takes two steps through owning rules. The result is null for a
// rule without a collection and for rules in a copy made without a table, so callers test it.
TKLReportTableItemInfo* TKLRowGenerationCustomRule::FindTable() const {
    if (auto* Rules = dynamic_cast<TKLRowGenerationRules*>(Collection())) return Rules->Table();
    if (auto* Nested = dynamic_cast<TKLRowGenerationNestedRules*>(Collection()))
        return Nested->Rule() ? Nested->Rule()->FindTable() : nullptr;
    return nullptr;
}

void TKLRowGenerationCustomRule::SetSubRules(const TKLRowGenerationNestedRules& Value) {
    if (&Value != FSubRules.get()) FSubRules->Assign(Value);
}

// Both bands are half-open. Rows 2 to 4 (first 2, count 3) end before 5, so a band starting at 5
// does not overlap them and one starting at 4 does. The count tests are needed for empty bands:
// first 3 with count 0 would pass both comparisons although it covers no row.
bool TKLRowGenerationCustomRule::Overlaps(const TKLRowGenerationCustomRule& Other) const {
    return FirstRow < Sum(Other.FirstRow, Other.RowCount) && Other.FirstRow < Sum(FirstRow, RowCount) &&
           RowCount > 0 && Other.RowCount > 0;
}

// The rule's own index is skipped, as a band with rows overlaps itself. A rule outside a
// collection has no siblings and gives false.
bool TKLRowGenerationCustomRule::OverlapSiblings() const {
    const TCollection* C = Collection();
    if (!C) return false;
    const int Own = Index();
    for (int I = 0; I < C->Count(); ++I)
        if (I != Own && Overlaps(*static_cast<const TKLRowGenerationCustomRule*>(C->Items(I)))) return true;
    return false;
}

// Tests each sub-rule by itself and then against the ones before it, so that a pair is compared
// once. Only one level is covered: IsValid of a nested rule does not look at its own sub-rules, so
// deeper levels are examined only when this is called on the sub-rules too.
bool TKLRowGenerationCustomRule::AreSubRulesValid() const {
    const TKLRowGenerationNestedRules& Subs = SubRules();
    for (int I = 0; I < Subs.Count(); ++I) {
        if (!Subs.GetItem(I)->IsValid()) return false;
        for (int J = 0; J < I; ++J)
            if (Subs.GetItem(I)->Overlaps(*Subs.GetItem(J))) return false;
    }
    return true;
}

// Copies just what both kinds of rule share; the derived Assign methods copy their own settings
// first and then come here. A top-level rule can therefore take the shared part of a nested one,
// and the other way round.
void TKLRowGenerationCustomRule::Assign(const TPersistent& Source) {
    const auto* R = dynamic_cast<const TKLRowGenerationCustomRule*>(&Source);
    if (!R) {
        TCollectionItem::Assign(Source);
        return;
    }
    if (R == this) return;
    DataQuery = R->DataQuery;
    Name = R->Name;
    FirstRow = R->FirstRow;
    RowCount = R->RowCount;
    HighlightColor = R->HighlightColor;
    SetSubRules(R->SubRules());
}

void TKLRowGenerationCustomRule::DefineProperties(TFiler& Filer) {
    TCollectionItem::DefineProperties(Filer);
    KLReportDefineLegacyIntKey(Filer, u"HighlightColorOpacity");
}

// ---- top-level rule ------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TKLRowGenerationRule, TKLRowGenerationCustomRule) {
    using R = TKLRowGenerationRule;
    P.Prop("KeyFieldNames", &R::KeyFieldNames);
    P.Prop("CaseSensitive", &R::CaseSensitive).Default(false);
    P.Prop("AllowSummaryCols", &R::AllowSummaryCols).Default(true);
    P.Prop("AllowSummaryRows", &R::AllowSummaryRows).Default(true);
    P.Prop("CopyFirstCol", &R::CopyFirstCol).Default(0);
    P.Prop("CopyColCount", &R::CopyColCount).Default(0);
    P.Prop("CopySpacingColCount", &R::CopySpacingColCount).Default(0);
    P.Prop("CopyMaxCount", &R::CopyMaxCount).Default(0);
    KLReportPublishScripts(P);
    P.Prop("Essential", &R::Essential).Default(false);
}

TKLRowGenerationRule::TKLRowGenerationRule(TCollection* Collection)
    : TKLRowGenerationCustomRule(Collection) {}

TKLReportTableItemInfo* TKLRowGenerationRule::GetTable() const {
    return FindTable();
}

// The end of the recursion in the nested version: a top-level rule counts its rows from the
// table's top and spans its full width.
void TKLRowGenerationRule::GetPositionInTable(int& Row, int& SkipLeft, int& SkipRight) const {
    Row = FirstRow;
    SkipLeft = 0;
    SkipRight = 0;
}

// A step is one copied block with its spacing. With 10 columns, CopyFirstCol 1, CopyColCount 2 and
// CopySpacingColCount 1 the step is 3 and (10 - 1) / 3 gives 3 blocks, the original included.
// CopyMaxCount 2 lowers that to 2, and CopyMaxCount 1 leads to 0. A CopyMaxCount of 0 sets no
// limit.
int TKLRowGenerationRule::GetCopyCount() const {
    const int64_t Step = Sum(CopyColCount, CopySpacingColCount);
    const TKLReportTableItemInfo* T = GetTable();
    if (Step < 1 || !T) return 0;
    int64_t N = (T->GetColCount() - int64_t(CopyFirstCol)) / Step;
    if (0 < CopyMaxCount && CopyMaxCount < N) N = CopyMaxCount;
    return N < 2 ? 0 : int(N);  // one copy is no copying, and neither is a count below that
}

// Checks that the copied block can be repeated to the right: its edges must not cut through cells,
// and each repetition must have the same cell layout as the original. A CopyColCount of 0 asks for
// no copying and is valid as it stands.
bool TKLRowGenerationRule::IsValidColCopy() const {
    if (CopyColCount == 0) return true;
    const TKLReportTableItemInfo* T = GetTable();
    if (!T || CopyColCount < 1 || CopyFirstCol < 0 || Sum(CopyFirstCol, CopyColCount) > T->GetColCount() ||
        CopySpacingColCount < 0)
        return false;
    const int N = GetCopyCount();
    if (N < 2) return false;
    // The band's rows must lie in the table before their cells are compared.
    if (FirstRow < 0 || RowCount < 1 || Sum(FirstRow, RowCount) > T->GetRowCount()) return false;
    // Plain int arithmetic is enough from here on, because the preceding test has shown that the
    // band ends within the table.
    const int LastRow = FirstRow + RowCount - 1;
    if (!T->CanSplitToTheLeftFromCol(CopyFirstCol, FirstRow, LastRow) ||
        !T->CanSplitToTheRightFromCol(CopyFirstCol + CopyColCount - 1, FirstRow, LastRow))
        return false;
    // This cannot overflow: a count of at least 2 means that two whole steps fit into the table's
    // columns.
    const int Step = CopyColCount + CopySpacingColCount;
    for (int K = 1; K < N; ++K)
        for (int C = 0; C < CopyColCount; ++C)
            for (int R = FirstRow; R <= LastRow; ++R) {
                // K numbers the repetitions and C the columns inside the block: with CopyFirstCol
                // 1 and a step of 3, K = 2 and C = 1 compare column 2 with column 8.
                const TKLTableCellData* Src = T->GetCells(R, CopyFirstCol + C);
                const TKLTableCellData* Dst = T->GetCells(R, CopyFirstCol + K * Step + C);
                // A slot without a cell of its own must match another such slot; otherwise merged
                // areas would differ between the block and its repetition even where the spans of
                // the remaining cells agree.
                if ((Src == nullptr) != (Dst == nullptr)) return false;
                if (Src && (Src->ColSpan() != Dst->ColSpan() || Src->RowSpan() != Dst->RowSpan()))
                    return false;
            }
    return true;
}

// The rows must exist before the table is asked about them, so the count is tested ahead of the
// two split tests. Those demand that the table can be split above the band's first row and below
// its last one.
bool TKLRowGenerationRule::IsValidPosition() const {
    if (FirstRow < 0 || RowCount < 1) return false;
    const TKLReportTableItemInfo* T = GetTable();
    if (!T || T->GetRowCount() < Sum(FirstRow, RowCount)) return false;
    return T->CanSplitAboveRow(FirstRow, 0, -1) && T->CanSplitBelowRow(FirstRow + RowCount - 1, 0, -1);
}

bool TKLRowGenerationRule::IsValid() const {
    if (DataQuery.empty() || !IsValidPosition()) return false;
    if (CopyColCount < 1) return true;
    // The table pointer needs no test, since IsValidPosition has already failed for a rule without
    // a table. This line therefore has to stay behind that call.
    if (GetTable()->GetCrossTabulation().Levels().Count() > 0) return true;  // copies are not examined then
    return IsValidColCopy();
}

// The base version runs in every case, also when Source is of another class, so that shared
// settings are still copied and a foreign source ends up in TCollectionItem::Assign.
void TKLRowGenerationRule::Assign(const TPersistent& Source) {
    if (const auto* R = dynamic_cast<const TKLRowGenerationRule*>(&Source); R && R != this) {
        KeyFieldNames = R->KeyFieldNames;
        AllowSummaryCols = R->AllowSummaryCols;
        AllowSummaryRows = R->AllowSummaryRows;
        CaseSensitive = R->CaseSensitive;
        CopyFirstCol = R->CopyFirstCol;
        CopyColCount = R->CopyColCount;
        CopySpacingColCount = R->CopySpacingColCount;
        CopyMaxCount = R->CopyMaxCount;
        FScripts.Assign(R->FScripts);
        Essential = R->Essential;
    }
    TKLRowGenerationCustomRule::Assign(Source);
}

// ---- nested rule ---------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TKLRowGenerationNestedRule, TKLRowGenerationCustomRule) {
    P.Prop("SkipLeftColCount", &TKLRowGenerationNestedRule::SkipLeftColCount).Default(0);
    P.Prop("SkipRightColCount", &TKLRowGenerationNestedRule::SkipRightColCount).Default(0);
    P.Prop("MergeWithPrevious", &TKLRowGenerationNestedRule::MergeWithPrevious).Default(false);
}

TKLRowGenerationCustomRule* TKLRowGenerationNestedRule::GetParentRule() const {
    auto* Nested = dynamic_cast<TKLRowGenerationNestedRules*>(Collection());
    return Nested ? Nested->Rule() : nullptr;
}

// Turns offsets relative to the parent into table coordinates by adding up the whole chain. A
// top-level rule at row 3, a nested one with FirstRow 1 and SkipLeftColCount 2, and inside it one
// with FirstRow 0 and SkipLeftColCount 1 give row 4 and 3 skipped columns on the left. Without a
// parent the own values are returned as they are.
void TKLRowGenerationNestedRule::GetPositionInTable(int& Row, int& SkipLeft, int& SkipRight) const {
    Row = SkipLeft = SkipRight = 0;
    if (const TKLRowGenerationCustomRule* Parent = GetParentRule())
        Parent->GetPositionInTable(Row, SkipLeft, SkipRight);
    Row += FirstRow;
    SkipLeft += SkipLeftColCount;
    SkipRight += SkipRightColCount;
}

// Works in two stages: first the band has to lie inside the parent's rows, then the resulting
// rectangle has to lie inside the table with all four edges free of merged cells.
bool TKLRowGenerationNestedRule::IsValidPosition() const {
    const TKLRowGenerationCustomRule* Parent = GetParentRule();
    // FirstRow is relative to the parent here, so it is compared with the parent's RowCount: in a
    // parent of 3 rows, FirstRow 1 with RowCount 3 ends at 4 and is refused.
    if (!Parent || FirstRow < 0 || RowCount < 1 || Sum(FirstRow, RowCount) > Parent->RowCount) return false;
    const TKLReportTableItemInfo* T = GetTable();
    if (!T) return false;
    int Row, SkipLeft, SkipRight;
    GetPositionInTable(Row, SkipLeft, SkipRight);
    // Skip counts that reach outside the table leave no columns.
    if (SkipLeft < 0 || SkipRight < 0) return false;
    const int FirstCol = SkipLeft;
    // With 6 columns, 1 skipped on the left and 2 on the right, columns 1 to 3 remain. If the
    // skips leave nothing, LastCol falls below FirstCol and the rule is invalid.
    const int64_t LastCol = int64_t(T->GetColCount()) - SkipRight - 1;
    if (LastCol < FirstCol) return false;
    const int64_t LastRow = Sum(Row, RowCount) - 1;
    // Fitting into the parent is not enough, because the parent's own position is not checked here
    // and may lie outside the table.
    if (Row < 0 || LastRow >= T->GetRowCount()) return false;
    // Unlike a top-level rule, a nested one may cover only part of the width, so its left and
    // right edges must be splittable as well.
    return T->CanSplitAboveRow(Row, FirstCol, int(LastCol)) &&
           T->CanSplitBelowRow(int(LastRow), FirstCol, int(LastCol)) &&
           T->CanSplitToTheLeftFromCol(FirstCol, Row, int(LastRow)) &&
           T->CanSplitToTheRightFromCol(int(LastCol), Row, int(LastRow));
}

bool TKLRowGenerationNestedRule::IsValid() const {
    return !DataQuery.empty() && IsValidPosition();
}

void TKLRowGenerationNestedRule::Assign(const TPersistent& Source) {
    if (const auto* R = dynamic_cast<const TKLRowGenerationNestedRule*>(&Source); R && R != this) {
        SkipLeftColCount = R->SkipLeftColCount;
        SkipRightColCount = R->SkipRightColCount;
        MergeWithPrevious = R->MergeWithPrevious;
    }
    TKLRowGenerationCustomRule::Assign(Source);
}

// ---- collections ---------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TKLRowGenerationRules, TOwnedCollection) {}

// The item class handed to the base is what makes the inherited Add create TKLRowGenerationRule
// objects; the static casts in Add and GetItem rely on it.
TKLRowGenerationRules::TKLRowGenerationRules(TKLReportTableItemInfo* Table)
    : TOwnedCollection(Table, TKLRowGenerationRule::StaticClass()), FTable(Table) {}

TKLRowGenerationRules::~TKLRowGenerationRules() {
    Clear();  // here, so that Notify still reaches this class
}

TKLRowGenerationRule* TKLRowGenerationRules::Add() {
    return static_cast<TKLRowGenerationRule*>(TCollection::Add());
}

TKLRowGenerationRule* TKLRowGenerationRules::GetItem(int Index) const {
    return static_cast<TKLRowGenerationRule*>(Items(Index));
}

void TKLRowGenerationRules::SetItem(int Index, const TKLRowGenerationRule& Rule) {
    GetItem(Index)->Assign(Rule);
}

// Gives the topmost row that a rule generates, whatever the order of the rules. With no rules it
// is the row count, one past the last row, so the rows above the result are then the whole table.
int TKLRowGenerationRules::GetFirstRow() const {
    if (Count() == 0) return FTable ? FTable->GetRowCount() : 0;
    int Result = GetItem(0)->FirstRow;
    for (int I = 1; I < Count(); ++I) Result = std::min(Result, GetItem(I)->FirstRow);
    return Result;
}

// Runs for removals of a rule and passes them on, because the table's selected rule may be this
// item or lie inside it. Copies held by undo records have no table and skip this.
void TKLRowGenerationRules::Notify(TCollectionItem* Item, TCollectionNotification Action) {
    if (Action != cnAdded && FTable) FTable->ForgetRule(Item);
}

KL_IMPLEMENT_CLASS(TKLRowGenerationNestedRules, TOwnedCollection) {}

TKLRowGenerationNestedRules::TKLRowGenerationNestedRules(TKLRowGenerationCustomRule* Rule)
    : TOwnedCollection(Rule, TKLRowGenerationNestedRule::StaticClass()), FRule(Rule) {}

TKLRowGenerationNestedRules::~TKLRowGenerationNestedRules() {
    // Emptied before the base destructor runs, since by then virtual calls would no longer arrive
    // at Notify of this class.
    Clear();
}

TKLRowGenerationNestedRule* TKLRowGenerationNestedRules::Add() {
    return static_cast<TKLRowGenerationNestedRule*>(TCollection::Add());
}

TKLRowGenerationNestedRule* TKLRowGenerationNestedRules::GetItem(int Index) const {
    return static_cast<TKLRowGenerationNestedRule*>(Items(Index));
}

void TKLRowGenerationNestedRules::SetItem(int Index, const TKLRowGenerationNestedRule& Rule) {
    GetItem(Index)->Assign(Rule);
}

void TKLRowGenerationNestedRules::Notify(TCollectionItem* Item, TCollectionNotification Action) {
    if (Action == cnAdded) return;
    // The table is looked up at the moment of the removal, through the owning rule, and may be
    // missing when that rule belongs to a detached copy.
    if (TKLReportTableItemInfo* T = GetTable()) T->ForgetRule(Item);
}

// ============================================================================== cross-tab settings

KL_IMPLEMENT_CLASS(TKLCrossTabLevel, TCollectionItem) {
    using L = TKLCrossTabLevel;
    P.Prop("FieldName", &L::FieldName);
    P.Prop("CaptionFieldName", &L::CaptionFieldName);
    P.Prop("DataQueryFieldName", &L::DataQueryFieldName);
    P.Prop("DataQuery", &L::DataQuery);
    P.Prop("MinValue", &L::MinValue);
    P.Prop("MaxValue", &L::MaxValue);
    P.Prop("Step", &L::Step);
    P.Prop("CaseSensitive", &L::CaseSensitive).Default(false);
    P.Prop("SortType", &L::SortType)
        .Default(klrstAscending)
        .Names({"klrstNoSort", "klrstAscending", "klrstDescending", "klrstCaptionsAscending",
                "klrstCaptionsDescending"});
    P.Prop("ClearEmptySummaryCols", &L::ClearEmptySummaryCols);  // no default: always written
    P.Prop("MaxColCount", &L::MaxColCount).Default(100);
}

// No guard against self-assignment as in the cross-tab itself: a level has only single members to
// copy and no collection that would have to be refilled.
void TKLCrossTabLevel::Assign(const TPersistent& Source) {
    const auto* L = dynamic_cast<const TKLCrossTabLevel*>(&Source);
    if (!L) {
        TCollectionItem::Assign(Source);
        return;
    }
    FieldName = L->FieldName;
    CaptionFieldName = L->CaptionFieldName;
    DataQueryFieldName = L->DataQueryFieldName;
    DataQuery = L->DataQuery;
    MinValue = L->MinValue;
    MaxValue = L->MaxValue;
    Step = L->Step;
    CaseSensitive = L->CaseSensitive;
    SortType = L->SortType;
    ClearEmptySummaryCols = L->ClearEmptySummaryCols;
    MaxColCount = L->MaxColCount;
}

KL_IMPLEMENT_CLASS(TKLCrossTabLevels, TOwnedCollection) {}

TKLCrossTabLevels::TKLCrossTabLevels(TKLCrossTab* Owner)
    : TOwnedCollection(Owner, TKLCrossTabLevel::StaticClass()) {}

TKLCrossTabLevel* TKLCrossTabLevels::Add() {
    return static_cast<TKLCrossTabLevel*>(TCollection::Add());
}

TKLCrossTabLevel* TKLCrossTabLevels::GetItem(int Index) const {
    return static_cast<TKLCrossTabLevel*>(Items(Index));
}

void TKLCrossTabLevels::SetItem(int Index, const TKLCrossTabLevel& Level) {
    GetItem(Index)->Assign(Level);
}

KL_IMPLEMENT_CLASS(TKLCrossTab, TPersistent) {
    using X = TKLCrossTab;
    P.Prop("HighlightColor", &X::HighlightColor).Default(0xFF0099);
    P.Prop("ColumnGenerationType", &X::ColumnGenerationType)
        .Default(klcgtAutoSeparate)
        .Names({"klcgtAutoSeparate", "klcgtAutoGroup", "klcgtDataQuerySeparate", "klcgtDataQueryCascade",
                "klcgtRange"});
    P.Prop("Column", &X::Column).Default(0);
    P.Prop("FirstRow", &X::FirstRow).Default(0);
    P.Prop("TextForEmptyCells", &X::TextForEmptyCells);
    P.Prop("MaxColCount", &X::MaxColCount).Default(1000);
    P.Object("Levels", [](X& C) { return &C.Levels(); });
}

// Table may be null, as in the copies for undo; with levels present, IsValidPosition then reports
// false.
TKLCrossTab::TKLCrossTab(TKLReportTableItemInfo* Table)
    : FTable(Table), FLevels(std::make_unique<TKLCrossTabLevels>(this)) {}

TKLCrossTab::~TKLCrossTab() = default;

// FTable is left out on purpose of the copying: the target stays attached to its own table,
// whatever table Source belongs to.
void TKLCrossTab::Assign(const TPersistent& Source) {
    const auto* C = dynamic_cast<const TKLCrossTab*>(&Source);
    if (!C) {
        TPersistent::Assign(Source);
        return;
    }
    if (C == this) return;
    ColumnGenerationType = C->ColumnGenerationType;
    Column = C->Column;
    FirstRow = C->FirstRow;
    TextForEmptyCells = C->TextForEmptyCells;
    HighlightColor = C->HighlightColor;
    MaxColCount = C->MaxColCount;
    SetLevels(C->Levels());
}

void TKLCrossTab::DefineProperties(TFiler& Filer) {
    TPersistent::DefineProperties(Filer);
    KLReportDefineLegacyIntKey(Filer, u"HighlightColorOpacity");
}

bool TKLCrossTab::AreAllFieldsDefined() const {
    for (int I = 0; I < FLevels->Count(); ++I)
        if (FLevels->GetItem(I)->FieldName.empty()) return false;
    return true;
}

// The other ways of generating columns do not use the levels' queries, so an empty query is no
// obstacle for them.
bool TKLCrossTab::AreAllDataQueriesDefined() const {
    if (ColumnGenerationType != klcgtDataQuerySeparate && ColumnGenerationType != klcgtDataQueryCascade)
        return true;
    for (int I = 0; I < FLevels->Count(); ++I)
        if (FLevels->GetItem(I)->DataQuery.empty()) return false;
    return true;
}

namespace {
bool IsRangeLevelValid(const TKLCrossTabLevel& L) {
    using Q = TKLReportQueryProcessor;
    // Both ends must have the same variant type, so that the type taken from MinValue speaks for
    // MaxValue too. An integer 1 with a floating-point 10 is refused.
    if (VarType(L.MinValue) != VarType(L.MaxValue)) return false;
    const TKLReportFieldType T = Q::GetVariantType(L.MinValue);
    switch (T) {
        case klrftInteger:
        case klrftFloat:
        case klrftBoolean:
        case klrftDateTime:
        case klrftTime:
        case klrftMinutes:
        case klrftSeconds:
        case klrftMilliseconds:
            break;
        default:
            return false;
    }
    // Two Boolean values leave nothing to step through, so Step is not looked at.
    if (T == klrftBoolean) return true;
    // Equal ends describe a single value, which is reached without a step; Step may then hold
    // anything, even zero.
    if (Q::AreEqualVariants(T, L.MinValue, L.MaxValue, false)) return true;
    // Numbers take a step of the same variant type as the ends, while the date and time kinds take
    // a floating-point step. The condition before the question mark covers the whole "or".
    if (T == klrftInteger || T == klrftFloat ? VarType(L.Step) != VarType(L.MinValue) : !VarIsFloat(L.Step))
        return false;
    // A zero step would never get from one end to the other. It has to be excluded here, because
    // the sign test below would take it for a negative step.
    if (Q::AreEqualVariants(T, L.Step, Variant(0), false)) return false;
    // The step must point from MinValue to MaxValue: 1 to 10 needs a positive step and 10 to 1 a
    // negative one. For 10 to 1 with step 2 the comparison is false == true, so the range is
    // invalid.
    return (L.MinValue < L.MaxValue) == (L.Step > Variant(0));
}
}  // namespace

// Range values left in the levels while another generation type is chosen are ignored.
bool TKLCrossTab::AreAllRangesValid() const {
    if (ColumnGenerationType != klcgtRange) return true;
    for (int I = 0; I < FLevels->Count(); ++I) {
        try {
            if (!IsRangeLevelValid(*FLevels->GetItem(I))) return false;
        } catch (const Exception&) {
            return false;  // values that cannot be compared make no valid range
        }
    }
    return true;
}

// No levels means that no cross-tab is wanted, which is valid. Only the settings themselves are
// judged here; whether the header fits into the table is a separate question for IsValidPosition.
bool TKLCrossTab::IsValid() const {
    if (FLevels->Count() == 0) return true;
    if (!AreAllFieldsDefined()) return false;
    switch (ColumnGenerationType) {
        case klcgtDataQuerySeparate:
        case klcgtDataQueryCascade:
            return AreAllDataQueriesDefined();
        case klcgtRange:
            return AreAllRangesValid();
        default:
            return true;
    }
}

// The header takes one row per level, starting at FirstRow, and its width is that of the cell at
// (FirstRow, Column). The tests make sure that this block can be widened as a unit: rules start
// beneath it, and the cells around and inside it do not straddle its borders.
bool TKLCrossTab::IsValidPosition() const {
    const int L = FLevels->Count();
    if (L == 0) return true;
    const TKLReportTableItemInfo* T = FTable;
    if (!T) return false;
    const int FR = FirstRow, C = Column, Rows = T->GetRowCount();
    if (C < 0 || C >= T->GetColCount() || FR < 0 || Rows < Sum(FR, L)) return false;
    const TKLRowGenerationRules& Rules = T->RowGenerationRules();
    // With FirstRow 1 and two levels the header fills rows 1 and 2, so a rule may begin at row 3
    // at the earliest.
    for (int I = 0; I < Rules.Count(); ++I)
        if (Rules.GetItem(I)->FirstRow < FR + L) return false;
    const TKLTableCellData* H = T->GetCells(FR, C);
    // The top-level header must be a cell in its own right, not a slot covered by a merged one,
    // and one row high, since the next row belongs to the next level.
    if (!H || H->RowSpan() != 1) return false;
    // E is the column after the header: Column 2 with a span of 3 gives 5, so the block covers
    // columns 2 to 4.
    const int E = C + H->ColSpan();
    // The cell covering (Row, Col): its main column and its column span.
    const auto Cover = [T](int Row, int Col, int& MainCol) -> int {
        int MainRow;
        const TKLTableCellData* Cell = T->GetMainCell(Row, Col, MainRow, MainCol);
        return Cell ? Cell->ColSpan() : 1;
    };
    // Above the header a cell may enclose the block or lie within it, but not end or begin
    // halfway. For a block of columns 2 to 4, a cell over columns 1 to 3 ends at 4, short of E =
    // 5, and is refused; so is one that starts at 4 and ends past 5.
    for (int R = 0; R < FR; ++R) {
        int MC;
        int Span = Cover(R, C, MC);
        if (MC != C && MC + Span < E) return false;
        Span = Cover(R, E - 1, MC);
        if (MC > C && MC + Span != E) return false;
    }
    // Each further level starts in the same column with a cell one row high and no wider than the
    // one above it, so lower levels divide the upper ones.
    for (int R = FR + 1; R < FR + L; ++R) {
        const TKLTableCellData* Cell = T->GetCells(R, C);
        const TKLTableCellData* Above = T->GetCells(R - 1, C);
        if (!Cell || Cell->RowSpan() != 1 || !Above || Cell->ColSpan() > Above->ColSpan()) return false;
    }
    // The remaining cells of the lower header rows must stay inside the block, neither passing its
    // right border nor reaching below the last level's row.
    for (int R = FR + 1; R < FR + L; ++R)
        for (int K = C + 1; K < E; ++K)
            if (const TKLTableCellData* Cell = T->GetCells(R, K))
                if (K + Cell->ColSpan() > E || R + Cell->RowSpan() > FR + L) return false;
    for (int R = FR + L + 1; R < Rows; ++R) {
        int MC;
        Cover(R, C, MC);
        if (MC != C) return false;
        const int Span = Cover(R, E - 1, MC);
        if (MC + Span != E) return false;
    }
    return true;
}

// =========================================================================================== cell

KL_IMPLEMENT_CLASS(TKLReportTableCellData, TKLTableCellData) {
    using C = TKLReportTableCellData;
    P.Prop("HighlightColor", &C::GetHighlightColor, &C::SetHighlightColor).Default(C::DefaultHighlightColor);
    P.Prop("DataQuery", &C::GetDataQuery, &C::SetDataQuery);
    P.Prop("Name", &C::GetName, &C::SetName);
    P.Prop("Value", &C::GetValue, &C::SetValue);
    P.Prop("VisualizerId", &C::GetVisualizerId, &C::SetVisualizerId).Default(-1);
    P.Prop("ColorChangerId", &C::GetColorChangerId, &C::SetColorChangerId).Default(-1);
}

// Reports generate millions of these: the kinds fill the plain cell's last bytes (see TKLTableCellData)
// and the record pointer follows at 72.
static_assert(sizeof(TKLReportTableCellData) <= 80, "a report cell outgrew 80 bytes");

TKLReportTableCellData::TKLReportTableCellData(TKLTableItemInfo* Table) : TKLTableCellData(Table) {}

// An unassigned or Null value is told by the kind alone and needs no record. The two static
// variants exist so that a reference can be returned for these as well.
const Variant& TKLReportTableCellData::ValueOf(TValueKind Kind, Variant TExtras::*Member) const {
    static const Variant Empty, NullValue = Null();
    if (Kind == TValueKind::Stored) return FExtras.Read(Member);
    return Kind == TValueKind::Null ? NullValue : Empty;
}

// A cell set to an empty or Null value gets no record for it; the record is edited only to store a
// value or to clear one it still holds. The kind must be set along with the member, because
// ValueOf trusts the kind and not the record.
void TKLReportTableCellData::SetValueOf(TValueKind& Kind, Variant TExtras::*Member, const Variant& V) {
    Kind = VarIsEmpty(V) ? TValueKind::Unassigned : VarIsNull(V) ? TValueKind::Null : TValueKind::Stored;
    if (Kind == TValueKind::Stored)
        FExtras.Edit().*Member = V;
    else if (FExtras.Get() && !VarIsEmpty(FExtras.Get()->*Member))
        FExtras.Edit().*Member = Variant();  // drops what the record held
}

TKLReportTableItemInfo* TKLReportTableCellData::GetReportTable() const {
    return KLCastTo<TKLReportTableItemInfo>(GetTable());
}

int TKLReportTableCellData::GetVisualizerIndex() const {
    TKLReportTableItemInfo* T = GetReportTable();
    return T ? T->BackgroundVisualizers().FindById(GetVisualizerId()) : -1;
}

// A negative Index stands for the cell's own visualizer. An index past the end gives null, as does
// an id that is not in the table's list.
TKLReportCustomValueVisualizer* TKLReportTableCellData::GetVisualizer(int Index) const {
    TKLReportTableItemInfo* T = GetReportTable();
    if (!T) return nullptr;
    if (Index < 0) Index = GetVisualizerIndex();
    if (Index < 0 || Index >= T->BackgroundVisualizers().Count()) return nullptr;
    return T->BackgroundVisualizers().Items(Index);
}

int TKLReportTableCellData::GetColorChangerIndex() const {
    TKLReportTableItemInfo* T = GetReportTable();
    return T ? T->BackgroundColorChangers().FindById(GetColorChangerId()) : -1;
}

// An index of 0 or more proves that a report table was found, so the table is used without another
// test.
TKLReportColorChangerItem* TKLReportTableCellData::GetColorChanger() const {
    const int Index = GetColorChangerIndex();
    return Index < 0 ? nullptr : GetReportTable()->BackgroundColorChangers().GetItem(Index);
}

void TKLReportTableCellData::DrawExtraBackground(TCanvas& Canvas, const TRect& R, bool Flag1, bool Flag2,
                                                 const TKLScreenAndDevice* PSaD, int,
                                                 const std::vector<TSize>& VisualizerSizes, bool ToScreen,
                                                 int Pass) const {
    if (Pass > 1) return;
    const int Index = GetVisualizerIndex();
    if (Index < 0) return;
    TKLReportTableItemInfo* T = GetReportTable();
    TKLReportCustomValueVisualizer* V = T->BackgroundVisualizers().Items(Index);
    // The largest int marks a visualizer without a precomputed size. In that case, or when the
    // list is too short, the size of the cell's rectangle is kept.
    constexpr int Unused = std::numeric_limits<int>::max();
    TSize Size(R.Right - R.Left, R.Bottom - R.Top);
    if (Index < int(VisualizerSizes.size()) && VisualizerSizes[Index].cx != Unused &&
        VisualizerSizes[Index].cy != Unused) {
        Size = VisualizerSizes[Index];
        // The precomputed sizes are in device pixels: 600 at 600 per inch become 96 on a screen
        // with 96 per inch. Negative results are raised to 0.
        if (ToScreen && PSaD) {
            const int W = MulDiv(Size.cx, PSaD->ppixScreen, PSaD->ppixDevice);
            const int H = MulDiv(Size.cy, PSaD->ppiyScreen, PSaD->ppiyDevice);
            Size = TSize(std::max(W, 0), std::max(H, 0));
        }
    }
    // Cleared only after the scaling above has used it; the size is in screen pixels by now, so
    // the visualizer must not convert it again.
    if (ToScreen) PSaD = nullptr;
    const TKLReportDrawingMode Mode = T->Processed ? klrdmValue : klrdmDesign;
    auto* Self = const_cast<TKLReportTableCellData*>(this);
    const int PixelsPerInch = Self->GetRootData()->GetRootProperties().DocumentPixelsPerInch;
    V->DisplayValue(Canvas, R, Size, GetValue(), GetKLStyle(), Flag1, Flag2, PSaD, PixelsPerInch, Mode, true);
}

void TKLReportTableCellData::AssignAttributesFrom(const TKLTableCellData& Source, bool IncludeSize,
                                                  int DivColSpan, int DivRowSpan) {
    TKLTableCellData::AssignAttributesFrom(Source, IncludeSize, DivColSpan, DivRowSpan);
    if (const auto* S = KLCastTo<const TKLReportTableCellData>(&Source)) {
        // When neither value of this cell is stored, its record holds nothing of its own worth
        // keeping and can be replaced as a whole. Otherwise the settings are copied one by one,
        // because taking over the record would lose the stored values. In both cases the cell's
        // value kinds stay as they are.
        if (FValueKind != TValueKind::Stored && FColorValueKind != TValueKind::Stored) {
            FExtras = S->FExtras;  // the query, name, highlight and ids; its values are not read here
        } else {
            SetDataQuery(S->GetDataQuery());
            SetName(S->GetName());
            SetHighlightColor(S->GetHighlightColor());
            SetVisualizerId(S->GetVisualizerId());
            SetColorChangerId(S->GetColorChangerId());
        }
    }
}

// The comparison avoids editing the record when nothing changes, so a cell that is merely given
// the default colour does not acquire one.
void TKLReportTableCellData::SetHighlightColor(TColor Value) {
    if (Value != GetHighlightColor()) FExtras.Edit().HighlightColor = Value;
}

void TKLReportTableCellData::SetVisualizerId(TKLValueVisualizerId Value) {
    if (Value != GetVisualizerId()) FExtras.Edit().VisualizerId = Value;
}

void TKLReportTableCellData::SetColorChangerId(TKLValueVisualizerId Value) {
    if (Value != GetColorChangerId()) FExtras.Edit().ColorChangerId = Value;
}

// Puts visualizer, colour scale and highlight back to their defaults, while the query, the name
// and stored values survive.
void TKLReportTableCellData::ResetProperties() {
    // A record holding nothing that stays is dropped: pasting a template row over copies of it then
    // copies no record only to reset it.
    const TExtras* E = FExtras.Get();
    if (E && E->DataQuery.empty() && E->Name.empty() && FValueKind != TValueKind::Stored &&
        FColorValueKind != TValueKind::Stored) {
        FExtras.Reset();
    } else {
        SetVisualizerId(-1);
        SetColorChangerId(-1);
        SetHighlightColor(DefaultHighlightColor);
    }
    TKLTableCellData::ResetProperties();
}

void TKLReportTableCellData::DefineProperties(TFiler& Filer) {
    TKLTableCellData::DefineProperties(Filer);
    KLReportDefineLegacyIntKey(Filer, u"HighlightColorOpacity");
}

// ===================================================================================== table item

KL_IMPLEMENT_CLASS(TKLReportTableItemInfo, TKLTableItemInfo) {
    using T = TKLReportTableItemInfo;
    // Report settings are not written while the table is suppressed (state element 9).
    P.Object("RowGenerationRules", [](T& O) { return &O.RowGenerationRules(); }).Stored([](const T& O) {
        return O.RowGenerationRules().Count() > 0 && !O.IsSuppressed();
    });
    P.Object("Variables", [](T& O) { return &O.Variables(); }).Stored([](const T& O) {
        return O.Variables().Count() > 0 && !O.IsSuppressed();
    });
    P.Object("BackgroundColorChangers", [](T& O) {
         return &O.BackgroundColorChangers();
     }).Stored([](const T& O) { return O.BackgroundColorChangers().Count() > 0 && !O.IsSuppressed(); });
    // Written even when there are no levels, unlike the collections above; reading the object
    // through this getter creates it if needed.
    P.Object("CrossTabulation", [](T& O) { return &O.GetCrossTabulation(); }).Stored([](const T& O) {
        return !O.IsSuppressed();
    });
    P.Prop("QueriesVisible", &T::QueriesVisible).Default(false);
    P.Prop("Processed", &T::Processed).Default(false);
}

TKLReportTableItemInfo::TKLReportTableItemInfo(TCustomKLData* Owner)
    : TKLTableItemInfo(klsnReportTable, Owner, true) {
    Init();
}

TKLReportTableItemInfo::TKLReportTableItemInfo(int RowCount, int ColCount, TCustomKLData* Data)
    : TKLTableItemInfo(klsnReportTable, Data, true) {
    Init();
    SetSize(RowCount, ColCount);
}

// Shared by both constructors and run before SetSize, so the collections exist when the table gets
// its size. The cross-tab settings are missing here because GetCrossTabulation makes them on
// demand.
void TKLReportTableItemInfo::Init() {
    StyleNo = klsnReportTable;
    FVariables = std::make_unique<TStringList>(true);
    FRowGenerationRules = std::make_unique<TKLRowGenerationRules>(this);
    FBackgroundVisualizers = std::make_unique<TKLReportValueVisualizers>(this);
    FBackgroundColorChangers = std::make_unique<TKLReportColorChangers>(this);
}

TKLReportTableItemInfo::~TKLReportTableItemInfo() {
    FVariables.reset();
    FRowGenerationRules.reset();  // while FSelectedRule is still there to be cleared
    FCrossTabulation.reset();
    FBackgroundVisualizers.reset();
    FBackgroundColorChangers.reset();
}

// Even a mere look creates the settings, so this never gives null. Code that has to tell "no
// settings" from "empty settings" goes through CrossTabulation() instead.
TKLCrossTab& TKLReportTableItemInfo::GetCrossTabulation() {
    if (!FCrossTabulation) FCrossTabulation = std::make_unique<TKLCrossTab>(this);
    return *FCrossTabulation;
}

// The unchecked cast rests on CreateCell, which makes nothing but report cells for this table.
TKLReportTableCellData* TKLReportTableItemInfo::GetReportCells(int Row, int Col) const {
    return static_cast<TKLReportTableCellData*>(GetCells(Row, Col));
}

void TKLReportTableItemInfo::ClearVariables() {
    FVariables->Clear();
}

// Walks from the selected rule up through its owners and clears the selection if Rule is met on
// the way. Removing an outer rule destroys the nested rules with it, so a selected nested rule has
// to be forgotten when one of its ancestors goes, not only when it goes itself. Removing a sibling
// leaves the selection alone.
void TKLReportTableItemInfo::ForgetRule(const TCollectionItem* Rule) {
    for (const TKLRowGenerationCustomRule* R = FSelectedRule; R;) {
        if (static_cast<const TCollectionItem*>(R) == Rule) {
            FSelectedRule = nullptr;
            return;
        }
        auto* Nested = dynamic_cast<const TKLRowGenerationNestedRules*>(R->Collection());
        R = Nested ? Nested->Rule() : nullptr;
    }
}

void TKLReportTableItemInfo::AssignRowGenerationRules(const TKLRowGenerationRules& Value) {
    if (&Value != FRowGenerationRules.get()) FRowGenerationRules->Assign(Value);
}

void TKLReportTableItemInfo::AssignVariables(const TStrings& Value) {
    if (&Value == FVariables.get()) return;
    // Only the lines: the objects belong to Value's list, and one object has one owner.
    FVariables->Clear();
    for (int I = 0; I < Value.Count(); ++I) FVariables->Add(Value.Strings(I));
}

void TKLReportTableItemInfo::AssignBackgroundVisualizers(const TKLReportValueVisualizers& Value) {
    if (&Value != FBackgroundVisualizers.get()) FBackgroundVisualizers->Assign(Value);
}

void TKLReportTableItemInfo::AssignBackgroundColorChangers(const TKLReportColorChangers& Value) {
    if (&Value != FBackgroundColorChangers.get()) FBackgroundColorChangers->Assign(Value);
}

// Null removes the settings altogether, which is how Undo can bring back a table that had none.
void TKLReportTableItemInfo::AssignCrossTabulation(const TKLCrossTab* Value) {
    if (!Value)
        FCrossTabulation.reset();
    else
        GetCrossTabulation().Assign(*Value);
}

// Target receives the lines and the objects; Source keeps its lines, but with null objects. What
// Target held before is cleared first, so passing the same list twice has to be caught at the
// start or its content would be lost.
void KLReportMoveVariables(TStrings& Source, TStringList& Target) {
    if (&Source == &Target) return;
    Target.Clear();
    Target.Assign(Source);
    // Source gives its objects up without freeing them.
    auto* Owning = dynamic_cast<TStringList*>(&Source);
    // Ownership is switched off while the slots are set to null, since an owning list would delete
    // objects that Target now refers to, and restored afterwards.
    const bool Owns = Owning && Owning->OwnsObjects();
    if (Owns) Owning->SetOwnsObjects(false);
    for (int I = 0; I < Source.Count(); ++I) Source.PutObject(I, nullptr);
    if (Owns) Owning->SetOwnsObjects(true);
}

// ---- copies held by undo records -----------------------------------------------------------------

namespace {
// The copy is made without a table, so removing its rules later cannot disturb the selection in
// the real one.
std::unique_ptr<TKLRowGenerationRules> CopyOf(const TKLRowGenerationRules& Rules) {
    auto Copy = std::make_unique<TKLRowGenerationRules>(nullptr);
    Copy->Assign(Rules);
    return Copy;
}
// Ids are copied along because cells refer to visualizers by id; after an undo they must find the
// same ones again.
std::unique_ptr<TKLReportValueVisualizers> CopyOf(TKLReportValueVisualizers& Visualizers) {
    auto Copy = std::make_unique<TKLReportValueVisualizers>(nullptr);
    Copy->AssignWithId(Visualizers);
    return Copy;
}
std::unique_ptr<TKLReportColorChangers> CopyOf(TKLReportColorChangers& Scales) {
    auto Copy = std::make_unique<TKLReportColorChangers>(nullptr);
    Copy->AssignWithId(Scales);
    return Copy;
}
std::unique_ptr<TKLCrossTab> CopyOf(const TKLCrossTab* CrossTab) {
    if (!CrossTab) return nullptr;
    auto Copy = std::make_unique<TKLCrossTab>(nullptr);
    Copy->Assign(*CrossTab);
    return Copy;
}
// The lines of Variables, with their objects, moved into a new owning list.
std::unique_ptr<TStringList> MovedOut(TStringList& Variables) {
    auto Moved = std::make_unique<TStringList>(true);
    KLReportMoveVariables(Variables, *Moved);
    return Moved;
}
}  // namespace

// ---- undoable setters ----------------------------------------------------------------------------

bool TKLReportTableItemInfo::IsInserted() const {
    // An owner alone is not enough: a fresh copy has one before it becomes an item of the
    // document. Only a table found among the owner's items counts as inserted.
    return GetOwnerData() && GetOwnerData()->GetItemNo(this) >= 0;
}

// Keep fills the undo record with the present state and Apply then makes the change, so the order
// of the two must not be swapped. Without an editor, or when the editor does not take the record,
// Apply runs alone and the change cannot be undone. Changed follows in either case.
template <class TRecord, class FKeep, class FApply>
void TKLReportTableItemInfo::ChangeUndoably(FKeep Keep, FApply Apply) {
    bool Kept = false;
    if (TCustomKalamosEdit* Editor = IsInserted() ? GetEditor() : nullptr) {
        Editor->BeginUndoSequence(klutModifyTable, true);
        auto Record = std::make_unique<TRecord>();
        // The plain pointer is taken before the record is moved away. It may be used only after
        // AddTableUndoInfo has returned true, as a refused record may already be gone.
        TRecord* R = Record.get();
        if (Editor->AddTableUndoInfo(*GetOwnerData(), std::move(Record), GetMyItemNo(), false, false)) {
            Keep(*R);
            Kept = true;
        }
    }
    Apply(Kept);
    Changed();
}

void TKLReportTableItemInfo::SetRowGenerationRules(const TKLRowGenerationRules& Value) {
    ChangeUndoably<TKLUndoModifyRowGenerationRules>(
        [&](TKLUndoModifyRowGenerationRules& R) { R.Rules = CopyOf(RowGenerationRules()); },
        [&](bool) { AssignRowGenerationRules(Value); });
}

void TKLReportTableItemInfo::SetVariables(TStrings& Value) {
    // Tested ahead of the undo step: MovedOut would strip the objects from the very list that is
    // then to be assigned.
    if (&Value == FVariables.get()) return;
    ChangeUndoably<TKLUndoModifyVariables>(
        [&](TKLUndoModifyVariables& R) { R.Variables = MovedOut(*FVariables); },
        [&](bool) { KLReportMoveVariables(Value, *FVariables); });
}

void TKLReportTableItemInfo::SetBackgroundVisualizers(TKLReportValueVisualizers& Value) {
    ChangeUndoably<TKLUndoModifyVisualizers>(
        [&](TKLUndoModifyVisualizers& R) { R.Visualizers = CopyOf(BackgroundVisualizers()); },
        [&](bool) {
            if (&Value != FBackgroundVisualizers.get()) FBackgroundVisualizers->AssignWithId(Value);
        });
}

void TKLReportTableItemInfo::SetBackgroundColorChangers(TKLReportColorChangers& Value) {
    ChangeUndoably<TKLUndoModifyColorChangers>(
        [&](TKLUndoModifyColorChangers& R) { R.ColorChangers = CopyOf(BackgroundColorChangers()); },
        [&](bool) {
            if (&Value != FBackgroundColorChangers.get()) FBackgroundColorChangers->AssignWithId(Value);
        });
}

// A null Value drops the settings. The record is filled through GetCrossTabulation, which creates
// missing settings, so undoing the first change gives back empty settings and not none.
void TKLReportTableItemInfo::SetCrossTabulation(const TKLCrossTab* Value) {
    ChangeUndoably<TKLUndoModifyCrossTab>(
        [&](TKLUndoModifyCrossTab& R) { R.CrossTab = CopyOf(&GetCrossTabulation()); },
        [&](bool) {
            if (Value != FCrossTabulation.get()) AssignCrossTabulation(Value);
        });
}

// ---- cell setters --------------------------------------------------------------------------------

namespace {
// A cell property by name: through the editor's undoable setter when the table lies in an editor's
// document, otherwise directly.
template <class V>
void SetCellProperty(TKLReportTableItemInfo& T, const char* PropName, const V& Value, int Row, int Col) {
    // The editor's setter takes over completely, including the undo record, so this path returns
    // without calling Changed. The type of the value picks the string or the integer setter at
    // compile time.
    if (TCustomKalamosEdit* Editor = T.IsInserted() ? T.GetEditor() : nullptr) {
        if constexpr (std::is_same_v<V, UnicodeString>)
            Editor->SetCellStrProperty(T, PropName, Value, Row, Col);
        else
            Editor->SetCellIntProperty(T, PropName, Value, Row, Col);
        return;
    }
    // A slot covered by a merged cell has no cell of its own and is passed over silently, without
    // Changed.
    TKLTableCellData* Cell = T.GetCells(Row, Col);
    if (!Cell) return;
    if constexpr (std::is_same_v<V, UnicodeString>)
        Cell->SetStrProperty(PropName, Value);
    else
        Cell->SetIntProperty(PropName, Value);
    T.Changed();
}
}  // namespace

void TKLReportTableItemInfo::SetCellDataQuery(const UnicodeString& Value, int Row, int Col) {
    SetCellProperty(*this, "DataQuery", Value, Row, Col);
}
void TKLReportTableItemInfo::SetCellName(const UnicodeString& Value, int Row, int Col) {
    SetCellProperty(*this, "Name", Value, Row, Col);
}
void TKLReportTableItemInfo::SetCellHighlightColor(TColor Color, int Row, int Col) {
    SetCellProperty(*this, "HighlightColor", Color, Row, Col);
}
// The item number is given as -1 because the method with the underscore ignores it.
void TKLReportTableItemInfo::SetCellVisualizer(TKLValueVisualizerId Id, int Row, int Col) {
    SetCellVisualizer_(-1, Id, Row, Col);
}
void TKLReportTableItemInfo::SetCellColorChanger(TKLValueVisualizerId Id, int Row, int Col) {
    SetCellColorChanger_(-1, Id, Row, Col);
}
// The editor finds the table itself, so the item number is not needed to reach it.
void TKLReportTableItemInfo::SetCellVisualizer_(int, TKLValueVisualizerId Id, int Row, int Col) {
    SetCellProperty(*this, "VisualizerId", Id, Row, Col);
}
void TKLReportTableItemInfo::SetCellColorChanger_(int, TKLValueVisualizerId Id, int Row, int Col) {
    SetCellProperty(*this, "ColorChangerId", Id, Row, Col);
}

// ---- hooks ---------------------------------------------------------------------------------------

TKLCellPtr TKLReportTableItemInfo::CreateCell() {
    return std::make_unique<TKLReportTableCellData>(this);
}

void TKLReportTableItemInfo::AssignProperties(const TKLTableItemInfo& Source) {
    // The cast removes const for GetCrossTabulation, which may have to create the source's
    // settings. Visualizers and colour scales are not copied here; CreateCopy adds them together
    // with their ids.
    if (auto* S = const_cast<TKLReportTableItemInfo*>(dynamic_cast<const TKLReportTableItemInfo*>(&Source));
        S && S != this) {
        AssignVariables(S->Variables());
        AssignRowGenerationRules(S->RowGenerationRules());
        AssignCrossTabulation(&S->GetCrossTabulation());
        QueriesVisible = S->QueriesVisible;
        Processed = S->Processed;
    }
    TKLTableItemInfo::AssignProperties(Source);
}

void TKLReportTableItemInfo::DoAssignCellAttributes(int ItemNo, int Row, int Col,
                                                    const TKLTableCellData& Source, bool IncludeSize,
                                                    int DivColSpan, int DivRowSpan) {
    TKLTableItemInfo::DoAssignCellAttributes(ItemNo, Row, Col, Source, IncludeSize, DivColSpan, DivRowSpan);
    // The report cell's AssignAttributesFrom has copied the report settings already; an editor's table
    // sets them once more through the editor, so that the change is one of its undoable steps.
    if (!GetEditor() || !IsInserted()) return;
    const auto* S = dynamic_cast<const TKLReportTableCellData*>(&Source);
    if (!S) return;
    SetCellDataQuery(S->GetDataQuery(), Row, Col);
    SetCellVisualizer_(ItemNo, S->GetVisualizerId(), Row, Col);
    SetCellColorChanger_(ItemNo, S->GetColorChangerId(), Row, Col);
    SetCellHighlightColor(S->GetHighlightColor(), Row, Col);
}

TKLItemPtr TKLReportTableItemInfo::CreateCopy(TCustomKLData* Owner) const {
    auto T = std::make_unique<TKLReportTableItemInfo>(Owner);
    T->AssignTable(*this);
    // The ids must survive the copying, since the copied cells still name their visualizers and
    // colour scales by the ids of the original.
    T->FBackgroundVisualizers->AssignWithId(*FBackgroundVisualizers);
    T->FBackgroundColorChangers->AssignWithId(*FBackgroundColorChangers);
    // Values need a pass of their own because AssignAttributesFrom copies a cell's settings but
    // not its value. Slots without a cell are skipped.
    for (int R = 0; R < GetRowCount(); ++R)
        for (int C = 0; C < GetColCount(); ++C)
            if (const TKLReportTableCellData* S = GetReportCells(R, C))
                if (TKLReportTableCellData* D = T->GetReportCells(R, C)) D->SetValue(S->GetValue());
    return T;
}

void TKLReportTableItemInfo::DefineProperties(TFiler& Filer) {
    TKLTableItemInfo::DefineProperties(Filer);
    // The visualizers are of several classes: one mixed collection value, each item with its class.
    Filer.DefineProperty(
        u"BackgroundVisualizersProp",
        [this](TReader& Reader) {
            // A stream with anything but a collection at this place raises a read error before the
            // visualizers are touched.
            if (Reader.NextValue() != vaCollection) throw EReadError(SInvalidPropertyValue);
            TKLCollectionBuilder Builder(*FBackgroundVisualizers, this);
            Builder.ReadFrom(Reader);
            Builder.BuildCollection();
        },
        [this](TWriter& Writer) {
            TKLCollectionBuilder Builder(*FBackgroundVisualizers, this);
            TMemoryStream Stream;
            {
                // The inner writer is buffered, so it is flushed and closed before the memory
                // stream's size is taken; otherwise the end of the data could be missing from the
                // raw copy.
                TWriter Own(Stream, 4096);
                Builder.WriteTo(Own);
                Own.FlushBuffer();
            }
            Writer.WriteRaw(Stream.Memory(), Stream.Size());
        },
        FBackgroundVisualizers->Count() > 0 && !IsSuppressed());
}

void TKLReportTableItemInfo::ConvertToDifferentUnits(TKLStyleUnits Old, TKLStyleUnits New, bool Recursive) {
    TKLTableItemInfo::ConvertToDifferentUnits(Old, New, Recursive);
    // Style stays null for a table without owner data and is passed on like that.
    const TKLStyle* Style = GetOwnerData() ? GetOwnerData()->GetKLStyle() : nullptr;
    for (int I = 0; I < FBackgroundVisualizers->Count(); ++I)
        FBackgroundVisualizers->Items(I)->ConvertToDifferentUnits(Style, Old, New);
}

// Copies by saving the table and loading the result into a new one, so a plain table comes back as
// a report table. The copy belongs to Control's data but is not inserted into it. A failure to
// load gives null, while an exception from saving passes through to the caller.
std::unique_ptr<TKLReportTableItemInfo> KLRMakeTableCopy(TCustomKalamos& Control,
                                                         const TKLTableItemInfo& Table) {
    std::vector<std::string> Payload;
    Table.SaveKLFPayload(Payload);
    auto Copy = std::make_unique<TKLReportTableItemInfo>(&Control.GetKLData());
    try {
        const TKLFLines Lines(Payload.begin(), Payload.end());
        TKLFReadContext Context;
        Context.Style = Control.GetKLData().GetKLStyle();
        Copy->LoadKLFPayload(Lines, Context);
    } catch (const Exception&) {
        return nullptr;
    }
    return Copy;
}

// =================================================================================== undo records

namespace {
// Null when the item is not found or is no report table; the Undo methods then leave table and
// record unchanged.
TKLReportTableItemInfo* RecordTable(const TKLUndoModifyItemProps& Record, TCustomKalamosEdit& Editor) {
    return dynamic_cast<TKLReportTableItemInfo*>(Record.FindItem(Editor));
}
}  // namespace

// Exchanges the two states: the table's rules are copied out, the record's are assigned, and the
// copy takes their place in the record. Running the same record a second time therefore brings the
// change back. The copy has to come before the assignment, which overwrites the table's rules.
void TKLUndoModifyRowGenerationRules::Undo(TCustomKalamosEdit& Editor) {
    TKLReportTableItemInfo* T = RecordTable(*this, Editor);
    if (!T || !Rules) return;
    auto Current = CopyOf(T->RowGenerationRules());
    T->AssignRowGenerationRules(*Rules);
    Rules = std::move(Current);
    T->Changed();
}

// Swaps by moving, so the objects of the variables change hands without being duplicated or freed.
// The table's own must be moved out first, because the second move clears the table's list.
void TKLUndoModifyVariables::Undo(TCustomKalamosEdit& Editor) {
    TKLReportTableItemInfo* T = RecordTable(*this, Editor);
    if (!T || !Variables) return;
    auto Current = MovedOut(T->Variables());
    KLReportMoveVariables(*Variables, T->Variables());
    Variables = std::move(Current);
    T->Changed();
}

// AssignWithId on both sides of the swap keeps the ids, so the cells, which this record does not
// touch, still match the restored visualizers.
void TKLUndoModifyVisualizers::Undo(TCustomKalamosEdit& Editor) {
    TKLReportTableItemInfo* T = RecordTable(*this, Editor);
    if (!T || !Visualizers) return;
    auto Current = CopyOf(T->BackgroundVisualizers());
    T->BackgroundVisualizers().AssignWithId(*Visualizers);
    Visualizers = std::move(Current);
    T->Changed();
}

void TKLUndoModifyColorChangers::Undo(TCustomKalamosEdit& Editor) {
    TKLReportTableItemInfo* T = RecordTable(*this, Editor);
    if (!T || !ColorChangers) return;
    auto Current = CopyOf(T->BackgroundColorChangers());
    T->BackgroundColorChangers().AssignWithId(*ColorChangers);
    ColorChangers = std::move(Current);
    T->Changed();
}

// Here an empty record is a proper state meaning "no settings", so only the table is tested. The
// null then travels through AssignCrossTabulation, and CopyOf likewise keeps a missing current
// state as null for the next run.
void TKLUndoModifyCrossTab::Undo(TCustomKalamosEdit& Editor) {
    TKLReportTableItemInfo* T = RecordTable(*this, Editor);
    if (!T) return;
    auto Current = CopyOf(T->CrossTabulation());
    T->AssignCrossTabulation(CrossTab.get());
    CrossTab = std::move(Current);
    T->Changed();
}

// ======================================================================================= start-up

void InitializeKLReportTable() {
    // Ties the style number to a factory, so that code knowing only the number can create the
    // item. It has to run before documents with report tables are loaded.
    RegisterKalamosItemClass(klsnReportTable, [](TCustomKLData* Data) -> TKLItemPtr {
        return std::make_unique<TKLReportTableItemInfo>(Data);
    });
}

// The counterpart of InitializeKLReportTable: afterwards the style number no longer leads to this
// class.
void FinalizeKLReportTable() {
    UnregisterKalamosItemClass(klsnReportTable);
}
