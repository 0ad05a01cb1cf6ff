// The RR/Time Plot over record 100 (567 averages) at 800 x 600, through the module as the cardivue program
// loads it: its graph laid out again and redrawn (every point, the axes and the grid), and a plain repaint,
// which draws everything anew as well (the comment plotter counts as changed at every paint). Proposed
// target: a redraw under 8 ms.
#include "ViewBenchFixture.h"

#include "platform/win32/Message.h"
#include "platform/win32/Paint.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPos.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// One session for the process: the module is loaded once and record 100 analysed once.
struct Plot {
    viewbench::AnalysedRecord100 record;
    cli::OpenedView view;
    HWND graph = nullptr; // the plot's graph window
    bool ready = false;

    Plot()
    {
        if (!record.ready)
            return;
        view = record.OpenView("rr-time");
        EnumChildWindows(
            view.window,
            [](HWND window, LPARAM found) {
                wchar_t text[64] = {};
                GetWindowTextW(window, text, 64);
                if (std::wstring(text) != L"XYC Plot of RR vs Time")
                    return TRUE;
                *reinterpret_cast<HWND*>(found) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&graph));
        ready = graph != nullptr;
    }
};

Plot& ThePlot()
{
    static Plot plot;
    return plot;
}

void RRTimeRedraw(benchmark::State& state)
{
    Plot& plot = ThePlot();
    if (!viewbench::Ready(state, plot.ready))
        return;
    RECT client{};
    GetClientRect(plot.graph, &client);
    for (auto _ : state) {
        // The graph's size again: it lays itself out and draws everything anew.
        SendMessageW(plot.graph, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
        plot.record.session.Pump();
    }
}
BENCHMARK(RRTimeRedraw)->Unit(benchmark::kMillisecond);

void RRTimeRepaint(benchmark::State& state)
{
    Plot& plot = ThePlot();
    if (!viewbench::Ready(state, plot.ready))
        return;
    for (auto _ : state) {
        InvalidateRect(plot.graph, nullptr, TRUE);
        plot.record.session.Pump();
    }
}
BENCHMARK(RRTimeRepaint)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
