// KLReportTableGeneration.cpp — the table pass: rules, record copies, side-by-side copies, nested rules.
#include "KLReportTableGeneration.h"

#include <algorithm>
#include <climits>

#include "kalamos/KLData.h"
#include "rtl/KLStreams.h"
#include "KLReportCrossTabGeneration.h"
#include "KLReportDataProvider.h"
#include "KLReportFieldCodes.h"
#include "KLReportGeneratedCells.h"
#include "KLReportGenerationSession.h"
#include "KLReportGenerator.h"
#include "KLReportTable.h"

namespace {

// The cast is unchecked, so Rules must be a collection whose items are row generation rules,
// top-level or nested, and Index must lie below its count.
TKLRowGenerationCustomRule& RuleAt(const TOwnedCollection& Rules, int Index) {
    return *static_cast<TKLRowGenerationCustomRule*>(Rules.Items(Index));
}

bool IsCountKnown(int64_t Count) {
    return Count != KLReportRecordCountNotAvailable;
}

// Whether the rows of all Count record copies are inserted at once before the first record is filled.
// A count too large for the table's row numbers is handled as an unknown one (rows per record). A rule
// with nested rules also inserts per record: its nested expansions then insert near the end of the
// generated rows instead of above every copy still to come, which keeps generation linear.
bool InsertsRowsAtOnce(const TKLRowGenerationCustomRule& Rule, int64_t Count) {
    // The product is computed in 64 bits, so it cannot overflow before the comparison. The
    // template rows serve the first record, hence Count - 1: 2 template rows and 5 records need 8
    // more rows.
    return IsCountKnown(Count) && Rule.SubRules().Count() == 0 &&
           int64_t(Rule.RowCount) * (Count - 1) <= INT_MAX / 2;
}

// Pops the innermost session level when leaving the scope, unless popped before.
class TKLLevelGuard {
public:
    explicit TKLLevelGuard(TKLReportGenerationSession& Session) : FSession(Session) {}
    ~TKLLevelGuard() {
        // Early returns get here with the level still active, so an abandoned rule does not leave
        // its level on the session stack.
        if (FActive) FSession.Pop(false);
    }
    // A copy would pop a second level, one that belongs to an outer rule.
    TKLLevelGuard(const TKLLevelGuard&) = delete;
    TKLLevelGuard& operator=(const TKLLevelGuard&) = delete;
    void Pop(bool Finished) {
        if (!FActive) return;
        // Cleared before the pop, so that neither a second call nor the destructor can take the
        // level below off the stack.
        FActive = false;
        FSession.Pop(Finished);
    }

private:
    TKLReportGenerationSession& FSession;
    bool FActive = true;
};

// Takes the innermost level off the stack for the scope, so that the level below is the innermost one,
// and puts it back (the same processor, record and cross-tab data) when leaving.
class TKLLiftedLevel {
public:
    explicit TKLLiftedLevel(TKLReportGenerationSession& Session)
        : FSession(Session), FItem(Session.PopTemporary()) {}
    ~TKLLiftedLevel() {
        if (!FItem) return;
        // Push builds a new item, so everything it does not take as an argument has to be carried
        // over by hand. The old item dies with this guard: a reference to the level obtained
        // before the lift must not be used after the scope.
        TKLReportGenerationSessionItem& Back =
            FSession.Push(std::move(FItem->QueryProcessor), FItem->Table, FItem->Cell, FItem->Name);
        Back.RecNo = FItem->RecNo;
        Back.CrossTabValuesIfc = std::move(FItem->CrossTabValuesIfc);
        Back.CrossTabValues = FItem->CrossTabValues;
        Back.CrossTabRows = std::move(FItem->CrossTabRows);
    }
    TKLLiftedLevel(const TKLLiftedLevel&) = delete;
    TKLLiftedLevel& operator=(const TKLLiftedLevel&) = delete;

private:
    TKLReportGenerationSession& FSession;
    std::unique_ptr<TKLReportGenerationSessionItem> FItem;
};

// Loading starts at the stream's current position, which stands at the end after saving and after
// each load. Every reuse of the stream therefore needs this first.
void Rewind(TStream& Stream) {
    Stream.Seek(0, soBeginning);
}

// Pastes the rule's template rows, read once before the first record, for a further record; without
// them it raises as pasting an empty block does.
void PasteTemplate(TKLTableItemInfo& Table, const TKLTableBlock* Template, int Row, int Col) {
    if (Template)
        Table.PasteBlock(*Template, Row, Col, true);
    else
        Table.LoadFromStringEx({}, Row, Col, true);
}

}  // namespace

// The table, session and traversal data are kept by address, so they have to outlive the pass.
// FTable does not stay valid throughout: ApplyTopRule sets it to null when the table item is
// deleted.
TKLTablePass::TKLTablePass(TCustomKLReportGenerator& AGenerator, TKLReportGenerationSession& ASession,
                           TCustomKLData& ATraversalData, int AItemNo, TKLReportTableItemInfo& ATable)
    : FTable(&ATable),
      FSession(&ASession),
      FRun(AGenerator),
      FTraversalData(&ATraversalData),
      FItemNo(AItemNo),
      FSingleFieldCells(AGenerator) {}

TKLTablePass::~TKLTablePass() = default;

IKLCrossTabGeneration& TKLTablePass::CrossTabGeneration() const {
    return FRun.Generator().CrossTabGeneration();
}

// ---------------------------------------------------------------------------------------------------
// The pass

