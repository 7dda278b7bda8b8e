// Layout and printing of a table report: the shape of the generated 5-column table report (a title,
// a heading row and one row per record) with 10,000 and 100,000 records, laid out on A4 pages and
// printed to PDF. The time per record must stay flat from 10,000 to 100,000 records: layout,
// pagination and printing grow linearly with the document.
//
// "peak_rss_MB" is the process's resident high-water mark after the run. It only grows, so run one
// benchmark and size at a time (--benchmark_filter) to read the peak of that run alone.

#include <memory>
#include <string>

#include "kalamos/KLControl.h"
#include "kalamos/KLPrint.h"
#include "kalamos/KLTable.h"
#include "KLBenchSupport.h"

namespace {

const char16_t* const Cities[] = {u"Vienna", u"Bologna", u"Porto", u"Lyon", u"Nantes", u"Lisbon"};

// The report as the generator makes it from the table template of bench/reportrun_bench.cpp.
std::unique_ptr<TCustomKalamos> MakeReport(int Records) {
    auto Control = std::make_unique<TCustomKalamos>(nullptr);
    TCustomKLData& Data = Control->GetKLData();
    Data.AddNL(u"Rows", 0, 0);
    auto Table = std::make_unique<TKLTableItemInfo>(Records + 1, 5, &Data);
    const char16_t* const Heading[] = {u"Id", u"Name", u"City", u"Amount", u"Day"};
    for (int c = 0; c < 5; ++c) Table->GetCells(0, c)->AddNL(Heading[c], 0, 0);
    for (int r = 1; r <= Records; ++r) {
        const std::string Id = std::to_string(r);
        const std::string Amount = std::to_string(r * 37 % 100000 / 100) + "." + std::to_string(r % 90 + 10);
        const UnicodeString Cells[] = {UTF8ToUnicode(Id), UTF8ToUnicode("Customer " + Id), Cities[r % 6],
                                       UTF8ToUnicode(Amount),
                                       UTF8ToUnicode("2026-01-" + std::to_string(r % 28 + 1))};
        for (int c = 0; c < 5; ++c) Table->GetCells(r, c)->AddNL(Cells[c], 0, 0);
    }
    Data.AddItem(u"", std::move(Table));
    return Control;
}

// Layout and pagination for a PDF device, without painting.
void BM_LayoutTableReport(benchmark::State& State) {
    const int Records = int(State.range(0));
    auto Report = MakeReport(Records);
    int Pages = 0;
    for (auto _ : State) {
        TKLPrintLayout Print(Report->GetKLData(), KLPDFDevicePpi);
        Pages = Print.PageCount();
    }
    State.counters["pages"] = Pages;
    State.counters["peak_rss_MB"] = KLBenchPeakRSSMegabytes();
    State.SetItemsProcessed(State.iterations() * Records);
    State.SetComplexityN(Records);
}

// Layout, pagination and every page painted into the PDF.
void BM_PrintTableReportToPDF(benchmark::State& State) {
    const int Records = int(State.range(0));
    auto Report = MakeReport(Records);
    size_t Bytes = 0;
    for (auto _ : State) {
        std::string Pdf = KLPrintToPDF(Report->GetKLData());
        Bytes = Pdf.size();
    }
    State.counters["pages"] = TKLPrintLayout(Report->GetKLData(), KLPDFDevicePpi).PageCount();
    State.counters["pdf_MB"] = double(Bytes) / 1048576.0;
    State.counters["peak_rss_MB"] = KLBenchPeakRSSMegabytes();
    State.SetItemsProcessed(State.iterations() * Records);
    State.SetComplexityN(Records);
}

#define KL_PRINT_SIZES Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)
BENCHMARK(BM_LayoutTableReport)->KL_PRINT_SIZES;
BENCHMARK(BM_PrintTableReportToPDF)->KL_PRINT_SIZES;

}  // namespace

int main(int argc, char** argv) {
    return KLBenchMain(argc, argv);
}
