/*
 * Carries an analysis from a named or generated recording to finished result files. RunAnalyse
 * opens and checks the recording, registers the outputs, lets Analyse drive the module in a
 * session, then prints warnings and the summary. OutputFiles is the state these steps share:
 * outputs are registered first, written to temporary files next, and put in place by Commit at the
 * end, so a step that fails earlier leaves the final names alone. The counts gathered while
 * writing feed the warnings and the summary.
 */
#include "host/cli/AnalyseCommand.h"

#include "host/cli/CardivueSession.h"
#include "host/cli/CliError.h"
#include "host/cli/CommentsCsv.h"
#include "host/cli/Interrupt.h"
#include "host/cli/OpenCommand.h"
#include "host/calc/HostCalculation.h"
#include "host/recording/CsvRecording.h"
#include "host/recording/EcgGenerator.h"
#include "host/recording/RecordingError.h"
#include "host/recording/WfdbRecord.h"
#include "platform/comdlg/FileNameDialog.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace cli {

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kAnalyzeChannel[] = L"Cardivue|A&nalyze Channel";
// The document's "Save Results as Text" command, reached by its number (it has no menu entry).
constexpr USHORT kSaveResultsAsText = 12;
// The trailing space is part of the match: "ECG: Beat 12" counts as a marker, "ECG: Beats" does
// not.
constexpr std::string_view kBeatMarkerPrefix = "ECG: Beat ";
// The rate of a CSV file without a time column when --rate does not give it.
constexpr double kDefaultCsvRate = 1000.0;

