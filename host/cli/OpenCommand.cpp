/*
 * Reopens a saved host document and writes its analysis results again. OpenMain parses the
 * arguments and hands them to RunOpen, which reads the document, has OpenSavedRecording open the
 * recording it names, and restores the documents into a session over that recording. The outputs
 * are then written to temporary files and put in place by one commit near the end. Problems with
 * the document or its recording surface as CliError before the session starts; later ones are
 * reported on the spot and passed on as an exit code.
 */
#include "host/cli/OpenCommand.h"

#include "host/cli/CardivueSession.h"
#include "host/cli/AnalyseOptions.h"
#include "host/cli/CliError.h"
#include "host/cli/CommentsCsv.h"
#include "host/cli/Interrupt.h"
#include "host/recording/RecordingError.h"
#include "platform/comdlg/FileNameDialog.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <system_error>

namespace cli {

// Options and the file may come in either order. A lone "-" or a file name that starts with a dash
// is taken for an option and refused, so such a file has to be given as "./-name".
OpenOptions ParseOpenOptions(const std::vector<std::string>& args)
{
    OpenOptions options;
    bool haveFile = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (IsOption(arg, "--output")) {
            options.output = OutputFolderOption(args, i);
        } else if (!arg.empty() && arg[0] == '-') {
            throw UsageError("unknown option '" + hostrec::Echoed(arg) + "'");
        } else {
            // The dash test above skips empty arguments because it reads arg[0], so an empty name
            // ends up here.
            if (arg.empty())
                throw UsageError("the host document's file name is empty");
            if (haveFile)
                throw UsageError("more than one file given ('" + options.file.string() + "' and '" + arg + "')");
            options.file = arg;
            haveFile = true;
        }
    }
    // With --help a missing file is accepted, though an unknown option beside it still throws.
    if (!haveFile && !options.help)
        throw UsageError("no host document file given");
    return options;
}

const char* OpenUsage()
{
    return "usage: cardivue open FILE [--output DIR]\n"
           "\n"
           "Reopens a host document saved by `cardivue analyse RECORDING --save FILE`: opens its\n"
           "recording, restores its comments and the module's documents, which analyse the stored range\n"
           "again, and writes the results to DIR as analyse does.\n"
           "\n"
           "  --output DIR      the folder of the results (default ./cardivue-out, made when missing)\n"
           "  --help            this text\n";
}

std::filesystem::path ResolveRecordingPath(const std::filesystem::path& file, const std::filesystem::path& recording)
{
    // The file's path is made absolute first because a bare name has no parent folder. From /data,
    // file "saves/a" and recording "../r.csv" give "/data/saves/../r.csv"; the dots are not
    // resolved here.
    return recording.is_absolute() ? recording : std::filesystem::absolute(file).parent_path() / recording;
}

namespace {

std::string RateText(double rate)
{
    // Default stream formatting drops trailing zeros: 360.0 reads "360", where std::to_string
    // would give "360.000000".
    std::ostringstream text;
    text << rate;
    return text.str();
}

std::string CheckText(const RecordingCheck& check)
{
    // Eight hex digits and the null fit; zero padding keeps the width fixed, so 0x1A2B reads
    // "00001A2B".
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(check.headerCrc));
    return std::to_string(check.samples) + " samples, header checksum " + crc;
}

// The message with every whole copy of path cut as echoed fields are.
std::string CutPath(std::string message, const std::filesystem::path& path)
{
    const std::string whole = path.string();
    const std::string cut = EchoedPath(path);
    if (whole == cut)
        return message;
    // The search goes on behind the inserted text, so a cut form that contained the whole path
    // could not be replaced endlessly.
    for (size_t at = message.find(whole); at != std::string::npos; at = message.find(whole, at + cut.size()))
        message.replace(at, whole.size(), cut);
    return message;
}

