// RulesTestSupport.h — small report tables for the row generation rules dialog's tests.
#pragma once
#include <memory>

#include "KLReportTable.h"
#include "kalamos/KLData.h"
#include "kalamos/KLEdit.h"
#include "ReportTableFixtures.h"

// A report table of its own document data (not inserted).
struct TRulesTestTable {
    TKLStyle Style;
    TCustomKLData Data{&Style};
    std::unique_ptr<TKLReportTableItemInfo> Table;

    TRulesTestTable(int Rows, int Cols)
        : Table(std::make_unique<TKLReportTableItemInfo>(Rows, Cols, &Data)) {}
    TKLReportTableItemInfo& operator*() const { return *Table; }
    TKLReportTableItemInfo* operator->() const { return Table.get(); }
};

// Places Rule over the rows [First, First + Count) of its table (of its parent when nested), with a query.
template <class TRule>
TRule* PlaceRule(TRule* Rule, int First, int Count, const UnicodeString& Name) {
    Rule->FirstRow = First;
    Rule->RowCount = Count;
    Rule->DataQuery = u"q";
    Rule->Name = Name;
    return Rule;
}
inline TKLRowGenerationRule* AddTopRule(TKLReportTableItemInfo& T, int First, int Count,
                                        const UnicodeString& Name = UnicodeString()) {
    return PlaceRule(T.RowGenerationRules().Add(), First, Count, Name);
}
inline TKLRowGenerationNestedRule* AddNestedRule(TKLRowGenerationCustomRule& Parent, int First, int Count,
                                                 const UnicodeString& Name = UnicodeString()) {
    return PlaceRule(Parent.SubRules().Add(), First, Count, Name);
}

// Gives the table a cross-tab whose header has Levels rows from FirstRow.
inline void AddCrossTab(TKLReportTableItemInfo& T, int FirstRow, int Levels) {
    T.GetCrossTabulation().FirstRow = FirstRow;
    for (int I = 0; I < Levels; ++I) T.GetCrossTabulation().Levels().Add()->FieldName = u"f";
}

// An editor whose document holds one report table (after a text paragraph).
struct TRulesTestEditor : TKLTestReportTableEditor {
    explicit TRulesTestEditor(int Rows = 5, int Cols = 4) : TKLTestReportTableEditor(Rows, Cols) {}
};
