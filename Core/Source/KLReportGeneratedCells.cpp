// KLReportGeneratedCells.cpp — filling the cells of a table being generated.
#include "KLReportGeneratedCells.h"

#include "kalamos/KLData.h"
#include "kalamos/KLTable.h"
#include "rtl/KLStreams.h"
#include "KLReportDataProvider.h"
#include "KLReportFieldCodes.h"
#include "KLReportFieldKinds.h"
#include "KLReportGenerationSession.h"
#include "KLReportGenerator.h"
#include "KLReportSingleFieldCells.h"
#include "KLReportTable.h"
#include "KLReportTableGeneration.h"

// Fills the cells of a table during generation. A cell whose own data query runs opens a session
// level and repeats its content once per record, while the other cells have their field codes
// replaced from the levels already open. A false result means stop and is passed up at once
// through the callers. Values for visualizers and colour scales are collected while cells are
// traversed, and ApplyColorScales turns them into colours, so it has to run after the last value
// has widened the automatic ranges.
bool ProcessCells(TKLTablePass& Pass, int Row, int Col, int ColCount, int RowCount) {
    for (int R = Row; R < Row + RowCount; ++R)
        for (int C = Col; C < Col + ColCount; ++C)
            if (!ProcessCell(Pass, R, C)) return false;
    return true;
}

bool ProcessCell(TKLTablePass& Pass, int Row, int Col) {
    // A report table makes report cells only.
    TKLReportTableCellData* Cell = Pass.Table().GetReportCells(Row, Col);
    if (!Cell) return true;
    bool HasQuery = false;
    // HasQuery comes back false when no processor was found or the query did not run, provided the
    // error report let the run continue. The cell is then filled like one without a query.
    if (!ProcessCellDataQuery(Pass, *Cell, HasQuery)) return false;
    if (HasQuery) return true;
    bool Filled = false;
    // Tried before the general traversal. When it reports the cell as filled, KLReportEnumItems is
    // skipped, otherwise the whole document is walked from item 0.
    if (!Pass.SingleFieldCells().Fill(Pass.ReportRun(), *Cell, Pass.Session(), Filled)) return false;
    return Filled || KLReportEnumItems(Pass.ReportRun(), *Cell, Pass.Session(), 0);
}

// The new paragraph is added after the clearing, so the cell's document is left with one item
// instead of none.
void ClearCellContent(TKLTableCellData& Cell) {
    Cell.Clear();
    Cell.AddNL(u"", Cell.GetFirstTextStyleNo(true), Cell.GetFirstParaStyleNo());
}

bool ProcessCellDataQuery(TKLTablePass& Pass, TKLReportTableCellData& Cell, bool& HasQuery) {
    HasQuery = !Cell.GetDataQuery().empty();
    if (!HasQuery) return true;
    TKLReportRun Run = Pass.ReportRun();
    TKLReportGenerationSession& Session = Pass.Session();
    std::unique_ptr<TKLReportQueryProcessor> Owned;
    UnicodeString Query;
    if (!Run.CreateQueryProcessor(Cell.GetDataQuery(), Session, Owned, &Query)) return false;
    // A missing processor is an error of the cell, not of the run: ShowError decides whether
    // generation goes on.
    if (!Owned) {
        HasQuery = false;
        return Run.ShowError(klrgeNoQueryProcessor, &Cell, Query);
    }
    // The level is not pushed yet, hence the + 1. With one level open, this reports 2, the same
    // number Session.Count() gives after the push.
    if (!Run.ShowDataQueryProgress(nullptr, &Cell, klrpsExecutingQuery, Session.Count() + 1, 0)) return false;
    HasQuery = Owned->Execute();
    if (!HasQuery) {
        Owned.reset();
        return Run.ShowError(klrgeQueryExecution, &Cell, Query);
    }
    // Taken before the move, because Owned is empty afterwards. The session level owns the
    // processor from then on, so the reference is valid only until that level is popped.
    TKLReportQueryProcessor& Processor = *Owned;
    Session.Push(std::move(Owned), &Pass.Table(), &Cell, Cell.GetName());
    // Removes the level on each way out, including an exception. The destructor runs after the
    // return expression is evaluated, so the last progress call still sees the level.
    struct TPopLevel {
        TKLReportGenerationSession& Session;
        ~TPopLevel() { Session.Pop(false); }
    } PopLevel{Session};
    // A query that ran without records leaves an empty cell. HasQuery stays true, so the caller
    // does not fill the cell again.
    if (Processor.GetRecordCount() == 0) {
        ClearCellContent(Cell);
        return Run.ShowDataQueryProgress(nullptr, &Cell, klrpsFinished, Session.Count(), 100);
    }
    return ProcessCellRecords(Pass, Cell, Processor, Query);
}

