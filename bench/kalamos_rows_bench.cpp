// Generating a table one row at a time, as a report does: a template row is saved once, and for each
// record an empty row is inserted before the footer and the template pasted into it. The time per
// row must not grow with the table, so the whole run stays linear in the row count. The same for a
// document body repeated per record. ReportRowMemory tells what a generated row of a report table
// keeps in memory.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

#include "KLBenchSupport.h"
#include "KLReportTable.h"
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

// The heap in use, allocator overhead included.
size_t HeapInUse() {
    const struct mallinfo2 Info = mallinfo2();
    return Info.uordblks + Info.hblkhd;
}

// Generating a report table of 5 columns as a report does (the template row read once, pasted into a
// new row per record, each cell then given its record's text) and keeping it: "heap_bytes_per_row" is
// the heap the rows hold afterwards, per row; "peak_rss_MB" the process's high-water mark.
void ReportRowMemory(benchmark::State& State) {
    const int Rows = int(State.range(0));
    size_t RowsBytes = 0;
    for (auto _ : State) {
        State.PauseTiming();
        auto Style = std::make_unique<TKLStyle>();
        auto Doc = std::make_unique<TCustomKLData>(Style.get());
        auto* Table = static_cast<TKLReportTableItemInfo*>(
            Doc->InsertItemAt(0, std::make_unique<TKLReportTableItemInfo>(3, 5, Doc.get())));
        const char16_t* Fields[] = {u"{Id}", u"{Name}", u"{City}", u"{Amount}", u"{Day}"};
        for (int c = 0; c < 5; ++c) {
            Table->GetCells(1, c)->Clear();
            Table->GetCells(1, c)->AddNL(Fields[c], 0, 0);
        }
        std::unique_ptr<TKLTableBlock> Block = Table->ReadBlock(Table->SaveRowsToString(1, 1));
        const size_t Before = HeapInUse();
        State.ResumeTiming();
        for (int i = 0; i < Rows; ++i) {
            const int Row = 2 + i;
            Table->InsertRows(Row, 1);
            Table->PasteBlock(*Block, Row, 0, true);
            const UnicodeString N = UTF8ToUnicode(std::to_string(i + 1));
            const UnicodeString Texts[] = {N, u"Greta Hugo", u"Oslo", N + u".25", u"2026-05-17"};
            for (int c = 0; c < 5; ++c) Table->GetCells(Row, c)->SetItemTextW(0, Texts[c]);
        }
        State.PauseTiming();
        RowsBytes = HeapInUse() - Before;
        Doc.reset();
        State.ResumeTiming();
    }
    State.counters["heap_bytes_per_row"] = double(RowsBytes) / Rows;
    State.counters["peak_rss_MB"] = KLBenchPeakRSSMegabytes();
    State.SetComplexityN(Rows);
    State.SetItemsProcessed(State.iterations() * Rows);
}
BENCHMARK(ReportRowMemory)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return KLBenchMain(argc, argv);
}
