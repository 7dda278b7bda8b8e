// Benchmarks of cross-tab summaries: built-in aggregates and "median" over a filled matrix (random,
// sorted and constant values, the inputs that make naive sorts slow), and number words per value.
#include <benchmark/benchmark.h>

#include <random>

#include "KLReportFunctions.h"
#include "KLReportMedianCalculator.h"
#include "KLReportSpellNumber.h"
#include "KLReportValueFormat.h"

namespace {

// Rows of 100 columns, every fourth cell empty.
class TBenchMatrix : public IKLReportValueMatrix {
public:
    // BM_Median passes these as plain integers through its benchmark argument and casts them back,
    // so the values travel as numbers.
    enum TOrder { Random, Sorted, Constant };
    // The fixed seed gives the same random values in every run, so that timings can be compared.
    // 10000 cells make 100 full rows.
    TBenchMatrix(int Cells, TOrder Order) {
        std::mt19937 Generator(7);
        for (int I = 0; I < Cells; ++I) {
            if (I % 100 == 0) FRows.emplace_back();
            bool Filled = I % 4 != 3;
            // The index is taken before the value is appended, so it points at the value pushed
            // just below; -1 marks an empty cell. Cells 0 to 4 get the indexes 0, 1, 2, -1, 3.
            FRows.back().push_back(Filled ? int(FValues.size()) : -1);
            if (Filled)
                FValues.push_back(Variant(Order == Random   ? int(Generator() % 100000)
                                          : Order == Sorted ? I
                                                            : 5));
        }
    }
    // The column range is fixed at 0 to 99, so the cell count should be a multiple of 100;
    // otherwise the last row is shorter than the range says.
    void GetRange(int& R1, int& R2, int& C1, int& C2) override {
        R1 = 0, R2 = int(FRows.size()) - 1, C1 = 0, C2 = 99;
    }
    const TKLReportIntegerArray& GetIndexes(int Row) override { return FRows[Row]; }
    // One value list serves every field, and GetValueID maps every name to 0 to match.
    const TKLReportVariantArray& GetValues(int) override { return FValues; }
    TKLReportFieldType GetFieldType(int) override { return klrftInteger; }
    bool IsReady() override { return true; }
    int GetValueID(const UnicodeString&) override { return 0; }

private:
    std::vector<TKLReportIntegerArray> FRows;
    TKLReportVariantArray FValues;
};

// The first argument is the function and the second the number of cells. The matrix is built
// before the loop, so filling it is not timed.
void BM_Aggregate(benchmark::State& State) {
    TBenchMatrix Matrix(int(State.range(1)), TBenchMatrix::Random);
    auto Func = TKLReportFunction(State.range(0));
    for (auto _ : State) {
        Variant Res;
        benchmark::DoNotOptimize(CalculateAggregateFunction(Func, Matrix, 0, Res));
    }
    // Empty cells count as items too: 10000 cells hold 7500 values.
    State.SetItemsProcessed(State.iterations() * State.range(1));
}
BENCHMARK(BM_Aggregate)->ArgsProduct({{klrfSum, klrfAverage, klrfStDevS, klrfCount}, {10000}});

void BM_Median(benchmark::State& State) {
    TBenchMatrix Matrix(int(State.range(1)), TBenchMatrix::TOrder(State.range(0)));
    // One calculator serves all iterations, so its construction is not timed.
    TKLReportMedianCalculator Median;
    for (auto _ : State) {
        Variant Res;
        benchmark::DoNotOptimize(Median.CalculateFunction(u"median", Matrix, 0, Res));
    }
    State.SetItemsProcessed(State.iterations() * State.range(1));
}
BENCHMARK(BM_Median)->ArgsProduct({{TBenchMatrix::Random, TBenchMatrix::Sorted, TBenchMatrix::Constant},
                                   {10000}});

void BM_SpellCurrency(benchmark::State& State) {
    const char16_t* Languages[] = {u"en", u"ru", u"pt"};
    long double V = 1234567.89L;
    for (auto _ : State) {
        benchmark::DoNotOptimize(SpellCurrency(V, Languages[State.range(0)], u"", u""));
        // The step changes both the whole part and the hundredths, so each pass spells a new
        // number: 1234567.89, then 1234568.90.
        V += 1.01L;
    }
}
// The argument indexes Languages, so this range must follow the length of that array.
BENCHMARK(BM_SpellCurrency)->DenseRange(0, 2);

void BM_ProcessFloatFormat(benchmark::State& State) {
    for (auto _ : State) {
        // The format and both separators are set anew in each pass, so that every call starts from
        // the same input; building the string is part of the measured time.
        UnicodeString Fmt = u"[fmt,.][red]#,##0.00;[blue];[gray]0";
        TColor P, N, Z;
        char16_t Thousand = u',', Decimal = u'.';
        benchmark::DoNotOptimize(ProcessFloatFormatString(Fmt, P, N, Z, Thousand, Decimal));
    }
}
BENCHMARK(BM_ProcessFloatFormat);

}  // namespace

BENCHMARK_MAIN();
