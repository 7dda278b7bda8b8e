// Generating a table one row at a time, as a report does: a template row is saved once, and for each
// record an empty row is inserted before the footer and the template pasted into it. The time per
// row must not grow with the table, so the whole run stays linear in the row count. The same for a
// document body repeated per record.
#include <benchmark/benchmark.h>

#include "kalamos/KLData.h"
#include "kalamos/KLTable.h"

namespace {

void GenerateRows(benchmark::State& State) {
    const int Rows = int(State.range(0));
    for (auto _ : State) {
        State.PauseTiming();
        TKLStyle Style;
        TCustomKLData Doc(&Style);
        auto Owned = std::make_unique<TKLTableItemInfo>(3, 4, &Doc);
        TKLTableItemInfo* Table = static_cast<TKLTableItemInfo*>(Doc.InsertItemAt(0, std::move(Owned)));
        for (int c = 0; c < 4; ++c) Table->GetCells(1, c)->AddNL(u"{Field}", 0, 0);
        Table->MergeCells(0, 0, 4, 1);  // a heading across the table
        State.ResumeTiming();
        std::string Template = Table->SaveRowsToString(1, 1);
        for (int i = 0; i < Rows; ++i) {
            int Row = 2 + i;
            Table->InsertRows(Row, 1);
            Table->LoadFromStringEx(Template, Row, 0, true);
        }
        benchmark::DoNotOptimize(Table->GetRowCount());
    }
    State.SetComplexityN(Rows);
    State.SetItemsProcessed(State.iterations() * Rows);
}
BENCHMARK(GenerateRows)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Repeating a document body once per record: the body saved once in the native format and inserted
// before the footer for each record, as a report repeated per root record does.
void RepeatBody(benchmark::State& State) {
    const int Copies = int(State.range(0));
    for (auto _ : State) {
        State.PauseTiming();
        TKLStyle Style;
        TCustomKLData Doc(&Style);
        Doc.AddNL(u"Customer {Name}", 0, 0);
        Doc.AddNL(u" owes {Amount}", 0, -1);
        Doc.AddNL(u"footer", 0, 0);
        std::string Body = Doc.SaveKLFItemRangeToString(0, 1);
        State.ResumeTiming();
        TColor Color = clNone;
        for (int i = 0; i < Copies; ++i) Doc.InsertKLFFromString(Body, Doc.ItemCount() - 1, Color);
        benchmark::DoNotOptimize(Doc.ItemCount());
    }
    State.SetComplexityN(Copies);
    State.SetItemsProcessed(State.iterations() * Copies);
}
BENCHMARK(RepeatBody)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