// The channel the document analysed: that of its beat markers (the host keeps no other record of it).
std::optional<int> AnalysedChannel(const hostrec::CommentStore& comments)
{
    std::optional<int> channel;
    // The first matching marker decides: once channel is set, later comments are passed over.
    // rfind from position 0 tests for the prefix alone.
    comments.ForEach([&channel](const hostrec::CommentRecord& comment) {
        if (!channel && comment.channel >= 0 && comment.text.rfind(L"ECG: Beat ", 0) == 0)
            channel = static_cast<int>(comment.channel);
    });
    return channel;
}

// The channel the ECG document's record names: its second int32 (after the version), behind the stream
// frame's header where the stream has one; nothing when the stream is too short to hold it.
std::optional<int32_t> DocumentChannel(const std::vector<uint8_t>& bytes)
{
    // Reads four bytes as a little-endian word; callers check the size first. Each byte is widened
    // before its shift, so the top one cannot overflow a signed int.
    const auto word = [&bytes](size_t at) {
        return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
               static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    };
    // The mask leaves bits 16 to 23 out of the comparison. With a frame header the channel is at
    // bytes 8 to 11 and the stream needs 12 bytes; without one it is at bytes 4 to 7 and 8 are
    // enough.
    const size_t start = bytes.size() >= 4 && (word(0) & 0xFF00FFFFu) == 0x5500AAAAu ? 4 : 0;
    if (bytes.size() < start + 8)
        return std::nullopt;
    return static_cast<int32_t>(word(start + 4));
}

// Refuses an ECG document whose channel the recording does not have (the recording changed since it was
// saved): the module would analyse nothing and tell no one.
void CheckDocumentChannel(const HostModuleStream& ecg, const hostrec::Recording& recording, const std::string& fileName,
                          const std::string& label)
{
    const std::optional<int32_t> channel = DocumentChannel(ecg.bytes);
    const size_t channels = recording.ChannelCount();
    // A stream too short to name a channel passes here. Channels count from 0, so a recording with
    // two of them accepts 0 and 1 and refuses 2 or a negative number.
    if (!channel || (*channel >= 0 && static_cast<size_t>(*channel) < channels))
        return;
    throw CliError(fileName + ": the ECG document analyses channel " + std::to_string(*channel) +
                   ", which the recording " + label + " does not have (it has " + std::to_string(channels) +
                   (channels == 1 ? " channel)" : " channels)"));
}

} // namespace

RecordingSource OpenSavedRecording(const HostDocumentContents& contents, const std::filesystem::path& file,
                                   size_t& fileBlocks)
{
    const std::string fileName = file.string();
    AnalyseOptions options;
    options.recording = ResolveRecordingPath(file, contents.recording);
    if (contents.recordingRate) {
        options.rate = *contents.recordingRate;
        options.rateGiven = true;
    }
    RecordingSource source;
    try {
        // The inner try turns a UsageError into a CliError, which the outer one then catches like
        // the others, so it too gets the document's name in front and its path cut.
        try {
            source = OpenRecordingFile(options);
        } catch (const UsageError& error) {
            // Only a stored rate makes one: the file now has a time column.
            throw CliError("the recording " + options.recording->string() +
                           " now has a time column, but it was saved read at " +
                           RateText(*contents.recordingRate) + " Hz");
        }
        // Counted before the document's own blocks are appended, since RunOpen needs the number
        // that came from the file for its check.
        fileBlocks = source.recording->blocks.size();
        for (const hostrec::Block& block : contents.sampledBlocks)
            source.recording->blocks.push_back(block);
        // Runs after the append so that the sampled blocks are checked together with the file's.
        CheckRecording(*source.recording, source.label);
    } catch (const CliError& error) {
        throw CliError(fileName + ": " + CutPath(error.what(), *options.recording));
    }
    source.label = EchoedPath(*options.recording);
    for (const HostModuleStream& document : contents.documents)
        if (document.classId == kEcgDocumentClass)
            CheckDocumentChannel(document, *source.recording, fileName, source.label);
    if (source.csvRate && contents.version < HostDocumentFormat::FirstVersionWithRate) {
        ReportWarning(fileName + ": this format version " + std::to_string(contents.version) +
                      " document does not keep the sample rate of " + source.label + ", which has no time column; "
                      "it is read at " + RateText(*source.csvRate) + " Hz (save it again with the right --rate)");
        // The warning has just told the rate, so the note about it is dropped.
        source.rateNote.reset();
    }
    return source;
}

