// ReportTableFixtures.h — fixtures the report-table suites share: an editor whose document holds a
// report table, and a provider that only lists tables and their fields (for the dialogs' pickers).
#pragma once
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "KLReportDataProvider.h"
#include "KLReportTable.h"
#include "kalamos/KLEdit.h"

// An editor whose document holds a line of text and, after it, a report table of Rows x Cols.
struct TKLTestReportTableEditor {
    TCustomKalamosEdit Editor{nullptr};
    TKLReportTableItemInfo* Table = nullptr;

    TKLTestReportTableEditor(int Rows, int Cols) {
        Editor.InsertTextW(u"title");
        Editor.InsertItem(u"t", std::make_unique<TKLReportTableItemInfo>(Rows, Cols, &Editor.GetKLData()));
        for (int I = 0; I < Editor.GetKLData().ItemCount(); ++I)
            if (auto* T = dynamic_cast<TKLReportTableItemInfo*>(Editor.GetKLData().GetItem(I))) Table = T;
    }
};

// A provider that answers only the design-time questions: the tables of Tables (in name order) and
// their fields; it runs no query.
class TKLTestTablesProvider : public TKLReportDataProvider {
public:
    using TTables = std::map<UnicodeString, std::vector<UnicodeString>>;
    explicit TKLTestTablesProvider(TTables ATables)
        : TKLReportDataProvider(nullptr), Tables(std::move(ATables)) {}
    std::unique_ptr<TKLReportQueryProcessor> CreateQueryProcessor(const UnicodeString&) override {
        return nullptr;
    }
    void GetTableList(TStrings& List) override {
        List.Clear();
        for (const auto& [Name, Fields] : Tables) List.Add(Name);
    }
    void GetFieldList(const UnicodeString& TableName, TStrings& List) override {
        List.Clear();
        if (auto It = Tables.find(TableName); It != Tables.end())
            for (const UnicodeString& F : It->second) List.Add(F);
    }
    TTables Tables;
};
