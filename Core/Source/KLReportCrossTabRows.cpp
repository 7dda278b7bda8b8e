// KLReportCrossTabRows.cpp — output rows of cross-tab rules, their cells, and the summary rows.
#include "KLReportCrossTabRows.h"

#include <algorithm>

#include "kalamos/KLTable.h"
#include "rtl/KLStrings.h"
#include "KLReportColorChanger.h"
#include "KLReportCrossTab.h"
#include "KLReportCrossTabColumns.h"
#include "KLReportDataProvider.h"
#include "KLReportGeneratedCells.h"
#include "KLReportGenerationSession.h"
#include "KLReportTable.h"
#include "KLReportTableGeneration.h"
#include "KLReportValueVisualizer.h"

namespace {

// Turns a rule's records into cross-tab rows in two readings. The first finds each record's column
// by its level values and its row by its key fields, and fills the data cell. The second goes back
// over the finished rows and fills key columns, empty cells and summary columns. Both readings and
// the later summary rows walk the same column tree, so their column and data indexes agree. The
// range and row index that aggregates use are kept in the session item's TKLCrossTabValues and
// must be set before the cells that read them are processed.
TKLCrossTab& Settings(TKLTablePass& Pass) {
    return *Pass.Table().CrossTabulation();
}

// Both names are lower-cased first, so the match ignores case whatever the level's CaseSensitive
// says.
bool IsLevelField(const TKLCrossTab& CrossTab, const UnicodeString& Name) {
    const UnicodeString Lower = KLLowerCaseW(Name);
    for (int L = 0; L < CrossTab.Levels().Count(); ++L)
        if (KLLowerCaseW(CrossTab.Levels().GetItem(L)->FieldName) == Lower) return true;
    return false;
}

// The numeric fields of the rule that are neither keys nor level fields: the values the aggregates
// of summary columns and rows read.
void GetValueFieldNamesAndIndexes(TKLRowGenerationRule& Rule, TKLReportQueryProcessor& P,
                                  const TKLReportIntegerArray& KeyIndexes, const TKLCrossTab& CrossTab,
                                  TKLCrossTabValues& Values) {
    // The most value fields there can be, which lets the loop end early: 6 fields with 2 keys and
    // 2 levels leave 2. Without summary columns or rows nothing reads these values, so none are
    // collected.
    const int Max = P.GetFieldCount() - int(KeyIndexes.size()) - CrossTab.Levels().Count();
    if (Max <= 0 || (!Rule.AllowSummaryCols && !Rule.AllowSummaryRows)) return;
    for (int I = 0; I < P.GetFieldCount() && int(Values.FieldNames.size()) < Max; ++I) {
        TKLFieldHandle Field = P.GetField(I);
        const TKLReportFieldType Type = P.GetFieldType(Field);
        if (Type != klrftInteger && Type != klrftFloat) continue;
        if (std::find(KeyIndexes.begin(), KeyIndexes.end(), I) != KeyIndexes.end()) continue;
        const UnicodeString Name = P.GetFieldName(Field);
        if (IsLevelField(CrossTab, Name)) continue;
        // The three arrays grow together, so one position describes the same field in each.
        Values.FieldNames.push_back(Name);
        Values.FieldIndexes.push_back(I);
        Values.FieldTypes.push_back(Type);
    }
}

// One rule's state while its rows are generated.
struct TRuleRows {
    TKLTablePass& Pass;
    TKLRowGenerationRule& Rule;
    TKLReportQueryProcessor& P;
    int Row;  // the rule's first table row
    TKLCrossTabColumn& Root;
    TKLCrossTabRowList& List;
    TKLCrossTabValues& Values;
    TKLReportIntegerArray Keys;
    std::vector<TKLFieldHandle> LevelFields;  // per level, nil when missing
    int Width;                                // DataColWidth

    // With Row 3 and 2 rows per block, output row 4 starts at table row 3 + 2 * 4 = 11.
    int BlockRow(int OutputRow) const { return Row + Rule.RowCount * OutputRow; }

