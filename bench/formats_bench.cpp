// Saving and reading a long table in the document formats: a table of N rows by 4 columns is saved as
// DOCX, RTF and HTML (whole, and streamed to a sink that keeps nothing), and the DOCX package read back.
// Every step is one pass over the content, so the time per row must stay flat as the table grows. DOCX is
// saved with the rows written on the calling thread and on threads; the deflate of a long document part
// is measured alone for 1 to 8 workers.
#include <benchmark/benchmark.h>

#include <string>

#include "kalamos/KLDOCXExport.h"
#include "kalamos/KLDOCXReader.h"
#include "kalamos/KLHTMLExport.h"
#include "kalamos/KLRTFExport.h"
#include "kalamos/KLDeflateBlocks.h"
#include "kalamos/KLTable.h"

namespace {

struct TLongTable {
    TKLStyle Style;
    TCustomKLData Doc{&Style};
    explicit TLongTable(int Rows) {
        auto T = std::make_unique<TKLTableItemInfo>(Rows, 4, &Doc);
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < 4; ++c)
                T->GetCells(r, c)->AddNL(UTF8ToUnicode("value " + std::to_string(r * 4 + c)), 0, 0);
        T->GetCells(0, 0)->Color = 0x336699;
        Doc.InsertItemAt(0, std::move(T));
    }
};

void SaveDocX(benchmark::State& State) {
    TLongTable T(int(State.range(0)));
    size_t Size = 0;
    for (auto _ : State) {
        TKLDocXSavingData D;
        D.DeflateLevel = int(State.range(1));
        D.RowWorkers = int(State.range(2));
        Size = KLSaveDocX(T.Doc, D).size();
    }
    State.counters["bytes"] = double(Size);
    State.SetComplexityN(State.range(0));
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
// Rows, deflate level, threads writing the rows (0: by the cores). The time is the wall's: the rows and
// the deflate are shared among threads.
BENCHMARK(SaveDocX)
    ->ArgsProduct({{1000, 10000, 100000}, {1, 3, 6}, {1, 0}})
    ->Complexity(benchmark::oN)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void SaveRTF(benchmark::State& State) {
    TLongTable T(int(State.range(0)));
    for (auto _ : State) benchmark::DoNotOptimize(KLSaveRTF(T.Doc).size());
    State.SetComplexityN(State.range(0));
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(SaveRTF)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void SaveHTML(benchmark::State& State) {
    TLongTable T(int(State.range(0)));
    size_t Size = 0;
    for (auto _ : State) {
        TKLHTMLSavingData D;
        Size = KLSaveHTML(T.Doc, D, u"t").size();
    }
    State.counters["bytes"] = double(Size);
    State.SetComplexityN(State.range(0));
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(SaveHTML)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// The page handed on in slices, as klreport writes it to its file: only a slice is held at a time.
void SaveHTMLStreamed(benchmark::State& State) {
    TLongTable T(int(State.range(0)));
    size_t Size = 0;
    for (auto _ : State) {
        TKLHTMLSavingData D;
        Size = 0;
        KLSaveHTML(T.Doc, D, u"t", [&Size](std::string_view Slice) { Size += Slice.size(); });
    }
    State.counters["bytes"] = double(Size);
    State.SetComplexityN(State.range(0));
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(SaveHTMLStreamed)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void ReadDocX(benchmark::State& State) {
    TLongTable T(int(State.range(0)));
    std::string Package = KLSaveDocX(T.Doc);
    for (auto _ : State) {
        TKLStyle Style;
        TCustomKLData Doc(&Style);
        KLLoadDocX(Doc, Package);
        benchmark::DoNotOptimize(Doc.ItemCount());
    }
    State.SetComplexityN(State.range(0));
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(ReadDocX)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// 64 MiB of table markup through the block deflate at level 3, handed over in 1 MiB slices as the DOCX
// writer does; wall time is what the workers save (the calling thread's CPU time drops with them).
void DeflateBlocks(benchmark::State& State) {
    std::string Text;
    for (int i = 0; Text.size() < (size_t(64) << 20); ++i)
        Text += "<w:tr><w:tc><w:p><w:r><w:t xml:space=\"preserve\">value " + std::to_string(i) +
                "</w:t></w:r></w:p></w:tc></w:tr>";
    size_t Size = 0;
    for (auto _ : State) {
        std::string Out;
        TKLDeflateBlocks D(Out, 3, TKLDeflateBlockOptions{int(State.range(0))});
        for (size_t At = 0; At < Text.size(); At += size_t(1) << 20)
            D.Write(std::string_view(Text).substr(At, size_t(1) << 20));
        benchmark::DoNotOptimize(D.Finish());
        Size = Out.size();
    }
    State.counters["bytes"] = double(Size);
    State.SetBytesProcessed(State.iterations() * int64_t(Text.size()));
}
BENCHMARK(DeflateBlocks)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
