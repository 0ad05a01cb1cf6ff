// The Waterfall Plot over record 100's 567 averages (566 strips of 2 x 274 vertices) at 800 x 600, through
// the module as the cardivue program loads it: one frame as a turn of the surface asks for it (the view
// invalidated, painted and its image swapped into the window), and a print into a PDF page (the context
// dropped, the picture rendered at two fifths of the page's rectangle and stretched onto it, the context
// made again at the next frame). Proposed targets: a frame under 60 ms; the print's is set from its first
// figure.
#include "host/app/HostApplication.h"
#include "host/app/HostPrintService.h"
#include "host/app/HostStartup.h"
#include "host/cli/AnalyseCommand.h"
#include "host/cli/ViewCommand.h"
#include "platform/win32/Paint.h"
#include "platform/win32/Window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

// One session for the process: the module is loaded once.
struct Waterfall {
    cli::CardivueSession session;
    cli::OpenedView view;
    bool ready = false;

    Waterfall()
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
        view = cli::OpenModuleView(session, session.EcgDocument(), *cli::FindViewKind("waterfall"));
        cli::SizeModuleView(session, view, 800, 600);
        ready = true;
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
    if (!w.ready) {
        state.SkipWithError("record 100 is missing");
        return;
    }
    for (auto _ : state) {
        // As a mouse move or a key does: invalidated without erase, then painted.
        InvalidateRect(w.view.window, nullptr, FALSE);
        w.session.Pump();
    }
}
BENCHMARK(WaterfallFrame)->Unit(benchmark::kMillisecond);

void WaterfallPrintToPdf(benchmark::State& state)
{
    Waterfall& w = TheWaterfall();
    if (!w.ready) {
        state.SkipWithError("record 100 is missing");
        return;
    }
    HostPrintService& service = CurrentHostApplication()->PrintService();
    const std::string pdf = (std::filesystem::temp_directory_path() / "bench_waterfall.pdf").string();
    for (auto _ : state) {
        service.OpenOutput(pdf);
        cli::SendViewMessage(w.session, w.view, 0x8001000bu);
        service.CloseOutput();
    }
    std::filesystem::remove(pdf);
}
BENCHMARK(WaterfallPrintToPdf)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