std::string LowerExtension(const fs::path& path)
{
    std::string extension = path.extension().string();
    // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes, hence the unsigned char parameter.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Finished averages: the lines of results.txt.
size_t CountLines(const fs::path& path)
{
    // Newline characters are counted, so a last line without one is left out. An empty file, or
    // one that cannot be opened, gives 0.
    std::ifstream in(path, std::ios::binary);
    return static_cast<size_t>(
        std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

// A beat marker raises both counts and another comment raises one, so beats cannot exceed
// comments.
void CountComment(CommentCounts& counts, std::string_view text)
{
    ++counts.comments;
    if (text.starts_with(kBeatMarkerPrefix))
        ++counts.beats;
}

// Default stream formatting keeps six significant digits and drops trailing zeros: 1000.0 becomes
// "1000" and 5.2 stays "5.2".
std::string RateText(double rate)
{
    std::ostringstream text;
    text << rate;
    return text.str();
}

// Runs the document's save command with the save dialog answered by the temporary file of results. A
// document without averaged beats disables the command: its results file is empty. The document tells a
// failed write in a message box, which here makes the failure. A file that is kept (not written over
// again before the commit) is synced.
void SaveResultsAsText(HostDocument& documents, ICustomDocument2* ecg, const fs::path& results, OutputFiles& files,
                       bool kept)
{
    const fs::path temporary = files.ModulePath(results);
    std::optional<std::string> told;
    int cause = 0;
    try {
        // The responder lives until the end of the try block, so it covers this one command. It
        // answers with the temporary path whatever the request holds, which keeps the final file
        // untouched until the commit.
        platform::ScopedFileDialogResponder responder([&temporary](const platform::FileDialogRequest&) {
            return std::optional<platform::FileDialogAnswer>(
                platform::FileDialogAnswer{platform::Utf8ToWide(temporary.string()), std::nullopt});
        });
        // The text is only recorded here and the box answered with its default. The exception is
        // thrown after the command has returned, so it does not have to pass through the
        // document's code.
        platform::ScopedMessageBoxResponder box([&](const platform::MessageBoxRequest& request) {
            // The system's reason, before anything else can change it.
            cause = errno;
            told = platform::WideToUtf8(request.text);
            return platform::DefaultMessageBoxAnswer(request.flags);
        });
        // Successful calls need not clear errno. Zeroing it keeps an older error from being
        // reported as the reason for this write.
        errno = 0;
        documents.RunCommand(ecg, HostDocument::CommandId(kEcgDocumentClass, kSaveResultsAsText),
                             "Save Results as Text");
    } catch (const CommandDisabledError&) {
        // The empty file is still written, so the commit has a results.txt and CountLines finds 0
        // averages in it.
        files.WriteWhole(results, {});
        return;
    }
    // Comes before the test of told, so an interrupt noticed here is raised as such and not as a
    // failed write.
    ThrowIfInterrupted();
    if (told)
        throw CliError("cannot write " + results.string() + (cause != 0 ? ": " + std::string(std::strerror(cause)) : "") +
                       " (the document: " + files.InTermsOfOutputs(*told) + ")");
    // Synced to the disk like every other output before the commit renames it.
    if (kept)
        files.Written(results, true);
}

// The analysis of one recording with the module, its outputs written whole or not at all.
void Analyse(const AnalyseOptions& options, const RecordingSource& source, const OutputPaths& paths,
             OutputFiles& files, CommentCounts& comments)
{
    CardivueSession session;
    // The failure is told while the session still exists: its teardown must not hide the cause.
    try {
        session.LoadModule(ProgramFolder() / "Cardivue.zfwext");
        session.OpenRecording(source.recording);
        HostDocument& documents = session.Host();
        ICustomDocument2* ecg = documents.CreateDocument(kEcgDocumentClass);
        documents.SendReady();
        session.Pump();
        // The Settings dialog's OK runs the analysis with the values the options put in.
        if (const SettingsRequest request = options.Settings(); request.Any())
            RunSettingsDialog(documents, ecg, request);
        else
            documents.RunMenuCommand(ecg, kAnalyzeChannel);
        session.Pump();
        {
            // The inner block gives held a lifetime that spans all the output writes and the
            // commit, and ends it before MarkSaved.
            HeldInterrupts held;
            comments = WriteDocumentOutputs(documents, ecg, paths, files);
            session.Pump();
            if (options.save) {
                // Made absolute, so the path handed to Collect and to the recording check does not
                // depend on the current directory.
                const fs::path recording = fs::absolute(*options.recording);
                HostDocumentContents saved =
                    documents.Collect(recording, MakeRecordingCheck(recording, *source.recording));
                // Empty unless the recording came from a CSV file without a time column, whose
                // rate cannot be found in the file itself.
                saved.recordingRate = source.csvRate;
                files.WriteWhole(*options.save, EncodeHostDocument(saved));
            }
            // Computed channels are added after Collect has run, so the saved document holds the
            // data as it was before them.
            for (const CalcChannelRequest& request : options.calcChannels) {
                AddCalcChannel(documents.Data(), request, files);
                session.Pump();
            }
            files.Commit();
        }
        // Reached after Commit has returned: a commit that throws must not leave the document
        // marked as saved.
        if (options.save)
            documents.MarkSaved();
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler has to stand before the
        // general one to give this message.
        ReportFailure("out of memory while analysing the recording");
        throw ReportedError(kFailureExit);
    } catch (const std::exception& error) {
        ReportFailure(error.what());
        throw ReportedError(ExitCodeOf(error));
    }
}

} // namespace

// --- Outputs shared with `cardivue sample` and `cardivue open` ---

size_t SaveResultsCountingAverages(HostDocument& documents, ICustomDocument2* ecg, const fs::path& results,
                                   OutputFiles& files, bool kept)
{
    SaveResultsAsText(documents, ecg, results, files, kept);
    // Read from the temporary file, because the final results.txt is not in place before the
    // commit.
    return CountLines(files.Temporary(results));
}

CommentCounts WriteDocumentOutputs(HostDocument& documents, ICustomDocument2* ecg, const OutputPaths& paths,
                                   OutputFiles& files)
{
    CommentCounts counts;
    counts.averages = SaveResultsCountingAverages(documents, ecg, paths.results, files, true);
    // One pass over the store writes each comment and counts it, so the totals agree with the rows
    // handed to the writer. The averages were already set from the results above.
    WriteCommentsCsvFile(files, paths.comments, *documents.Data().GetRecording(), [&](CommentsCsvWriter& csv) {
        documents.Data().Comments().ForEachUtf8([&](const hostrec::CommentRecord& comment, std::string_view text) {
            csv.Add(comment, text);
            CountComment(counts, text);
        });
    });
    return counts;
}

CommentCounts CountAnalysis(HostDocument& documents, ICustomDocument2* ecg)
{
    // No results file exists to count lines in, so averages only tells none from some. That is
    // enough for WarnWithoutBeats, which tests it against 0.
    CommentCounts counts;
    documents.Data().Comments().ForEachUtf8(
        [&](const hostrec::CommentRecord&, std::string_view text) { CountComment(counts, text); });
    // The document enables its results command once an average is finished.
    counts.averages = documents.CommandEnabled(ecg, HostDocument::CommandId(kEcgDocumentClass, kSaveResultsAsText),
                                               "Save Results as Text")
                          ? 1
                          : 0;
    return counts;
}

void CreateOutputFolder(const fs::path& folder)
{
    std::error_code error;
    // A folder that already exists is no error to create_directories. The is_directory test then
    // catches a name that is taken by something else.
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder))
        throw CliError("cannot create the output folder " + folder.string() +
                       (error ? ": " + error.message() : ": a file of that name exists"));
}