void RunOpen(const OpenOptions& options, std::ostream& out)
{
    const std::string fileName = options.file.string();
    HostDocumentContents contents;
    try {
        contents = ReadHostDocumentFile(options.file);
    } catch (const HostDocumentFileError& error) {
        throw CliError(error.what());
    }
    const auto ecgStream = std::find_if(contents.documents.begin(), contents.documents.end(),
                                        [](const HostModuleStream& d) { return d.classId == kEcgDocumentClass; });
    // Settled before the recording is opened: without an ECG document there is nothing to write.
    if (ecgStream == contents.documents.end())
        throw CliError(fileName + ": the host document holds no ECG document");
    size_t fileBlocks = 0;
    const RecordingSource source = OpenSavedRecording(contents, options.file, fileBlocks);
    const std::filesystem::path recordingFile = ResolveRecordingPath(options.file, contents.recording);
    const hostrec::Recording& recording = *source.recording;

    std::vector<RunFile> inputs = source.files;
    // The document counts as an input beside the recording's files, so that no output may replace
    // it.
    inputs.push_back({options.file, "the host document"});
    // Declared before the session and so destroyed after it; its destructor removes the temporary
    // files of a run that did not commit.
    OutputFiles files;
    const OutputPaths paths = PrepareOutputs(options.output, {}, inputs, files);
    if (contents.recordingCheck) {
        const RecordingCheck now = MakeRecordingCheck(recordingFile, recording, fileBlocks);
        // A mismatch only warns, and the results then come from the recording as it is now.
        if (now != *contents.recordingCheck)
            ReportWarning(fileName + ": the recording " + source.label + " no longer matches what was saved (saved: " +
                          CheckText(*contents.recordingCheck) + "; now: " + CheckText(now) + ")");
    }

    CardivueSession session;
    CommentCounts comments;
    int channel = 0;
    try {
        session.LoadModule(ProgramFolder() / "Cardivue.zfwext");
        session.OpenRecording(source.recording);
        HostDocument& documents = session.Host();
        for (const std::string& dropped : documents.Restore(contents, fileName))
            ReportWarning(fileName + ": " + dropped + "; left out");
        session.Pump();
        const auto at = static_cast<size_t>(ecgStream - contents.documents.begin());
        HeldInterrupts held;
        comments = WriteDocumentOutputs(documents, documents.Documents()[at], paths, files);
        // Without beat markers the channel falls back to 0 for the warning and the summary.
        channel = AnalysedChannel(documents.Data().Comments()).value_or(0);
        session.Pump();
        // Until here the results exist only as temporary files, so an earlier failure leaves the
        // previous outputs as they were.
        files.Commit();
    } catch (const std::exception& error) {
        // Reported while the session still exists; the exception thrown next carries the exit code
        // of the original error.
        ReportFailure(error.what());
        throw ReportedError(ExitCodeOf(error));
    }
    // Reached only after the commit, so the summary never describes outputs that were not put in
    // place.
    WarnWithoutBeats(comments, channel, source.label, FirstBlockRate(recording));
    PrintAnalysisSummary(out, recording, channel, comments, paths);
}

int OpenMain(const std::vector<std::string>& args)
{
    const OpenOptions options = ParseOpenOptions(args);
    if (options.help) {
        std::fputs(OpenUsage(), stdout);
        return 0;
    }
    RunOpen(options, std::cout);
    return 0;
}

} // namespace cli
