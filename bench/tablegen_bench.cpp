// Table generation by rules over SQLite: time and peak memory of filling one report table from 10,000
// and 100,000 records, with the record count known and unknown, and of nested rules under a parent
// with many records (10 detail records per master, the same totals). The time per record must stay
// flat from 10,000 to 100,000 records: generation grows linearly in every shape.
//
// "peak_rss_MB" is the process's resident high-water mark after the run. It only grows, so run one
// shape and size at a time (--benchmark_filter) to read the peak of that run alone.

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "kalamos/KLControl.h"
#include "kalamos/KLData.h"
#include "KLReportGenerator.h"
#include "KLReportSQLiteDataProvider.h"
#include "KLReportTable.h"
#include "KLBenchSupport.h"

namespace {

constexpr int DetailsPerMaster = 10;

// One database for all shapes: "rows" with 100,000 records, "masters" with 10,000, and 10 "details"
// per master. Smaller runs read the first records through the provider's row limit.
const std::string& Database() {
    static const std::string Path = KLBenchMakeDatabase("quillon_tablegen_bench.sqlite", [](sqlite3* Db) {
        KLBenchExec(Db, "CREATE TABLE rows (Id INTEGER PRIMARY KEY, Name TEXT, Amount REAL)");
        KLBenchExec(Db,
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                    "INSERT INTO rows SELECT i, 'Name ' || i, (i * 37 % 100000) / 100.0 FROM n");
        KLBenchExec(Db, "CREATE TABLE masters (Id INTEGER PRIMARY KEY, Name TEXT)");
        KLBenchExec(Db, "CREATE TABLE details (MasterId INTEGER, Line INTEGER, Product TEXT, Qty INTEGER)");
        KLBenchExec(Db, "CREATE INDEX details_master ON details (MasterId, Line)");
        KLBenchExec(Db,
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                    "INSERT INTO masters SELECT i, 'Master ' || i FROM n");
        KLBenchExec(
            Db, "WITH RECURSIVE l(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM l WHERE j < " +
                    std::to_string(DetailsPerMaster) +
                    ") INSERT INTO details SELECT m.Id, l.j, 'Product ' || l.j, l.j * 2 FROM masters m, l "
                    "ORDER BY m.Id, l.j");
    });
    return Path;
}

void SetCellText(TKLReportTableItemInfo& T, int Row, int Col, const UnicodeString& Text) {
    TKLTableCellData* Cell = T.GetCells(Row, Col);
    Cell->Clear();
    Cell->AddNL(Text, 0, 0);
}

// A heading row, the rule's rows, a total row of no rule.
TKLReportTableItemInfo& AddTable(TCustomKalamos& Control,
                                 const std::vector<std::vector<UnicodeString>>& Rows) {
    TCustomKLData& Data = Control.GetKLData();
    Data.AddNL(u"Report", 0, 0);
    auto Owned = std::make_unique<TKLReportTableItemInfo>(int(Rows.size()), 3, &Data);
    TKLReportTableItemInfo& T = *Owned;
    for (size_t R = 0; R < Rows.size(); ++R)
        for (size_t C = 0; C < Rows[R].size(); ++C) SetCellText(T, int(R), int(C), Rows[R][C]);
    Data.AddItem(u"", std::move(Owned));
    return T;
}

void MakeRowsTemplate(TCustomKalamos& Control) {
    TKLReportTableItemInfo& T = AddTable(
        Control, {{u"Id", u"Name", u"Amount"}, {u"{Id}", u"{Name}", u"{Amount}"}, {u"end", u"", u""}});
    TKLRowGenerationRule& Rule = *T.RowGenerationRules().Add();
    Rule.FirstRow = 1;
    Rule.DataQuery = u"rows";
}

// Per master a master row and, nested in it, one row per detail whose first column, skipped by the
// nested rule, is merged over the details.
void MakeNestedTemplate(TCustomKalamos& Control) {
    TKLReportTableItemInfo& T = AddTable(Control, {{u"Master", u"Product", u"Qty"},
                                                   {u"{Name}", u"", u""},
                                                   {u"{Id}", u"{Product}", u"{Qty}"},
                                                   {u"end", u"", u""}});
    TKLRowGenerationRule& Rule = *T.RowGenerationRules().Add();
    Rule.FirstRow = 1;
    Rule.RowCount = 2;
    Rule.DataQuery = u"masters";
    TKLRowGenerationNestedRule& Detail = *Rule.SubRules().Add();
    Detail.FirstRow = 1;
    Detail.DataQuery = u"details, MasterId={Id}";
    Detail.SkipLeftColCount = 1;
}

// Runs the template over the database; TopRecords limits the top-level rule's records.
// ExpectedRows: the generated table's row count, checked after each run.
void Run(benchmark::State& State, void (*MakeTemplate)(TCustomKalamos&), int TopRecords, bool CountKnown,
         int64_t RecordsPerRun, int ExpectedRows) {
    for (auto _ : State) {
        State.PauseTiming();
        auto Control = std::make_unique<TCustomKalamos>(nullptr);
        MakeTemplate(*Control);
        TKLReportSQLiteDataProvider Provider(nullptr);
        Provider.Open(UTF8ToUnicode(Database()));
        Provider.UseRecordCount = CountKnown ? klrrcmUseIfAvailable : klrrcmDoNotUse;
        TKLReportGenerator Generator(nullptr);
        Generator.SetDataProvider(&Provider);
        Generator.OnCreateQueryProcessor = [&](TCustomKLReportGenerator*, const UnicodeString& Query,
                                               std::unique_ptr<TKLReportQueryProcessor>&) {
            // Only the top-level queries are limited; details keep all their records.
            Provider.MaxRows = Query.find(u',') == UnicodeString::npos ? TopRecords : 0;
        };
        State.ResumeTiming();
        if (!Generator.Execute(*Control, false)) State.SkipWithError("the report run failed");
        State.PauseTiming();
        auto* Table = dynamic_cast<TKLReportTableItemInfo*>(Control->GetKLData().GetItem(1));
        if (!Table || Table->GetRowCount() != ExpectedRows) State.SkipWithError("wrong number of rows");
        Control.reset();
        State.ResumeTiming();
    }
    State.counters["peak_rss_MB"] = KLBenchPeakRSSMegabytes();
    State.SetItemsProcessed(State.iterations() * RecordsPerRun);
    State.SetComplexityN(RecordsPerRun);
}

void BM_RuleRowsKnownCount(benchmark::State& State) {
    Run(State, MakeRowsTemplate, int(State.range(0)), true, State.range(0), int(State.range(0)) + 2);
}
void BM_RuleRowsUnknownCount(benchmark::State& State) {
    Run(State, MakeRowsTemplate, int(State.range(0)), false, State.range(0), int(State.range(0)) + 2);
}
void BM_NestedRulesKnownCount(benchmark::State& State) {
    const int Masters = int(State.range(0) / DetailsPerMaster);
    Run(State, MakeNestedTemplate, Masters, true, State.range(0), Masters * (DetailsPerMaster + 1) + 2);
}
void BM_NestedRulesUnknownCount(benchmark::State& State) {
    const int Masters = int(State.range(0) / DetailsPerMaster);
    Run(State, MakeNestedTemplate, Masters, false, State.range(0), Masters * (DetailsPerMaster + 1) + 2);
}

#define KL_TABLEGEN_SIZES Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)
BENCHMARK(BM_RuleRowsKnownCount)->KL_TABLEGEN_SIZES;
BENCHMARK(BM_RuleRowsUnknownCount)->KL_TABLEGEN_SIZES;
BENCHMARK(BM_NestedRulesKnownCount)->KL_TABLEGEN_SIZES;
BENCHMARK(BM_NestedRulesUnknownCount)->KL_TABLEGEN_SIZES;

}  // namespace

int main(int argc, char** argv) {
    return KLBenchMain(argc, argv);
}
