// Benchmarks of the runtime's per-value work: number and date texts, locale comparison of names,
// and variant arithmetic, which a report run does once or more for every field it fills.
#include <benchmark/benchmark.h>

#include "rtl/DateFormat.h"
#include "rtl/KLFormat.h"
#include "rtl/KLStrings.h"
#include "rtl/NumberFormat.h"
#include "rtl/Variant.h"

namespace {

void BM_FormatFloatGrouped(benchmark::State& State) {
    double V = 1234567.891;
    // V stays positive, so the first of the three sections formats every value; the start value
    // gives 1,234,567.89.
    for (auto _ : State) {
        benchmark::DoNotOptimize(FormatFloat(u"#,##0.00;(#,##0.00);'zero'", V));
        V += 0.37;
    }
}
BENCHMARK(BM_FormatFloatGrouped);

void BM_FloatToStr(benchmark::State& State) {
    double V = 0.1;
    for (auto _ : State) {
        benchmark::DoNotOptimize(FloatToStr(V));
        // A factor instead of a step changes the digits on every pass and the magnitude slowly,
        // tenfold in about 23,000 passes.
        V *= 1.0001;
    }
}
BENCHMARK(BM_FloatToStr);

void BM_FormatDateTime(benchmark::State& State) {
    // Day 46383 is December 27, 2026, and .25 is 6:00 in the morning.
    TDateTime V = 46383.25;
    for (auto _ : State) {
        benchmark::DoNotOptimize(FormatDateTime(u"dddd, mmmm d, yyyy hh:nn:ss", V));
        // 0.001 of a day is 86.4 seconds, so the time text changes on every pass and the date
        // after some hundreds.
        V += 0.001;
    }
}
BENCHMARK(BM_FormatDateTime);

void BM_StrToDateTime(benchmark::State& State) {
    for (auto _ : State) benchmark::DoNotOptimize(StrToDateTime(u"12/27/2026 2:05:09 PM"));
}
BENCHMARK(BM_StrToDateTime);

void BM_AnsiCompareText(benchmark::State& State) {
    // The names differ only in case, so no earlier letter can decide the result.
    for (auto _ : State) benchmark::DoNotOptimize(AnsiCompareText(u"CustomerName", u"customername"));
}
BENCHMARK(BM_AnsiCompareText);

void BM_VariantSum(benchmark::State& State) {
    for (auto _ : State) {
        Variant Sum(0);
        // One iteration is 100 products and 100 additions; the sum starts as an integer and ends
        // as 2.5 * 4950 = 12375.
        for (int I = 0; I < 100; ++I) Sum += Variant(I) * Variant(2.5);
        benchmark::DoNotOptimize(Sum);
    }
}
BENCHMARK(BM_VariantSum);

void BM_KLFormatW(benchmark::State& State) {
    for (auto _ : State)
        benchmark::DoNotOptimize(
            KLFormatW(u"invalid value for %s in row %d", {Variant(u"{Price}"), Variant(42)}));
}
BENCHMARK(BM_KLFormatW);

}  // namespace

BENCHMARK_MAIN();
