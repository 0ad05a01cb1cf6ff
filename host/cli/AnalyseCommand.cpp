#include "host/cli/AnalyseCommand.h"

#include "host/cli/CardivueSession.h"
#include "host/cli/CliError.h"
#include "host/cli/CommentsCsv.h"
#include "host/cli/OpenCommand.h"
#include "host/recording/CsvRecording.h"
#include "host/recording/EcgGenerator.h"
#include "host/recording/RecordingError.h"
#include "host/recording/WfdbRecord.h"
#include "platform/comdlg/FileNameDialog.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

namespace cli {

namespace {

constexpr wchar_t kAnalyzeChannel[] = L"Cardivue|A&nalyze Channel";
// The document's "Save Results as Text" command, reached by its number (it has no menu entry).
constexpr USHORT kSaveResultsAsText = 12;
constexpr wchar_t kBeatMarkerPrefix[] = L"ECG: Beat ";

std::string LowerExtension(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Finished averages: the lines of results.txt.
size_t CountLines(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return static_cast<size_t>(
        std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

void CreateOutputFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder))
        throw CliError("cannot create the output folder " + folder.string() +
                       (error ? ": " + error.message() : ": a file of that name exists"));
}

// Runs the document's save command with the save dialog answered by path. A document without averaged beats
// disables the command: its results file is empty.
void SaveResultsAsText(HostDocument& documents, ICustomDocument2* ecg, const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    {
        platform::ScopedFileDialogResponder responder([&path](const platform::FileDialogRequest&) {
            return std::optional<platform::FileDialogAnswer>(
                platform::FileDialogAnswer{platform::Utf8ToWide(path.string()), std::nullopt});
        });
        try {
            documents.RunCommand(ecg, HostDocument::CommandId(kEcgDocumentClass, kSaveResultsAsText),
                                 "Save Results as Text");
        } catch (const CommandDisabledError&) {
            std::ofstream empty(path, std::ios::binary | std::ios::trunc);
        }
    }
    if (!std::filesystem::is_regular_file(path))
        throw CliError("the results were not written to " + path.string());
}

} // namespace

// --- Outputs shared with `cardivue sample` and `cardivue open` ---

std::vector<hostrec::CommentRecord> WriteDocumentOutputs(HostDocument& documents, ICustomDocument2* ecg,
                                                         const OutputPaths& paths)
{
    std::vector<hostrec::CommentRecord> comments = documents.Data().Comments().List();
    WriteCommentsCsvFile(paths.comments, *documents.Data().GetRecording(), comments);
    SaveResultsAsText(documents, ecg, paths.results);
    return comments;
}

OutputPaths PrepareOutputFolder(const std::filesystem::path& folder)
{
    CreateOutputFolder(folder);
    return {std::filesystem::absolute(folder / "results.txt"), std::filesystem::absolute(folder / "comments.csv")};
}

void PrintAnalysisSummary(std::ostream& out, const hostrec::Recording& recording, int channel,
                          const std::vector<hostrec::CommentRecord>& comments, const OutputPaths& paths)
{
    const size_t beats = static_cast<size_t>(std::count_if(comments.begin(), comments.end(), [](const auto& c) {
        return c.text.rfind(kBeatMarkerPrefix, 0) == 0;
    }));
    size_t samples = 0;
    size_t storedValues = 0;
    for (const hostrec::Block& block : recording.blocks) {
        samples += block.SampleCount(0);
        for (const hostrec::Channel& channel : block.channels)
            storedValues += channel.samples.size();
    }
    out << "Recording: " << platform::WideToUtf8(recording.name) << " (" << recording.ChannelCount()
        << (recording.ChannelCount() == 1 ? " channel, " : " channels, ") << recording.blocks.size() << " block" << (recording.blocks.size() == 1 ? "" : "s")
        << ", " << samples << " samples per channel)\n"
        << "Samples:   " << storedValues * sizeof(float) << " bytes in the host's sample store\n"
        << "Channel:   " << channel << "\n"
        << "Beats:     " << beats << " (beat markers)\n"
        << "Averages:  " << CountLines(paths.results) << "\n"
        << "Wrote:     " << paths.results.string() << "\n"
        << "           " << paths.comments.string() << " (" << comments.size() << " comments)\n";
}

std::shared_ptr<hostrec::Recording> OpenRecordingFile(const AnalyseOptions& options)
{
    try {
        if (!options.recording) {
            hostrec::EcgGeneratorOptions generator = hostrec::EcgGeneratorOptions::Human();
            generator.name = L"demo";
            generator.duration = options.duration;
            generator.sampleRate = options.rate;
            return std::make_shared<hostrec::Recording>(hostrec::EcgGenerator(generator).Generate().recording);
        }
        const std::filesystem::path& path = *options.recording;
        if (!std::filesystem::is_regular_file(path))
            throw CliError("cannot open the recording " + path.string() + ": no such file");
        const std::string extension = LowerExtension(path);
        if (extension == ".hea")
            return std::make_shared<hostrec::Recording>(hostrec::ReadWfdbRecord(path));
        if (extension == ".csv" || extension == ".txt")
            return std::make_shared<hostrec::Recording>(hostrec::ReadCsvRecording(path));
        throw CliError("cannot open the recording " + path.string() + ": unknown kind '" + extension +
                       "' (a WFDB header .hea or a CSV file .csv)");
    } catch (const hostrec::RecordingError& error) {
        throw CliError(std::string("cannot read the recording: ") + error.what());
    } catch (const std::invalid_argument& error) {
        throw CliError(std::string("cannot generate the recording: ") + error.what());
    }
}

void RunAnalyse(const AnalyseOptions& options, std::ostream& out)
{
    if (options.save && !options.recording)
        throw UsageError("--save needs a recording file: the generated recording cannot be reopened");
    std::shared_ptr<hostrec::Recording> recording = OpenRecordingFile(options);
    const size_t channels = recording->ChannelCount();
    if (channels == 0)
        throw CliError("the recording " + platform::WideToUtf8(recording->name) + " has no channels");
    if (options.channel && static_cast<size_t>(*options.channel) >= channels)
        throw UsageError("--channel: the recording " + platform::WideToUtf8(recording->name) + " has no channel " +
                         std::to_string(*options.channel) + " (channels 0 to " + std::to_string(channels - 1) + ")");
    const OutputPaths paths = PrepareOutputFolder(options.output);

    CardivueSession session;
    // The failure is told while the session still exists: its teardown must not hide the cause.
    std::vector<hostrec::CommentRecord> comments;
    try {
        session.LoadModule(ProgramFolder() / "Cardivue.zfwext");
        session.OpenRecording(recording);
        HostDocument& documents = session.Host();
        ICustomDocument2* ecg = documents.CreateDocument(kEcgDocumentClass);
        documents.SendReady();
        session.Pump();
        if (options.channel)
            session.SelectChannel(*options.channel);
        documents.RunMenuCommand(ecg, kAnalyzeChannel);
        session.Pump();
        comments = WriteDocumentOutputs(documents, ecg, paths);
        session.Pump();
        if (options.save) {
            documents.Save(*options.save, std::filesystem::absolute(*options.recording));
            session.Pump();
        }
        for (const CalcChannelRequest& request : options.calcChannels) {
            AddCalcChannel(documents.Data(), request);
            session.Pump();
        }
    } catch (const std::exception& error) {
        ReportFailure(error.what());
        throw ReportedError(dynamic_cast<const UsageError*>(&error) != nullptr ? 2 : 1);
    }
    PrintAnalysisSummary(out, *recording, options.channel.value_or(0), comments, paths);
    if (options.save)
        out << "Saved:     " << options.save->string() << "\n";
    for (const CalcChannelRequest& request : options.calcChannels)
        out << "Computed:  " << request.caption << " -> " << request.file.string() << "\n";
}

} // namespace cli
