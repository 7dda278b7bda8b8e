// A report repeated per root record: each record gets a copy of the body with a data field, a
// formatted number, an expression and a conditional block. The time per record must not grow with
// the record count, so the run stays linear.
#include <benchmark/benchmark.h>

#include <memory>

#include "KLReportDataProvider.h"
#include "KLReportDocObject.h"
#include "KLReportGenerator.h"
#include "QuillonStartup.h"
#include "kalamos/KLControl.h"

namespace {

// Count records of a text field "Name" and a float field "Amount".
class TRecords : public TKLReportQueryProcessor {
public:
    explicit TRecords(int ACount) : Count(ACount) {}
    bool Execute() override { return true; }
    int32_t GetRecordCount() override { return Count; }
    // Rewinds and tests in one expression; with no records it returns false.
    bool MoveToFirstRecord() override { return (Cur = 0) < Count; }
    // On the last record this returns false and leaves Cur there, because the increment runs only
    // when a next record exists. The test after the increment is always true. With 3 records Cur
    // goes 0, 1, 2 and stays at 2.
    bool MoveToNextRecord() override { return Cur + 1 < Count && ++Cur > 0; }
    bool MoveBy(uint32_t Distance) override { return (Cur += int(Distance)) < Count; }
    // Names must match exactly, case included; an unknown name gives a null handle.
    TKLFieldHandle GetField(const UnicodeString& Name) override {
        return Name == u"Name" ? KLIndexToHandle(0) : Name == u"Amount" ? KLIndexToHandle(1) : nullptr;
    }
    TKLFieldHandle GetField(int32_t Index) override { return KLIndexToHandle(Index); }
    TKLReportFieldType GetFieldType(TKLFieldHandle F) override {
        return KLHandleToIndex(F) == 0 ? klrftText : klrftFloat;
    }
    UnicodeString GetFieldName(TKLFieldHandle F) override {
        return KLHandleToIndex(F) == 0 ? u"Name" : u"Amount";
    }
    // The field is ignored: the text depends on the current record alone.
    UnicodeString GetAsString(TKLFieldHandle) override { return u"customer " + KLIntToStrW(Cur); }
    // Record 8 gives exactly 10 and record 9 gives 11.25, so the template's test for amounts above
    // 10 first holds at record 9, and both branches are used.
    long double GetAsFloat(TKLFieldHandle) override { return Cur * 1.25; }
    bool IsFieldEmpty(TKLFieldHandle) override { return false; }
    int32_t GetFieldCount() override { return 2; }

private:
    int Count, Cur = 0;
};

class TProvider : public TKLReportDataProvider {
public:
    explicit TProvider(int ACount) : TKLReportDataProvider(nullptr), Count(ACount) {}
    // The query text is ignored. Each call returns a new processor placed at record 0, so no
    // position is shared between queries.
    std::unique_ptr<TKLReportQueryProcessor> CreateQueryProcessor(const UnicodeString&) override {
        return std::make_unique<TRecords>(Count);
    }
    int Count;
};

void RootRecords(benchmark::State& State) {
    // The stock main at the end does not start the library, so it is started here, before the
    // first control is made.
    QuillonStartup();
    const int Records = int(State.range(0));
    for (auto _ : State) {
        // The template is rebuilt for every pass because the run works on the control's own
        // document; the pause keeps this out of the timing.
        State.PauseTiming();
        TCustomKalamos Control(nullptr);
        TCustomKLData& Data = Control.GetKLData();
        Data.SetFlags(kldfRootDocument);
        Data.AddNL(u"Report", 0, 0);
        Data.AddNL(u"{$header}", 0, 0);
        // For record 9 the name is "customer 9", the amount 11.25 and the expression 22.5.
        Data.AddNL(u"{Name}: {Amount \"#,##0.00\"} ({=Amount*2})", 0, 0);
        Data.AddNL(u"{$if Amount>10}large{$else}small{$endif}", 0, 0);
        Data.AddNL(u"{$footer}", 0, 0);
        Data.AddNL(u"End", 0, 0);
        KLReportSetRootDataQuery(Control, u"R", false);
        // Declared before the generator, which holds a pointer to it, so that it is destroyed
        // later.
        TProvider Provider(Records);
        TKLReportGenerator Generator(nullptr);
        Generator.SetDataProvider(&Provider);
        // The timer stays on until the end of the pass, so destroying the generator, the provider
        // and the finished document is timed too.
        State.ResumeTiming();
        benchmark::DoNotOptimize(Generator.Execute(Control, false));
        benchmark::DoNotOptimize(Data.ItemCount());
    }
    // Gives the linear fit its N, the record count; without it the complexity request below has
    // nothing to fit against.
    State.SetComplexityN(Records);
    State.SetItemsProcessed(State.iterations() * Records);
}
// Runs 100, 1000 and 10000 records, a factor of ten apart, so that growth faster than linear shows
// in the fit.
BENCHMARK(RootRecords)
    ->RangeMultiplier(10)
    ->Range(100, 10000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