bool TKLTablePass::Run(bool& ItemDeleted) {
    ItemDeleted = false;
    const TKLRowGenerationRules& Rules = FTable->RowGenerationRules();
    if (Rules.Count() > 0) {
        auto Info = std::make_unique<TKLRuleApplicationInfo>();
        // Taken before any row is inserted or deleted, because ProcessUncoveredRows walks the
        // table in template row numbers and only then converts them to actual ones.
        Info->InitialRowCount = FTable->GetRowCount();
        Info->FirstRow = 0;
        Info->FirstCol = 0;
        Info->LastCol = FTable->GetColCount() - 1;
        // FTopInfo only borrows the object that FInfoStack owns. It stays valid while
        // ApplySubRules pushes and pops nested entries, since the stack holds pointers rather than
        // the objects themselves.
        FTopInfo = Info.get();
        FInfoStack.push_back(std::move(Info));
    }
    FCrossTabFailed = false;
    FKeptLevelCount = 0;
    // Validation has to come before the cross-tab preparation, which reads ValidRules[0], and
    // before any rule moves rows, as it compares template ranges.
    if (FTopInfo && !ValidateRules(*FTopInfo, Rules, true)) return false;
    if (!PrepareCrossTabColumns()) return false;
    for (int I = 0; FTopInfo && I < Rules.Count(); ++I) {
        // The rows of a skipped rule are not lost: ProcessUncoveredRows does not count them as
        // covered and fills them like ordinary rows.
        if (!FTopInfo->ValidRules[I]) continue;
        bool PassEnded = false;
        if (!ApplyTopRule(I, ItemDeleted, PassEnded)) return false;
        if (PassEnded) return true;  // the table is gone
    }
    // Applying the first rule may have inserted cross-tab columns, so the last column is read
    // again before the remaining rows are filled.
    if (FTopInfo) FTopInfo->LastCol = FTable->GetColCount() - 1;
    if (!ProcessUncoveredRows(FTopInfo, FTopInfo ? &Rules : nullptr)) return false;
    FRootColumn.reset();
    // Levels kept by ApplyTopRule serve the summary rows, which ProcessUncoveredRows has just
    // filled, so they can go only now. The same holds for the root column, which that step tests
    // to skip the header.
    for (; FKeptLevelCount > 0; --FKeptLevelCount) FSession->Pop(false);
    ApplyColorScales(*this);
    FTable->Processed = true;
    return true;
}

// Returns false when generation has to stop. A rule whose query cannot be created or executed is
// marked invalid, and the answer of ShowError decides whether the pass goes on. After PassEnded is
// set FTable is null, so the caller must return without touching it.
bool TKLTablePass::ApplyTopRule(int Index, bool& ItemDeleted, bool& PassEnded) {
    const TKLRowGenerationRules& Rules = FTable->RowGenerationRules();
    TKLRowGenerationRule& Rule = *Rules.GetItem(Index);
    std::unique_ptr<TKLReportQueryProcessor> Owned;
    UnicodeString Query;
    if (!FRun.CreateQueryProcessor(Rule.DataQuery, *FSession, Owned, &Query)) return false;
    if (!Owned) {
        // An invalid rule no longer shifts rows in GetActualRow, and its template rows are later
        // processed as rows of no rule.
        FTopInfo->ValidRules[Index] = false;
        return FRun.ShowError(klrgeNoQueryProcessor, &Rule, Query);
    }
    // Rules applied earlier may have moved this one. If a one-row rule above it produced 5 rows,
    // its shift is 4, and a rule with template row 3 now starts at row 7.
    const int Row = GetActualRow(Index, -1, Rules, *FTopInfo);
    // Without its cross-tab the rule yields nothing. Its template rows are deleted and the
    // negative count keeps the positions of later rules right.
    if (FCrossTabFailed) {
        FTopInfo->InsertedRowCount[Index] -= Rule.RowCount;
        FTable->DeleteRows(Row, Rule.RowCount, false, false);
        return true;
    }
    // A stop asked for here takes effect at the next report: the query is opened either way.
    (void)FRun.ShowDataQueryProgress(&Rule, nullptr, klrpsExecutingQuery, FSession->Count() + 1, 0);
    if (!Owned->Execute()) {
        Owned.reset();
        FTopInfo->ValidRules[Index] = false;
        return FRun.ShowError(klrgeQueryExecution, &Rule, Query);
    }
    if (!RunScript(Rule, klrsOnStart)) return false;
    // The cross-tab columns are built from the data of the first rule, so this needs its executed
    // query and happens once, before any of its rows are generated.
    if (Index == 0) {
        if (HasCrossTab() && !CrossTabGeneration().BuildAutoColumns(*this, *Owned)) return false;
        if (FRootColumn) {
            SetHeaderBlock();
            if (!CrossTabGeneration().InsertColumns(*this)) return false;
        }
    }
    FTopQuery = Query;
    FTopProcessor = Owned.get();
    // Ownership moves to the session level in the next step, while this reference and
    // FTopProcessor keep pointing to the same object. Both are usable only as long as that level
    // exists.
    TKLReportQueryProcessor& Processor = *Owned;
    FSession->Push(std::move(Owned), FTable, nullptr, Rule.Name);
    TKLLevelGuard Level(*FSession);
    FRecordCount = Processor.GetRecordCount();
    bool Go = true;
    if (FRecordCount == 0) {
        // The rule is done whatever the answer; a stop takes effect at the next report.
        (void)FRun.ShowDataQueryProgress(&Rule, nullptr, klrpsFinished, FSession->Count(), 100);
        // If the empty rule's rows are all the table has, or the rule is essential, the whole
        // table item goes. The end script runs first because it needs the rule, and the level is
        // popped before the table it refers to is deleted.
        if (FTable->GetRowCount() == Rule.RowCount || Rule.Essential) {
            if (!RunScript(Rule, klrsOnEnd)) return false;
            Level.Pop(false);
            FTopProcessor = nullptr;
            FTraversalData->DeleteItems(FItemNo, 1);
            FTable = nullptr;
            ItemDeleted = true;
            PassEnded = true;
            return true;
        }
        FTopInfo->InsertedRowCount[Index] -= Rule.RowCount;
        FTable->DeleteRows(Row, Rule.RowCount, false, false);
    } else if (!FRootColumn) {
        int Count = 0, RowsNow = 0;
        Go = GenerateRuleRows(Rule, Processor, Row, 0, FTable->GetColCount() - 1, Count, RowsNow);
        // The shift is the output height less the template height: 2 template rows and 5 plain
        // records give 10 rows and a shift of 8.
        FTopInfo->InsertedRowCount[Index] += RowsNow - Rule.RowCount;
    } else {
        int Count = 0;
        Go = CrossTabGeneration().GenerateRows(*this, Rule, Row, Count);
        // Here Count is what the cross-tab reports back, and it replaces the query's record count.
        // With one template row a Count of 4 shifts the rows below by 3, and a Count of 0 by -1.
        FRecordCount = Count;
        FTopInfo->InsertedRowCount[Index] += (Count - 1) * Rule.RowCount;
    }
    if (!Go) return false;
    // Summary rows are filled after all rules, so the level is popped as finished instead of being
    // dropped, and Run removes it at the end. FKeptLevelCount also tells ProcessUncoveredRows that
    // summary rows are to be expected.
    if (FRootColumn && Rule.AllowSummaryRows) {
        ++FKeptLevelCount;
        Level.Pop(true);
    } else {
        Level.Pop(false);
    }
    FTopProcessor = nullptr;
    return RunScript(Rule, klrsOnEnd);
}

