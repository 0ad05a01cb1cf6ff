// `cardivue analyse`: one recording analysed by the module from start to finish, results written to a folder.
#pragma once

#include "host/cli/AnalyseOptions.h"
#include "host/cli/CardivueSession.h"
#include "host/recording/CommentStore.h"
#include "host/recording/Recording.h"

#include <filesystem>
#include <memory>
#include <ostream>
#include <vector>

namespace cli {

// The recording the options name: a WFDB record (.hea), a CSV file, or the generator's demo recording.
// Throws CliError naming the file and the problem.
std::shared_ptr<hostrec::Recording> OpenRecordingFile(const AnalyseOptions& options);

// Runs the analysis and writes DIR/results.txt and DIR/comments.csv, and the host document file when asked
// (--save); the summary goes to out. Throws CliError (or the module's exception) naming the step that
// failed.
void RunAnalyse(const AnalyseOptions& options, std::ostream& out);

// --- The outputs of an analysis, shared by `analyse` and `sample` ---

struct OutputPaths {
    std::filesystem::path results;  // results.txt
    std::filesystem::path comments; // comments.csv
};

// Creates the output folder (CliError when it cannot) and names the files in it.
OutputPaths PrepareOutputFolder(const std::filesystem::path& folder);
// Writes the recording's comments and, through the document's "Save Results as Text", its results; the
// comments written.
std::vector<hostrec::CommentRecord> WriteDocumentOutputs(HostDocument& documents, ICustomDocument2* ecg,
                                                         const OutputPaths& paths);
// The summary of a finished analysis.
void PrintAnalysisSummary(std::ostream& out, const hostrec::Recording& recording, int channel,
                          const std::vector<hostrec::CommentRecord>& comments, const OutputPaths& paths);

} // namespace cli
