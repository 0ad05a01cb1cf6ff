#include "host/cli/SampleCommand.h"

#include "host/cli/AnalyseCommand.h"
#include "host/cli/CardivueSession.h"
#include "host/cli/AnalyseOptions.h"
#include "host/cli/CliError.h"
#include "host/cli/Interrupt.h"
#include "host/recording/RecordingError.h"
#include "host/recording/SamplingSession.h"
#include "host/cli/ViewCommand.h"
#include "platform/gdi/Snapshot.h"
#include "platform/win32/CodePage.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace cli {

namespace {

constexpr wchar_t kAnalyzeWhileSampling[] = L"Cardivue|Analy&ze while sampling";

// What the host samples into: the recording's name and channel set-up, no blocks yet. With layout, a first
// block without samples gives it the recording's channels until sampling starts, as a host's set-up does.
std::shared_ptr<hostrec::Recording> EmptyLike(const hostrec::Recording& recording, bool layout)
{
    auto empty = std::make_shared<hostrec::Recording>();
    empty->name = recording.name;
    empty->sourcePath = recording.sourcePath;
    empty->startDateTime = recording.startDateTime;
    // The host's channel set-up: the recording's channels, known before the first block.
    if (!recording.blocks.empty())
        for (const hostrec::Channel& channel : recording.blocks.front().channels)
            empty->channelSetup.push_back(hostrec::Channel{channel.title, channel.units, channel.calibration, {}});
    if (layout && !recording.blocks.empty()) {
        hostrec::Block block;
        block.sampleInterval = recording.blocks.front().sampleInterval;
        block.startTime = recording.blocks.front().startTime;
        for (const hostrec::Channel& channel : recording.blocks.front().channels)
            block.channels.push_back(hostrec::Channel{channel.title, channel.units, channel.calibration, {}});
        empty->blocks.push_back(std::move(block));
    }
    return empty;
}

// Seconds of recording the data document holds.
double RecordedSeconds(const hostrec::Recording& recording)
{
    double seconds = 0.0;
    for (const hostrec::Block& block : recording.blocks)
        seconds += static_cast<double>(block.SampleCount(0)) * block.sampleInterval;
    return seconds;
}

// Plays the recording with the view open, saving it as NAME-0001.png, ... after every options.every seconds
// of recording time and as options.png at the end.
void PlayWithView(CardivueSession& session, hostrec::SamplingSession& player, const SampleOptions& options)
{
    const ViewKindEntry& kind = *FindViewKind(options.view);
    const OpenedView view = OpenModuleView(session, session.EcgDocument(), kind, SIZE{800, 600});
    SizeModuleView(session, view, 800, 600);
    const std::filesystem::path stem = options.png.parent_path() / options.png.stem();
    auto save = [&](const std::filesystem::path& file) {
        if (!platform::SaveWindowPng(view.window, file.string()))
            throw CliError("cannot write the picture " + file.string());
    };
    if (!player.Start())
        throw CliError("sampling did not start: " + platform::WideToUtf8(player.Refusal()));
    int saved = 0;
    while (player.BeginBlock()) {
        session.Pump();
        while (player.DeliverBatch()) {
            session.Pump();
            if (!options.every)
                continue;
            const double seconds = RecordedSeconds(*session.Data().GetRecording());
            while (seconds >= (saved + 1) * *options.every) {
                std::string number = std::to_string(++saved);
                number.insert(0, number.size() < 4 ? 4 - number.size() : 0, '0');
                save(stem.string() + "-" + number + ".png");
            }
        }
        player.EndBlock();
        session.Pump();
    }
    player.Stop();
    session.Pump();
    save(options.png);
}

} // namespace

