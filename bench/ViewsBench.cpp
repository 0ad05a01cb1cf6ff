// The Averaging View and the Beat Classifier View over record 100 at 800 x 600, through the module as the
// cardivue program loads it: a full redraw of each view (every window of it repainted), and a print of the
// Averaging View into a PDF page. Proposed targets: a redraw under 16 ms, a print under 100 ms.
#include "host/app/HostApplication.h"
#include "host/app/HostPrintService.h"
#include "host/app/HostStartup.h"
#include "host/cli/AnalyseCommand.h"
#include "host/cli/ViewCommand.h"
#include "platform/win32/Paint.h"
#include "platform/win32/Window.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

// One session for the process: the module is loaded once.
struct Views {
    cli::CardivueSession session;
    cli::OpenedView averaging;
    cli::OpenedView classifier;
    bool ready = false;

    Views()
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
        averaging = cli::OpenModuleView(session, session.EcgDocument(), *cli::FindViewKind("averaging"));
        cli::SizeModuleView(session, averaging, 800, 600);
        classifier = cli::OpenModuleView(session, session.EcgDocument(), *cli::FindViewKind("classifier"));
        cli::SizeModuleView(session, classifier, 800, 600);
        ready = true;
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
    views.session.Pump();
}

void AveragingRedraw(benchmark::State& state)
{
    Views& views = TheViews();
    if (!views.ready) {
        state.SkipWithError("record 100 is missing");
        return;
    }
    for (auto _ : state)
        Redraw(views, views.averaging.window);
}
BENCHMARK(AveragingRedraw)->Unit(benchmark::kMillisecond);

void ClassifierRedraw(benchmark::State& state)
{
    Views& views = TheViews();
    if (!views.ready) {
        state.SkipWithError("record 100 is missing");
        return;
    }
    for (auto _ : state)
        Redraw(views, views.classifier.window);
}
BENCHMARK(ClassifierRedraw)->Unit(benchmark::kMillisecond);

void AveragingPrintToPdf(benchmark::State& state)
{
    Views& views = TheViews();
    if (!views.ready) {
        state.SkipWithError("record 100 is missing");
        return;
    }
    HostPrintService& service = CurrentHostApplication()->PrintService();
    const std::string pdf = (std::filesystem::temp_directory_path() / "bench_views.pdf").string();
    for (auto _ : state) {
        service.OpenOutput(pdf);
        cli::SendViewMessage(views.session, views.averaging, 0x8001000bu);
        service.CloseOutput();
    }
    std::filesystem::remove(pdf);
}
BENCHMARK(AveragingPrintToPdf)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
