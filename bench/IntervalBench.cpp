// The RR/Time Plot over record 100 (567 averages) at 800 x 600, through the module as the cardivue program
// loads it: its graph laid out again and redrawn (every point, the axes and the grid), and a plain repaint,
// which draws everything anew as well (the comment plotter counts as changed at every paint). Proposed
// target: a redraw under 8 ms.
#include "host/cli/AnalyseCommand.h"
#include "host/cli/ViewCommand.h"
#include "platform/win32/Message.h"
#include "platform/win32/Paint.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPos.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

// One session for the process: the module is loaded once and record 100 analysed once.
struct Plot {
    cli::CardivueSession session;
    cli::OpenedView view;
    HWND graph = nullptr; // the plot's graph window
    bool ready = false;

    Plot()
    {
        const std::filesystem::path record = std::filesystem::path(CARDIVUE_DATA_DIR) / "100.hea";
        if (!std::filesystem::exists(record))
            return;
        cli::AnalyseOptions options;
        options.recording = record;
        session.LoadModule(cli::ProgramFolder() / "Cardivue.zfwext");
        session.OpenRecording(cli::OpenRecordingFile(options).recording);
        session.OpenEcgDocument();
        session.Host().RunMenuCommand(session.EcgDocument(), L"Cardivue|A&nalyze Channel");
        session.Pump();
        view = cli::OpenModuleView(session, session.EcgDocument(), *cli::FindViewKind("rr-time"));
        cli::SizeModuleView(session, view, 800, 600);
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
    if (!plot.ready) {
        state.SkipWithError("record 100 is missing");
        return;
    }
    RECT client{};
    GetClientRect(plot.graph, &client);
    for (auto _ : state) {
        // The graph's size again: it lays itself out and draws everything anew.
        SendMessageW(plot.graph, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
        plot.session.Pump();
    }
}
BENCHMARK(RRTimeRedraw)->Unit(benchmark::kMillisecond);

void RRTimeRepaint(benchmark::State& state)
{
    Plot& plot = ThePlot();
    if (!plot.ready) {
        state.SkipWithError("record 100 is missing");
        return;
    }
    for (auto _ : state) {
        InvalidateRect(plot.graph, nullptr, TRUE);
        plot.session.Pump();
    }
}
BENCHMARK(RRTimeRepaint)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