SampleOptions ParseSampleOptions(const std::vector<std::string>& args)
{
    SampleOptions options;
    bool haveRecording = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--realtime") {
            options.realtime = true;
        } else if (IsOption(arg, "--output")) {
            options.output = OutputFolderOption(args, i);
        } else if (IsOption(arg, "--channel")) {
            options.settings.channel = ChannelOption(OptionValue(args, i, "--channel"));
        } else if (IsOption(arg, "--preset")) {
            options.settings.preset = OptionValue(args, i, "--preset");
        } else if (IsOption(arg, "--set")) {
            options.settings.assignments.push_back(ParseSettingsAssignment(OptionValue(args, i, "--set")));
        } else if (IsOption(arg, "--view")) {
            options.view = OptionValue(args, i, "--view");
            if (FindViewKind(options.view) == nullptr)
                throw UsageError("--view: unknown view '" + hostrec::Echoed(options.view) + "' (one of " +
                                 ViewKindNames() + ")");
        } else if (IsOption(arg, "--png")) {
            options.png = OptionValue(args, i, "--png");
            if (options.png.empty())
                throw UsageError("--png: the file name is empty");
        } else if (IsOption(arg, "--every")) {
            const std::string text = OptionValue(args, i, "--every");
            char* end = nullptr;
            const double seconds = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0' || !(seconds > 0.0) || !std::isfinite(seconds))
                throw UsageError("--every: '" + hostrec::Echoed(text) + "' is not a positive number of seconds");
            options.every = seconds;
        } else if (!arg.empty() && arg[0] == '-') {
            throw UsageError("unknown option '" + hostrec::Echoed(arg) + "'");
        } else if (arg.empty()) {
            throw UsageError("the recording's file name is empty");
        } else if (haveRecording) {
            throw UsageError("more than one recording given ('" + options.recording.string() + "' and '" + arg +
                             "')");
        } else {
            options.recording = arg;
            haveRecording = true;
        }
    }
    if (!haveRecording && !options.help)
        throw UsageError("no recording given");
    if (!options.help && options.view.empty() != options.png.empty())
        throw UsageError(options.view.empty() ? "--png needs --view KIND" : "--view needs --png FILE");
    if (!options.help && options.every && options.view.empty())
        throw UsageError("--every needs --view KIND and --png FILE");
    return options;
}

const char* SampleUsage()
{
    static const std::string text =
        std::string("usage: cardivue sample RECORDING [--output DIR] [--realtime] [--channel N] [--preset NAME]\n"
                    "                       [--set NAME=VALUE]... [--view KIND --png FILE [--every S]]\n"
                    "\n"
                    "Plays RECORDING (a WFDB header .hea or a CSV file) through the host as if it were being\n"
                    "sampled, with the module's \"Analyze while sampling\" on, and writes DIR/results.txt (the\n"
                    "finished averages) and DIR/comments.csv (the recording's comments with the beat markers).\n"
                    "With --channel, --preset or --set the module's Settings dialog is filled in before\n"
                    "sampling starts.\n"
                    "\n"
                    "  --output DIR      output folder (default cardivue-out)\n"
                    "  --realtime        play at the recording's own pace (default: as fast as possible)\n"
                    "  --view KIND       keep the view KIND open while sampling and save it as the PNG file --png\n"
                    "                    FILE at the end; with --every S also as FILE-0001.png, ... after every S\n"
                    "                    seconds\n"
                    "  --channel N       the channel to analyse, counted from 0 (chosen in the Settings dialog)\n") +
        SettingsUsage();
    return text.c_str();
}

void RunSample(const SampleOptions& options, std::ostream& out)
{
    AnalyseOptions sourceOptions;
    sourceOptions.recording = options.recording;
    const RecordingSource source = OpenRecordingFile(sourceOptions);
    const std::shared_ptr<hostrec::Recording> recording = source.recording;
    CheckRecording(*recording, source.label);
    CheckChannelOption(options.settings.channel, *recording);
    OutputFiles files;
    const OutputPaths paths = PrepareOutputs(options.output, {}, source.files, files);

    CardivueSession session;
    // The failure is told while the session still exists: its teardown must not hide the cause.
    CommentCounts comments;
    try {
        session.LoadModule(ProgramFolder() / "Cardivue.zfwext");
        const bool settings = options.settings.Any();
        hostrec::DataDocument& data = session.OpenRecording(EmptyLike(*recording, settings));
        session.OpenEcgDocument();
        if (settings) {
            RunSettingsDialog(session.Host(), session.EcgDocument(), options.settings);
            session.Pump();
            // Sampling fills the recording from its first block on.
            data.GetRecording()->blocks.clear();
        }
        session.RunMenuCommand(kAnalyzeWhileSampling);
        hostrec::SamplingOptions sampling;
        sampling.realtime = options.realtime;
        hostrec::SamplingSession player(data, recording, sampling);
        if (options.view.empty()) {
            if (!player.Run())
                throw CliError("sampling did not start: " + platform::WideToUtf8(player.Refusal()));
        } else {
            PlayWithView(session, player, options);
        }
        session.Pump();
        HeldInterrupts held;
        comments = WriteDocumentOutputs(session.Host(), session.EcgDocument(), paths, files);
        session.Pump();
        files.Commit();
    } catch (const std::exception& error) {
        ReportFailure(error.what());
        throw ReportedError(ExitCodeOf(error));
    }
    const int channel = options.settings.channel.value_or(0);
    WarnWithoutBeats(comments, channel, source.label);
    PrintAnalysisSummary(out, *session.Data().GetRecording(), channel, comments, paths);
}

int SampleMain(const std::vector<std::string>& args)
{
    const SampleOptions options = ParseSampleOptions(args);
    if (options.help) {
        std::fputs(SampleUsage(), stdout);
        return 0;
    }
    RunSample(options, std::cout);
    return 0;
}

} // namespace cli
