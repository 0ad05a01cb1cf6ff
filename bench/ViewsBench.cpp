// The Averaging View and the Beat Classifier View over record 100 at 800 x 600, through the module as the
// cardivue program loads it: a full redraw of each view (every window of it repainted), and a print of the
// Averaging View into a PDF page. Proposed targets: a redraw under 16 ms, a print under 100 ms.
#include "ViewBenchFixture.h"

#include "platform/win32/Paint.h"
#include "platform/win32/Window.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// One session for the process: the module is loaded once.
struct Views {
    viewbench::AnalysedRecord100 record;
    cli::OpenedView averaging;
    cli::OpenedView classifier;

    Views()
    {
        if (!record.ready)
            return;
        averaging = record.OpenView("averaging");
        classifier = record.OpenView("classifier");
    }
};

Views& TheViews()
{
    static Views views;
    return views;
}

// Marks the view and every window below it for repainting with erase, then paints.
void Redraw(Views& views, HWND view)
{
    std::vector<HWND> windows{view};
    EnumChildWindows(
        view,
        [](HWND window, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows)
        InvalidateRect(window, nullptr, TRUE);
    views.record.session.Pump();
}

void AveragingRedraw(benchmark::State& state)
{
    Views& views = TheViews();
    if (!viewbench::Ready(state, views.record.ready))
        return;
    for (auto _ : state)
        Redraw(views, views.averaging.window);
}
BENCHMARK(AveragingRedraw)->Unit(benchmark::kMillisecond);

void ClassifierRedraw(benchmark::State& state)
{
    Views& views = TheViews();
    if (!viewbench::Ready(state, views.record.ready))
        return;
    for (auto _ : state)
        Redraw(views, views.classifier.window);
}
BENCHMARK(ClassifierRedraw)->Unit(benchmark::kMillisecond);

void AveragingPrintToPdf(benchmark::State& state)
{
    Views& views = TheViews();
    if (viewbench::Ready(state, views.record.ready))
        viewbench::PrintToPdf(state, views.record, views.averaging, "bench_views.pdf");
}
BENCHMARK(AveragingPrintToPdf)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