bool TKLTablePass::HasCrossTab() const {
    // Settings without levels count as no cross-tab, and the table is then generated by its rules
    // alone.
    const TKLCrossTab* Settings = FTable->CrossTabulation();
    return Settings && Settings->Levels().Count() > 0;
}

bool TKLTablePass::PrepareCrossTabColumns() {
    FRootColumn.reset();
    if (!HasCrossTab()) return true;
    const TKLCrossTab* CrossTab = FTable->CrossTabulation();
    // A cross-tab that fails a check is not built: its rules' template rows are deleted.
    if (!FTopInfo || !FTopInfo->ValidRules[0]) {
        FCrossTabFailed = true;
        if (!FRun.ShowError(klrgeCrossTabNoRules, FTable, u"")) return false;
    }
    if (!CrossTab->IsValid()) {
        FCrossTabFailed = true;
        if (!FRun.ShowError(klrgeCrossTabInvalid, FTable, u"")) return false;
    }
    if (!CrossTab->IsValidPosition()) {
        FCrossTabFailed = true;
        if (!FRun.ShowError(klrgeCrossTabInvalidPosition, FTable, u"")) return false;
    }
    if (FCrossTabFailed) return true;
    const bool Go = CrossTabGeneration().PrepareColumns(*this);
    // Elsewhere a non-null FRootColumn means that the cross-tab is in effect, so a partly built
    // one must not remain after a failure.
    if (!Go || FCrossTabFailed) FRootColumn.reset();
    return Go;
}

void TKLTablePass::SetHeaderBlock() {
    const TKLCrossTab& Settings = *FTable->CrossTabulation();
    FHeader.FirstRow = Settings.FirstRow;
    FHeader.FirstCol = Settings.Column;
    // If there is no cell at this position the header counts as one column wide. A header cell in
    // column 2 spanning 3 columns gives LastCol 4, and two levels starting at row 0 give LastRow
    // 1.
    const TKLTableCellData* Header = FTable->GetCells(Settings.FirstRow, Settings.Column);
    FHeader.LastCol = Settings.Column + (Header ? Header->ColSpan() : 1) - 1;
    FHeader.LastRow = Settings.FirstRow + Settings.Levels().Count() - 1;
}

// ---------------------------------------------------------------------------------------------------
// Rules and rows

bool TKLTablePass::ValidateRules(TKLRuleApplicationInfo& Info, const TOwnedCollection& Rules, bool Validate) {
    const int N = Rules.Count();
    Info.ValidRules.assign(N, true);
    Info.InsertedRowCount.assign(N, 0);
    if (!Validate) return true;
    const bool CrossTabRules = HasCrossTab();
    for (int I = 0; I < N; ++I) {
        TKLRowGenerationCustomRule& Rule = RuleAt(Rules, I);
        bool Valid = Rule.IsValid();
        // In a table with a cross-tab a rule with nested rules is invalid, since cross-tab rows
        // are generated without ApplySubRules.
        if (Valid) Valid = CrossTabRules ? Rule.SubRules().Count() == 0 : Rule.AreSubRulesValid();
        Info.ValidRules[I] = Valid;
        if (!Valid) {
            if (!FRun.ShowError(klrgeRuleInvalidRange, &Rule, u"")) return false;
            continue;
        }
        // Of two overlapping rules the earlier one in the collection wins. A rule already found
        // invalid does not count, so a rule that lost to rule 0 cannot exclude rule 2.
        for (int J = 0; J < I; ++J)
            if (Info.ValidRules[J] && Rule.Overlaps(RuleAt(Rules, J))) {
                Info.ValidRules[I] = false;
                if (!FRun.ShowError(klrgeRuleOverlaps, &Rule, u"")) return false;
                break;
            }
    }
    return true;
}

