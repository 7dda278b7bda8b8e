// Cross-tab generation over SQLite: time and peak memory of filling a cross-tab of 1,000 customer rows
// by 12 month columns (automatic columns, grouped into 4 quarters with a summary column each, a total
// column per row and a summary row) from 10,000 and 100,000 sales records; and the same cross-tab with
// a row per 12 records, so that the rows grow with the records. The time per record must stay flat
// from 10,000 to 100,000 records: finding a record's row does not search the rows made so far.
//
// Each cell holds one record: at 10,000 records every record has a cell of its own (10 of the 12 months
// per customer); at 100,000 the records beyond the first of each cell are duplicates, which the run
// reports (no handler here) and skips after the same lookups.
//
// "peak_rss_MB" is the process's resident high-water mark after the run. It only grows, so run one
// size at a time (--benchmark_filter) to read the peak of that run alone.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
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

constexpr int Customers = 1000;

// 100,000 sales: record i is customer i mod 1,000 in month (i div 1,000 + i) mod 12 + 1, so that the
// first 10,000 records fill 10 different months of every customer. Smaller runs read the first records
// through the provider's row limit.
const std::string& Database() {
    static const std::string Path = KLBenchMakeDatabase("quillon_crosstab_bench.sqlite", [](sqlite3* Db) {
        KLBenchExec(Db, "CREATE TABLE sales (Customer TEXT, Quarter INTEGER, Month INTEGER, Amount REAL)");
        KLBenchExec(Db,
                    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999), "
                    "m(i, Month) AS (SELECT i, (i / 1000 + i) % 12 + 1 FROM n) "
                    "INSERT INTO sales SELECT 'Customer ' || (i % 1000), (Month - 1) / 3 + 1, Month, "
                    "(i * 37 % 10000) / 100.0 FROM m");
        // The same amounts, 12 months in a row per account: the rows grow with the records.
        KLBenchExec(Db, "CREATE TABLE ledger (Account TEXT, Quarter INTEGER, Month INTEGER, Amount REAL)");
        KLBenchExec(
            Db,
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
            "INSERT INTO ledger SELECT 'Account ' || (i / 12), i % 12 / 3 + 1, i % 12 + 1, (i * 37 % 10000) "
            "/ 100.0 "
            "FROM n");
    });
    return Path;
}

void SetCellText(TKLReportTableItemInfo& T, int Row, int Col, const UnicodeString& Text) {
    TKLTableCellData* Cell = T.GetCells(Row, Col);
    Cell->Clear();
    Cell->AddNL(Text, 0, 0);
}

// Quarters over months: each quarter's header cell spans a month column and the quarter's total. The
// rows come from Query, one per value of Key.
void MakeTemplate(TCustomKalamos& Control, const UnicodeString& Query, const UnicodeString& Key) {
    TCustomKLData& Data = Control.GetKLData();
    Data.AddNL(u"Sales by customer and month", 0, 0);
    const std::vector<std::vector<UnicodeString>> Rows = {
        {u"Customer", u"Q{#Quarter}", u"", u"Total"},
        {u"", u"{#Month}", u"Q{#Quarter}", u""},
        {u"{" + Key + u"}", u"{Amount}", u"{sum(Amount)}", u"{sum(Amount)}"},
        {u"All", u"{sum(Amount)}", u"{sum(Amount)}", u"{sum(Amount)}"}};
    auto Owned = std::make_unique<TKLReportTableItemInfo>(int(Rows.size()), 4, &Data);
    TKLReportTableItemInfo& T = *Owned;
    for (size_t R = 0; R < Rows.size(); ++R)
        for (size_t C = 0; C < Rows[R].size(); ++C) SetCellText(T, int(R), int(C), Rows[R][C]);
    T.MergeCells(0, 1, 2, 1, false);
    Data.AddItem(u"", std::move(Owned));
    TKLCrossTab& CrossTab = T.GetCrossTabulation();
    CrossTab.FirstRow = 0;
    CrossTab.Column = 1;
    CrossTab.ColumnGenerationType = klcgtAutoGroup;
    CrossTab.Levels().Add()->FieldName = u"Quarter";
    CrossTab.Levels().Add()->FieldName = u"Month";
    TKLRowGenerationRule& Rule = *T.RowGenerationRules().Add();
    Rule.FirstRow = 2;
    Rule.DataQuery = Query;
    Rule.KeyFieldNames = Key;
}

// Records of Query into the cross-tab of one row per value of Key; KeyRows: the rows expected.
void Run(benchmark::State& State, const UnicodeString& Query, const UnicodeString& Key, int KeyRows) {
    const int Records = int(State.range(0));
    for (auto _ : State) {
        State.PauseTiming();
        auto Control = std::make_unique<TCustomKalamos>(nullptr);
        MakeTemplate(*Control, Query, Key);
        TKLReportSQLiteDataProvider Provider(nullptr);
        Provider.Open(UTF8ToUnicode(Database()));
        Provider.MaxRows = Records;
        TKLReportGenerator Generator(nullptr);
        Generator.SetDataProvider(&Provider);
        Generator.OnError = [](TCustomKLReportGenerator*, TKLReportGeneratorError Code,
                               const UnicodeString& Text, TObject*, bool&) {
            if (Code != klrgeCrossTabDuplicateRecords)
                std::cerr << "error " << int(Code) << ": " << UnicodeToUTF8(Text) << '\n';
        };
        State.ResumeTiming();
        const bool Ok = Generator.Execute(*Control, false);
        State.PauseTiming();
        auto* Table = dynamic_cast<TKLReportTableItemInfo*>(Control->GetKLData().GetItem(1));
        // Two header rows, a row per customer, the summary row; a column per month and per quarter.
        if (!Ok || !Table || Table->GetRowCount() != KeyRows + 3 || Table->GetColCount() != 1 + 12 + 4 + 1) {
            State.SkipWithError("the run failed, or the cross-tab has the wrong shape");
            break;
        }
        Control.reset();
        State.ResumeTiming();
    }
    State.counters["peak_rss_MB"] = KLBenchPeakRSSMegabytes();
    State.SetItemsProcessed(State.iterations() * Records);
    State.SetComplexityN(Records);
}

// 1,000 customer rows, whatever the number of records.
void BM_CrossTab(benchmark::State& State) {
    Run(State, u"sales", u"Customer", Customers);
}
// A row per 12 records: 834 and 8,334 rows.
void BM_CrossTabRowsGrowWithRecords(benchmark::State& State) {
    Run(State, u"ledger", u"Account", int((State.range(0) + 11) / 12));
}

BENCHMARK(BM_CrossTab)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_CrossTabRowsGrowWithRecords)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The template of the side-by-side comparison (bench/compare.sh), over the table "sales":
//   crosstab_bench --write-templates DIR   writes DIR/xtab.klf
int WriteTemplates(const std::string& Folder) {
    std::filesystem::create_directories(Folder);
    TCustomKalamos Control(nullptr);
    MakeTemplate(Control, u"sales", u"Customer");
    std::ofstream File(std::filesystem::path(Folder) / "xtab.klf", std::ios::binary);
    File << Control.GetKLData().SaveKLFToString();
    if (File) return 0;
    std::cerr << "cannot write " << Folder << "/xtab.klf\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    return KLBenchMain(argc, argv, WriteTemplates);
}
