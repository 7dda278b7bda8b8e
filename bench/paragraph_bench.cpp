// One long paragraph: many fields (failing ones, and values holding a line break), many "{{" escapes,
// deeply nested conditional blocks and blocks without endif; and many paragraphs that each open a
// block without endif. The time per element must not grow with their number, so the passes over a
// paragraph stay linear (the fitted complexity is printed). An error handler sees the whole document
// at each error, so failing fields cost the length of the paragraph each when one is set that reads
// the document; a handler that only counts (as klreport's) keeps them linear.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "KLReportGenerator.h"
#include "QuillonStartup.h"
#include "kalamos/KLControl.h"

namespace {

// No error handler; one that reads the document; one that only counts (HandlersReadDocument false).
enum TKLBenchHandler { klbhNone, klbhOnError, klbhCounting };

// Runs a document of Paragraphs paragraphs; each holds Count units followed by Count tails.
void RunDocument(benchmark::State& State, int Paragraphs, int Count, const UnicodeString& Unit,
                 const UnicodeString& Tail, TKLBenchHandler Handler) {
    QuillonStartup();
    UnicodeString Text;
    for (int I = 0; I < Count; ++I) Text += Unit;
    for (int I = 0; I < Count && !Tail.empty(); ++I) Text += Tail;
    for (auto _ : State) {
        State.PauseTiming();
        TCustomKalamos Control(nullptr);
        TCustomKLData& Data = Control.GetKLData();
        Data.SetFlags(kldfRootDocument);
        for (int P = 0; P < Paragraphs; ++P) Data.AddNL(Text, 0, 0);
        TKLReportGenerator Generator(nullptr);
        Generator.Variables().Add(u"Two=a\r\nb");
        Generator.HandlersReadDocument = Handler != klbhCounting;
        if (Handler != klbhNone)
            Generator.OnError = [](TCustomKLReportGenerator*, TKLReportGeneratorError, const UnicodeString&,
                                   TObject*, bool& Proceed) { Proceed = true; };
        State.ResumeTiming();
        benchmark::DoNotOptimize(Generator.Execute(Control, false));
        benchmark::DoNotOptimize(Data.ItemCount());
    }
    State.SetComplexityN(std::max(Paragraphs, Count));
    State.SetItemsProcessed(State.iterations() * std::max(Paragraphs, Count));
}

// One paragraph of State.range(0) units, then as many tails.
void RunParagraph(benchmark::State& State, const UnicodeString& Unit, const UnicodeString& Tail = u"",
                  TKLBenchHandler Handler = klbhOnError) {
    RunDocument(State, 1, int(State.range(0)), Unit, Tail, Handler);
}

void FailingFields(benchmark::State& State) {
    RunParagraph(State, u"{=1/0} ", u"", klbhNone);
}
void FailingFieldsSeenByHandler(benchmark::State& State) {
    RunParagraph(State, u"{=1/0} ");
}
void FailingFieldsCountedByHandler(benchmark::State& State) {
    RunParagraph(State, u"{=1/0} ", u"", klbhCounting);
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
void UnmatchedAcrossParagraphs(benchmark::State& State) {
    RunDocument(State, int(State.range(0)), 1, u"{$if 1=1}a", u"", klbhOnError);
}

}  // namespace

BENCHMARK(FailingFields)->RangeMultiplier(2)->Range(1250, 20000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(FailingFieldsSeenByHandler)
    ->RangeMultiplier(2)
    ->Range(1000, 16000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FailingFieldsCountedByHandler)
    ->RangeMultiplier(2)
    ->Range(1250, 20000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LineBreakValues)
    ->RangeMultiplier(2)
    ->Range(1250, 20000)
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
BENCHMARK(UnmatchedAcrossParagraphs)
    ->RangeMultiplier(2)
    ->Range(500, 4000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