// Converts a template row to its present position. With a RuleIndex below the count, the row is
// that rule's first row and Row is ignored. With RuleIndex equal to the count, Row itself is
// converted and all rules are considered. For nested rules the result is relative to the parent's
// first row, which the caller adds.
int TKLTablePass::GetActualRow(int RuleIndex, int Row, const TOwnedCollection& Rules,
                               const TKLRuleApplicationInfo& Info) const {
    const int N = Rules.Count();
    if (RuleIndex < N) Row = RuleAt(Rules, RuleIndex).FirstRow;
    int Result = Row;
    for (int J = 0; J < RuleIndex && J < N; ++J) {
        if (!Info.ValidRules[J]) continue;
        const TKLRowGenerationCustomRule& Other = RuleAt(Rules, J);
        // The collection need not be sorted by row, so only rules that end at or above the row
        // shift it. A rule in rows 1 and 2 with a shift of 8 moves row 3 to 11, but leaves row 0
        // where it is.
        if (Other.FirstRow + Other.RowCount <= Row) Result += Info.InsertedRowCount[J];
    }
    return Result;
}

// The level of Processor must already be the innermost one in the session. On return RowsNow is
// the height of the output, from which callers compute the row shift. Count is the number of
// records or, for side-by-side copies, the number of block rows.
bool TKLTablePass::GenerateRuleRows(TKLRowGenerationCustomRule& Rule, TKLReportQueryProcessor& Processor,
                                    int Row, int FirstCol, int LastCol, int& Count, int& RowsNow) {
    RowsNow = Rule.RowCount;
    Count = Processor.GetRecordCount();
    // Only top-level rules have copy settings; for a nested rule the cast gives null and the
    // records go below each other.
    auto* Top = dynamic_cast<TKLRowGenerationRule*>(&Rule);
    const bool SideBySide = Top && Top->CopyColCount > 0 && Top->GetCopyCount() >= 2;
    int Records = Count;
    if (SideBySide) {
        if (!IsCountKnown(Count)) {
            if (!Processor.ForceRecordCount()) {
                // Copies cannot be laid out without the count: the template rows go, as they do for
                // cross-tab rows, instead of staying unfilled with their codes.
                FTable->DeleteRows(Row, Rule.RowCount, false, false);
                RowsNow = 0;
                return FRun.ShowError(klrgeRecordCountIsRequired, &Processor, u"");
            }
            Count = Records = Processor.GetRecordCount();
            if (!IsCountKnown(Count)) Count = Records = 0;
        }
        if (Records <= 0) {
            FTable->DeleteRows(Row, Rule.RowCount, false, false);
            RowsNow = 0;
            return true;
        }
        const int N = Top->GetCopyCount();
        // Rounded up to whole block rows: 7 records in 3 copies need 3 block rows, the last one
        // holding a single copy.
        Count = Records / N + (Records % N ? 1 : 0);
    }
    TKLReportGenerationSessionItem& Item = FSession->Last();
    // Finished levels kept for summary rows are left out, so progress is reported at the real
    // nesting depth.
    const int Level = FSession->Count() - FSession->FinishedItemsCount();
    if (IsCountKnown(Count)) {
        if (!FRun.ShowDataQueryProgress(&Rule, nullptr, klrpsApplying, Level, 0)) return false;
        if (SideBySide || InsertsRowsAtOnce(Rule, Count))
            FTable->InsertRows(Row + Rule.RowCount, Rule.RowCount * (Count - 1), -1, false);
    }
    // This has to precede the reading of the template, so that the template of a block row already
    // contains all copies. Both must precede the filling of the first record, which replaces the
    // template content.
    if (SideBySide) PrepareSideBySideCopies(*Top, Row, Count, Records);
    // The template rows are read once; every further record pastes a copy of them.
    std::unique_ptr<TKLTableBlock> Template;
    if (Records > 1) Template = FTable->CopyBlock(Row, FirstCol, Rule.RowCount, LastCol - FirstCol + 1);
    const bool Go = SideBySide ? GenerateSideBySideRows(*Top, Processor, Row, Level, Count, Records,
                                                        Template.get(), Item, RowsNow)
                               : GenerateRecordRows(Rule, Processor, Row, FirstCol, LastCol, Level,
                                                    Template.get(), Item, RowsNow);
    if (!Go) return false;
    return FRun.ShowDataQueryProgress(&Rule, nullptr, klrpsFinished, Level, 100);
}

