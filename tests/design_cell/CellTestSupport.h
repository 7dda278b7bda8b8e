// What the cell dialog's tests share: an editor holding one report table, and a short dump of the
// report settings of the table's cells.
#pragma once
#include <memory>
#include <string>

#include "KLReportDataProvider.h"
#include "KLReportTable.h"
#include "kalamos/KLEdit.h"
#include "rtl/KLUnicode.h"

// An editor whose document holds a line of text and a report table of Rows x Cols.
struct TCellTestEditor {
    TCustomKalamosEdit Editor{nullptr};
    TKLReportTableItemInfo* Table = nullptr;

    explicit TCellTestEditor(int Rows = 3, int Cols = 3) {
        Editor.InsertTextW(u"title");
        Editor.InsertItem(u"t", std::make_unique<TKLReportTableItemInfo>(Rows, Cols, &Editor.GetKLData()));
        for (int I = 0; I < Editor.GetKLData().ItemCount(); ++I)
            if (auto* T = dynamic_cast<TKLReportTableItemInfo*>(Editor.GetKLData().GetItem(I))) Table = T;
    }
    TKLReportTableCellData& Cell(int Row, int Col) const { return *Table->GetReportCells(Row, Col); }
};

// "query|name|diagram index|scale index" of one cell; the indexes are those of the items the cell's
// ids name in the table (-1: none).
inline std::string CellDump(const TKLReportTableCellData& C) {
    return UnicodeToUTF8(C.GetDataQuery()) + "|" + UnicodeToUTF8(C.GetName()) + "|" +
           std::to_string(C.GetVisualizerIndex()) + "|" + std::to_string(C.GetColorChangerIndex());
}

// A provider that answers only the design-time questions: two tables with their fields.
class TCellTestProvider : public TKLReportDataProvider {
public:
    TCellTestProvider() : TKLReportDataProvider(nullptr) {}
    std::unique_ptr<TKLReportQueryProcessor> CreateQueryProcessor(const UnicodeString&) override {
        return nullptr;
    }
    void GetTableList(TStrings& List) override {
        List.Clear();
        List.Add(u"Orders");
        List.Add(u"Products");
    }
    void GetFieldList(const UnicodeString& TableName, TStrings& List) override {
        List.Clear();
        if (TableName == u"Orders") {
            List.Add(u"OrderNo");
            List.Add(u"Total");
        } else {
            List.Add(u"Name");
        }
    }
};
