// KLReportCrossTabColumns.cpp — building the column tree and inserting its columns and header cells.
#include "KLReportCrossTabColumns.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "kalamos/KLTable.h"
#include "rtl/DateUtils.h"
#include "KLReportCrossTab.h"
#include "KLReportDataProvider.h"
#include "KLReportGeneratedCells.h"
#include "KLReportGenerationSession.h"
#include "KLReportTable.h"
#include "KLReportTableGeneration.h"

namespace {

TKLCrossTab& Settings(TKLTablePass& Pass) {
    return *Pass.Table().CrossTabulation();
}

int LevelCount(TKLTablePass& Pass) {
    return Settings(Pass).Levels().Count();
}

TKLCrossTabLevel& LevelAt(TKLTablePass& Pass, int Level) {
    return *Settings(Pass).Levels().GetItem(Level);
}

int ColSpanAt(TKLTablePass& Pass, int Row, int Col) {
    const TKLTableCellData* Cell = Pass.Table().GetCells(Row, Col);
    return Cell ? Cell->ColSpan() : 1;
}

// span(L): the columns a value of level L takes, from the template's header cell of the level.
int Span(TKLTablePass& Pass, int Level) {
    const TKLCrossTab& S = Settings(Pass);
    return ColSpanAt(Pass, S.FirstRow + Level, S.Column);
}

bool IsAutomatic(TKLColGenerationType Type) {
    return Type == klcgtAutoSeparate || Type == klcgtAutoGroup;
}

// The types a level field may have: text to milliseconds for the automatic types, text to time for
// the values of a data query.
bool IsAutoValueType(TKLReportFieldType Type) {
    return Type >= klrftText && Type <= klrftMilliseconds;
}
bool IsQueryValueType(TKLReportFieldType Type) {
    return Type >= klrftText && Type <= klrftTime;
}

// Sets the session's current cross-tab column for the scope and puts the previous one back.
class TKLCurrentCrossTabColumn {
public:
    TKLCurrentCrossTabColumn(TKLReportGenerationSession& Session, IKLReportCrossTabColumn* Column)
        : FSession(Session), FSaved(Session.CrossTab) {
        Session.CrossTab = Column;
    }
    ~TKLCurrentCrossTabColumn() { FSession.CrossTab = FSaved; }
    TKLCurrentCrossTabColumn(const TKLCurrentCrossTabColumn&) = delete;
    TKLCurrentCrossTabColumn& operator=(const TKLCurrentCrossTabColumn&) = delete;

private:
    TKLReportGenerationSession& FSession;
    IKLReportCrossTabColumn* FSaved;
};

std::unique_ptr<TKLCrossTabColumn> NewChild(TKLTablePass& Pass, int Level, TKLCrossTabColumn& Parent) {
    auto Child = std::make_unique<TKLCrossTabColumn>(LevelAt(Pass, Level + 1), &Parent);
    Child->SummaryColCount = std::max(Span(Pass, Level) - Span(Pass, Level + 1), 0);
    return Child;
}

// One child per value of Node; those of values after the first share the first one's values and
// children. Answers the first child.
TKLCrossTabColumn& AddSharedChildren(TKLTablePass& Pass, TKLCrossTabColumn& Node, int Level,
                                     std::unique_ptr<TKLCrossTabColumn> First) {
    TKLCrossTabColumns& Children = Node.GetChildren();
    TKLCrossTabColumn& Result = Children.Add(std::move(First));
    for (size_t K = 1; K < Node.FieldValues.size(); ++K)
        Children.Add(NewChild(Pass, Level, Node)).ChildrenSource = &Result;
    return Result;
}

// The data columns under Node: every last-level value under every path.
int DataColumnCount(TKLCrossTabColumn& Node) {
    if (!Node.HasChildren()) return int(Node.GetChildrenSource().FieldValues.size());
    TKLCrossTabColumns& Children = Node.GetChildren();
    int Count = 0;
    for (int K = 0; K < Children.Count(); ++K) Count += DataColumnCount(*Children.GetItem(K));
    return Count;
}

// The settings' limit on the data columns of the whole cross-tab.
bool CheckTotalColumns(TKLTablePass& Pass) {
    TKLCrossTabColumn* Root = CrossTabRootColumn(Pass);
    if (!Root || DataColumnCount(*Root) <= Settings(Pass).MaxColCount) return true;
    Pass.SetCrossTabFailed(true);
    return Pass.ReportRun().ShowError(klrgeCrossTabTooManyTotalColumns, &Pass.Table(), u"");
}

// Reports that a level reached its own MaxColCount, once per level and pass.
bool ReportLevelOverLimit(TKLTablePass& Pass, TKLCrossTabLevel& Level) {
    auto& Seen = CrossTabPassData(Pass).LevelsOverLimit;
    if (std::find(Seen.begin(), Seen.end(), &Level) != Seen.end()) return true;
    Seen.push_back(&Level);
    return Pass.ReportRun().ShowError(klrgeCrossTabTooManyColumns, &Level, u"");
}

// ---------------------------------------------------------------------------------------------------
// Values from a data query

bool CollectLevelValues(TKLTablePass& Pass, int LevelIndex, TKLCrossTabColumn& Node, bool& Ok) {
    Ok = false;
    TKLCrossTabLevel& Level = LevelAt(Pass, LevelIndex);
    TKLReportRun& Run = Pass.ReportRun();
    std::unique_ptr<TKLReportQueryProcessor> P;
    UnicodeString Query;
    if (!Run.CreateQueryProcessor(Level.DataQuery, Pass.Session(), P, &Query)) return false;
    if (!P) return Run.ShowError(klrgeNoQueryProcessor, &Level, Query);
    if (!P->Execute()) return Run.ShowError(klrgeQueryExecution, &Level, Query);
    const UnicodeString& ValueName =
        Level.DataQueryFieldName.empty() ? Level.FieldName : Level.DataQueryFieldName;
    TKLFieldHandle ValueField = P->GetField(ValueName);
    if (!ValueField) return Run.ShowError(klrgeCrossTabUnknownField, &Level, Level.FieldName);
    TKLFieldHandle CaptionField = nullptr;
    if (!Level.CaptionFieldName.empty()) {
        CaptionField = P->GetField(Level.CaptionFieldName);
        if (!CaptionField && !Run.ShowError(klrgeCrossTabUnknownField, &Level, Level.CaptionFieldName))
            return false;
    }
    const int32_t Count = P->GetRecordCount();
    if (Count == 0) {  // nothing to read, whatever type an empty result gives its fields
        Ok = true;
        return true;
    }
    const TKLReportFieldType Type = P->GetFieldType(ValueField);
    if (!IsQueryValueType(Type)) return Run.ShowError(klrgeFieldUnsupportedType, &Level, ValueName);
    if (Count != KLReportRecordCountNotAvailable) {
        Node.FieldValues.reserve(size_t(std::min<int64_t>(Count, Level.MaxColCount)));
        if (CaptionField) Node.FieldCaptions.reserve(Node.FieldValues.capacity());
    }
    // The query's order is kept; a value met before is not stored again. The limit counts the records
    // read, duplicates included.
    for (int RecNo = 0;; ++RecNo) {
        if (RecNo == Level.MaxColCount) {
            if (!Run.ShowError(klrgeCrossTabTooManyColumns, &Level, u"")) return false;
            break;
        }
        const Variant V = P->GetAsVariant(ValueField, true);
        const bool Seen =
            std::any_of(Node.FieldValues.begin(), Node.FieldValues.end(), [&](const Variant& W) {
                return TKLReportQueryProcessor::AreEqualVariants(Type, V, W, Level.CaseSensitive);
            });
        if (!Seen) {
            Node.InsertValue(int(Node.FieldValues.size()), V, CaptionField != nullptr);
            if (CaptionField) Node.FieldCaptions.back() = P->GetAsString(CaptionField);
        }
        if (!P->MoveToNextRecord()) break;
    }
    Ok = true;
    return true;
}

bool NoColumns(TKLTablePass& Pass, TObject* Related) {
    Pass.SetCrossTabFailed(true);
    return Pass.ReportRun().ShowError(klrgeCrossTabNoCrossTabColumns, Related, u"");
}

bool BuildSeparateColumns(TKLTablePass& Pass, TKLCrossTabColumn& Node, int Level) {
    bool Ok = false;
    if (!CollectLevelValues(Pass, Level, Node, Ok)) return false;
    if (!Ok || Node.FieldValues.empty()) return NoColumns(Pass, &LevelAt(Pass, Level));
    if (Level >= LevelCount(Pass) - 1) return true;
    TKLCrossTabColumn& First = AddSharedChildren(Pass, Node, Level, NewChild(Pass, Level, Node));
    return BuildSeparateColumns(Pass, First, Level + 1);
}

// Each level's query under each upper value (the session's current column is Node while its query
// runs). Empty: Node ended without values and is to be removed.
bool BuildCascadeColumns(TKLTablePass& Pass, TKLCrossTabColumn& Node, int Level, bool& Empty) {
    Empty = false;
    Pass.Session().CrossTab = &Node;
    bool Ok = false;
    if (!CollectLevelValues(Pass, Level, Node, Ok)) return false;
    if (!Ok || Node.FieldValues.empty()) {
        Empty = true;
        return true;
    }
    if (Level < LevelCount(Pass) - 1) {
        TKLCrossTabColumns& Children = Node.GetChildren();
        for (int K = int(Node.FieldValues.size()) - 1; K >= 0; --K) {
            TKLCrossTabColumn& Child = Children.Insert(0, NewChild(Pass, Level, Node));
            Node.CurrentValueIndex = K;
            bool ChildEmpty = false;
            if (!BuildCascadeColumns(Pass, Child, Level + 1, ChildEmpty)) return false;
            Pass.Session().CrossTab = &Node;
            if (ChildEmpty) {
                Node.DeleteValue(K);
                Children.Delete(0);
            }
        }
    }
    Empty = Node.FieldValues.empty();
    return true;
}

bool BuildRangeColumns(TKLTablePass& Pass, TKLCrossTabColumn& Node, int LevelIndex) {
    TKLCrossTabLevel& Level = LevelAt(Pass, LevelIndex);
    const TKLReportFieldType Type = TKLReportQueryProcessor::GetVariantType(Level.MinValue);
    if (TKLReportQueryProcessor::AreEqualVariants(Type, Level.MinValue, Level.MaxValue, false)) {
        Node.InsertValue(0, Level.MinValue, false);
    } else if (Type == klrftBoolean) {
        Node.InsertValue(0, Level.MinValue, false);
        Node.InsertValue(1, Level.MaxValue, false);
    } else {
        const double Min = Level.MinValue.ToDouble(), Step = Level.Step.ToDouble();
        const double Steps = std::floor((Level.MaxValue.ToDouble() - Min) / Step + 1e-8) + 1;
        int Count = Steps > Level.MaxColCount ? Level.MaxColCount : int(Steps);
        if (Steps > Level.MaxColCount &&
            !Pass.ReportRun().ShowError(klrgeCrossTabTooManyColumns, &Level, u""))
            return false;
        Node.FieldValues.reserve(size_t(std::max(Count, 0)));
        for (int K = 0; K < Count; ++K) {
            Variant V;
            if (Type == klrftInteger)
                V = Variant(Level.MinValue.ToInt64() + Level.Step.ToInt64() * K);
            else if (KLIsDateTimeFieldType(Type))
                V = VarFromDateTime(Min + Step * K);
            else
                V = Variant(Min + Step * K);
            Node.InsertValue(K, V, false);
        }
    }
    if (Node.FieldValues.empty()) return NoColumns(Pass, &Level);
    if (LevelIndex >= LevelCount(Pass) - 1) return true;
    TKLCrossTabColumn& First = AddSharedChildren(Pass, Node, LevelIndex, NewChild(Pass, LevelIndex, Node));
    return BuildRangeColumns(Pass, First, LevelIndex + 1);
}

// ---------------------------------------------------------------------------------------------------
// Values from the first rule's records

struct TLevelFields {
    TKLFieldHandle Value = nullptr, Caption = nullptr;
    TKLReportFieldType Type = klrftUnknown;
};

// The level fields in the rule's processor; false with CrossTabFailed set when one is missing or of a
// type that cannot make columns (Go: the proceed flag of the report).
bool GetLevelFields(TKLTablePass& Pass, TKLReportQueryProcessor& P, std::vector<TLevelFields>& Fields,
                    bool& Go) {
    Go = true;
    Fields.assign(size_t(LevelCount(Pass)), {});
    for (int L = 0; L < LevelCount(Pass); ++L) {
        TKLCrossTabLevel& Level = LevelAt(Pass, L);
        TLevelFields& F = Fields[size_t(L)];
        F.Value = P.GetField(Level.FieldName);
        if (F.Value) F.Type = P.GetFieldType(F.Value);
        if (!F.Value || !IsAutoValueType(F.Type)) {
            Pass.SetCrossTabFailed(true);
            Go = Pass.ReportRun().ShowError(F.Value ? klrgeFieldUnsupportedType : klrgeCrossTabUnknownField,
                                            &Level, Level.FieldName);
            return false;
        }
        if (!Level.CaptionFieldName.empty()) F.Caption = P.GetField(Level.CaptionFieldName);
    }
    return true;
}

// Inserts the record's value of level L into Node when it is new. Index: its position (-1 when it was
// dropped at the limit); Inserted: it was new and is now in.
bool TakeValue(TKLTablePass& Pass, TKLReportQueryProcessor& P, const TLevelFields& F, int L,
               TKLCrossTabColumn& Node, bool OnlyNew, int& Index, bool& Inserted) {
    TKLCrossTabLevel& Level = LevelAt(Pass, L);
    const Variant V = P.GetAsVariant(F.Value, true);
    bool Insertion = false;
    Index = Node.GetValueInsertionIndex(F.Type, V, Level.SortType, Level.CaseSensitive, OnlyNew, Insertion);
    Inserted = false;
    if (Index < 0 || !Insertion) return true;
    if (int(Node.FieldValues.size()) >= Level.MaxColCount) {
        Index = -1;
        return ReportLevelOverLimit(Pass, Level);
    }
    Node.InsertValue(Index, V, F.Caption != nullptr);
    if (F.Caption) Node.FieldCaptions[size_t(Index)] = P.GetAsString(F.Caption);
    Inserted = true;
    return true;
}

void SortColumnCaptions(TKLCrossTabColumn& Node, bool Exchange) {
    const TKLReportSortType Sort = Node.CrossTab->SortType;
    if (Sort == klrstCaptionsAscending || Sort == klrstCaptionsDescending) Node.SortByCaptions(Exchange);
    if (Node.ChildrenSource || !Node.HasChildren()) return;  // shared children are sorted where they live
    TKLCrossTabColumns& Children = Node.GetChildren();
    for (int K = 0; K < Children.Count(); ++K) SortColumnCaptions(*Children.GetItem(K), Exchange);
}

void WalkRecords(TKLReportQueryProcessor& P, const std::function<bool()>& Visit, bool& Go) {
    Go = true;
    if (!P.MoveToFirstRecord()) return;
    do {
        if (!(Go = Visit())) return;
    } while (P.MoveToNextRecord());
}

// Every value of every level, under every value of the levels above (Fields: the level fields).
bool BuildAutoSeparateColumns(TKLTablePass& Pass, TKLReportQueryProcessor& P,
                              const std::vector<TLevelFields>& Fields) {
    const int N = LevelCount(Pass);
    bool Go = true;
    // One node per level, each the only child of the one above, collecting every value of its level.
    std::vector<std::unique_ptr<TKLCrossTabColumn>> Chain(static_cast<size_t>(N));
    std::vector<TKLCrossTabColumn*> Nodes{CrossTabRootColumn(Pass)};
    for (int L = 1; L < N; ++L) {
        Chain[size_t(L)] = NewChild(Pass, L - 1, *Nodes.back());
        Nodes.push_back(Chain[size_t(L)].get());
    }
    WalkRecords(
        P,
        [&] {
            for (int L = 0; L < N; ++L) {
                int Index = 0;
                bool Inserted = false;
                if (!TakeValue(Pass, P, Fields[size_t(L)], L, *Nodes[size_t(L)], true, Index, Inserted))
                    return false;
            }
            return true;
        },
        Go);
    P.MoveToFirstRecord();
    if (!Go) return false;
    for (TKLCrossTabColumn* Node : Nodes) SortColumnCaptions(*Node, false);
    for (int L = 0; L < N; ++L)
        if (Nodes[size_t(L)]->FieldValues.empty()) return NoColumns(Pass, &LevelAt(Pass, L));
    // Every value of a level gets the values of the level below: the first through the chain node,
    // the others sharing it.
    for (int L = 0; L + 1 < N; ++L)
        AddSharedChildren(Pass, *Nodes[size_t(L)], L, std::move(Chain[size_t(L + 1)]));
    return true;
}

// Only the combinations of level values that occur in the records.
bool BuildAutoGroupColumns(TKLTablePass& Pass, TKLReportQueryProcessor& P,
                           const std::vector<TLevelFields>& Fields) {
    const int N = LevelCount(Pass);
    bool Go = true;
    TKLCrossTabColumn& Root = *CrossTabRootColumn(Pass);
    WalkRecords(
        P,
        [&] {
            TKLCrossTabColumn* Node = &Root;
            for (int L = 0; L < N; ++L) {
                int Index = 0;
                bool Inserted = false;
                if (!TakeValue(Pass, P, Fields[size_t(L)], L, *Node, false, Index, Inserted)) return false;
                if (Index < 0) break;  // dropped: the lower levels of this record go with it
                if (L == N - 1) break;
                if (Inserted) Node->GetChildren().Insert(Index, NewChild(Pass, L, *Node));
                Node = Node->GetChildren().GetItem(Index);
            }
            return true;
        },
        Go);
    if (!Go) {
        P.MoveToFirstRecord();
        return false;
    }
    SortColumnCaptions(Root, true);
    P.MoveToFirstRecord();
    if (Root.FieldValues.empty()) return NoColumns(Pass, &LevelAt(Pass, 0));
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Columns and header cells

void ReplicateHeaderMerges(TKLTablePass& Pass, int Row, int Col, int Span, int Copies) {
    if (Span == 1) return;
    TKLReportTableItemInfo& T = Pass.Table();
    for (int R = Row; R < T.GetRowCount(); ++R)
        for (int C = Col; C < Col + Span; ++C) {
            const TKLTableCellData* Cell = T.GetCells(R, C);
            if (!Cell || Cell->ColSpan() <= 1) continue;
            for (int J = 1; J <= Copies; ++J)
                T.MergeCells(R, C + Span * J, Cell->ColSpan(), Cell->RowSpan(), false);
        }
}

bool FillHeaderCell(TKLTablePass& Pass, int Row, int Col, IKLReportCrossTabColumn* Current) {
    if (!Pass.Table().GetCells(Row, Col)) return true;
    TKLCurrentCrossTabColumn Scope(Pass.Session(), Current);
    return ProcessCell(Pass, Row, Col);
}

bool InsertNodeColumns(TKLTablePass& Pass, int HeaderRow, int Col, TKLCrossTabColumn& Node) {
    TKLReportTableItemInfo& T = Pass.Table();
    const TKLCrossTab& S = Settings(Pass);
    TKLCrossTabColumn& Src = Node.GetChildrenSource();
    const int N = int(Src.FieldValues.size());
    const int Span = ColSpanAt(Pass, HeaderRow, Col);
    CrossTabPassData(Pass).DataColWidth = Span;
    if (N == 0) return true;
    std::unique_ptr<TKLTableBlock> Block;
    if (N > 1) {
        // The value's column block, from its header row down, pasted once for every further value.
        Block = T.ReadBlock(T.SaveRectangleToString(HeaderRow, Col, T.GetRowCount() - HeaderRow, Span));
        Pass.HeaderBlock().LastCol += (N - 1) * Span;
        T.InsertCols(Col + Span, (N - 1) * Span, Col, false);
        ReplicateHeaderMerges(Pass, HeaderRow, Col, Span, N - 1);
    }
    // The header cells above that cover this node's first value grow over all its values.
    for (int R = S.FirstRow; R < HeaderRow; ++R) {
        int MainRow = 0, MainCol = 0;
        const TKLTableCellData* Cover = T.GetMainCell(R, Col, MainRow, MainCol);
        if (Cover && N * Span + Col - MainCol > Cover->ColSpan())
            T.MergeCells(MainRow, MainCol, N * Span + Col - MainCol, Cover->RowSpan(), true);
    }
    for (int K = 0; K < N; ++K) {
        if (K > 0) T.PasteBlock(*Block, HeaderRow, Col + K * Span, false);
        Node.CurrentValueIndex = K;
        if (!FillHeaderCell(Pass, HeaderRow, Col + K * Span, &Node)) return false;
    }
    // Summary header cells show the group's value: the current column is the node above.
    for (int C = Col + N * Span; C < Col + N * Span + Src.SummaryColCount; ++C)
        if (!FillHeaderCell(Pass, HeaderRow, C, Node.GetParentColumn())) return false;
    if (HeaderRow == S.FirstRow && N > 1)
        for (int R = 0; R < S.FirstRow; ++R) {
            int MainRow = 0, MainCol = 0;
            const TKLTableCellData* Cover = T.GetMainCell(R, Col, MainRow, MainCol);
            if (Cover && MainCol + Cover->ColSpan() == Col + Span)
                T.MergeCells(MainRow, MainCol, Cover->ColSpan() + (N - 1) * Span, Cover->RowSpan(), false);
        }
    if (!Node.HasChildren()) {
        Node.TotalColCount = Span * N + Src.SummaryColCount;
        Node.TotalDataCount = N;
        return true;
    }
    Node.TotalColCount = Src.SummaryColCount;
    Node.TotalDataCount = 0;
    // Right to left, so that the columns of the values still to expand stay where they are.
    TKLCrossTabColumns& Children = Node.GetChildren();
    for (int K = N - 1; K >= 0; --K) {
        TKLCrossTabColumn& Child = *Children.GetItem(K);
        Node.CurrentValueIndex = K;
        Child.PathParent = &Node;
        if (!InsertNodeColumns(Pass, HeaderRow + 1, Col + K * Span, Child)) return false;
        Node.TotalColCount += Child.TotalColCount;
        Node.TotalDataCount += Child.TotalDataCount;
    }
    return true;
}

}  // namespace

TKLCrossTabColumn* CrossTabRootColumn(TKLTablePass& Pass) {
    return static_cast<TKLCrossTabColumn*>(Pass.RootColumn().get());
}

TKLCrossTabPassData& CrossTabPassData(TKLTablePass& Pass) {
    if (!Pass.CrossTabData()) Pass.CrossTabData() = std::make_unique<TKLCrossTabPassData>();
    return static_cast<TKLCrossTabPassData&>(*Pass.CrossTabData());
}

bool PrepareCrossTabColumns(TKLTablePass& Pass) {
    Pass.RootColumn().reset();
    TKLCrossTab& S = Settings(Pass);
    // A limit below one column leaves nothing to generate.
    bool Limits = S.MaxColCount >= 1;
    for (int L = 0; L < LevelCount(Pass); ++L) Limits = Limits && LevelAt(Pass, L).MaxColCount >= 1;
    if (!Limits) {
        Pass.SetCrossTabFailed(true);
        return Pass.ReportRun().ShowError(klrgeCrossTabInvalid, &Pass.Table(), u"");
    }
    if (IsAutomatic(S.ColumnGenerationType)) return true;
    Pass.RootColumn() = std::make_unique<TKLCrossTabColumn>(LevelAt(Pass, 0), nullptr);
    TKLCrossTabColumn& Root = *CrossTabRootColumn(Pass);
    bool Go = true;
    switch (S.ColumnGenerationType) {
        case klcgtDataQuerySeparate:
            Go = BuildSeparateColumns(Pass, Root, 0);
            break;
        case klcgtDataQueryCascade: {
            TKLCurrentCrossTabColumn Remembered(Pass.Session(), Pass.Session().CrossTab);
            bool Empty = false;
            Go = BuildCascadeColumns(Pass, Root, 0, Empty);
            if (Go && Empty) Go = NoColumns(Pass, &Pass.Table());
            break;
        }
        default:
            Go = BuildRangeColumns(Pass, Root, 0);
            break;
    }
    if (Go && !Pass.CrossTabFailed()) Go = CheckTotalColumns(Pass);
    if (!Go || Pass.CrossTabFailed()) Pass.RootColumn().reset();
    return Go;
}

bool BuildAutoColumns(TKLTablePass& Pass, TKLReportQueryProcessor& Processor) {
    TKLCrossTab* S = Pass.Table().CrossTabulation();
    if (!S || S->Levels().Count() == 0 || Pass.CrossTabFailed() || !IsAutomatic(S->ColumnGenerationType))
        return true;
    bool Go = true;
    std::vector<TLevelFields> Fields;
    if (Processor.GetRecordCount() == 0) {
        Pass.SetCrossTabFailed(true);
    } else if (GetLevelFields(Pass, Processor, Fields, Go)) {
        Pass.RootColumn() = std::make_unique<TKLCrossTabColumn>(LevelAt(Pass, 0), nullptr);
        Go = S->ColumnGenerationType == klcgtAutoSeparate ? BuildAutoSeparateColumns(Pass, Processor, Fields)
                                                          : BuildAutoGroupColumns(Pass, Processor, Fields);
    }
    if (Go && !Pass.CrossTabFailed()) Go = CheckTotalColumns(Pass);
    if (Go && Pass.CrossTabFailed()) Pass.Table().DeleteCols(S->Column, Span(Pass, 0), true, false);
    if (!Go || Pass.CrossTabFailed()) Pass.RootColumn().reset();
    return Go;
}

bool InsertCrossTabColumns(TKLTablePass& Pass) {
    TKLCrossTabColumn* Root = CrossTabRootColumn(Pass);
    if (!Root) return true;
    const TKLCrossTab& S = Settings(Pass);
    const bool Go = InsertNodeColumns(Pass, S.FirstRow, S.Column, *Root);
    CrossTabPassData(Pass).ColumnsInserted = Go;
    return Go;
}
