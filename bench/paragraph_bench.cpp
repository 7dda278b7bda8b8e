// One long paragraph: many fields (failing ones, and values holding a line break), many "{{" escapes,
// deeply nested conditional blocks and blocks without endif. The time per element must not grow
// with their number, so the passes over a paragraph stay linear (the fitted complexity is printed).
#include <benchmark/benchmark.h>

#include <string>

#include "KLReportGenerator.h"
#include "QuillonStartup.h"
#include "kalamos/KLControl.h"

namespace {

void RunParagraph(benchmark::State& State, const UnicodeString& Unit, const UnicodeString& Tail = u"") {
    QuillonStartup();
    const int Count = int(State.range(0));
    UnicodeString Text;
    for (int I = 0; I < Count; ++I) Text += Unit;
    for (int I = 0; I < Count && !Tail.empty(); ++I) Text += Tail;
    for (auto _ : State) {
        State.PauseTiming();
        TCustomKalamos Control(nullptr);
        TCustomKLData& Data = Control.GetKLData();
        Data.SetFlags(kldfRootDocument);
        Data.AddNL(Text, 0, 0);
        TKLReportGenerator Generator(nullptr);
        Generator.Variables().Add(u"Two=a\r\nb");
        Generator.OnError = [](TCustomKLReportGenerator*, TKLReportGeneratorError, const UnicodeString&,
                               TObject*, bool& Proceed) { Proceed = true; };
        State.ResumeTiming();
        benchmark::DoNotOptimize(Generator.Execute(Control, false));
        benchmark::DoNotOptimize(Data.ItemCount());
    }
    State.SetComplexityN(Count);
    State.SetItemsProcessed(State.iterations() * Count);
}

void FailingFields(benchmark::State& State) {
    RunParagraph(State, u"{=1/0} ");
}
void LineBreakValues(benchmark::State& State) {
    RunParagraph(State, u"{%Two} ");
}
void Escapes(benchmark::State& State) {
    RunParagraph(State, u"{{x}} ");
}
void NestedConditions(benchmark::State& State) {
    RunParagraph(State, u"{$if 1=1}a", u"{$endif}");
}
void UnmatchedConditions(benchmark::State& State) {
    RunParagraph(State, u"{$if 1=1}a");
}

}  // namespace

BENCHMARK(FailingFields)->RangeMultiplier(2)->Range(1000, 16000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(LineBreakValues)
    ->RangeMultiplier(2)
    ->Range(1000, 16000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Escapes)->RangeMultiplier(4)->Range(1000, 64000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(NestedConditions)
    ->RangeMultiplier(2)
    ->Range(500, 4000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(UnmatchedConditions)
    ->RangeMultiplier(2)
    ->Range(500, 4000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
