// `cardivue analyse`: one recording analysed by the module from start to finish, results written to a folder.
#pragma once

#include "host/cli/AnalyseOptions.h"
#include "host/cli/CardivueSession.h"
#include "host/cli/OutputFiles.h"
#include "host/recording/CommentStore.h"
#include "host/recording/Recording.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace cli {

// A recording opened for a run.
struct RecordingSource {
    std::shared_ptr<hostrec::Recording> recording;
    // How messages name it: the file as given, or the generated recording's name.
    std::string label;
    // For a CSV file without a time column read at the default rate: the line the summary adds.
    std::optional<std::string> rateNote;
    // For a CSV file without a time column: the rate it was read at, which a host document keeps.
    std::optional<double> csvRate;
    // The files it was read from (none for the generated one).
    std::vector<RunFile> files;
};

// The recording the options name: a WFDB record (.hea, any case), a CSV file (read at --rate when it has
// no time column), or the generator's demo recording. Throws CliError naming the file and the problem
// (a directory, a file that is not a regular one, out of memory), UsageError for --rate given to a CSV
// file that has a time column.
RecordingSource OpenRecordingFile(const AnalyseOptions& options);

// What every command asks of a recording before the module sees it: channels, and blocks sampled at a
// rate the program analyses (RateRangeText). CliError naming it.
void CheckRecording(const hostrec::Recording& recording, const std::string& label);
// Makes an --output folder with its parents; CliError naming it when it cannot be made.
void CreateOutputFolder(const std::filesystem::path& folder);
// The channel of --channel must be one the recording has (UsageError naming its channels).
void CheckChannelOption(const std::optional<int>& channel, const hostrec::Recording& recording);

// Runs the analysis and writes DIR/results.txt and DIR/comments.csv, the host document file when asked
// (--save) and the computed channels (--calc-channel), all or none of them; the summary goes to out.
// Outputs that are inputs or each other are refused before anything runs (UsageError). Throws CliError
// (or the module's exception) naming the step that failed.
void RunAnalyse(const AnalyseOptions& options, std::ostream& out);

// --- The outputs of an analysis, shared by `analyse`, `sample` and `open` ---

struct OutputPaths {
    std::filesystem::path results;  // results.txt
    std::filesystem::path comments; // comments.csv
};

// Adds results.txt and comments.csv in folder and then extra to files as the run's outputs, checks them
// against inputs (OutputFiles::Check, UsageError) and creates the folder (CliError when it cannot).
OutputPaths PrepareOutputs(const std::filesystem::path& folder, const std::vector<RunFile>& extra,
                           const std::vector<RunFile>& inputs, OutputFiles& files);
// The comments written to comments.csv and the beat markers among them.
struct CommentCounts {
    size_t comments = 0;
    size_t beats = 0;
    size_t averages = 0; // finished averages: the lines of results.txt
};

// Writes the document's results through its "Save Results as Text" to the temporary file of results in
// files (over what an earlier call wrote there), synced when kept (no later call writes over it); the
// finished averages, its lines.
size_t SaveResultsCountingAverages(HostDocument& documents, ICustomDocument2* ecg, const std::filesystem::path& results,
                                   OutputFiles& files, bool kept);
// Writes, through the document's "Save Results as Text", its results and then the recording's comments
// to their temporary files in files (the comments straight from the store, without a copy); how many.
CommentCounts WriteDocumentOutputs(HostDocument& documents, ICustomDocument2* ecg, const OutputPaths& paths,
                                   OutputFiles& files);
// The counts WarnWithoutBeats needs, for a run that writes no results: the beat markers among the
// recording's comments, and averages 1 when the document finished one (0 when none).
CommentCounts CountAnalysis(HostDocument& documents, ICustomDocument2* ecg);
// "no beats found in channel N of RECORDING" on standard error when the analysis found none, and a warning
// when it found beats but finished no average.
// When the host refused the detector's filter (TakeRefusedCalculations), the warning says why and what
// QRS width the recording's rate (rate Hz, 0 when unknown) allows.
void WarnWithoutBeats(const CommentCounts& counts, int channel, const std::string& label, double rate = 0.0);
// The rate of the recording's first block (Hz), 0 without blocks.
double FirstBlockRate(const hostrec::Recording& recording);
// The summary of a finished analysis (after the outputs were committed).
void PrintAnalysisSummary(std::ostream& out, const hostrec::Recording& recording, int channel,
                          const CommentCounts& counts, const OutputPaths& paths,
                          const std::optional<std::string>& note = std::nullopt);

} // namespace cli