// Needs the cell's level to be the innermost one, because it writes the record number to
// Session.Last().
bool ProcessCellRecords(TKLTablePass& Pass, TKLReportTableCellData& Cell, TKLReportQueryProcessor& Processor,
                        const UnicodeString& DataQuery) {
    TKLReportRun Run = Pass.ReportRun();
    TKLReportGenerationSession& Session = Pass.Session();
    TKLReportGenerationSessionItem& Item = Session.Last();
    const int Level = Session.Count() - Session.FinishedItemsCount();
    const int64_t Count = Processor.GetRecordCount();
    const bool Known = Count != KLReportRecordCountNotAvailable;
    int LastPercent = 0, StepCounter = 0;
    if (Known && !Run.ShowDataQueryProgress(nullptr, &Cell, klrpsApplying, Level, 0)) return false;
    TMemoryStream Template;
    // Saved before the first record is applied, since filling replaces the codes that later copies
    // still need. A single record needs no copy.
    if (Count >= 2) Cell.SaveKLFToStream(Template, false, clNone, nullptr, nullptr);
    int Start = 0;
    for (int64_t RecNo = 0; RecNo < Count; ++RecNo) {
        Item.RecNo = int(RecNo);
        if (RecNo > 0) {
            // Each further record gets a fresh copy of the unfilled content after the previous one.
            Template.Seek(0, soBeginning);
            TColor Color = clNone;
            Cell.InsertKLFFromStream(Template, Start, Color);
        }
        if (Run.Generator().OnProcessRecord)
            Run.Generator().OnProcessRecord(&Run.Generator(), DataQuery, nullptr, &Cell, &Session, int(RecNo),
                                            &Processor);
        // Only items from Start on are processed, so the copies filled earlier are left alone. If
        // each copy ends up with 3 items, the passes start at 0, 3 and 6.
        if (!KLReportEnumItems(Run, Cell, Session, Start)) return false;
        Start = Cell.GetItemCount();
        if (!Run.StepIt(nullptr, &Cell, Level, LastPercent, StepCounter, RecNo, Count, Known)) return false;
        // The processor can end the loop before Count is reached. The finished progress is still
        // reported.
        if (!Processor.MoveToNextRecord()) break;
    }
    return Run.ShowDataQueryProgress(nullptr, &Cell, klrpsFinished, Level, 100);
}

// Works in three steps that each can stop the run: the hint, the visualizer's value, then the
// colour scale's value. A cell outside a report table gets only the first.
bool ProcessCellAttributes(TKLReportRun Run, TKLTableCellData& Cell, TKLReportGenerationSession& Session) {
    bool Result = true;
    if (Cell.GetHint().find(u'{') != UnicodeString::npos) {
        UnicodeString S = Cell.GetHint();
        Result = ProcessString(Run, S, Session);
        Cell.SetHint(std::move(S));
        if (!Result) return false;
    }
    auto* ReportCell = KLCastTo<TKLReportTableCellData>(&Cell);
    TKLReportTableItemInfo* Table = ReportCell ? ReportCell->GetReportTable() : nullptr;
    if (!Table) return Result;
    TKLReportValueVisualizers& Visualizers = Table->BackgroundVisualizers();
    const int VisIndex = Visualizers.FindById(ReportCell->GetVisualizerId());
    TKLReportCustomValueVisualizer* Vis = VisIndex >= 0 ? Visualizers.Items(VisIndex) : nullptr;
    Variant V = Null();
    bool Ok = false;
    if (Vis) {
        V = Unassigned();
        Result = CalculateValueString(Run, Vis->ValueString, Session, V, Ok);
        if (Ok && Result) Vis->ProcessValue(V);
    }
    // Stored before the result is tested, so the cell always receives a value here, Null when it
    // has no visualizer.
    ReportCell->SetValue(V);
    if (!Result) return false;
    TKLReportColorChangers& Scales = Table->BackgroundColorChangers();
    const int ScaleIndex = Scales.FindById(ReportCell->GetColorChangerId());
    if (ScaleIndex >= 0) {
        TKLReportColorChangerItem* Scale = Scales.GetItem(ScaleIndex);
        // Equal texts are calculated only once: V and Ok then still hold the visualizer's result.
        // With different texts, V is reset so that the earlier value cannot reach the scale.
        if (!Vis || Vis->ValueString != Scale->ValueString) {
            V = Unassigned();
            Result = CalculateValueString(Run, Scale->ValueString, Session, V, Ok);
        }
        // The same text as the visualizer's: its value is fed to the scale as well.
        if (Ok && Result) Scale->ProcessValue(V);
    }
    ReportCell->SetColorValue(V);
    return Result;
}

// Positions without a cell, and cells whose identifier finds no scale, are passed over. When
// GetColor returns false, the cell keeps its own colour and opacity.
void ApplyColorScales(TKLTablePass& Pass) {
    TKLReportTableItemInfo& Table = Pass.Table();
    TKLReportColorChangers& Scales = Table.BackgroundColorChangers();
    if (Scales.Count() == 0) return;
    for (int R = 0; R < Table.GetRowCount(); ++R)
        for (int C = 0; C < Table.GetColCount(); ++C) {
            TKLReportTableCellData* Cell = Table.GetReportCells(R, C);
            if (!Cell) continue;
            const int Index = Scales.FindById(Cell->GetColorChangerId());
            if (Index < 0) continue;
            TColor Color = clNone;
            TKLOpacity Opacity = 100000;
            if (Scales.GetItem(Index)->GetColor(Cell->ColorValue(), Color, Opacity)) {
                Cell->SetColor(Color);
                Cell->SetOpacity(Opacity);
            }
        }
}
