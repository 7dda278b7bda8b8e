// Benchmarks of the data providers: a detail query per master record through the SQLite provider's
// condition form, reading a table through the provider's processor, and the value comparison rules
// that sorting and cross-tabs call for every pair of values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "KLReportSQLiteDataProvider.h"

namespace {

std::unique_ptr<TKLSQLiteConnection> MakeDatabase(int Masters) {
    // Each master gets three detail rows, so 100 masters make 300. UNION ALL is needed to keep
    // equal rows: master 1 has the quantities 1, 1 and 2, and a plain UNION would drop one. The
    // index on m_id lets SQLite search for a master's details instead of scanning the table.
    return TKLSQLiteConnection::CreateFromScript(
        u"CREATE TABLE m(id INTEGER PRIMARY KEY, name TEXT);"
        u"CREATE TABLE d(id INTEGER PRIMARY KEY, m_id INTEGER REFERENCES m(id), qty INTEGER);"
        u"CREATE INDEX d_m ON d(m_id);"
        u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " +
        KLIntToStrW(Masters) +
        u") INSERT INTO m SELECT x, 'name ' || x FROM n;"
        u"INSERT INTO d(m_id, qty) SELECT id, id % 7 FROM m UNION ALL SELECT id, 1 FROM m UNION ALL SELECT "
        u"id, 2 "
        u"FROM m;");
}

void BM_DetailQueryPerMaster(benchmark::State& State) {
    // The provider is handed a bare pointer, so the connection is declared first and is destroyed
    // after it.
    auto Db = MakeDatabase(static_cast<int>(State.range(0)));
    TKLReportSQLiteDataProvider Provider(nullptr);
    Provider.SetConnection(Db.get());
    for (auto _ : State) {
        auto Masters = Provider.CreateQueryProcessor(u"m");
        Masters->Execute();
        // The handle is fetched once after Execute and used for every record, which keeps the name
        // lookup out of the loop.
        TKLFieldHandle Id = Masters->GetField(u"id");
        int64_t Rows = 0;
        // The body runs before the first move, so it relies on Execute leaving the processor on a
        // first record; the table m always has one.
        do {
            // Master 5 gives the query "d, m_id=5". Creating and executing a new processor for
            // each master is the cost measured here.
            auto Details = Provider.CreateQueryProcessor(u"d, m_id=" + Masters->GetAsString(Id));
            Details->Execute();
            Rows += Details->GetRecordCount();
        } while (Masters->MoveToNextRecord());
        benchmark::DoNotOptimize(Rows);
    }
    // An item is a master record with its detail query, not a detail row.
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_DetailQueryPerMaster)->Arg(100)->Arg(2000);

void BM_ProviderTableWalk(benchmark::State& State) {
    auto Db = MakeDatabase(static_cast<int>(State.range(0)));
    TKLReportSQLiteDataProvider Provider(nullptr);
    Provider.SetConnection(Db.get());
    for (auto _ : State) {
        auto P = Provider.CreateQueryProcessor(u"d");
        P->Execute();
        TKLFieldHandle Qty = P->GetField(u"qty");
        int64_t Sum = 0;
        do Sum += P->GetAsVariant(Qty, true).ToInt64();
        while (P->MoveToNextRecord());
        benchmark::DoNotOptimize(Sum);
    }
    // The argument counts masters, and d holds three rows for each: 1000 means 3000 records read.
    State.SetItemsProcessed(State.iterations() * State.range(0) * 3);
}
BENCHMARK(BM_ProviderTableWalk)->Arg(1000)->Arg(30000);

// Sorting mixed values (integers of both sizes, floats, Booleans, nulls) by the comparison rules.
void BM_SortByCompareVariantsEx(benchmark::State& State) {
    std::mt19937 Random(7);
    std::vector<Variant> Values;
    for (int I = 0; I < State.range(0); ++I) {
        // A quarter each are 32-bit integers, floats and numbers written as text. The last quarter
        // alternates between nulls (I % 8 is 3) and 64-bit integers (I % 8 is 7).
        switch (I % 4) {
            case 0:
                Values.push_back(Variant(int32_t(Random() % 1000)));
                break;
            case 1:
                Values.push_back(Variant(double(Random() % 1000) / 4));
                break;
            case 2:
                Values.push_back(Variant(KLIntToStrW(Random() % 1000)));
                break;
            default:
                Values.push_back(I % 8 == 3 ? Null() : Variant(int64_t(Random() % 1000)));
        }
    }
    for (auto _ : State) {
        // Each pass sorts a fresh copy, since sorting an already sorted list would measure
        // something else. The copying is timed as well.
        std::vector<Variant> Sorted = Values;
        std::stable_sort(Sorted.begin(), Sorted.end(), [](const Variant& A, const Variant& B) {
            // A pair counts as ordered only when the comparison succeeds and gives a negative
            // result. Otherwise neither goes before the other, just as for equal values, which the
            // stable sort leaves in input order.
            int32_t Res = 0;
            return TKLReportQueryProcessor::CompareVariantsEx(A, B, Res, false) && Res < 0;
        });
        benchmark::DoNotOptimize(Sorted.data());
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_SortByCompareVariantsEx)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