    // The table column and data column of the record's data cell; Col -1 when no column has its
    // level values.
    void FindRecordColumn(int& Col, int& DataIndex) {
        // Walks down the tree one level at a time and adds up the widths of the siblings passed
        // over. If each outer child has TotalColCount 3 and TotalDataCount 3 and Width is 1, a
        // record in the second outer and third inner value gets Col = Column + 3 + 2 and DataIndex
        // = 3 + 2 = 5.
        Col = Settings(Pass).Column;
        DataIndex = 0;
        TKLCrossTabColumn* Node = &Root;
        for (size_t L = 0; Node; ++L) {
            TKLCrossTabColumn& Src = Node->GetChildrenSource();
            // Needs every level field to be present; PlaceRecords calls this only when
            // GetLevelFields found them all.
            TKLFieldHandle Field = LevelFields[L];
            const bool CaseSensitive = Node->CrossTab->CaseSensitive;
            const bool Inner = Node->HasChildren();
            int K = 0;
            for (; K < int(Src.FieldValues.size()); ++K) {
                if (P.IsEqual(Field, Src.FieldValues[size_t(K)], CaseSensitive)) break;
                const TKLCrossTabColumn* Child = Inner ? Node->GetChildren().GetItem(K) : nullptr;
                // An inner child takes its whole subtree's width, summary columns included, while
                // an innermost value takes Width columns but just one data index.
                Col += Child ? Child->TotalColCount : Width;
                DataIndex += Child ? Child->TotalDataCount : 1;
            }
            if (K == int(Src.FieldValues.size())) {
                // One level without a match is enough to reject the record; DataIndex then holds a
                // partial sum and must not be used.
                Col = -1;
                return;
            }
            // On the innermost level the node becomes nil, which ends the loop with the column
            // found.
            Node = Inner ? Node->GetChildren().GetItem(K) : nullptr;
        }
    }

    // Every level field, once per rule: a missing one is reported and no record matches a column.
    bool GetLevelFields(bool& AllFound) {
        const TKLCrossTab& S = Settings(Pass);
        AllFound = true;
        for (int L = 0; L < S.Levels().Count(); ++L) {
            TKLCrossTabLevel& Level = *S.Levels().GetItem(L);
            // A nil handle is stored too, so that positions in LevelFields stay equal to level
            // numbers.
            LevelFields.push_back(P.GetField(Level.FieldName));
            if (LevelFields.back()) continue;
            AllFound = false;
            // When the handler lets the run go on, the remaining levels are still checked, so each
            // missing field gets its own report.
            if (!Pass.ReportRun().ShowError(klrgeCrossTabUnknownField, &Level, Level.FieldName)) return false;
        }
        return true;
    }

    // The records placed: their rows, their data cells and their values. Total grows by the rows made.
    bool PlaceRecords(int Count, const TKLTableBlock& Template, int Level, int& Total, int& LastPercent) {
        TKLReportGenerationSessionItem& Item = Pass.Session().Last();
        TKLReportRun& Run = Pass.ReportRun();
        TCustomKLReportGenerator& Gen = Run.Generator();
        bool AllFound = true;
        if (!GetLevelFields(AllFound)) return false;
        int StepCounter = 0;
        for (int RecNo = 0; RecNo < Count; ++RecNo) {
            // Set before the cells and the event, which both work with the session's current
            // record.
            Item.RecNo = RecNo;
            int Col = -1, DataIndex = 0;
            // With a level field missing, Col stays -1 and each record is reported as not
            // matching.
            if (AllFound) FindRecordColumn(Col, DataIndex);
            if (Col < 0) {
                if (!Run.ShowError(klrgeCrossTabRecordDoesNotMatch, &Pass.Session(), u"")) return false;
            } else {
                // Records with equal keys share an output row, wherever they stand in the query; a
                // new key opens a row at the end of the list.
                int I = List.GetIndexOfRecord(Keys, P, Rule.CaseSensitive);
                if (I < 0) {
                    // The first output row uses the template rows already in the table. Later ones
                    // are inserted below the last block: with Row 5, 2 rows per block and one row
                    // in the list, at table row 7.
                    if (List.Count() > 0) {
                        Pass.Table().InsertRows(BlockRow(List.Count()), Rule.RowCount, -1, false);
                        Pass.Table().PasteBlock(Template, BlockRow(List.Count()), 0, true);
                    }
                    I = List.Count();
                    List.AddItem(Keys, P, Root.TotalDataCount, RecNo);
                    // FillRows makes one progress step per output row, so each new row lengthens
                    // the work: 100 records giving 8 rows make 108 steps.
                    ++Total;
                }
                // The row's map holds a record number per data column, negative while the column
                // has none. The first record keeps the cell; a later one with the same keys and
                // level values is reported and not written.
                int& Slot = List.GetItem(I).CrossTabRecordMap[size_t(DataIndex)];
                if (Slot >= 0) {
                    if (!Run.ShowError(klrgeCrossTabDuplicateRecords, &P, u"")) return false;
                } else {
                    Slot = RecNo;
                    // The record's values are stored before the event and the cells, so both run
                    // after the aggregates' data has been updated.
                    Values.FillRecord(P, RecNo);
                    if (Gen.OnProcessRecord)
                        Gen.OnProcessRecord(&Gen, Pass.TopQuery(), &Rule, nullptr, &Pass.Session(), RecNo,
                                            &P);
                    if (!ProcessCells(Pass, BlockRow(I), Col, Width, Rule.RowCount)) return false;
                }
            }
            if (!Run.StepIt(&Rule, nullptr, Level, LastPercent, StepCounter, RecNo, Total, true))
                return false;
            // The reading also ends when the query has fewer records than its count promised.
            if (!P.MoveToNextRecord()) break;
        }
        return true;
    }