void TKLTablePass::PrepareSideBySideCopies(TKLRowGenerationRule& Rule, int Row, int Count, int Records) {
    const int N = Rule.GetCopyCount();
    // Copies in the last block row, where a full row counts as N rather than 0: with 3 copies, 7
    // records give 1 and 6 records give 3.
    const int Rem = Records % N ? Records % N : N;
    const int Step = Rule.CopyColCount + Rule.CopySpacingColCount;
    TMemoryStream First;
    FTable->SaveRectangleToStream(First, Row, Rule.CopyFirstCol, Rule.RowCount, Rule.CopyColCount, false,
                                  true);
    // With several block rows the first one gets all copies. A single block row gets only as many
    // as there are records: 2 records in 3 copies need just one further copy.
    const int M = Count > 1 ? N - 1 : Rem - 1;
    for (int K = 1; K <= M; ++K) {
        // The order matters: at this moment the row holds copies 0 to Rem - 1. For 7 records in 3
        // copies it is saved at K = 1 with one copy, and copies 1 and 2 are added afterwards. If
        // the last row is full, K never reaches Rem and that row is pasted from the template
        // later.
        if (K == Rem && Count > 1) {
            // The last block row holds only Rem copies: it gets the rows as they are now.
            TMemoryStream Partial;
            FTable->SaveRowsToStream(Partial, Row, Rule.RowCount, true);
            Rewind(Partial);
            FTable->LoadFromStreamEx(Partial, Row + (Count - 1) * Rule.RowCount, 0, true);
        }
        Rewind(First);
        // With 2 columns per copy, 1 spacing column and first column 0, the copies start at
        // columns 0, 3 and 6.
        FTable->LoadFromStreamEx(First, Row, Step * K + Rule.CopyFirstCol, false);
    }
}

bool TKLTablePass::GenerateRecordRows(TKLRowGenerationCustomRule& Rule, TKLReportQueryProcessor& Processor,
                                      int Row, int FirstCol, int LastCol, int Level,
                                      const TKLTableBlock* Template, TKLReportGenerationSessionItem& Item,
                                      int& RowsNow) {
    RowsNow = 0;
    int Cur = Row;
    int64_t RecNo = 0, Walked = 0;
    const int64_t Count = Processor.GetRecordCount();
    const bool Known = IsCountKnown(Count);
    // Must give the same answer as the test in GenerateRuleRows. If they differed, rows would be
    // inserted twice, or records pasted over the rows below the rule.
    const bool AtOnce = InsertsRowsAtOnce(Rule, Count);
    const bool HasSubRules = Rule.SubRules().Count() > 0;
    int LastPercent = 0, StepCounter = 0;
    bool Go = true, Stopped = false;
    while (RecNo < Count) {
        Item.RecNo = int(RecNo);
        if (!(Go = RunScript(Rule, klrsBeforeRecord))) break;
        // The first record uses the template rows in place. Each later one needs rows at Cur, the
        // end of the output so far, either inserted in advance or inserted now.
        if (RecNo > 0) {
            if (!AtOnce) FTable->InsertRows(Cur, Rule.RowCount, -1, false);
            PasteTemplate(*FTable, Template, Cur, FirstCol);
        }
        ++Walked;
        if (FRun.Generator().OnProcessRecord)
            FRun.Generator().OnProcessRecord(&FRun.Generator(), FTopQuery, &Rule, nullptr, FSession,
                                             int(RecNo), &Processor);
        // ApplySubRules changes N by what the nested rules add or remove, so records can differ in
        // height and Cur has to advance by N rather than by the template height.
        int N = Rule.RowCount;
        const bool Filled = HasSubRules ? ApplySubRules(Cur, FirstCol, LastCol, N, Rule)
                                        : ProcessCells(*this, Cur, FirstCol, LastCol - FirstCol + 1, N);
        if (!Filled) {
            Go = false;
            Stopped = true;
            break;
        }
        RowsNow += N;
        Cur += N;
        if (!(Go = RunScript(Rule, klrsAfterRecord))) break;
        if (!(Go = FRun.StepIt(&Rule, nullptr, Level, LastPercent, StepCounter, RecNo, Count, Known))) break;
        ++RecNo;
        // The processor ends the loop when it runs out of data, which may happen before Count is
        // reached.
        if (!Processor.MoveToNextRecord()) break;
    }
    // A processor that delivered fewer records than its count: the rows inserted for the missing
    // ones go, so that later rules and the rows below stand where the rule's output ends.
    if (Go && AtOnce && Walked < Count)
        FTable->DeleteRows(Cur, int(Count - Walked) * Rule.RowCount, false, false);
    if (Go && !Stopped && Known && LastPercent < 100)
        Go = FRun.ShowDataQueryProgress(&Rule, nullptr, klrpsApplying, Level, 100);
    // Called after a stop as well; RowsNow then covers only the records that were filled
    // completely.
    if (FRun.Generator().OnRuleFinished)
        FRun.Generator().OnRuleFinished(&FRun.Generator(), FTopQuery, &Rule, FSession, Row, RowsNow,
                                        &Processor);
    AfterRowsPasted(Row, RowsNow, Walked > 1);
    return Go;
}

