// Benchmarks of the expression engine as a report run uses it: the same field expressions evaluated
// once per record from the calculator's cache, against parsing each time, and a cache holding many
// distinct texts.
#include <benchmark/benchmark.h>

#include <string>

#include "KLReportExprCalculator.h"

namespace {

const UnicodeString Expression =
    u"if(Price * Quantity > 1000, round(Price * Quantity * 0.95, 2), Price * Quantity)";

bool Identifier(const UnicodeString& S, TObject*, Variant& V, int&) {
    V = S == u"Price" ? Variant(12.5) : Variant(97);
    return true;
}

void BM_CachedEvaluation(benchmark::State& State) {
    TKLExpressionCalculator Calc(nullptr, nullptr, Identifier, nullptr, nullptr);
    Variant Res;
    for (auto _ : State) {
        Calc.Execute(Expression, Res);
        benchmark::DoNotOptimize(Res);
    }
}
BENCHMARK(BM_CachedEvaluation);

void BM_ParseAndEvaluate(benchmark::State& State) {
    Variant Res;
    for (auto _ : State) {
        TKLExpressionCalculator Calc(nullptr, nullptr, Identifier, nullptr, nullptr);
        Calc.Execute(Expression, Res);
        benchmark::DoNotOptimize(Res);
    }
}
BENCHMARK(BM_ParseAndEvaluate);

// Lookups in a cache of N distinct texts.
void BM_CacheOfManyTexts(benchmark::State& State) {
    TKLExpressionCalculator Calc(nullptr, nullptr, Identifier, nullptr, nullptr);
    std::vector<UnicodeString> Texts;
    for (int I = 0; I < State.range(0); ++I) Texts.push_back(u"Price + " + UTF8ToUnicode(std::to_string(I)));
    Variant Res;
    for (const UnicodeString& Text : Texts) Calc.Execute(Text, Res);
    size_t I = 0;
    for (auto _ : State) {
        Calc.Execute(Texts[I++ % Texts.size()], Res);
        benchmark::DoNotOptimize(Res);
    }
}
BENCHMARK(BM_CacheOfManyTexts)->Arg(10)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
