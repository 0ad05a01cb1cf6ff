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
#include "platform/win32/Focus.h"
#include "platform/win32/Input.h"
#include "platform/win32/Message.h"
#include "platform/win32/ScrollBar.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPos.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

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

std::string FormatSeconds(double seconds)
{
    std::ostringstream text;
    text << seconds;
    return text.str();
}

// FILE without its extension: the series' pictures are STEM-0001.png, ...
std::filesystem::path SeriesStem(const std::filesystem::path& png) { return png.parent_path() / png.stem(); }

// Seconds of recording the data document holds.
double RecordedSeconds(const hostrec::Recording& recording)
{
    double seconds = 0.0;
    for (const hostrec::Block& block : recording.blocks)
        seconds += static_cast<double>(block.SampleCount(0)) * block.sampleInterval;
    return seconds;
}

// The most pictures one --every series may have.
constexpr std::size_t kLargestSeries = 100000;

// Seconds of recording the recording holds, and the longest sample interval of its blocks.
double RecordingSeconds(const hostrec::Recording& recording, double* longestInterval = nullptr)
{
    double interval = 0.0;
    for (const hostrec::Block& block : recording.blocks)
        interval = std::max(interval, block.sampleInterval);
    if (longestInterval != nullptr)
        *longestInterval = interval;
    return RecordedSeconds(recording);
}

// The pictures of --every S for the recording; UsageError for an S shorter than a sample or a series of
// more than kLargestSeries pictures.
std::size_t SeriesLength(const hostrec::Recording& recording, double every)
{
    double interval = 0.0;
    const double seconds = RecordingSeconds(recording, &interval);
    if (every < interval)
        throw UsageError("--every: " + FormatSeconds(every) + " s is shorter than the recording's sample interval (" +
                         FormatSeconds(interval) + " s)");
    const double pictures = std::floor(seconds / every);
    if (pictures > static_cast<double>(kLargestSeries))
        throw UsageError("--every: " + FormatSeconds(every) + " s makes " + FormatSeconds(pictures) +
                         " pictures of the recording's " + FormatSeconds(seconds) + " s; at most " +
                         std::to_string(kLargestSeries));
    // One more than the count: the recording's time is summed sample by sample.
    return static_cast<std::size_t>(pictures) + 1;
}

// Holds the pump's paints while it lives (when asked to); Paint pumps once with them.
class PaintsHeld {
public:
    explicit PaintsHeld(bool hold) : hold_(hold), before_(hold && platform::HoldPaints(true)) {}
    ~PaintsHeld()
    {
        if (hold_)
            platform::HoldPaints(before_);
    }
    PaintsHeld(const PaintsHeld&) = delete;
    PaintsHeld& operator=(const PaintsHeld&) = delete;

    void Paint(CardivueSession& session) const
    {
        if (!hold_)
            return;
        platform::HoldPaints(false);
        try {
            session.Pump();
        } catch (...) {
            platform::HoldPaints(true);
            throw;
        }
        platform::HoldPaints(true);
    }

private:
    bool hold_;
    bool before_;
};

// Saves the view into the temporary file of file in files.
void SaveViewPicture(const OpenedView& view, OutputFiles& files, const std::filesystem::path& file)
{
    errno = 0;
    const bool saved = platform::SaveWindowPng(view.window, files.Temporary(file).string());
    files.Written(file, saved, errno);
}

// The Averaging View's averages as its scroll bar shows them: one page of the bar per average, the thumb
// on the current one. Empty when the view has no enabled bar.
struct AveragesShown {
    int count = 0;
    int current = 0;
};

