// `cardivue analyse`: one recording analysed by the module from start to finish, results written to a folder.
#pragma once

#include "host/cli/AnalyseOptions.h"
#include "host/recording/Recording.h"

#include <filesystem>
#include <memory>
#include <ostream>

namespace cli {

// The recording the options name: a WFDB record (.hea), a CSV file, or the generator's demo recording.
// Throws CliError naming the file and the problem.
std::shared_ptr<hostrec::Recording> OpenRecordingFile(const AnalyseOptions& options);

// Runs the analysis and writes DIR/results.txt and DIR/comments.csv; the summary goes to out. Throws
// CliError (or the module's exception) naming the step that failed.
void RunAnalyse(const AnalyseOptions& options, std::ostream& out);

} // namespace cli
