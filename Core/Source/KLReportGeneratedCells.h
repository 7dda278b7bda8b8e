// KLReportGeneratedCells.h — the cells of a report table being generated: filling them from the current
// records, cells with a data query of their own, the values cells give their visualizer and colour
// scale, and the colouring of the finished table by its colour scales.
//
// The operations on cells of a table being generated work on its pass (KLReportTableGeneration.h) and
// return the proceed flag; ProcessCellAttributes serves the cells of any table the traversal enters.
#pragma once
#include "rtl/KLUnicode.h"

class TKLReportRun;
class TKLReportGenerationSession;
class TKLReportQueryProcessor;
class TKLReportTableCellData;
class TKLTableCellData;
class TKLTablePass;

// ProcessCell for every cell of the rectangle, row by row, left to right; stops at the first false.
[[nodiscard]] bool ProcessCells(TKLTablePass& Pass, int Row, int Col, int ColCount, int RowCount);
// Fills one cell: its own data query when it has one that runs, otherwise its field codes from the
// current records. A position covered by a merged cell does nothing.
[[nodiscard]] bool ProcessCell(TKLTablePass& Pass, int Row, int Col);
// A cell with its own data query. HasQuery: the query ran (otherwise the cell is filled as an ordinary
// cell by the caller).
[[nodiscard]] bool ProcessCellDataQuery(TKLTablePass& Pass, TKLReportTableCellData& Cell, bool& HasQuery);
// The cell's content repeated once per record of the processor (the innermost level).
[[nodiscard]] bool ProcessCellRecords(TKLTablePass& Pass, TKLReportTableCellData& Cell,
                                      TKLReportQueryProcessor& Processor, const UnicodeString& DataQuery);
// When the traversal enters the document of any table cell: the cell's text attribute with its codes
// replaced; for report cells the values of their visualizer and colour scale, which widen their
// automatic ranges.
[[nodiscard]] bool ProcessCellAttributes(TKLReportRun Run, TKLTableCellData& Cell,
                                         TKLReportGenerationSession& Session);
// Empties a cell's document down to one empty paragraph in the document's first text style.
void ClearCellContent(TKLTableCellData& Cell);
// Colours every cell whose colour scale gives a colour for the cell's colour value.
void ApplyColorScales(TKLTablePass& Pass);