BOOL CALLBACK FindScrollBar(HWND child, LPARAM found)
{
    wchar_t name[32] = {};
    GetClassNameW(child, name, 32);
    if (std::wstring_view(name) != L"ScrollBar")
        return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

std::optional<AveragesShown> AveragingScrollBar(const OpenedView& view)
{
    HWND bar = nullptr;
    EnumChildWindows(view.window, FindScrollBar, reinterpret_cast<LPARAM>(&bar));
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (bar == nullptr || !IsWindowEnabled(bar) || !GetScrollInfo(bar, SB_CTL, &info) || info.nPage == 0)
        return std::nullopt;
    const int page = static_cast<int>(info.nPage);
    return AveragesShown{(info.nMax - info.nMin) / page, info.nPos / page};
}

// Saves a picture of the view through save, which paints it first. The Averaging View on the last average
// while that one is still open (the bar shows more averages than finished() counts, the finished averages
// the results list) shows only its beats: the picture is taken one wheel notch back, on the last finished
// average, and the wheel turns back afterwards, so the document's current average is as it was. finished
// is asked only of the Averaging View on its last average.
void SaveShowingFinished(CardivueSession& session, const OpenedView& view, const SampleOptions& options,
                         const std::function<void()>& save, const std::function<std::size_t()>& finished)
{
    const std::optional<AveragesShown> shown =
        options.view == "averaging" ? AveragingScrollBar(view) : std::optional<AveragesShown>{};
    if (!shown || shown->current != shown->count - 1) {
        save();
        return;
    }
    const std::size_t done = finished();
    if (done == 0 || static_cast<std::size_t>(shown->count) <= done) {
        save();
        return;
    }
    RECT client{};
    GetClientRect(view.window, &client);
    POINT centre{client.right / 2, client.bottom / 2};
    ClientToScreen(view.window, &centre);
    SetFocus(view.window);
    session.Pump();
    platform::Wheel(centre, 1);
    session.Pump();
    const std::optional<AveragesShown> back = AveragingScrollBar(view);
    if (!back || back->current != shown->current - 1)
        throw CliError("the averaging view did not move to the last finished average for a picture");
    save();
    platform::Wheel(centre, -1);
    session.Pump();
    const std::optional<AveragesShown> again = AveragingScrollBar(view);
    if (!again || again->current != shown->current)
        throw CliError("the averaging view did not return to the last average after a picture");
}

// Plays the recording with the view open (opened here, answered), saving it as NAME-0001.png, ... after
// every options.every seconds of recording time, each into its temporary file of files, as the final
// picture is taken (the finished averages counted from the results written so far to the temporary file
// of results); the final picture is the caller's.
OpenedView PlayWithView(CardivueSession& session, hostrec::SamplingSession& player, const SampleOptions& options,
                        OutputFiles& files, std::size_t series, const std::filesystem::path& results)
{
    const ViewKindEntry& kind = *FindViewKind(options.view);
    const OpenedView view = OpenModuleView(session, session.EcgDocument(), kind, SIZE{800, 600});
    SizeModuleView(session, view, 800, 600);
    const std::filesystem::path stem = SeriesStem(options.png);
    // Played faster than real time, a batch's pump would paint a frame nobody sees, and a view that draws
    // everything so far (the waterfall) spends the run on them: the pumps run the messages only, and the
    // view paints once before each picture.
    PaintsHeld held(!options.realtime);
    auto save = [&](const std::filesystem::path& file) {
        SaveShowingFinished(
            session, view, options,
            [&] {
                held.Paint(session);
                SaveViewPicture(view, files, file);
            },
            [&] { return SaveResultsCountingAverages(session.Host(), session.EcgDocument(), results, files, false); });
    };
    if (!player.Start())
        throw CliError("sampling did not start: " + platform::WideToUtf8(player.Refusal()));
    std::size_t saved = 0;
    while (player.BeginBlock()) {
        session.Pump();
        while (player.DeliverBatch()) {
            session.Pump();
            ThrowIfInterrupted();
            if (!options.every)
                continue;
            const double seconds = RecordedSeconds(*session.Data().GetRecording());
            while (saved < series && seconds >= static_cast<double>(saved + 1) * *options.every)
                save(OutputFiles::SeriesFile(stem, ++saved));
        }
        player.EndBlock();
        session.Pump();
    }
    player.Stop();
    held.Paint(session);
    return view;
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
        } else if (IsOption(arg, "--rate")) {
            options.rate = RateOption(OptionValue(args, i, "--rate"));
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
    if (!options.help && options.rate && !IsCsvFile(options.recording))
        throw UsageError("--rate applies to a CSV file without a time column, not to '" +
                         options.recording.string() + "'");
    return options;
}

const char* SampleUsage()
{
    static const std::string text =
        std::string("usage: cardivue sample RECORDING [--output DIR] [--realtime] [--rate HZ] [--channel N]\n"
                    "                       [--preset NAME] [--set NAME=VALUE]... [--view KIND --png FILE [--every S]]\n"
                    "\n"
                    "Plays RECORDING (a WFDB header .hea or a CSV file) through the host as if it were being\n"
                    "sampled, with the module's \"Analyze while sampling\" on, and writes DIR/results.txt (the\n"
                    "finished averages) and DIR/comments.csv (the recording's comments with the beat markers).\n"
                    "With --channel, --preset or --set the module's Settings dialog is filled in before\n"
                    "sampling starts.\n"
                    "\n"
                    "  --output DIR      output folder (default cardivue-out)\n"
                    "  --realtime        play at the recording's own pace (default: as fast as possible)\n"
                    "  --rate HZ         the sample rate of a CSV file without a time column (default 1000)\n"
                    "  --view KIND       keep the view KIND open while sampling and save it as the PNG file --png\n"
                    "                    FILE at the end; with --every S also as FILE-0001.png, ... after every S\n"
                    "                    seconds (S from the recording's sample interval on, at most 100000\n"
                    "                    pictures; a shorter series replaces a longer one whole). The Averaging\n"
                    "                    View's pictures show the last finished average when the last is still\n"
                    "                    open\n"
                    "  --channel N       the channel to analyse, counted from 0 (chosen in the Settings dialog)\n") +
        SettingsUsage();
    return text.c_str();
}

void RunSample(const SampleOptions& options, std::ostream& out)
{
    AnalyseOptions sourceOptions;
    sourceOptions.recording = options.recording;
    if (options.rate) {
        sourceOptions.rate = *options.rate;
        sourceOptions.rateGiven = true;
    }
    const RecordingSource source = OpenRecordingFile(sourceOptions);
    const std::shared_ptr<hostrec::Recording> recording = source.recording;
    CheckRecording(*recording, source.label);
    CheckChannelOption(options.settings.channel, *recording);
    // Every file of the run, checked before anything runs.
    OutputFiles files;
    std::vector<RunFile> pictures;
    std::size_t series = 0;
    if (!options.png.empty()) {
        pictures.push_back({options.png, "--png"});
        if (options.every) {
            series = SeriesLength(*recording, *options.every);
            files.AddSeries(SeriesStem(options.png), series, "--every");
        }
    }
    const OutputPaths paths = PrepareOutputs(options.output, pictures, source.files, files);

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
        // The pictures are written while the recording plays: from the first on, interrupts are held and
        // the play stops at the next batch.
        std::optional<HeldInterrupts> held;
        std::optional<OpenedView> view;
        if (!options.view.empty())
            held.emplace();
        if (options.view.empty()) {
            if (!player.Run())
                throw CliError("sampling did not start: " + platform::WideToUtf8(player.Refusal()));
        } else {
            view = PlayWithView(session, player, options, files, series, paths.results);
        }
        session.Pump();
        if (!held)
            held.emplace();
        // The results first: the final picture may move the view for a moment.
        comments = WriteDocumentOutputs(session.Host(), session.EcgDocument(), paths, files);
        session.Pump();
        if (view)
            SaveShowingFinished(
                session, *view, options, [&] { SaveViewPicture(*view, files, options.png); },
                [&] { return comments.averages; });
        files.Commit();
    } catch (const std::exception& error) {
        ReportFailure(error.what());
        throw ReportedError(ExitCodeOf(error));
    }
    const int channel = options.settings.channel.value_or(0);
    WarnWithoutBeats(comments, channel, source.label);
    PrintAnalysisSummary(out, *session.Data().GetRecording(), channel, comments, paths, source.rateNote);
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
