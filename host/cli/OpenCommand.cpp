#include "host/cli/OpenCommand.h"

#include "host/cli/CardivueSession.h"
#include "host/cli/AnalyseOptions.h"
#include "host/cli/CliError.h"
#include "host/cli/CommentsCsv.h"
#include "platform/comdlg/FileNameDialog.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <system_error>

namespace cli {

namespace {

} // namespace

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
            throw UsageError("unknown option '" + arg + "'");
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
    std::shared_ptr<hostrec::Recording> recording;
    try {
        recording = OpenRecordingFile(recordingOptions);
    } catch (const CliError& error) {
        throw CliError(fileName + ": " + error.what());
    }
    const OutputPaths paths = PrepareOutputFolder(options.output);

    CardivueSession session;
    std::vector<hostrec::CommentRecord> comments;
    try {
        session.LoadModule(ProgramFolder() / "Cardivue.zfwext");
        session.OpenRecording(recording);
        HostDocument& documents = session.Host();
        documents.Restore(contents, fileName);
        session.Pump();
        const auto at = static_cast<size_t>(ecgStream - contents.documents.begin());
        comments = WriteDocumentOutputs(documents, documents.Documents()[at], paths);
        session.Pump();
    } catch (const std::exception& error) {
        ReportFailure(error.what());
        throw ReportedError(1);
    }
    PrintAnalysisSummary(out, *recording, 0, comments, paths);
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