    // The row-by-row reading: key columns, empty data cells and summary columns of every output row.
    bool FillRows(int Level, int Total, int& LastPercent) {
        TKLReportGenerationSessionItem& Item = Pass.Session().Last();
        TCustomKLReportGenerator& Gen = Pass.ReportRun().Generator();
        const TKLCrossTabHeaderBlock& Header = Pass.HeaderBlock();
        const int ColCount = Pass.Table().GetColCount();
        int StepCounter = 0;
        // Total began as the record count and grew by one per row, so this gives the record count
        // back: 108 - 8 = 100.
        int64_t Done = Total - List.Count();  // the first reading's steps
        for (int R = 0; R < List.Count(); ++R) {
            const TKLCrossTabRowInfo& Info = List.GetItem(R);
            // Key columns aggregate over the whole row. RowCells narrows the range for its summary
            // columns, so it has to be reset for each row.
            Values.RangeStart = 0;
            Values.RangeEnd = Root.TotalDataCount - 1;
            // To the row's first record, which need not be the first record read.
            const int From = R == 0 ? 0 : List.GetItem(R - 1).FirstRecord;
            // The move is relative, so the processor must still stand on the previous row's first
            // record. Rows were added in reading order, so the distances are not negative: first
            // records 0, 3 and 7 give moves of 0, 3 and 4.
            if (Info.FirstRecord > From) P.MoveBy(uint32_t(Info.FirstRecord - From));
            Item.RecNo = Info.FirstRecord;
            if (Gen.OnProcessRecord)
                Gen.OnProcessRecord(&Gen, Pass.TopQuery(), &Rule, nullptr, &Pass.Session(), Info.FirstRecord,
                                    &P);
            Values.RowIndex = R;
            const int Top = BlockRow(R);
            // The columns on both sides of the cross-tab: with FirstCol 1, LastCol 6 and 8 columns
            // these are column 0 and, 8 - 6 - 1 = 1 wide, column 7.
            if (!ProcessCells(Pass, Top, 0, Header.FirstCol, Rule.RowCount) ||
                !ProcessCells(Pass, Top, Header.LastCol + 1, ColCount - Header.LastCol - 1, Rule.RowCount))
                return false;
            int DataIndex = 0, Col = Header.FirstCol;
            if (!RowCells(Info, Root, DataIndex, Col, Top)) return false;
            if (!Pass.ReportRun().StepIt(&Rule, nullptr, Level, LastPercent, StepCounter, Done++, Total,
                                         true))
                return false;
        }
        return true;
    }