bool TKLTablePass::GenerateSideBySideRows(TKLRowGenerationRule& Rule, TKLReportQueryProcessor& Processor,
                                          int Row, int Level, int Count, int Records,
                                          const TKLTableBlock* Template, TKLReportGenerationSessionItem& Item,
                                          int& RowsNow) {
    const int N = Rule.GetCopyCount();
    const int Rem = Records % N;
    // The value -1 matches no row, so a full last block row is treated like the others. With Row
    // 4, 2 template rows and 7 records in 3 copies, the partly filled row starts at 4 + 2 * 2 = 8.
    const int LastBlockRow = Rem == 0 ? -1 : Row + (Count - 1) * Rule.RowCount;
    const int Step = Rule.CopyColCount + Rule.CopySpacingColCount;
    const int LastCol = FTable->GetColCount() - 1;
    int Cur = Row, K = 0, LastPercent = 0, StepCounter = 0, UsedBlockRows = 0;
    int64_t RecNo = 0;
    bool Go = true, Ended = false;
    auto CopiesIn = [&](int BlockRow) { return BlockRow == LastBlockRow ? Rem : N; };
    while (RecNo < Records) {
        Item.RecNo = int(RecNo);
        if (!(Go = RunScript(Rule, klrsBeforeRecord))) break;
        if (RecNo > 0 && K == 0) {
            Cur += Rule.RowCount;
            // PrepareSideBySideCopies has already loaded the partly filled last row. Pasting the
            // full template there would bring back copies without a record.
            if (Cur != LastBlockRow) PasteTemplate(*FTable, Template, Cur, 0);
        }
        if (K == 0) ++UsedBlockRows;
        if (FRun.Generator().OnProcessRecord)
            FRun.Generator().OnProcessRecord(&FRun.Generator(), FTopQuery, &Rule, nullptr, FSession,
                                             int(RecNo), FTopProcessor);
        // The columns left of the copies go with the first copy, those right of them with the last.
        int C0 = K == 0 ? 0 : Step * K + Rule.CopyFirstCol;
        // The spacing right of a copy belongs to it. With CopyFirstCol 1, 2 columns per copy and 1
        // spacing column, copy 0 covers columns 0 to 3 and copy 1 columns 4 to 6, unless it is the
        // last in its row and runs to the table's edge.
        int C1 = Step * (K + 1) + Rule.CopyFirstCol - 1;
        if (K == CopiesIn(Cur) - 1) C1 = LastCol;
        C1 = std::min(C1, LastCol);
        if (!ProcessCells(*this, Cur, C0, C1 - C0 + 1, Rule.RowCount)) {
            Go = false;
            break;
        }
        if (!(Go = RunScript(Rule, klrsAfterRecord))) break;
        if (!(Go = FRun.StepIt(&Rule, nullptr, Level, LastPercent, StepCounter, RecNo, Records, true))) break;
        // RecNo is not advanced here, so after the loop it is still the index of the last record
        // delivered, and RecNo + 1 is the number of records received.
        if (!Processor.MoveToNextRecord()) {
            Ended = true;
            break;
        }
        ++RecNo;
        K = (K + 1) % N;
    }
    RowsNow = Count * Rule.RowCount;
    if (Go && Ended && RecNo + 1 < Records) {
        // Fewer records than counted: the copies prepared for the missing records are emptied, the
        // columns right of them are filled from the last record, and unused block rows go.
        const int CopiesHere = CopiesIn(Cur);
        if (K < CopiesHere - 1) {
            // The first column of the first unused copy. In the layout with copies starting at
            // columns 1, 4 and 7, a last record in copy 0 empties columns 4 to 9 and leaves those
            // from 10 on for the final fill.
            const int From = Step * (K + 1) + Rule.CopyFirstCol;
            const int To = std::min(Step * CopiesHere + Rule.CopyFirstCol, LastCol + 1);
            for (int R = Cur; R < Cur + Rule.RowCount; ++R)
                for (int C = From; C < To; ++C) ClearCell(R, C);
            // The processor has gone past its last record: back to it for the columns on the right.
            if (Processor.MoveToFirstRecord() && RecNo > 0) Processor.MoveBy(uint32_t(RecNo));
            if (To <= LastCol && !ProcessCells(*this, Cur, To, LastCol - To + 1, Rule.RowCount)) return false;
        }
        if (UsedBlockRows < Count)
            FTable->DeleteRows(Cur + Rule.RowCount, (Count - UsedBlockRows) * Rule.RowCount, false, false);
        RowsNow = UsedBlockRows * Rule.RowCount;
    }
    if (Go && LastPercent < 100) Go = FRun.ShowDataQueryProgress(&Rule, nullptr, klrpsApplying, Level, 100);
    if (FRun.Generator().OnRuleFinished)
        FRun.Generator().OnRuleFinished(&FRun.Generator(), FTopQuery, &Rule, FSession, Row, RowsNow,
                                        &Processor);
    AfterRowsPasted(Row, RowsNow, Count > 0);
    return Go;
}

