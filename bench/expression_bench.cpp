// Benchmarks of the expression engine as a report run uses it: the same field expressions evaluated
// once per record from the calculator's cache, against parsing each time, and a cache holding many
// distinct texts. With muparser installed, the same arithmetic runs on it as the peer; the values
// change on every evaluation, so that neither engine can keep a result.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include "KLReportExprCalculator.h"

#ifdef QUILLON_BENCH_MUPARSER
#include <muParser.h>
#endif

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

// ---- side by side with the peer ------------------------------------------------------------------

// The arithmetic both engines understand, over the variables a, b, c, d and x1 .. x20.
const std::array<const char*, 4> PeerExpressions = {
    "a*b+c/(d-1)",
    "(a+b)*(c-d)/(a*a+1)",
    "sqrt(a*a+b*b)+abs(c-d)",
    "x1+x2+x3+x4+x5+x6+x7+x8+x9+x10+x11+x12+x13+x14+x15+x16+x17+x18+x19+x20",
};

// The variables' current values: a-d first, then x1 .. x20.
struct TPeerValues {
    std::array<double, 24> Values{2.5, 3,  7.25, 4,  1,  2,  3,  4,  5,  6,  7,  8,
                                  9,   10, 11,   12, 13, 14, 15, 16, 17, 18, 19, 20};
    // A new record: the first value of every group changes.
    void Next() {
        Values[0] = Values[0] < 100 ? Values[0] + 1 : 2.5;
        Values[4] = Values[0];
    }
};

// The slot of a variable name; -1 when there is none. The application's own lookup, kept trivial.
int SlotOf(const UnicodeString& Name) {
    if (Name.size() == 1 && Name[0] >= u'a' && Name[0] <= u'd') return Name[0] - u'a';
    if (Name.size() < 2 || Name[0] != u'x') return -1;
    int N = 0;
    for (size_t I = 1; I < Name.size(); ++I) N = N * 10 + (Name[I] - u'0');
    return N >= 1 && N <= 20 ? 3 + N : -1;
}

// A variable bound to its slot, as the peer binds variables to addresses.
class TSlotBinding : public IKLIdentifierBinding {
public:
    explicit TSlotBinding(const double* ASlot) : FSlot(ASlot) {}
    bool GetValue(TKLStackValue& V, int&) override {
        V.SetDouble(*FSlot);
        return true;
    }

private:
    const double* FSlot;
};

// The calculator on the peer's expressions; values read by name on every evaluation unless Bound.
void RunPeerExpression(benchmark::State& State, bool Bound) {
    TPeerValues Data;
    TKLExpressionCalculator Calc(
        nullptr, nullptr,
        [&Data](const UnicodeString& S, TObject*, Variant& V, int&) {
            const int Slot = SlotOf(S);
            if (Slot < 0) return false;
            V = Data.Values[Slot];
            return true;
        },
        nullptr, nullptr);
    if (Bound)
        Calc.SetIdentifierBinding(
            [&Data](const UnicodeString& S, TObject*) -> std::unique_ptr<IKLIdentifierBinding> {
                const int Slot = SlotOf(S);
                if (Slot < 0) return nullptr;
                return std::make_unique<TSlotBinding>(&Data.Values[Slot]);
            },
            nullptr);
    const UnicodeString Text = UTF8ToUnicode(PeerExpressions[State.range(0)]);
    Variant Res;
    for (auto _ : State) {
        Data.Next();
        if (!Calc.Execute(Text, Res)) State.SkipWithError("evaluation failed");
        benchmark::DoNotOptimize(Res);
    }
}

void BM_Quillon(benchmark::State& State) {
    RunPeerExpression(State, true);
}
BENCHMARK(BM_Quillon)->DenseRange(0, 3);

void BM_QuillonByName(benchmark::State& State) {
    RunPeerExpression(State, false);
}
BENCHMARK(BM_QuillonByName)->DenseRange(0, 3);

#ifdef QUILLON_BENCH_MUPARSER
void BM_MuParser(benchmark::State& State) {
    TPeerValues Data;
    mu::Parser Parser;
    for (const char* Name : {"a", "b", "c", "d"})
        Parser.DefineVar(Name, &Data.Values[SlotOf(UTF8ToUnicode(Name))]);
    for (int I = 1; I <= 20; ++I) Parser.DefineVar("x" + std::to_string(I), &Data.Values[3 + I]);
    Parser.SetExpr(PeerExpressions[State.range(0)]);
    double Res = 0;
    for (auto _ : State) {
        Data.Next();
        Res = Parser.Eval();
        benchmark::DoNotOptimize(Res);
    }
}
BENCHMARK(BM_MuParser)->DenseRange(0, 3);
#endif

}  // namespace

BENCHMARK_MAIN();
