// `cardivue open`: a saved host document reopened as the host does, its outputs written as analyse writes
// them. The module documents rebuild their results themselves when they are told the document is ready.
#pragma once

#include "host/cli/AnalyseCommand.h"
#include "host/cli/HostDocument.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace cli {

struct OpenOptions {
    bool help = false;
    std::filesystem::path file; // the host document file
    std::filesystem::path output = "cardivue-out";
};

// Parses the arguments after "open". UsageError naming the argument and the problem.
OpenOptions ParseOpenOptions(const std::vector<std::string>& args);
const char* OpenUsage();

// The recording a saved file names: a path relative to the file's folder, or absolute.
std::filesystem::path ResolveRecordingPath(const std::filesystem::path& file, const std::filesystem::path& recording);

// The recording a read host document names, opened as it was saved: a CSV file without a time column at
// its stored rate (version 3 files kept none: the default rate, with a warning), and the blocks sampled
// into the document appended after the file's own. Paths it echoes are cut (EchoedPath). CliError
// "<file>: <problem>", also for an ECG document whose channel the recording does not have (it changed
// since). fileBlocks is the number of blocks the recording file gave.
RecordingSource OpenSavedRecording(const HostDocumentContents& contents, const std::filesystem::path& file,
                                   size_t& fileBlocks);

// Reads the file (refused whole when damaged or foreign, before anything is opened), opens its recording,
// restores its documents and comments and writes the outputs; the summary goes to out.
void RunOpen(const OpenOptions& options, std::ostream& out);

// `cardivue open ARGS`: the exit code (the help text, or the run on standard output).
int OpenMain(const std::vector<std::string>& args);

} // namespace cli
