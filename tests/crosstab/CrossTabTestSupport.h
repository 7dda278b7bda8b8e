// CrossTabTestSupport.h — a document with one report table between two paragraphs, run with the
// library's own field kinds over in-memory tables, and a compact dump of the generated table.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kalamos/KLTable.h"
#include "KLReportTable.h"
#include "../generator/GeneratorTestSupport.h"

// The in-memory processor with date-time values, and one whose unknown count cannot be forced.
class TDatedMemProcessor : public TMemProcessor {
public:
    using TMemProcessor::TMemProcessor;
    bool CanForce = true;
    bool ForceRecordCount() override {
        if (!CanForce) return false;
        T.CountKnown = true;
        Cur = 0;
        return true;
    }
    TDateTime GetAsDateTime(TKLFieldHandle Field) override {
        return T.Rows.at(Cur).at(size_t(KLHandleToIndex(Field))).ToDateTime();
    }
};

class TDatedMemProvider : public TMemProvider {
public:
    std::unique_ptr<TKLReportQueryProcessor> CreateQueryProcessor(const UnicodeString& DataQuery) override {
        Queries.push_back(DataQuery);
        auto It = Tables.find(DataQuery);
        if (It == Tables.end()) return nullptr;
        auto P = std::make_unique<TDatedMemProcessor>(It->second, &Freed);
        P->CanForce = Forceable;
        return P;
    }
    bool Forceable = true;  // an unknown count can be made known
};

// The members are public so that tables of cases can set a case up through the fixture.
class TCrossTabTest : public ::testing::Test {
public:
    TKLReportGenerator Gen{nullptr};
    TDatedMemProvider Provider;
    TRecorder Rec;
    TCustomKalamos Doc{nullptr};
    TKLReportTableItemInfo* Table = nullptr;

    void SetUp() override {
        Rec.Attach(Gen);
        Gen.SetDataProvider(&Provider);
        Gen.Variables().Add(u"Company=ACME");
    }
    void TearDown() override { Gen.SetDataProvider(nullptr); }

    // "before", a table of rows given as cell texts, "after {%Company}" (which shows that the rest of
    // the document was made).
    TKLReportTableItemInfo& MakeTable(const std::vector<std::vector<UnicodeString>>& Rows) {
        TCustomKLData& Data = Doc.GetKLData();
        Data.Clear();
        Data.AddNL(u"before", 0, 0);
        auto Owned = std::make_unique<TKLReportTableItemInfo>(int(Rows.size()), int(Rows[0].size()), &Data);
        Table = Owned.get();
        Data.AddItem(u"", std::move(Owned));
        Data.AddNL(u"after {%Company}", 0, 0);
        for (int R = 0; R < int(Rows.size()); ++R)
            for (int C = 0; C < int(Rows[R].size()); ++C) {
                TKLTableCellData* Cell = Table->GetCells(R, C);
                Cell->Clear();
                Cell->AddNL(Rows[R][C], 0, 0);
            }
        return *Table;
    }
    // The cross-tab settings: header block at (FirstRow, Column), one level per field name.
    TKLCrossTab& CrossTab(int FirstRow, int Column, std::initializer_list<const char16_t*> Fields,
                          TKLColGenerationType Type = klcgtAutoSeparate) {
        TKLCrossTab& S = Table->GetCrossTabulation();
        S.FirstRow = FirstRow;
        S.Column = Column;
        S.ColumnGenerationType = Type;
        for (const char16_t* F : Fields) S.Levels().Add()->FieldName = F;
        return S;
    }
    TKLCrossTabLevel& Level(int Index) { return *Table->CrossTabulation()->Levels().GetItem(Index); }
    TKLRowGenerationRule& AddRule(int FirstRow, int RowCount, const UnicodeString& Query,
                                  const UnicodeString& Keys = u"") {
        TKLRowGenerationRule& R = *Table->RowGenerationRules().Add();
        R.FirstRow = FirstRow;
        R.RowCount = RowCount;
        R.DataQuery = Query;
        R.KeyFieldNames = Keys;
        return R;
    }
    bool Run() { return Gen.Execute(Doc, false); }

    // One line per row: cell texts between "|", a merged cell as "text[rows x cols]", a covered
    // position "^".
    std::string Dump() const {
        std::string Out;
        for (int R = 0; R < Table->GetRowCount(); ++R) {
            for (int C = 0; C < Table->GetColCount(); ++C) {
                if (C) Out += "|";
                const TKLTableCellData* Cell = Table->GetCells(R, C);
                if (!Cell) {
                    Out += "^";
                    continue;
                }
                Out += UnicodeToUTF8(Cell->GetAllText());
                if (Cell->RowSpan() > 1 || Cell->ColSpan() > 1)
                    Out +=
                        "[" + std::to_string(Cell->RowSpan()) + "x" + std::to_string(Cell->ColSpan()) + "]";
            }
            Out += "\n";
        }
        return Out;
    }
    // The error codes reported, in order.
    std::vector<TKLReportGeneratorError> Codes() const {
        std::vector<TKLReportGeneratorError> C;
        for (const TSeenError& E : Rec.Errors) C.push_back(E.Code);
        return C;
    }
    // The document's text after the table.
    std::string After() const {
        const TCustomKLData& Data = Doc.GetKLData();
        return UnicodeToUTF8(Data.GetItemTextW(Data.ItemCount() - 1));
    }
};

// Sales records: customer, month, amount.
inline TMemTable Sales(std::vector<std::vector<Variant>> Rows) {
    return TMemTable{{u"Customer", u"Month", u"Amount"}, std::move(Rows)};
}

// The errors, for a failure message.
inline std::string ErrorsText(const TRecorder& Rec) {
    std::string S;
    for (const TSeenError& E : Rec.Errors)
        S += std::to_string(int(E.Code)) + ":" + UnicodeToUTF8(E.Text) + " ";
    return S;
}