    // Handles one node's part of an output row. DataIndex and Col are shared through the recursion
    // and leave each call just past the subtree; a node's summary columns come after all its
    // children's columns.
    bool RowCells(const TKLCrossTabRowInfo& Info, TKLCrossTabColumn& Node, int& DataIndex, int& Col,
                  int Top) {
        const int Start = DataIndex;
        TKLCrossTabColumn& Src = Node.GetChildrenSource();
        for (int K = 0; K < int(Src.FieldValues.size()); ++K) {
            if (Node.HasChildren()) {
                if (!RowCells(Info, *Node.GetChildren().GetItem(K), DataIndex, Col, Top)) return false;
                continue;
            }
            // Cells with a record were filled during the first reading, so just the gaps are
            // handled here.
            if (Info.CrossTabRecordMap[size_t(DataIndex)] < 0)
                for (int R = Top; R < Top + Rule.RowCount; ++R)
                    for (int C = Col; C < Col + Width; ++C) FillEmptyCrossTabCell(R, C);
            Col += Width;
            ++DataIndex;
        }
        if (Src.SummaryColCount <= 0) return true;
        // The summary is blanked only if the setting asks for it and no data column of this group
        // has a record in this row.
        const bool Empty =
            Node.CrossTab->ClearEmptySummaryCols &&
            std::all_of(Info.CrossTabRecordMap.begin() + Start, Info.CrossTabRecordMap.begin() + DataIndex,
                        [](int Rec) { return Rec < 0; });
        // Set after the children, whose own summaries have changed the range. Both ends are
        // inclusive: a group that starts at 3 and has 3 data columns gets 3..5.
        Values.RangeStart = Start;
        Values.RangeEnd = DataIndex - 1;
        for (int R = Top; R < Top + Rule.RowCount; ++R)
            for (int C = Col; C < Col + Src.SummaryColCount; ++C) {
                if (Empty)
                    FillEmptyCrossTabCell(R, C);
                else if (!ProcessCell(Pass, R, C))
                    return false;
            }
        Col += Src.SummaryColCount;
        return true;
    }

    // A cell that gets no record: the settings' text, and 0 for its visualizer and colour scale.
    void FillEmptyCrossTabCell(int R, int C) {
        TKLReportTableCellData* Cell = Pass.Table().GetReportCells(R, C);
        if (!Cell) return;
        // The cell still holds template content, which has to go before the replacement text is
        // added.
        Cell->Clear();
        Cell->AddTextNLW(Settings(Pass).TextForEmptyCells, Cell->GetFirstTextStyleNo(true),
                         Cell->GetFirstParaStyleNo(), Cell->GetFirstParaStyleNo(), false);
        const int VisIndex = Cell->GetVisualizerIndex();
        if (TKLReportCustomValueVisualizer* Vis = VisIndex >= 0 ? Cell->GetVisualizer(VisIndex) : nullptr) {
            // The 0 is stored in the cell and also given to the visualizer, so the empty cell
            // takes part like one whose value is 0.
            Cell->SetValue(Variant(0));
            Vis->ProcessValue(Variant(0));
        }
        TKLReportColorChangers& Scales = Pass.Table().BackgroundColorChangers();
        const int ScaleIndex = Scales.FindById(Cell->GetColorChangerId());
        if (ScaleIndex >= 0) {
            Cell->SetColorValue(Variant(0));
            Scales.GetItem(ScaleIndex)->ProcessValue(Variant(0));
        }
    }
};

// Summary rows: the cells under the columns, each aggregating over its data column or group.
bool SummaryCells(TKLTablePass& Pass, TKLCrossTabColumn& Node, int Row, int& DataIndex, int& Col, int Width) {
    const int Start = DataIndex;
    TKLCrossTabColumn& Src = Node.GetChildrenSource();
    for (int K = 0; K < int(Src.FieldValues.size()); ++K) {
        if (Node.HasChildren()) {
            if (!SummaryCells(Pass, *Node.GetChildren().GetItem(K), Row, DataIndex, Col, Width)) return false;
            continue;
        }
        // The range is a single data column, so the aggregates in these cells cover just the
        // column above them.
        SetSummaryRange(Pass, DataIndex, DataIndex);
        if (!ProcessCells(Pass, Row, Col, Width, 1)) return false;
        Col += Width;
        ++DataIndex;
    }
    if (Src.SummaryColCount <= 0) return true;
    // After the children the range widens to the whole group, Start up to the last data column
    // passed.
    SetSummaryRange(Pass, Start, DataIndex - 1);
    if (!ProcessCells(Pass, Row, Col, Src.SummaryColCount, 1)) return false;
    Col += Src.SummaryColCount;
    return true;
}

void DeleteTemplate(TKLTablePass& Pass, TKLRowGenerationRule& Rule, int Row, int& RowCount) {
    Pass.Table().DeleteRows(Row, Rule.RowCount, false, false);
    // Zero blocks make the pass add (0 - 1) * RowCount, which moves the rows below up by the
    // deleted template.
    RowCount = 0;
}

}  // namespace

