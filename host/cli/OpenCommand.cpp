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
#include <system_error>

namespace cli {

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
            if (arg.empty())
                throw UsageError("the host document's file name is empty");
            if (haveFile)
                throw UsageError("more than one file given ('" + options.file.string() + "' and '" + arg + "')");
            options.file = arg;
            haveFile = true;
        }
    }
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
    return recording.is_absolute() ? recording : std::filesystem::absolute(file).parent_path() / recording;
}

namespace {

std::string CheckText(const RecordingCheck& check)
{
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(check.headerCrc));
    return std::to_string(check.samples) + " samples, header checksum " + crc;
}

} // namespace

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
    if (ecgStream == contents.documents.end())
        throw CliError(fileName + ": the host document holds no ECG document");
    AnalyseOptions recordingOptions;
    recordingOptions.recording = ResolveRecordingPath(options.file, contents.recording);
    RecordingSource source;
    try {
        source = OpenRecordingFile(recordingOptions);
        CheckRecording(*source.recording, source.label);
    } catch (const CliError& error) {
        throw CliError(fileName + ": " + error.what());
    }
    const hostrec::Recording& recording = *source.recording;

    std::vector<RunFile> inputs = source.files;
    inputs.push_back({options.file, "the host document"});
    OutputFiles files;
    const OutputPaths paths = PrepareOutputs(options.output, {}, inputs, files);
    if (contents.recordingCheck) {
        const RecordingCheck now = MakeRecordingCheck(*recordingOptions.recording, recording);
        if (now != *contents.recordingCheck)
            ReportWarning(fileName + ": the recording " + source.label + " no longer matches what was saved (saved: " +
                          CheckText(*contents.recordingCheck) + "; now: " + CheckText(now) + ")");
    }

    CardivueSession session;
    CommentCounts comments;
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
        session.Pump();
        files.Commit();
    } catch (const std::exception& error) {
        ReportFailure(error.what());
        throw ReportedError(ExitCodeOf(error));
    }
    WarnWithoutBeats(comments, 0, source.label);
    PrintAnalysisSummary(out, recording, 0, comments, paths);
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
