// TablesTestSupport.h — small report tables in a document, an in-memory data source whose
// processors can hide their count, refuse to force it, fail or deliver fewer records than they
// count, field handlers reading the current records, and a compact canonical dump of a table.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kalamos/KLControl.h"
#include "kalamos/KLData.h"
#include "kalamos/KLTable.h"
#include "rtl/KLUnicode.h"
#include "KLReportCalculatorCallbacks.h"
#include "KLReportDataProvider.h"
#include "KLReportFieldCodes.h"
#include "KLReportGenerationSession.h"
#include "KLReportGenerator.h"
#include "KLReportTable.h"
#include "KLReportTableGeneration.h"
#include "../generator/GeneratorTestSupport.h"  // TMemProcessor, PutValue

// Records under field names, and how the processor over them behaves.
struct TTestData {
    std::vector<UnicodeString> Fields;
    std::vector<std::vector<Variant>> Rows;
    bool CountKnown = true;
    bool CanForceCount = true;
    bool FailExecute = false;
    int Delivered = -1;  // >= 0: only that many records exist, whatever the count says
};

// A processor over the data: its count as the data says (the records it delivers may be fewer).
class TTestProcessor : public TMemProcessor {
public:
    TTestProcessor(const TTestData& D, int* AFreed)
        : TMemProcessor(Delivered(D), AFreed),
          Counted(int32_t(D.Rows.size())),
          Known(D.CountKnown),
          CanForce(D.CanForceCount) {
        FailExecute = D.FailExecute;
    }
    int32_t GetRecordCount() override {
        // As the dataset processors: an unknown count still tells an empty result.
        if (!Known) return T.Rows.empty() ? 0 : KLReportRecordCountNotAvailable;
        return Counted;
    }
    bool ForceRecordCount() override {
        if (!CanForce) return false;
        Known = true;
        Cur = 0;
        return true;
    }

private:
    int32_t Counted;
    bool Known, CanForce;
    static TMemTable Delivered(const TTestData& D) {
        TMemTable T;
        T.Fields = D.Fields;
        T.Rows = D.Rows;
        if (D.Delivered >= 0 && size_t(D.Delivered) < T.Rows.size()) T.Rows.resize(size_t(D.Delivered));
        return T;
    }
};

// Serves the data by the query text (codes already replaced); counts the processors it freed.
class TTestProvider : public TKLReportDataProvider {
public:
    TTestProvider() : TKLReportDataProvider(nullptr) {}
    std::unique_ptr<TKLReportQueryProcessor> CreateQueryProcessor(const UnicodeString& DataQuery) override {
        auto It = Data.find(DataQuery);
        if (It == Data.end()) return nullptr;
        ++Created;
        return std::make_unique<TTestProcessor>(It->second, &Freed);
    }
    std::map<UnicodeString, TTestData> Data;
    int Created = 0, Freed = 0;
};

// One column of values.
inline TTestData Column(const UnicodeString& Field, std::initializer_list<Variant> Values) {
    TTestData D;
    D.Fields = {Field};
    for (const Variant& V : Values) D.Rows.push_back({V});
    return D;
}

// What the run reported.
struct TTestEvents {
    std::vector<std::pair<TKLReportGeneratorError, UnicodeString>> Errors;
    std::vector<TObject*> ErrorObjects;
    std::vector<std::pair<TKLReportProgressStep, int>> Progress;
    std::vector<std::pair<int, int>> RulesFinished;  // first row, row count
    int StopAtError = 0;                             // 1-based call that answers stop
    int StopAtProgress = 0;

    std::vector<TKLReportGeneratorError> Codes() const {
        std::vector<TKLReportGeneratorError> C;
        for (const auto& E : Errors) C.push_back(E.first);
        return C;
    }
};

// A report table that counts the generation's announcements of pasted rows.
class TCountingReportTable : public TKLReportTableItemInfo {
public:
    using TKLReportTableItemInfo::TKLReportTableItemInfo;
    void AfterLoadingEx(int Kind, int Row, int RowCount) override {
        if (Kind == klalGenerated) ++AfterLoadingCount;
        TKLReportTableItemInfo::AfterLoadingEx(Kind, Row, RowCount);
    }
    int AfterLoadingCount = 0;
};

// A generator over the test provider, a document with a paragraph, a report table and a paragraph,
// and field handlers: "{Field}" or "{rule:Field}" from the records ("?" when not found), "{%v}" from
// the variables in reach.
class TTablesTest : public ::testing::Test {
protected:
    TTestProvider Provider;
    TTestGenerator Gen;
    TCustomKalamos Doc{nullptr};
    TCountingReportTable* Table = nullptr;
    TTestEvents Ev;