OutputPaths PrepareOutputs(const fs::path& folder, const std::vector<RunFile>& extra,
                           const std::vector<RunFile>& inputs, OutputFiles& files)
{
    // Resolved once here, so later steps reach the same files even if the current directory
    // changes.
    const OutputPaths paths{fs::absolute(folder / "results.txt"), fs::absolute(folder / "comments.csv")};
    files.Add(paths.results, "results.txt", true);
    files.Add(paths.comments, "comments.csv", true);
    for (const RunFile& file : extra)
        files.Add(file.path, file.role);
    // Runs before the folder is made, so a refused set of outputs leaves no new folder behind.
    files.Check(inputs);
    CreateOutputFolder(folder);
    return paths;
}

void WarnWithoutBeats(const CommentCounts& counts, int channel, const std::string& label, double rate)
{
    const std::vector<std::string> refused = hostcalc::TakeRefusedCalculations();
    // A refused filter is given as the cause only when no beats were found. With beats present a
    // refusal is not mentioned, and the last branch can still warn about missing averages.
    if (counts.beats == 0 && !refused.empty()) {
        // The detector's band is centred at 1.3 / QRS width, which must lie below half the rate.
        std::string allowed;
        // The centre 1.3 / width must be below rate / 2, so width must exceed 2.6 / rate seconds.
        // At 500 Hz that is 2.6 / 500 * 1000 = 5.2 ms. A rate of 0 leaves the hint out and avoids
        // the division.
        if (rate > 0.0)
            allowed = ": at " + RateText(rate) + " Hz the QRS width must be more than " +
                      RateText(2.6 / rate * 1000.0) + " ms";
        ReportWarning("no beats found in channel " + std::to_string(channel) + " of " + label +
                      ": the host refused the detector's band-pass filter (" + hostrec::Echoed(refused.front(), 200) +
                      "); its band is set by the QRS width (--set qrs-width)" + allowed);
    } else if (counts.beats == 0)
        ReportWarning("no beats found in channel " + std::to_string(channel) + " of " + label);
    else if (counts.averages == 0)
        ReportWarning(std::to_string(counts.beats) + (counts.beats == 1 ? " beat" : " beats") + " found in channel " + std::to_string(channel) + " of " +
                      label + ", but no average was finished: an average needs more beats or time than a block of the "
                      "recording gives (ask for fewer with --set averaging-beats or --set averaging-time, or "
                      "analyse a longer recording)");
}

double FirstBlockRate(const hostrec::Recording& recording)
{
    // The interval is in seconds, so 0.002 gives 500 Hz. Later blocks may have other rates, which
    // this value does not show.
    return recording.blocks.empty() ? 0.0 : 1.0 / recording.blocks.front().sampleInterval;
}