// Expands the nested rules for one record of the parent, whose rows start at Row. RowCount comes
// in as the template height and leaves as the actual one. Nested rules can have nested rules
// themselves: GenerateRuleRows leads back here through GenerateRecordRows.
bool TKLTablePass::ApplySubRules(int Row, int FirstCol, int LastCol, int& RowCount,
                                 TKLRowGenerationCustomRule& Parent) {
    const TKLRowGenerationNestedRules& Subs = Parent.SubRules();
    if (Subs.Count() == 0) return true;
    // Every parent record gets a fresh entry, because the row shifts start from zero again in its
    // newly pasted rows.
    FInfoStack.push_back(std::make_unique<TKLRuleApplicationInfo>());
    TKLRuleApplicationInfo& Info = *FInfoStack.back();
    // Takes the entry off on every way out, including the early returns below.
    struct TPopInfo {
        std::vector<std::unique_ptr<TKLRuleApplicationInfo>>& Stack;
        ~TPopInfo() { Stack.pop_back(); }
    } PopInfo{FInfoStack};
    Info.InitialRowCount = Parent.RowCount;
    Info.FirstRow = Row;
    Info.FirstCol = FirstCol;
    Info.LastCol = LastCol;
    (void)ValidateRules(Info, Subs, false);  // without validation it only sizes the lists: always true
    int PrevRow = -1;
    bool PrevHadRecords = false;  // the sub rule just above was applied with records
    for (int I = 0; I < Subs.Count(); ++I) {
        // The flag is read and then cleared, so a nested rule that is skipped, fails or has no
        // records breaks the chain, and the next rule does not merge with anything above it.
        const bool MayMerge = PrevHadRecords;
        PrevHadRecords = false;
        if (!Info.ValidRules[I]) continue;
        TKLRowGenerationNestedRule& Sub = *Subs.GetItem(I);
        std::unique_ptr<TKLReportQueryProcessor> Owned;
        UnicodeString Query;
        if (!FRun.CreateQueryProcessor(Sub.DataQuery, *FSession, Owned, &Query)) return false;
        if (!Owned) {
            Info.ValidRules[I] = false;
            if (!FRun.ShowError(klrgeNoQueryProcessor, &Sub, Query)) return false;
            continue;
        }
        const int SubRow = GetActualRow(I, -1, Subs, Info);
        // As for top-level rules: the query is opened whatever the answer.
        (void)FRun.ShowDataQueryProgress(&Sub, nullptr, klrpsExecutingQuery, FSession->Count() + 1, 0);
        if (!Owned->Execute()) {
            Info.ValidRules[I] = false;
            Owned.reset();
            if (!FRun.ShowError(klrgeQueryExecution, &Sub, Query)) return false;
            continue;
        }
        TKLReportQueryProcessor& Processor = *Owned;
        FSession->Push(std::move(Owned), FTable, nullptr, Sub.Name);
        TKLLevelGuard Level(*FSession);
        if (Processor.GetRecordCount() == 0) {
            // As for top-level rules: the rule is done whatever the answer.
            (void)FRun.ShowDataQueryProgress(&Sub, nullptr, klrpsFinished, FSession->Count(), 100);
            Info.InsertedRowCount[I] -= Sub.RowCount;
            FTable->DeleteRows(Row + SubRow, Sub.RowCount, false, false);
        } else {
            int C = 0, Out = 0;
            const bool Go = GenerateRuleRows(Sub, Processor, Row + SubRow, FirstCol + Sub.SkipLeftColCount,
                                             LastCol - Sub.SkipRightColCount, C, Out);
            // Recorded before the result is tested, as the rows are in the table even when
            // generation stops.
            Info.InsertedRowCount[I] += Out - Sub.RowCount;
            if (!Go) return false;
            // The skipped columns show the parent's record: its level is the innermost one meanwhile.
            TKLLiftedLevel Lifted(*FSession);
            const TKLRowGenerationNestedRule* Prev = I > 0 ? Subs.GetItem(I - 1) : nullptr;
            // Merging upwards needs the previous rule to end exactly where this one begins in the
            // template: a rule at row 1 with 2 rows is adjacent to one at row 3.
            const bool Adjacent =
                Sub.MergeWithPrevious && MayMerge && Prev && Prev->FirstRow + Prev->RowCount == Sub.FirstRow;
            const int RightCol = LastCol - Sub.SkipRightColCount + 1;
            // -1 never equals a positive column count, so without adjacency MergeSkippedColumns
            // merges within this rule's own rows only.
            const int PrevLeft = Adjacent ? Prev->SkipLeftColCount : -1;
            const int PrevRight = Adjacent ? Prev->SkipRightColCount : -1;
            if (!MergeSkippedColumns(Row + PrevRow, Row + SubRow, FirstCol, Sub.SkipLeftColCount, PrevLeft,
                                     Out) ||
                !MergeSkippedColumns(Row + PrevRow, Row + SubRow, RightCol, Sub.SkipRightColCount, PrevRight,
                                     Out))
                return false;
            // Filled after merging, so the parent's values are written once into the merged cells
            // and not into every generated row.
            if (!ProcessCells(*this, Row + SubRow, FirstCol, Sub.SkipLeftColCount, Out) ||
                !ProcessCells(*this, Row + SubRow, RightCol, Sub.SkipRightColCount, Out))
                return false;
            PrevHadRecords = true;
        }
        Level.Pop(false);
        RowCount += Info.InsertedRowCount[I];
        PrevRow = SubRow;
    }
    // The remaining rows of the parent are filled last, when the shifts of all nested rules are
    // known and the parent's level is the innermost one again.
    return ProcessUncoveredRows(&Info, &Subs);
}

// ---------------------------------------------------------------------------------------------------
// Skipped columns

bool TKLTablePass::MergeSkippedColumns(int PrevRow, int Row, int Col, int ColCount, int PrevColCount,
                                       int RowCount) {
    if (ColCount <= 0) return true;
    // Cells join those of the rule above only if both rules skip the same number of columns on
    // this side; otherwise each rule gets a merged block of its own.
    if (PrevColCount == ColCount) return MergeCellsWithPrevious(PrevRow, Row, Col, RowCount, ColCount);
    MergeCellsDown(Row, Col, ColCount, RowCount);
    return true;
}

void TKLTablePass::MergeCellsDown(int Row, int Col, int ColCount, int RowCount) {
    if (RowCount < 1) return;
    // The lower rows hold pasted copies of the same template cell. They are emptied first so that
    // their content does not join the merged cell.
    for (int R = Row + 1; R < Row + RowCount; ++R)
        for (int C = Col; C < Col + ColCount; ++C)
            if (TKLTableCellData* Cell = FTable->GetCells(R, C)) Cell->Clear();
    for (int C = Col; C < Col + ColCount; ++C)
        if (TKLTableCellData* Cell = FTable->GetCells(Row, C))
            FTable->MergeCells(Row, C, Cell->ColSpan(), RowCount, true);
}