// Splits KeyFieldNames at semicolons and answers the field indexes in the order of the names. A
// name that cannot be used is reported and left out while the others are still read; false means
// that a report asked to stop. An empty list gives no indexes and succeeds.
bool GetKeyFieldIndexes(TKLTablePass& Pass, TKLRowGenerationRule& Rule, TKLReportQueryProcessor& Processor,
                        const TKLCrossTab& CrossTab, TKLReportIntegerArray& Indexes) {
    Indexes.clear();
    if (Rule.KeyFieldNames.empty()) return true;
    TKLReportRun& Run = Pass.ReportRun();
    size_t From = 0;
    for (;;) {
        const size_t To = Rule.KeyFieldNames.find(u';', From);
        const UnicodeString Name =
            Rule.KeyFieldNames.substr(From, To == UnicodeString::npos ? To : To - From);
        if (IsLevelField(CrossTab, Name)) {
            if (!Run.ShowError(klrgeCrossTabKeyFieldInCrossTabColumn, &Rule, Name)) return false;
        } else {
            const UnicodeString Lower = KLLowerCaseW(Name);
            int Found = -1;
            for (int I = 0; I < Processor.GetFieldCount() && Found < 0; ++I)
                if (KLLowerCaseW(Processor.GetFieldName(Processor.GetField(I))) == Lower) Found = I;
            // The test below accepts the types from klrftText to klrftMilliseconds, so it depends
            // on the order of that enumeration.
            const TKLReportFieldType Type =
                Found >= 0 ? Processor.GetFieldType(Processor.GetField(Found)) : klrftUnknown;
            // A field of a type that cannot be a key is reported as such, and only as such.
            if (Found < 0) {
                if (!Run.ShowError(klrgeFieldUnknown, &Rule, Name)) return false;
            } else if (Type < klrftText || Type > klrftMilliseconds) {
                if (!Run.ShowError(klrgeFieldUnsupportedType, &Rule, Name)) return false;
            } else {
                Indexes.push_back(Found);
            }
        }
        if (To == UnicodeString::npos) return true;
        From = To + 1;
    }
}