void PrintAnalysisSummary(std::ostream& out, const hostrec::Recording& recording, int channel,
                          const CommentCounts& counts, const OutputPaths& paths,
                          const std::optional<std::string>& note)
{
    // Channel 0 stands for the others in the printed count per channel, summed over the blocks:
    // blocks of 30000 and 12000 samples give 42000.
    size_t samples = 0;
    for (const hostrec::Block& block : recording.blocks)
        samples += block.SampleCount(0);
    out << "Recording: " << platform::WideToUtf8(recording.name) << " (" << recording.ChannelCount()
        << (recording.ChannelCount() == 1 ? " channel, " : " channels, ") << recording.blocks.size() << " block" << (recording.blocks.size() == 1 ? "" : "s")
        << ", " << samples << " samples per channel)\n";
    if (note)
        out << "Note:      " << *note << "\n";
    // The averages line below counts the final results.txt again instead of using counts.averages,
    // which is why the outputs must be committed by now.
    out << "Samples:   " << recording.StoredBytes() << " bytes in the host's sample store\n"
        << "Channel:   " << channel << "\n"
        << "Beats:     " << counts.beats << " (beat markers)\n"
        << "Averages:  " << CountLines(paths.results) << "\n"
        << "Wrote:     " << paths.results.string() << "\n"
        << "           " << paths.comments.string() << " (" << counts.comments << " comments)\n";
}

RecordingSource OpenRecordingFile(const AnalyseOptions& options)
{
    RecordingSource source;
    if (!options.recording) {
        try {
            // Only the name, length and rate are replaced; the other settings stay as Human()
            // gives them.
            hostrec::EcgGeneratorOptions generator = hostrec::EcgGeneratorOptions::Human();
            generator.name = L"demo";
            generator.duration = options.duration;
            generator.sampleRate = options.rate;
            source.recording =
                std::make_shared<hostrec::Recording>(hostrec::EcgGenerator(generator).GenerateOnDemand().recording);
            source.label = "the generated recording";
            // source.files stays empty, so the output check has no input file to compare with.
            return source;
        } catch (const std::invalid_argument& error) {
            throw CliError(std::string("cannot generate the recording: ") + error.what());
        } catch (const std::bad_alloc&) {
            throw CliError("out of memory generating the recording");
        }
    }
    const fs::path& path = *options.recording;
    source.label = path.string();
    std::error_code error;
    // The status is taken once, with errors returned instead of thrown, and the tests below turn
    // it into a separate message for each kind of path.
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status))
        throw CliError("cannot open the recording " + path.string() + ": no such file");
    if (fs::is_directory(status))
        throw CliError("cannot open the recording " + path.string() + ": it is a directory");
    if (!fs::is_regular_file(status))
        throw CliError("cannot open the recording " + path.string() + ": not a regular file");
    const std::string extension = LowerExtension(path);
    try {
        if (extension == ".hea") {
            // A WFDB header can name separate signal files. The reader lists the files it used,
            // and they become inputs of the run, so that PrepareOutputs can refuse an output that
            // would overwrite one.
            std::vector<fs::path> read;
            hostrec::WfdbReadOptions wfdb;
            wfdb.filesRead = &read;
            wfdb.samplesOnDemand = true;
            source.recording = std::make_shared<hostrec::Recording>(hostrec::ReadWfdbRecord(path, wfdb));
            for (const fs::path& file : read)
                source.files.push_back({file, "the recording"});
        } else if (IsCsvFile(path)) {
            source.files.push_back({path, "the recording"});
            const double rate = options.rateGiven ? options.rate : kDefaultCsvRate;
            // Whether there is a time column is known only after reading, so the clash with --rate
            // is tested afterwards. The reader takes an interval, not a rate: 1000 Hz is passed as
            // 0.001 s.
            bool hasTime = false;
            source.recording = std::make_shared<hostrec::Recording>(hostrec::ReadCsvRecording(path, 1.0 / rate, &hasTime));
            if (hasTime && options.rateGiven)
                throw UsageError("--rate: " + path.string() + " has a time column, which sets its sample rate");
            // Set for a given rate as well as for the default one, unlike rateNote below, which
            // tells the user about a rate they did not choose.
            if (!hasTime)
                source.csvRate = rate;
            if (!hasTime && !options.rateGiven)
                source.rateNote = "sample rate: " + RateText(rate) + " Hz (no time column; set it with --rate)";
        } else {
            throw CliError("cannot open the recording " + path.string() + ": unknown kind '" +
                           hostrec::Echoed(extension) + "' (a WFDB header .hea or a CSV file .csv)");
        }
    } catch (const hostrec::RecordingError& error) {
        throw CliError(std::string("cannot read the recording: ") + error.what());
    } catch (const std::bad_alloc&) {
        throw CliError("out of memory reading " + path.string());
    } catch (const std::length_error&) {
        throw CliError("out of memory reading " + path.string());
    }
    return source;
}

