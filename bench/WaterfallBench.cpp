// The Waterfall Plot over record 100's 567 averages (566 strips of 2 x 274 vertices) at 800 x 600, through
// the module as the cardivue program loads it: one frame as a turn of the surface asks for it (the view
// invalidated, painted and its image swapped into the window), and a print into a PDF page (the context
// dropped, the picture rendered at two fifths of the page's rectangle and stretched onto it, the context
// made again at the next frame). Proposed targets: a frame under 60 ms; the print's is set from its first
// figure.
#include "ViewBenchFixture.h"

#include "platform/win32/Paint.h"
#include "platform/win32/Window.h"

#include <benchmark/benchmark.h>

namespace {

// One session for the process: the module is loaded once.
struct Waterfall {
    viewbench::AnalysedRecord100 record;
    cli::OpenedView view;

    Waterfall()
    {
        if (record.ready)
            view = record.OpenView("waterfall");
    }
};

Waterfall& TheWaterfall()
{
    static Waterfall waterfall;
    return waterfall;
}

void WaterfallFrame(benchmark::State& state)
{
    Waterfall& w = TheWaterfall();
    if (!viewbench::Ready(state, w.record.ready))
        return;
    for (auto _ : state) {
        // As a mouse move or a key does: invalidated without erase, then painted.
        InvalidateRect(w.view.window, nullptr, FALSE);
        w.record.session.Pump();
    }
}
BENCHMARK(WaterfallFrame)->Unit(benchmark::kMillisecond);

void WaterfallPrintToPdf(benchmark::State& state)
{
    Waterfall& w = TheWaterfall();
    if (viewbench::Ready(state, w.record.ready))
        viewbench::PrintToPdf(state, w.record, w.view, "bench_waterfall.pdf");
}
BENCHMARK(WaterfallPrintToPdf)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