// Answers in RowCount how many row blocks the rule produced, not table rows. The columns must have
// been inserted before, and the rule's processor has to be the top one, at its first record.
bool GenerateCrossTabRows(TKLTablePass& Pass, TKLRowGenerationRule& Rule, int Row, int& RowCount) {
    RowCount = 1;
    TKLCrossTabColumn* Root = CrossTabRootColumn(Pass);
    TKLReportQueryProcessor* Processor = Pass.TopProcessor();
    TKLCrossTabPassData& Data = CrossTabPassData(Pass);
    if (!Root || !Processor || !Data.ColumnsInserted) {
        // The first rule did not run, so the columns were never made: no cross-tab for the others, and
        // no tree left for the rows below the rules.
        Pass.SetCrossTabFailed(true);
        Pass.RootColumn().reset();
        DeleteTemplate(Pass, Rule, Row, RowCount);
        return true;
    }
    TKLReportQueryProcessor& P = *Processor;
    TKLReportRun& Run = Pass.ReportRun();
    TKLReportTableItemInfo& T = Pass.Table();
    TKLReportIntegerArray Keys;
    if (!GetKeyFieldIndexes(Pass, Rule, P, Settings(Pass), Keys)) return false;
    // The rule's level keeps its rows and its matrix.
    TKLReportGenerationSessionItem& Item = Pass.Session().Last();
    auto ListOwned = std::make_unique<TKLCrossTabRowList>();
    // The reference stays valid after the move below, since only the ownership passes to the
    // session item and the list itself stays where it is.
    TKLCrossTabRowList& List = *ListOwned;
    Item.CrossTabRows = std::move(ListOwned);
    auto Values = std::make_shared<TKLCrossTabValues>();
    // The shared pointer keeps the values alive with the session item; the plain pointer next to
    // it is the one SetSummaryRange looks up.
    Item.CrossTabValuesIfc = Values;
    Item.CrossTabValues = Values.get();
    GetValueFieldNamesAndIndexes(Rule, P, Keys, Settings(Pass), *Values);
    int32_t Count = P.GetRecordCount();
    if (Count == KLReportRecordCountNotAvailable) {
        // The count sizes the values array, bounds the first reading and scales the progress, so
        // the rule cannot run without it.
        if (!P.ForceRecordCount()) {
            DeleteTemplate(Pass, Rule, Row, RowCount);
            return Run.ShowError(klrgeRecordCountIsRequired, &P, u"");
        }
        Count = P.GetRecordCount();
        // A count still not available is taken as no records, and the template is then removed
        // like that of an empty query.
        if (Count == KLReportRecordCountNotAvailable) Count = 0;
    }
    Values->AllocateValuesArray(Count);
    int Total = Count;
    const int Level = Pass.Session().Count() - Pass.Session().FinishedItemsCount();
    RowCount = 0;
    if (!Run.ShowDataQueryProgress(&Rule, nullptr, klrpsApplying, Level, 0)) return false;
    // Saved before any cell is filled: the first output row is written into the template rows
    // themselves, so a later copy would carry that row's data.
    const std::unique_ptr<TKLTableBlock> Template = T.ReadBlock(T.SaveRowsToString(Row, Rule.RowCount));
    TRuleRows Rows{Pass, Rule, P, Row, *Root, List, *Values, Keys, {}, Data.DataColWidth};
    int LastPercent = 0;
    const bool Placed = Rows.PlaceRecords(Count, *Template, Level, Total, LastPercent);
    // Set even when the first reading was stopped, because the blocks inserted so far are in the
    // table.
    RowCount = List.Count();
    if (!Placed) return false;
    // The second reading counts its relative moves from record 0.
    P.MoveToFirstRecord();
    // The row list is handed over once it is complete, before the second reading processes summary
    // cells.
    Values->Rows = &List;
    if (!Rows.FillRows(Level, Total, LastPercent)) return false;
    // The answer is dropped here; the finishing call below decides whether the run goes on.
    if (LastPercent < 100) (void)Run.ShowDataQueryProgress(&Rule, nullptr, klrpsApplying, Level, 100);
    // No current row and an empty range, 0..-1, until SetSummaryRange gives the kept levels a
    // range.
    Values->RowIndex = -1;
    Values->RangeStart = 0;
    Values->RangeEnd = -1;
    // Covers just the inserted blocks, not the template's own: with Row 5, 2 rows per block and 4
    // output rows, 6 rows from row 7. Tables nested in another table are left out.
    if (List.Count() > 1 && !Pass.Session().IsNestedInTable())
        T.AfterLoadingEx(3, Row + Rule.RowCount, Rule.RowCount * (List.Count() - 1));
    // No record was placed, so the template rows go; RowCount is already 0.
    if (List.Count() == 0) T.DeleteRows(Row, Rule.RowCount, false, false);
    const bool Go = Run.ShowDataQueryProgress(&Rule, nullptr, klrpsFinished, Level, LastPercent);
    TCustomKLReportGenerator& Gen = Run.Generator();
    if (Go && Gen.OnRuleFinished)
        Gen.OnRuleFinished(&Gen, Pass.TopQuery(), &Rule, &Pass.Session(), Row, Rule.RowCount * List.Count(),
                           &P);
    return Go;
}

bool ProcessSummaryRowCells(TKLTablePass& Pass, int Row) {
    TKLCrossTabColumn* Root = CrossTabRootColumn(Pass);
    if (!Root) return true;
    int DataIndex = 0, Col = Settings(Pass).Column;
    if (!SummaryCells(Pass, *Root, Row, DataIndex, Col, CrossTabPassData(Pass).DataColWidth)) return false;
    // The walk ends with the range of its last group, so it is set back to all data columns for
    // the key columns that the pass fills next.
    SetSummaryRange(Pass, 0, Root->TotalDataCount - 1);
    return true;
}

// Reaches the innermost KeptLevelCount session items: with 5 items and 2 kept, items 4 and 3. Both
// ends of the range are inclusive.
void SetSummaryRange(TKLTablePass& Pass, int First, int Last) {
    TKLReportGenerationSession& Session = Pass.Session();
    const int Kept = Pass.KeptLevelCount();
    for (int I = Session.Count() - 1; I >= 0 && I >= Session.Count() - Kept; --I) {
        auto* Values = dynamic_cast<TKLCrossTabValues*>(Session.Items(I).CrossTabValues);
        // Items without cross-tab values, such as those of ordinary rules, are passed over.
        if (!Values) continue;
        Values->RangeStart = First;
        Values->RangeEnd = Last;
    }
}
