// Benchmarks of the shape renderer (every kind, and the largest point count drawn) on a real bitmap,
// and of handing out ids to a fresh collection of value ranges (each id is checked against its
// siblings, so the cost grows with the square of the count).
#include <benchmark/benchmark.h>

#include "KLReportShapes.h"
#include "KLReportValueRange.h"
#include "graphics/KLBitmap.h"
#include "graphics/KLCairoGraphicInterface.h"

namespace {

void DrawEveryKind(benchmark::State& State) {
    TBitmap Bitmap(128, 128);
    TKLCairoGraphicInterface GI;
    TKLGraphicContext* Context = GI.OpenContext(Bitmap.Canvas(), false);
    GI.SetPen(Context, clBlack, 1, psSolid);
    GI.SetFill(Context, clRed, 255);
    for (auto _ : State)
        for (int Kind = 0; Kind < KLRShapeCount; Kind++)
            DrawShape(&GI, Context, TKLReportShape(Kind), TRect(0, 0, 128, 128), 50, 7, 15);
    GI.CloseContext(Context, false);
    State.SetItemsProcessed(State.iterations() * KLRShapeCount);
}
BENCHMARK(DrawEveryKind);

void DrawStarOfPoints(benchmark::State& State) {
    TBitmap Bitmap(256, 256);
    TKLCairoGraphicInterface GI;
    TKLGraphicContext* Context = GI.OpenContext(Bitmap.Canvas(), false);
    GI.SetFill(Context, clRed, 255);
    for (auto _ : State)
        DrawShape(&GI, Context, klrshStar, TRect(0, 0, 256, 256), 50, int(State.range(0)), 0);
    GI.CloseContext(Context, false);
}
BENCHMARK(DrawStarOfPoints)->Arg(5)->Arg(100)->Arg(KLRMaxShapePointCount);

void IdsForFreshCollection(benchmark::State& State) {
    for (auto _ : State) {
        State.PauseTiming();
        TKLReportCustomValueVisualizerCollection Ranges(nullptr,
                                                        TKLReportCustomValueVisualizerBase::StaticClass());
        for (int I = 0; I < State.range(0); I++) Ranges.Add();
        State.ResumeTiming();
        benchmark::DoNotOptimize(Ranges.FindById(1));
    }
}
BENCHMARK(IdsForFreshCollection)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
