// Benchmarks of the database layer: opening a SQLite query (which buffers every row) and walking it
// with typed reads, by row count; walking a memory dataset for comparison.
#include <benchmark/benchmark.h>

#include "db/KLMemDataSet.h"
#include "db/KLSQLiteDataSet.h"

namespace {

std::unique_ptr<TKLSQLiteConnection> MakeDatabase(int Rows) {
    return TKLSQLiteConnection::CreateFromScript(
        u"CREATE TABLE t(id INTEGER, name TEXT, price REAL, day DATE);"
        u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " +
        KLIntToStrW(Rows) +
        u") INSERT INTO t SELECT x, 'item ' || x, x * 0.5, date('2024-01-01', '+' || (x % 365) || ' days') "
        u"FROM n;");
}

void BM_SQLiteOpenAndWalk(benchmark::State& State) {
    auto Db = MakeDatabase(static_cast<int>(State.range(0)));
    TKLSQLiteDataSet Data;
    Data.SetConnection(Db.get());
    Data.SetTableName(u"t");
    for (auto _ : State) {
        Data.Open();
        TField& Name = Data.FieldByName(u"name");
        TField& Day = Data.FieldByName(u"day");
        double Sum = 0;
        for (Data.First(); !Data.Eof(); Data.Next()) Sum += Name.AsString().size() + Day.AsDateTime();
        benchmark::DoNotOptimize(Sum);
        Data.Close();
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_SQLiteOpenAndWalk)->Arg(1000)->Arg(100000);

void BM_MemWalk(benchmark::State& State) {
    TKLMemDataSet Data;
    Data.AddFieldDef(u"id", ftInteger);
    Data.AddFieldDef(u"name", ftWideString);
    for (int I = 0; I < State.range(0); ++I) Data.AppendRecord({I, u"item"});
    Data.Open();
    TField& Id = Data.FieldByName(u"id");
    for (auto _ : State) {
        int64_t Sum = 0;
        for (Data.First(); !Data.Eof(); Data.Next()) Sum += Id.AsInteger();
        benchmark::DoNotOptimize(Sum);
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_MemWalk)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