bool TKLTablePass::MergeCellsWithPrevious(int PrevRow, int Row, int Col, int RowCount, int ColCount) {
    if (RowCount < 1 || PrevRow < 0 || PrevRow >= Row) return true;
    for (int R = Row + 1; R < Row + RowCount; ++R)
        for (int C = Col; C < Col + ColCount; ++C)
            if (TKLTableCellData* Cell = FTable->GetCells(R, C)) Cell->Clear();
    for (int C = Col; C < Col + ColCount; ++C) {
        const TKLTableCellData* Above = FTable->GetCells(PrevRow, C);
        const TKLTableCellData* Here = FTable->GetCells(Row, C);
        // The cell above must reach exactly down to this row. With PrevRow 4 and Row 7 it has to
        // span 3 rows, and for 2 new rows the merged cell then spans 5. Any other span leaves the
        // column unmerged.
        if (!Above || !Here || Above->RowSpan() != Row - PrevRow) continue;
        // The cell of row Row keeps its content, which joins the merged cell: it is filled first, as no
        // later step reaches a covered cell.
        if (!ProcessCell(*this, Row, C)) return false;
        FTable->MergeCells(PrevRow, C, Here->ColSpan(), Row - PrevRow + RowCount, true);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Rows of no rule

bool TKLTablePass::ProcessUncoveredRows(const TKLRuleApplicationInfo* Info, const TOwnedCollection* Rules) {
    if (!Info || !Rules) return ProcessCells(*this, 0, 0, FTable->GetColCount(), FTable->GetRowCount());
    const int Initial = Info->InitialRowCount;
    // Indexed by template row. Rows of invalid rules stay unmarked and are therefore filled as
    // ordinary rows.
    std::vector<bool> Covered(size_t(std::max(Initial, 0)), false);
    for (int J = 0; J < Rules->Count(); ++J) {
        if (!Info->ValidRules[J]) continue;
        const TKLRowGenerationCustomRule& Rule = RuleAt(*Rules, J);
        for (int R = std::max(Rule.FirstRow, 0); R < Rule.FirstRow + Rule.RowCount && R < Initial; ++R)
            Covered[R] = true;
    }
    const TKLCrossTab* CrossTab = FTable->CrossTabulation();
    for (int Start = 0; Start < Initial;) {
        if (Covered[Start]) {
            ++Start;
            continue;
        }
        int End = Start;
        while (End < Initial && !Covered[End]) ++End;
        // One conversion serves the whole run, since no valid rule lies inside it. If a rule in
        // rows 1 and 2 has added 8 rows, the run of template rows 3 and 4 starts at row 11. For
        // nested rules Info->FirstRow makes the result absolute.
        const int First = GetActualRow(Rules->Count(), Start, *Rules, *Info) + Info->FirstRow;
        for (int R = First; R < First + (End - Start); ++R) {
            int C0 = Info->FirstCol, C1 = Info->LastCol;
            bool SkipHeader = FRootColumn && R >= FHeader.FirstRow && R <= FHeader.LastRow;
            if (FKeptLevelCount > 0 && R > FHeader.LastRow) {
                // A summary row: the cells under the cross-tab columns first, then the key columns.
                if (!CrossTabGeneration().ProcessSummaryRowCells(*this, R)) return false;
                const int Left = CrossTab ? CrossTab->Column : 0;
                if (!ProcessCells(*this, R, 0, Left, 1) ||
                    !ProcessCells(*this, R, FHeader.LastCol + 1, FTable->GetColCount() - FHeader.LastCol - 1,
                                  1))
                    return false;
                continue;
            }
            // Rows down to the end of the header are no summary rows, so the summary range is set
            // to an empty one, 0 to -1, before their cells are processed.
            if (FKeptLevelCount > 0) {
                CrossTabGeneration().SetSummaryRange(*this, 0, -1);
                C0 = 0;
                C1 = FTable->GetColCount() - 1;
                SkipHeader = R >= FHeader.FirstRow;
            }
            for (int C = C0; C <= C1; ++C) {
                if (SkipHeader && C >= FHeader.FirstCol && C <= FHeader.LastCol) continue;
                if (!ProcessCell(*this, R, C)) return false;
            }
        }
        Start = End;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Helpers

bool TKLTablePass::RunScript(TKLRowGenerationCustomRule& Rule, TKLReportScript Script) {
    auto* Top = dynamic_cast<TKLRowGenerationRule*>(&Rule);
    // Nested rules carry no scripts, so for them this succeeds without doing anything and
    // GenerateRecordRows can call it for both kinds.
    if (!Top) return true;
    const TStrings* Lines = Top->GetScriptNoCreate(Script);
    if (!Lines || Lines->Count() == 0) return true;
    bool Ok = true;  // a failed script ends itself only; the pass goes on
    return FRun.ExecuteScript(Lines, *FSession, Ok);
}

void TKLTablePass::AfterRowsPasted(int Row, int RowCount, bool Pasted) {
    // Skipped if nothing was pasted, and while the session is nested in a table.
    if (Pasted && !FSession->IsNestedInTable()) FTable->AfterLoadingEx(klalGenerated, Row, RowCount);
}

void TKLTablePass::ClearCell(int Row, int Col) {
    if (TKLTableCellData* Cell = FTable->GetCells(Row, Col)) ClearCellContent(*Cell);
}
