// KLReportTableGeneration.cpp — the table pass: rules, record copies, side-by-side copies, nested rules.
#include "KLReportTableGeneration.h"

#include <algorithm>
#include <climits>

#include "kalamos/KLData.h"
#include "rtl/KLStreams.h"
#include "KLReportDataProvider.h"
#include "KLReportFieldCodes.h"
#include "KLReportGeneratedCells.h"
#include "KLReportGenerationSession.h"
#include "KLReportGenerator.h"
#include "KLReportTable.h"

namespace {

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
    return IsCountKnown(Count) && Rule.SubRules().Count() == 0 &&
           int64_t(Rule.RowCount) * (Count - 1) <= INT_MAX / 2;
}

// Pops the innermost session level when leaving the scope, unless popped before.
class TKLLevelGuard {
public:
    explicit TKLLevelGuard(TKLReportGenerationSession& Session) : FSession(Session) {}
    ~TKLLevelGuard() {
        if (FActive) FSession.Pop(false);
    }
    TKLLevelGuard(const TKLLevelGuard&) = delete;
    TKLLevelGuard& operator=(const TKLLevelGuard&) = delete;
    void Pop(bool Finished) {
        if (!FActive) return;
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

TKLCrossTabPassHooks& KLCrossTabPassHooks() {
    static TKLCrossTabPassHooks Hooks;
    return Hooks;
}

TKLTablePass::TKLTablePass(TCustomKLReportGenerator& AGenerator, TKLReportGenerationSession& ASession,
                           TCustomKLData& ATraversalData, int AItemNo, TKLReportTableItemInfo& ATable)
    : Table(&ATable),
      Generator(&AGenerator),
      Session(&ASession),
      TraversalData(&ATraversalData),
      ItemNo(AItemNo) {}

TKLTablePass::~TKLTablePass() = default;

// ---------------------------------------------------------------------------------------------------
// The pass

bool TKLTablePass::Run(bool& ItemDeleted) {
    ItemDeleted = false;
    const TKLRowGenerationRules& Rules = Table->RowGenerationRules();
    if (Rules.Count() > 0) {
        auto Info = std::make_unique<TKLRuleApplicationInfo>();
        Info->InitialRowCount = Table->GetRowCount();
        Info->FirstRow = 0;
        Info->FirstCol = 0;
        Info->LastCol = Table->GetColCount() - 1;
        TopInfo = Info.get();
        InfoStack.push_back(std::move(Info));
    }
    CrossTabFailed = false;
    KeptLevelCount = 0;
    if (TopInfo && !ValidateRules(*TopInfo, Rules, true)) return false;
    if (!PrepareCrossTabColumns()) return false;
    for (int I = 0; TopInfo && I < Rules.Count(); ++I) {
        if (!TopInfo->ValidRules[I]) continue;
        bool PassEnded = false;
        if (!ApplyTopRule(I, ItemDeleted, PassEnded)) return false;
        if (PassEnded) return true;  // the table is gone
    }
    if (TopInfo) TopInfo->LastCol = Table->GetColCount() - 1;
    if (!ProcessUncoveredRows(TopInfo, TopInfo ? &Rules : nullptr)) return false;
    RootColumn.reset();
    for (; KeptLevelCount > 0; --KeptLevelCount) Session->Pop(false);
    ApplyColorScales(*this);
    Table->Processed = true;
    return true;
}

bool TKLTablePass::ApplyTopRule(int Index, bool& ItemDeleted, bool& PassEnded) {
    const TKLRowGenerationRules& Rules = Table->RowGenerationRules();
    TKLRowGenerationRule& Rule = *Rules.GetItem(Index);
    std::unique_ptr<TKLReportQueryProcessor> Owned;
    UnicodeString Query;
    if (!Generator->CreateQueryProcessor(Rule.DataQuery, *Session, Owned, &Query)) return false;
    if (!Owned) {
        TopInfo->ValidRules[Index] = false;
        return Generator->ShowError(klrgeNoQueryProcessor, &Rule, Query);
    }
    const int Row = GetActualRow(Index, -1, Rules, *TopInfo);
    if (CrossTabFailed) {
        TopInfo->InsertedRowCount[Index] -= Rule.RowCount;
        Table->DeleteRows(Row, Rule.RowCount, false, false);
        return true;
    }
    Generator->ShowDataQueryProgress(&Rule, nullptr, klrpsExecutingQuery, Session->Count() + 1, 0);
    if (!Owned->Execute()) {
        Owned.reset();
        TopInfo->ValidRules[Index] = false;
        return Generator->ShowError(klrgeQueryExecution, &Rule, Query);
    }
    if (!RunScript(Rule, klrsOnStart)) return false;
    if (Index == 0) {
        if (!BuildAutoColumns(*Owned)) return false;
        if (RootColumn) {
            TKLCrossTab& CrossTab = *Table->CrossTabulation();
            HeaderFirstRow = CrossTab.FirstRow;
            HeaderFirstCol = CrossTab.Column;
            const TKLTableCellData* Header = Table->GetCells(CrossTab.FirstRow, CrossTab.Column);
            HeaderLastCol = CrossTab.Column + (Header ? Header->ColSpan() : 1) - 1;
            HeaderLastRow = CrossTab.FirstRow + CrossTab.Levels().Count() - 1;
            const auto& Insert = KLCrossTabPassHooks().InsertCrossTabColumns;
            if (Insert && !Insert(*this)) return false;
        }
    }
    TopQuery = Query;
    TopProcessor = Owned.get();
    TKLReportQueryProcessor& Processor = *Owned;
    Session->Push(std::move(Owned), Table, nullptr, Rule.Name);
    TKLLevelGuard Level(*Session);
    RecordCount = Processor.GetRecordCount();
    bool Go = true;
    if (RecordCount == 0) {
        Generator->ShowDataQueryProgress(&Rule, nullptr, klrpsFinished, Session->Count(), 100);
        if (Table->GetRowCount() == Rule.RowCount || Rule.Essential) {
            if (!RunScript(Rule, klrsOnEnd)) return false;
            Level.Pop(false);
            TopProcessor = nullptr;
            TraversalData->DeleteItems(ItemNo, 1);
            Table = nullptr;
            ItemDeleted = true;
            PassEnded = true;
            return true;
        }
        TopInfo->InsertedRowCount[Index] -= Rule.RowCount;
        Table->DeleteRows(Row, Rule.RowCount, false, false);
    } else if (!RootColumn) {
        int Count = 0, RowsNow = 0;
        Go = GenerateRuleRows(Rule, Processor, Row, 0, Table->GetColCount() - 1, Count, RowsNow);
        TopInfo->InsertedRowCount[Index] += RowsNow - Rule.RowCount;
    } else {
        int Count = 0;
        const auto& Rows = KLCrossTabPassHooks().GenerateCrossTabRows;
        Go = Rows ? Rows(*this, Rule, Row, Count) : true;
        RecordCount = Count;
        TopInfo->InsertedRowCount[Index] += (Count - 1) * Rule.RowCount;
    }
    if (!Go) return false;
    if (RootColumn && Rule.AllowSummaryRows) {
        ++KeptLevelCount;
        Level.Pop(true);
    } else {
        Level.Pop(false);
    }
    TopProcessor = nullptr;
    return RunScript(Rule, klrsOnEnd);
}

bool TKLTablePass::PrepareCrossTabColumns() {
    RootColumn.reset();
    const TKLCrossTab* CrossTab = Table->CrossTabulation();
    if (!CrossTab || CrossTab->Levels().Count() == 0) return true;
    if (const auto& Prepare = KLCrossTabPassHooks().PrepareCrossTabColumns) return Prepare(*this);
    // Without the cross-tab generation the settings are still checked, and the cross-tab is reported
    // as one that cannot be built; its rules' template rows are then deleted.
    if (!TopInfo || !TopInfo->ValidRules[0]) {
        CrossTabFailed = true;
        if (!Generator->ShowError(klrgeCrossTabNoRules, Table, u"")) return false;
    }
    if (!CrossTab->IsValid()) {
        CrossTabFailed = true;
        if (!Generator->ShowError(klrgeCrossTabInvalid, Table, u"")) return false;
    }
    if (!CrossTab->IsValidPosition()) {
        CrossTabFailed = true;
        if (!Generator->ShowError(klrgeCrossTabInvalidPosition, Table, u"")) return false;
    }
    if (CrossTabFailed) return true;
    CrossTabFailed = true;
    return Generator->ShowError(klrgeCrossTabNoCrossTabColumns, Table, u"");
}

bool TKLTablePass::BuildAutoColumns(TKLReportQueryProcessor& Processor) {
    const auto& Build = KLCrossTabPassHooks().BuildAutoColumns;
    return Build ? Build(*this, Processor) : true;
}

// ---------------------------------------------------------------------------------------------------
// Rules and rows

bool TKLTablePass::ValidateRules(TKLRuleApplicationInfo& Info, const TOwnedCollection& Rules, bool Validate) {
    const int N = Rules.Count();
    Info.ValidRules.assign(N, true);
    Info.InsertedRowCount.assign(N, 0);
    if (!Validate) return true;
    const TKLCrossTab* CrossTab = Table->CrossTabulation();
    const bool HasCrossTab = CrossTab && CrossTab->Levels().Count() > 0;
    for (int I = 0; I < N; ++I) {
        TKLRowGenerationCustomRule& Rule = RuleAt(Rules, I);
        bool Valid = Rule.IsValid();
        if (Valid) Valid = HasCrossTab ? Rule.SubRules().Count() == 0 : Rule.AreSubRulesValid();
        Info.ValidRules[I] = Valid;
        if (!Valid) {
            if (!Generator->ShowError(klrgeRuleInvalidRange, &Rule, u"")) return false;
            continue;
        }
        for (int J = 0; J < I; ++J)
            if (Info.ValidRules[J] && Rule.Overlaps(RuleAt(Rules, J))) {
                Info.ValidRules[I] = false;
                if (!Generator->ShowError(klrgeRuleOverlaps, &Rule, u"")) return false;
                break;
            }
    }
    return true;
}

int TKLTablePass::GetActualRow(int RuleIndex, int Row, const TOwnedCollection& Rules,
                               const TKLRuleApplicationInfo& Info) const {
    const int N = Rules.Count();
    if (RuleIndex < N) Row = RuleAt(Rules, RuleIndex).FirstRow;
    int Result = Row;
    for (int J = 0; J < RuleIndex && J < N; ++J) {
        if (!Info.ValidRules[J]) continue;
        const TKLRowGenerationCustomRule& Other = RuleAt(Rules, J);
        if (Other.FirstRow + Other.RowCount <= Row) Result += Info.InsertedRowCount[J];
    }
    return Result;
}

bool TKLTablePass::GenerateRuleRows(TKLRowGenerationCustomRule& Rule, TKLReportQueryProcessor& Processor,
                                    int Row, int FirstCol, int LastCol, int& Count, int& RowsNow) {
    RowsNow = Rule.RowCount;
    Count = Processor.GetRecordCount();
    auto* Top = dynamic_cast<TKLRowGenerationRule*>(&Rule);
    const bool SideBySide = Top && Top->CopyColCount > 0 && Top->GetCopyCount() >= 2;
    int Records = Count;
    if (SideBySide) {
        if (!IsCountKnown(Count)) {
            if (!Processor.ForceRecordCount()) {
                // Copies cannot be laid out without the count: the template rows go, as they do for
                // cross-tab rows, instead of staying unfilled with their codes.
                Table->DeleteRows(Row, Rule.RowCount, false, false);
                RowsNow = 0;
                return Generator->ShowError(klrgeRecordCountIsRequired, &Processor, u"");
            }
            Count = Records = Processor.GetRecordCount();
            if (!IsCountKnown(Count)) Count = Records = 0;
        }
        if (Records <= 0) {
            Table->DeleteRows(Row, Rule.RowCount, false, false);
            RowsNow = 0;
            return true;
        }
        const int N = Top->GetCopyCount();
        Count = Records / N + (Records % N ? 1 : 0);
    }
    TKLReportGenerationSessionItem& Item = Session->Last();
    const int Level = Session->Count() - Session->FinishedItemsCount();
    if (IsCountKnown(Count)) {
        if (!Generator->ShowDataQueryProgress(&Rule, nullptr, klrpsApplying, Level, 0)) return false;
        if (SideBySide || InsertsRowsAtOnce(Rule, Count))
            Table->InsertRows(Row + Rule.RowCount, Rule.RowCount * (Count - 1), -1, false);
    }
    if (SideBySide) PrepareSideBySideCopies(*Top, Row, Count, Records);
    // The template rows are read once; every further record pastes a copy of them.
    std::unique_ptr<TKLTableBlock> Template;
    if (Records > 1)
        Template = Table->ReadBlock(
            Table->SaveRectangleToString(Row, FirstCol, Rule.RowCount, LastCol - FirstCol + 1));
    const bool Go = SideBySide ? GenerateSideBySideRows(*Top, Processor, Row, Level, Count, Records,
                                                        Template.get(), Item, RowsNow)
                               : GenerateRecordRows(Rule, Processor, Row, FirstCol, LastCol, Level,
                                                    Template.get(), Item, RowsNow);
    if (!Go) return false;
    return Generator->ShowDataQueryProgress(&Rule, nullptr, klrpsFinished, Level, 100);
}

void TKLTablePass::PrepareSideBySideCopies(TKLRowGenerationRule& Rule, int Row, int Count, int Records) {
    const int N = Rule.GetCopyCount();
    const int Rem = Records % N ? Records % N : N;
    const int Step = Rule.CopyColCount + Rule.CopySpacingColCount;
    TMemoryStream First;
    Table->SaveRectangleToStream(First, Row, Rule.CopyFirstCol, Rule.RowCount, Rule.CopyColCount, false,
                                 true);
    const int M = Count > 1 ? N - 1 : Rem - 1;
    for (int K = 1; K <= M; ++K) {
        if (K == Rem && Count > 1) {
            // The last block row holds only Rem copies: it gets the rows as they are now.
            TMemoryStream Partial;
            Table->SaveRowsToStream(Partial, Row, Rule.RowCount, true);
            Rewind(Partial);
            Table->LoadFromStreamEx(Partial, Row + (Count - 1) * Rule.RowCount, 0, true);
        }
        Rewind(First);
        Table->LoadFromStreamEx(First, Row, Step * K + Rule.CopyFirstCol, false);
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
    const bool AtOnce = InsertsRowsAtOnce(Rule, Count);
    const bool HasSubRules = Rule.SubRules().Count() > 0;
    int LastPercent = 0, StepCounter = 0;
    bool Go = true, Stopped = false;
    while (RecNo < Count) {
        Item.RecNo = int(RecNo);
        if (!(Go = RunScript(Rule, klrsBeforeRecord))) break;
        if (RecNo > 0) {
            if (!AtOnce) Table->InsertRows(Cur, Rule.RowCount, -1, false);
            PasteTemplate(*Table, Template, Cur, FirstCol);
        }
        ++Walked;
        if (Generator->OnProcessRecord)
            Generator->OnProcessRecord(Generator, TopQuery, &Rule, nullptr, Session, int(RecNo), &Processor);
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
        if (!(Go = Generator->StepIt(&Rule, nullptr, Level, LastPercent, StepCounter, RecNo, Count, Known)))
            break;
        ++RecNo;
        if (!Processor.MoveToNextRecord()) break;
    }
    // A processor that delivered fewer records than its count: the rows inserted for the missing
    // ones go, so that later rules and the rows below stand where the rule's output ends.
    if (Go && AtOnce && Walked < Count)
        Table->DeleteRows(Cur, int(Count - Walked) * Rule.RowCount, false, false);
    if (Go && !Stopped && Known && LastPercent < 100)
        Go = Generator->ShowDataQueryProgress(&Rule, nullptr, klrpsApplying, Level, 100);
    if (Generator->OnRuleFinished)
        Generator->OnRuleFinished(Generator, TopQuery, &Rule, Session, Row, RowsNow, &Processor);
    AfterRowsPasted(Row, RowsNow, Walked > 1);
    return Go;
}

bool TKLTablePass::GenerateSideBySideRows(TKLRowGenerationRule& Rule, TKLReportQueryProcessor& Processor,
                                          int Row, int Level, int Count, int Records,
                                          const TKLTableBlock* Template, TKLReportGenerationSessionItem& Item,
                                          int& RowsNow) {
    const int N = Rule.GetCopyCount();
    const int Rem = Records % N;
    const int LastBlockRow = Rem == 0 ? -1 : Row + (Count - 1) * Rule.RowCount;
    const int Step = Rule.CopyColCount + Rule.CopySpacingColCount;
    const int LastCol = Table->GetColCount() - 1;
    int Cur = Row, K = 0, LastPercent = 0, StepCounter = 0, UsedBlockRows = 0;
    int64_t RecNo = 0;
    bool Go = true, Ended = false;
    auto CopiesIn = [&](int BlockRow) { return BlockRow == LastBlockRow ? Rem : N; };
    while (RecNo < Records) {
        Item.RecNo = int(RecNo);
        if (!(Go = RunScript(Rule, klrsBeforeRecord))) break;
        if (RecNo > 0 && K == 0) {
            Cur += Rule.RowCount;
            if (Cur != LastBlockRow) PasteTemplate(*Table, Template, Cur, 0);
        }
        if (K == 0) ++UsedBlockRows;
        if (Generator->OnProcessRecord)
            Generator->OnProcessRecord(Generator, TopQuery, &Rule, nullptr, Session, int(RecNo),
                                       TopProcessor);
        // The columns left of the copies go with the first copy, those right of them with the last.
        int C0 = K == 0 ? 0 : Step * K + Rule.CopyFirstCol;
        int C1 = Step * (K + 1) + Rule.CopyFirstCol - 1;
        if (K == CopiesIn(Cur) - 1) C1 = LastCol;
        C1 = std::min(C1, LastCol);
        if (!ProcessCells(*this, Cur, C0, C1 - C0 + 1, Rule.RowCount)) {
            Go = false;
            break;
        }
        if (!(Go = RunScript(Rule, klrsAfterRecord))) break;
        if (!(Go = Generator->StepIt(&Rule, nullptr, Level, LastPercent, StepCounter, RecNo, Records, true)))
            break;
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
            const int From = Step * (K + 1) + Rule.CopyFirstCol;
            const int To = std::min(Step * CopiesHere + Rule.CopyFirstCol, LastCol + 1);
            for (int R = Cur; R < Cur + Rule.RowCount; ++R)
                for (int C = From; C < To; ++C) ClearCell(R, C);
            // The processor has gone past its last record: back to it for the columns on the right.
            if (Processor.MoveToFirstRecord() && RecNo > 0) Processor.MoveBy(uint32_t(RecNo));
            if (To <= LastCol && !ProcessCells(*this, Cur, To, LastCol - To + 1, Rule.RowCount)) return false;
        }
        if (UsedBlockRows < Count)
            Table->DeleteRows(Cur + Rule.RowCount, (Count - UsedBlockRows) * Rule.RowCount, false, false);
        RowsNow = UsedBlockRows * Rule.RowCount;
    }
    if (Go && LastPercent < 100)
        Go = Generator->ShowDataQueryProgress(&Rule, nullptr, klrpsApplying, Level, 100);
    if (Generator->OnRuleFinished)
        Generator->OnRuleFinished(Generator, TopQuery, &Rule, Session, Row, RowsNow, &Processor);
    AfterRowsPasted(Row, RowsNow, Count > 0);
    return Go;
}

bool TKLTablePass::ApplySubRules(int Row, int FirstCol, int LastCol, int& RowCount,
                                 TKLRowGenerationCustomRule& Parent) {
    const TKLRowGenerationNestedRules& Subs = Parent.SubRules();
    if (Subs.Count() == 0) return true;
    InfoStack.push_back(std::make_unique<TKLRuleApplicationInfo>());
    TKLRuleApplicationInfo& Info = *InfoStack.back();
    struct TPopInfo {
        std::vector<std::unique_ptr<TKLRuleApplicationInfo>>& Stack;
        ~TPopInfo() { Stack.pop_back(); }
    } PopInfo{InfoStack};
    Info.InitialRowCount = Parent.RowCount;
    Info.FirstRow = Row;
    Info.FirstCol = FirstCol;
    Info.LastCol = LastCol;
    ValidateRules(Info, Subs, false);
    int PrevRow = -1;
    bool PrevHadRecords = false;  // the sub rule just above was applied with records
    for (int I = 0; I < Subs.Count(); ++I) {
        const bool MayMerge = PrevHadRecords;
        PrevHadRecords = false;
        if (!Info.ValidRules[I]) continue;
        TKLRowGenerationNestedRule& Sub = *Subs.GetItem(I);
        std::unique_ptr<TKLReportQueryProcessor> Owned;
        UnicodeString Query;
        if (!Generator->CreateQueryProcessor(Sub.DataQuery, *Session, Owned, &Query)) return false;
        if (!Owned) {
            Info.ValidRules[I] = false;
            if (!Generator->ShowError(klrgeNoQueryProcessor, &Sub, Query)) return false;
            continue;
        }
        const int SubRow = GetActualRow(I, -1, Subs, Info);
        Generator->ShowDataQueryProgress(&Sub, nullptr, klrpsExecutingQuery, Session->Count() + 1, 0);
        if (!Owned->Execute()) {
            Info.ValidRules[I] = false;
            Owned.reset();
            if (!Generator->ShowError(klrgeQueryExecution, &Sub, Query)) return false;
            continue;
        }
        TKLReportQueryProcessor& Processor = *Owned;
        Session->Push(std::move(Owned), Table, nullptr, Sub.Name);
        TKLLevelGuard Level(*Session);
        if (Processor.GetRecordCount() == 0) {
            Generator->ShowDataQueryProgress(&Sub, nullptr, klrpsFinished, Session->Count(), 100);
            Info.InsertedRowCount[I] -= Sub.RowCount;
            Table->DeleteRows(Row + SubRow, Sub.RowCount, false, false);
        } else {
            int C = 0, Out = 0;
            const bool Go = GenerateRuleRows(Sub, Processor, Row + SubRow, FirstCol + Sub.SkipLeftColCount,
                                             LastCol - Sub.SkipRightColCount, C, Out);
            Info.InsertedRowCount[I] += Out - Sub.RowCount;
            if (!Go) return false;
            // The skipped columns show the parent's record: its level is the innermost one meanwhile.
            TKLLiftedLevel Lifted(*Session);
            const TKLRowGenerationNestedRule* Prev = I > 0 ? Subs.GetItem(I - 1) : nullptr;
            const bool Adjacent =
                Sub.MergeWithPrevious && MayMerge && Prev && Prev->FirstRow + Prev->RowCount == Sub.FirstRow;
            if (Sub.SkipLeftColCount > 0) {
                if (Adjacent && Prev->SkipLeftColCount == Sub.SkipLeftColCount) {
                    if (!MergeCellsWithPrevious(Row + PrevRow, Row + SubRow, FirstCol, Out,
                                                Sub.SkipLeftColCount))
                        return false;
                } else
                    MergeCellsDown(Row + SubRow, FirstCol, Sub.SkipLeftColCount, Out);
            }
            const int RightCol = LastCol - Sub.SkipRightColCount + 1;
            if (Sub.SkipRightColCount > 0) {
                if (Adjacent && Prev->SkipRightColCount == Sub.SkipRightColCount) {
                    if (!MergeCellsWithPrevious(Row + PrevRow, Row + SubRow, RightCol, Out,
                                                Sub.SkipRightColCount))
                        return false;
                } else
                    MergeCellsDown(Row + SubRow, RightCol, Sub.SkipRightColCount, Out);
            }
            if (!ProcessCells(*this, Row + SubRow, FirstCol, Sub.SkipLeftColCount, Out) ||
                !ProcessCells(*this, Row + SubRow, RightCol, Sub.SkipRightColCount, Out))
                return false;
            PrevHadRecords = true;
        }
        Level.Pop(false);
        RowCount += Info.InsertedRowCount[I];
        PrevRow = SubRow;
    }
    return ProcessUncoveredRows(&Info, &Subs);
}

// ---------------------------------------------------------------------------------------------------
// Skipped columns

bool TKLTablePass::MergeCellsDown(int Row, int Col, int ColCount, int RowCount) {
    if (RowCount < 1) return true;
    for (int R = Row + 1; R < Row + RowCount; ++R)
        for (int C = Col; C < Col + ColCount; ++C)
            if (TKLTableCellData* Cell = Table->GetCells(R, C)) Cell->Clear();
    for (int C = Col; C < Col + ColCount; ++C)
        if (TKLTableCellData* Cell = Table->GetCells(Row, C))
            Table->MergeCells(Row, C, Cell->ColSpan(), RowCount, true);
    return true;
}

bool TKLTablePass::MergeCellsWithPrevious(int PrevRow, int Row, int Col, int RowCount, int ColCount) {
    if (RowCount < 1 || PrevRow < 0 || PrevRow >= Row) return true;
    for (int R = Row + 1; R < Row + RowCount; ++R)
        for (int C = Col; C < Col + ColCount; ++C)
            if (TKLTableCellData* Cell = Table->GetCells(R, C)) Cell->Clear();
    for (int C = Col; C < Col + ColCount; ++C) {
        const TKLTableCellData* Above = Table->GetCells(PrevRow, C);
        const TKLTableCellData* Here = Table->GetCells(Row, C);
        if (!Above || !Here || Above->RowSpan() != Row - PrevRow) continue;
        // The cell of row Row keeps its content, which joins the merged cell: it is filled first, as no
        // later step reaches a covered cell.
        if (!ProcessCell(*this, Row, C)) return false;
        Table->MergeCells(PrevRow, C, Here->ColSpan(), Row - PrevRow + RowCount, true);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Rows of no rule

bool TKLTablePass::ProcessUncoveredRows(const TKLRuleApplicationInfo* Info, const TOwnedCollection* Rules) {
    if (!Info || !Rules) return ProcessCells(*this, 0, 0, Table->GetColCount(), Table->GetRowCount());
    const int Initial = Info->InitialRowCount;
    std::vector<bool> Covered(size_t(std::max(Initial, 0)), false);
    for (int J = 0; J < Rules->Count(); ++J) {
        if (!Info->ValidRules[J]) continue;
        const TKLRowGenerationCustomRule& Rule = RuleAt(*Rules, J);
        for (int R = std::max(Rule.FirstRow, 0); R < Rule.FirstRow + Rule.RowCount && R < Initial; ++R)
            Covered[R] = true;
    }
    const TKLCrossTabPassHooks& Hooks = KLCrossTabPassHooks();
    const TKLCrossTab* CrossTab = Table->CrossTabulation();
    for (int Start = 0; Start < Initial;) {
        if (Covered[Start]) {
            ++Start;
            continue;
        }
        int End = Start;
        while (End < Initial && !Covered[End]) ++End;
        const int First = GetActualRow(Rules->Count(), Start, *Rules, *Info) + Info->FirstRow;
        for (int R = First; R < First + (End - Start); ++R) {
            int C0 = Info->FirstCol, C1 = Info->LastCol;
            bool SkipHeader = RootColumn && R >= HeaderFirstRow && R <= HeaderLastRow;
            if (KeptLevelCount > 0 && R > HeaderLastRow) {
                // A summary row: the cells under the cross-tab columns first, then the key columns.
                if (Hooks.ProcessSummaryRowCells && !Hooks.ProcessSummaryRowCells(*this, R)) return false;
                const int Left = CrossTab ? CrossTab->Column : 0;
                if (!ProcessCells(*this, R, 0, Left, 1) ||
                    !ProcessCells(*this, R, HeaderLastCol + 1, Table->GetColCount() - HeaderLastCol - 1, 1))
                    return false;
                continue;
            }
            if (KeptLevelCount > 0) {
                if (Hooks.SetSummaryRange) Hooks.SetSummaryRange(*this, 0, -1);
                C0 = 0;
                C1 = Table->GetColCount() - 1;
                SkipHeader = R >= HeaderFirstRow;
            }
            for (int C = C0; C <= C1; ++C) {
                if (SkipHeader && C >= HeaderFirstCol && C <= HeaderLastCol) continue;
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
    if (!Top) return true;
    const TStrings* Lines = Top->GetScriptNoCreate(Script);
    if (!Lines || Lines->Count() == 0) return true;
    const TKLReportScriptHandler& Handler = KLReportFieldCodeHandlers().ExecuteScript;
    if (!Handler)
        return Generator->ShowError(klrgeFieldUnsupportedType, Session, u"script: not supported yet");
    bool Ok = true;
    return Handler(*Generator, Lines, *Session, Ok);
}

void TKLTablePass::AfterRowsPasted(int Row, int RowCount, bool Pasted) {
    if (Pasted && !Session->IsNestedInTable()) Table->AfterLoadingEx(3, Row, RowCount);
}

void TKLTablePass::ClearCell(int Row, int Col) {
    if (TKLTableCellData* Cell = Table->GetCells(Row, Col)) ClearCellContent(*Cell);
}

// ---------------------------------------------------------------------------------------------------

bool KLReportTablePass(TCustomKLReportGenerator& Generator, TCustomKLData& KLData, int& ItemNo,
                       TKLReportTableItemInfo& Table, TKLReportGenerationSession& Session,
                       bool& ItemDeleted) {
    TKLTablePass Pass(Generator, Session, KLData, ItemNo, Table);
    return Pass.Run(ItemDeleted);
}

void InitializeKLReportTableGeneration() {
    TKLReportFieldCodeHandlers& Handlers = KLReportFieldCodeHandlers();
    Handlers.TablePass = KLReportTablePass;
    Handlers.ProcessCellAttributes = ProcessCellAttributes;
}

void FinalizeKLReportTableGeneration() {
    TKLReportFieldCodeHandlers& Handlers = KLReportFieldCodeHandlers();
    Handlers.TablePass = nullptr;
    Handlers.ProcessCellAttributes = nullptr;
}
