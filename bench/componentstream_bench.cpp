// Benchmarks of component streaming and string lists: every stored table cell, rule and visualizer
// goes through the writer and the reader, and sorted string lists back the expression cache.
#include <benchmark/benchmark.h>

#include "rtl/KLComponentStream.h"
#include "rtl/KLStringList.h"

namespace {
class TBenchItem : public TCollectionItem {
    KL_DECLARE_CLASS(TBenchItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    // The starting values of Width and Visible repeat the defaults declared in the property list
    // below; change them together.
    int Width = 0;
    double Ratio = 0;
    UnicodeString DataQuery;
    Variant Value;
    bool Visible = true;
};
// Ties each property name to its member. A new member needs a line here to be among the declared
// properties.
KL_IMPLEMENT_CLASS(TBenchItem, TCollectionItem) {
    P.Prop("Width", &TBenchItem::Width).Default(0);
    P.Prop("Ratio", &TBenchItem::Ratio);
    P.Prop("DataQuery", &TBenchItem::DataQuery);
    P.Prop("Value", &TBenchItem::Value);
    P.Prop("Visible", &TBenchItem::Visible).Default(true);
}

// Appends Count items whose values vary with the index. Item 27 gets Width 27, Ratio 13.5, a query
// ending in "b", Value 27000 and Visible false.
void Fill(TCollection& C, int Count) {
    for (int I = 0; I < Count; ++I) {
        // The cast holds only because the callers create the collection with TBenchItem's class.
        auto* Item = static_cast<TBenchItem*>(C.Add());
        Item->Width = I;
        Item->Ratio = I * 0.5;
        Item->DataQuery = u"orders, customer=" + UnicodeString(1, char16_t(u'a' + I % 26));
        Item->Value = int64_t(I) * 1000;
        Item->Visible = I % 2 == 0;
    }
}

void BM_WriteCollection(benchmark::State& State) {
    TCollection C(TBenchItem::StaticClass());
    Fill(C, static_cast<int>(State.range(0)));
    for (auto _ : State) {
        // A new stream in each pass keeps the output from piling up; its growth is part of the
        // measured time.
        TMemoryStream S;
        TWriter(S).WriteCollection(C);
        benchmark::DoNotOptimize(S.Size());
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_WriteCollection)->Arg(100)->Arg(10000);

void BM_ReadCollection(benchmark::State& State) {
    TCollection C(TBenchItem::StaticClass());
    Fill(C, static_cast<int>(State.range(0)));
    TMemoryStream S;
    // The temporary writer is destroyed at the end of this statement, before anything reads the
    // stream.
    TWriter(S).WriteCollection(C);
    TCollection Target(TBenchItem::StaticClass());
    for (auto _ : State) {
        // The previous pass left the position behind the data it read, so each pass has to rewind
        // first.
        S.SetPosition(0);
        TReader(S).ReadCollection(Target);
        benchmark::DoNotOptimize(Target.Count());
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_ReadCollection)->Arg(100)->Arg(10000);

void BM_SortedStringListAddFind(benchmark::State& State) {
    for (auto _ : State) {
        TStringList L;
        L.SetSorted(true);
        // The letters run from "A" to "r", so both cases occur: "field_A_a" and "field_a_a" differ
        // only by case and must stay distinct.
        L.SetCaseSensitive(true);
        // The first letter changes with every string and the last one every 50, so names repeat
        // only from 1300 on. The name looked up below is number 110: 10 gives "K" and 2 gives "c".
        for (int I = 0; I < State.range(0); ++I)
            L.Add(u"field_" + UnicodeString(1, char16_t(u'A' + I % 50)) + u"_" +
                  UnicodeString(1, char16_t(u'a' + I / 50 % 26)));
        int Index;
        benchmark::DoNotOptimize(L.Find(u"field_K_c", Index));
    }
    // Counts the additions; the single lookup is not an item.
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_SortedStringListAddFind)->Arg(1000);
}  // namespace

BENCHMARK_MAIN();
