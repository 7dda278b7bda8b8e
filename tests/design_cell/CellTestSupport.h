// What the cell dialog's tests share: an editor holding one report table, and a short dump of the
// report settings of the table's cells.
#pragma once
#include <memory>
#include <string>

#include "KLReportTable.h"
#include "ReportTableFixtures.h"
#include "rtl/KLUnicode.h"

// An editor whose document holds a line of text and a report table of Rows x Cols.
struct TCellTestEditor : TKLTestReportTableEditor {
    explicit TCellTestEditor(int Rows = 3, int Cols = 3) : TKLTestReportTableEditor(Rows, Cols) {}
    TKLReportTableCellData& Cell(int Row, int Col) const { return *Table->GetReportCells(Row, Col); }
};

// "query|name|diagram index|scale index" of one cell; the indexes are those of the items the cell's
// ids name in the table (-1: none).
inline std::string CellDump(const TKLReportTableCellData& C) {
    return UnicodeToUTF8(C.GetDataQuery()) + "|" + UnicodeToUTF8(C.GetName()) + "|" +
           std::to_string(C.GetVisualizerIndex()) + "|" + std::to_string(C.GetColorChangerIndex());
}

// A provider that answers only the design-time questions: two tables with their fields.
struct TCellTestProvider : TKLTestTablesProvider {
    TCellTestProvider()
        : TKLTestTablesProvider({{u"Orders", {u"OrderNo", u"Total"}}, {u"Products", {u"Name"}}}) {}
};