void CheckRecording(const hostrec::Recording& recording, const std::string& label)
{
    if (recording.ChannelCount() == 0)
        throw CliError("the recording " + label + " has no channels");
    for (size_t b = 0; b < recording.blocks.size(); ++b) {
        const double interval = recording.blocks[b].sampleInterval;
        const double rate = 1.0 / interval;
        if (const size_t samples = recording.blocks[b].SampleCount(0); samples > hostrec::kMaxBlockSamples)
            throw CliError("the recording " + label + ": block " + std::to_string(b) + " holds " +
                           hostrec::BlockTooLongText(samples, rate));
        // Written as !(interval > 0.0) so that NaN is refused along with zero and negative values,
        // since comparisons with NaN are false. An interval of 0.002 gives 500 Hz and passes.
        if (!(interval > 0.0) || !std::isfinite(rate) || rate < kLowestRate || rate > kHighestRate)
            throw CliError("the recording " + label + ": block " + std::to_string(b) + " is sampled at " +
                           RateText(rate) + " Hz; the analysis takes " + RateRangeText());
    }
}

void CheckChannelOption(const std::optional<int>& channel, const hostrec::Recording& recording)
{
    const size_t channels = recording.ChannelCount();
    // With 2 channels, channel 2 is refused and the message offers 0 to 1. The recording must have
    // a channel, as CheckRecording ensures: with none, channels - 1 would wrap round to a huge
    // number.
    if (channel && static_cast<size_t>(*channel) >= channels)
        throw UsageError("--channel: the recording " + platform::WideToUtf8(recording.name) + " has no channel " +
                         std::to_string(*channel) + " (channels 0 to " + std::to_string(channels - 1) + ")");
}

void RunAnalyse(const AnalyseOptions& options, std::ostream& out)
{
    // Tested first, before time is spent on generating a recording.
    if (options.save && !options.recording)
        throw UsageError("--save needs a recording file: the generated recording cannot be reopened");
    const RecordingSource source = OpenRecordingFile(options);
    const hostrec::Recording& recording = *source.recording;
    CheckRecording(recording, source.label);
    // Must follow CheckRecording, which rules out a recording without channels.
    CheckChannelOption(options.channel, recording);

    // Each extra output carries the option it came from as its role, next to the two fixed files
    // that PrepareOutputs adds.
    std::vector<RunFile> extra;
    if (options.save)
        extra.push_back({*options.save, "--save"});
    for (const CalcChannelRequest& request : options.calcChannels)
        extra.push_back({request.file, "--calc-channel '" + request.caption + "'"});
    OutputFiles files;
    const OutputPaths paths = PrepareOutputs(options.output, extra, source.files, files);

    CommentCounts comments;
    Analyse(options, source, paths, files, comments);
    // Without --channel the warnings and the summary name channel 0.
    const int channel = options.channel.value_or(0);
    // Reached only when Analyse returned normally, so the outputs are committed and the lines
    // below describe files that are in place.
    WarnWithoutBeats(comments, channel, source.label, FirstBlockRate(recording));
    PrintAnalysisSummary(out, recording, channel, comments, paths, source.rateNote);
    if (options.save)
        out << "Saved:     " << options.save->string() << "\n";
    for (const CalcChannelRequest& request : options.calcChannels)
        out << "Computed:  " << request.caption << " -> " << request.file.string() << "\n";
}

} // namespace cli
