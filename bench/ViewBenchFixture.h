// Record 100 opened and analysed in a module session as the cardivue program loads it, for the view benches:
// each bench keeps one of these for the process, so the module is loaded and the record analysed once.
#pragma once

#include "host/app/HostApplication.h"
#include "host/app/HostPrintService.h"
#include "host/app/HostStartup.h"
#include "host/cli/AnalyseCommand.h"
#include "host/cli/ViewCommand.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace viewbench {

struct AnalysedRecord100 {
    cli::CardivueSession session;
    bool ready = false; // false when record 100 is not in the data folder

    AnalysedRecord100()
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
        ready = true;
    }

    // A view of the given kind over the analysed record, its client area 800 x 600.
    cli::OpenedView OpenView(const char* kind)
    {
        cli::OpenedView view = cli::OpenModuleView(session, session.EcgDocument(), *cli::FindViewKind(kind));
        cli::SizeModuleView(session, view, 800, 600);
        return view;
    }
};

// False, with the bench marked skipped, when the set-up found no record.
inline bool Ready(benchmark::State& state, bool ready)
{
    if (!ready)
        state.SkipWithError("record 100 is missing");
    return ready;
}

// Each iteration prints the view into one PDF page, as the host's Print command does; the file goes at the end.
inline void PrintToPdf(benchmark::State& state, AnalysedRecord100& record, const cli::OpenedView& view,
                       const std::string& fileName)
{
    HostPrintService& service = CurrentHostApplication()->PrintService();
    const std::string pdf = (std::filesystem::temp_directory_path() / fileName).string();
    for (auto _ : state) {
        service.OpenOutput(pdf);
        cli::SendViewMessage(record.session, view, cli::kHostPrintMessage);
        service.CloseOutput();
    }
    std::filesystem::remove(pdf);
}

} // namespace viewbench