    void SetUp() override {
        Gen.Steps.InsertDataField = DataField;
        Gen.Steps.InsertVariableField = VariableField;
        Gen.SetDataProvider(&Provider);
        Gen.OnError = [this](TCustomKLReportGenerator*, TKLReportGeneratorError Code,
                             const UnicodeString& Text, TObject* Obj, bool& Proceed) {
            Ev.Errors.emplace_back(Code, Text);
            Ev.ErrorObjects.push_back(Obj);
            if (int(Ev.Errors.size()) == Ev.StopAtError) Proceed = false;
        };
        Gen.OnDataQueryProgress = [this](TCustomKLReportGenerator*, TKLRowGenerationCustomRule*,
                                         TKLReportTableCellData*, TKLReportProgressStep Step, int,
                                         int Percent, bool& Proceed) {
            Ev.Progress.emplace_back(Step, Percent);
            if (int(Ev.Progress.size()) == Ev.StopAtProgress) Proceed = false;
        };
        Gen.OnRuleFinished = [this](TCustomKLReportGenerator*, const UnicodeString&,
                                    TKLRowGenerationCustomRule*, TKLReportGenerationSession*, int FirstRow,
                                    int RowCount, TKLReportQueryProcessor*) {
            Ev.RulesFinished.emplace_back(FirstRow, RowCount);
        };
    }
    void TearDown() override { Gen.SetDataProvider(nullptr); }

    // A fresh document, data and record of events, for the next case of a table of cases.
    void Reset() {
        Doc.GetKLData().Clear();
        Table = nullptr;
        Provider.Data.clear();
        Provider.Created = Provider.Freed = 0;
        Ev = TTestEvents();
    }

    // The document: "before", a table of rows given as cell texts ("|" between cells), "after".
    TCountingReportTable& MakeTable(const std::vector<std::vector<UnicodeString>>& Rows) {
        TCustomKLData& Data = Doc.GetKLData();
        Data.AddNL(u"before", 0, 0);
        auto Owned = std::make_unique<TCountingReportTable>(int(Rows.size()), int(Rows[0].size()), &Data);
        Table = Owned.get();
        Data.AddItem(u"", std::move(Owned));
        Data.AddNL(u"after", 0, 0);
        for (int R = 0; R < int(Rows.size()); ++R)
            for (int C = 0; C < int(Rows[R].size()); ++C) SetText(R, C, Rows[R][C]);
        return *Table;
    }
    void SetText(int Row, int Col, const UnicodeString& Text) {
        TKLTableCellData* Cell = Table->GetCells(Row, Col);
        Cell->Clear();
        Cell->AddNL(Text, 0, 0);
    }
    TKLRowGenerationRule& AddRule(int FirstRow, int RowCount, const UnicodeString& Query,
                                  const UnicodeString& Name = u"") {
        TKLRowGenerationRule& R = *Table->RowGenerationRules().Add();
        R.FirstRow = FirstRow;
        R.RowCount = RowCount;
        R.DataQuery = Query;
        R.Name = Name;
        return R;
    }
    static TKLRowGenerationNestedRule& AddSubRule(TKLRowGenerationCustomRule& Parent, int FirstRow,
                                                  int RowCount, const UnicodeString& Query, int SkipLeft = 0,
                                                  int SkipRight = 0) {
        TKLRowGenerationNestedRule& R = *Parent.SubRules().Add();
        R.FirstRow = FirstRow;
        R.RowCount = RowCount;
        R.DataQuery = Query;
        R.SkipLeftColCount = SkipLeft;
        R.SkipRightColCount = SkipRight;
        return R;
    }
    bool Run() { return Gen.Execute(Doc, false); }

    // The table, one line per row: cell texts between "|" (paragraphs joined by "/"), a main cell with
    // spans "text[rows x cols]", a covered position "^".
    std::string Dump() const { return DumpTable(*Table); }
    static std::string DumpTable(const TKLTableItemInfo& T) {
        std::string Out;
        for (int R = 0; R < T.GetRowCount(); ++R) {
            for (int C = 0; C < T.GetColCount(); ++C) {
                if (C) Out += "|";
                const TKLTableCellData* Cell = T.GetCells(R, C);
                if (!Cell) {
                    Out += "^";
                    continue;
                }
                std::string Text = UnicodeToUTF8(Cell->GetAllText());
                for (size_t P; (P = Text.find("\r\n")) != std::string::npos;) Text.replace(P, 2, "/");
                Out += Text;
                if (Cell->RowSpan() > 1 || Cell->ColSpan() > 1)
                    Out +=
                        "[" + std::to_string(Cell->RowSpan()) + "x" + std::to_string(Cell->ColSpan()) + "]";
            }
            Out += "\n";
        }
        return Out;
    }
    // The document's items when the table is gone.
    std::string Texts() const { return UnicodeToUTF8(Doc.GetKLData().GetAllText()); }

private:
    static bool DataField(TKLReportRun G, TCustomKLData* KLData, int& ItemNo, int& Pos,
                          const UnicodeString& Code, TKLReportGenerationSession& Session, UnicodeString& S,
                          bool&) {
        TKLReportQueryProcessor* P = nullptr;
        TKLFieldHandle F = nullptr;
        UnicodeString Q, N;
        (void)ParseFieldName(G, Code, Session, P, F, Q, N, true);  // silent: P and F tell
        PutValue(
            KLData, ItemNo, Pos, S,
            P && F ? VarToUStr(G.GetAsVariantFromQueryProcessor(*P, F, Session, Q, N)) : UnicodeString(u"?"));
        return true;
    }
    static bool VariableField(TKLReportRun, TCustomKLData* KLData, int& ItemNo, int& Pos,
                              const UnicodeString& Code, TKLReportGenerationSession& Session,
                              UnicodeString& S, bool&) {
        UnicodeString Value;
        TObject* Obj = nullptr;
        if (!Session.GetVariableValue(Code.substr(1), Value, Obj)) Value = u"?";
        PutValue(KLData, ItemNo, Pos, S, Value);
        return true;
    }
};
