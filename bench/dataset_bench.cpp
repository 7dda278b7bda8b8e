// Benchmarks of the database layer: opening a SQLite query (which buffers every row) and walking it
// with typed reads, by row count; opening a report's table and reading its texts; walking a memory
// dataset for comparison.
#include <benchmark/benchmark.h>

#include "db/KLMemDataSet.h"
#include "db/KLSQLiteDataSet.h"

namespace {

// A database of one table t, made by Create, filled with Rows rows of the values Select gives for each
// x from 1.
std::unique_ptr<TKLSQLiteConnection> MakeTable(const char16_t* Create, const char16_t* Select, int Rows) {
    return TKLSQLiteConnection::CreateFromScript(
        UnicodeString(Create) +
        u";WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " + KLIntToStrW(Rows) +
        u") INSERT INTO t SELECT " + Select + u" FROM n;");
}

std::unique_ptr<TKLSQLiteConnection> MakeDatabase(int Rows) {
    return MakeTable(u"CREATE TABLE t(id INTEGER, name TEXT, price REAL, day DATE)",
                     u"x, 'item ' || x, x * 0.5, date('2024-01-01', '+' || (x % 365) || ' days')", Rows);
}

// The rows of a report's table: a key, two texts, an amount and a day kept as text.
std::unique_ptr<TKLSQLiteConnection> MakeReportTable(int Rows) {
    return MakeTable(u"CREATE TABLE t(Id INTEGER PRIMARY KEY, Name TEXT, City TEXT, Amount REAL, Day TEXT)",
                     u"x, 'Name ' || (x % 97) || ' Surname', 'City ' || (x % 13), x * 1.25, "
                     u"date('2026-01-01', '+' || (x % 365) || ' days')",
                     Rows);
}

// A dataset that tells what its buffered records take.
class TMeasuredDataSet : public TKLSQLiteDataSet {
public:
    size_t RecordBytes() const { return Records().MemoryBytes(); }
};

// Makes Data show the table t of Db.
void ShowTable(TKLSQLiteDataSet& Data, TKLSQLiteConnection& Db) {
    Data.SetConnection(&Db);
    Data.SetTableName(u"t");
}

// Opening (every row read and kept) and walking with typed reads.
void BM_SQLiteOpenAndWalk(benchmark::State& State) {
    auto Db = MakeDatabase(static_cast<int>(State.range(0)));
    TKLSQLiteDataSet Data;
    ShowTable(Data, *Db);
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

// Opening the report's table alone; BytesPerRecord is the memory its buffered records take a record.
void BM_SQLiteOpenReportTable(benchmark::State& State) {
    auto Db = MakeReportTable(static_cast<int>(State.range(0)));
    TMeasuredDataSet Data;
    ShowTable(Data, *Db);
    for (auto _ : State) {
        Data.Open();
        benchmark::DoNotOptimize(Data.RecordCount());
        State.counters["BytesPerRecord"] = static_cast<double>(Data.RecordBytes()) / Data.RecordCount();
        Data.Close();
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_SQLiteOpenReportTable)->Arg(100000);

// Reading the three texts of every row of the report's table.
void BM_SQLiteTextWalk(benchmark::State& State) {
    auto Db = MakeReportTable(100000);
    TKLSQLiteDataSet Data;
    ShowTable(Data, *Db);
    Data.Open();
    TField* Texts[] = {&Data.FieldByName(u"Name"), &Data.FieldByName(u"City"), &Data.FieldByName(u"Day")};
    for (auto _ : State) {
        size_t Units = 0;
        for (Data.First(); !Data.Eof(); Data.Next())
            for (TField* Field : Texts) Units += Field->AsString().size();
        benchmark::DoNotOptimize(Units);
    }
    State.SetItemsProcessed(State.iterations() * 300000);
}
BENCHMARK(BM_SQLiteTextWalk);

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
