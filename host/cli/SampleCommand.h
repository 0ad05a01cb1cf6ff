// `cardivue sample`: a recording played through the host's online-data service as if the host were
// sampling it, with the module's "Analy&ze while sampling" on; the results are written as `analyse`
// writes them.
#pragma once

#include "host/cli/SettingsOptions.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace cli {

struct SampleOptions {
    bool help = false;
    std::filesystem::path recording; // a WFDB header (.hea) or a CSV file
    std::filesystem::path output = "cardivue-out";
    bool realtime = false; // play at the recording's own pace, else as fast as possible
    // --rate HZ: the sample rate of a CSV file without a time column (default 1000 Hz).
    std::optional<double> rate;
    // The Settings dialog filled in before sampling starts (--channel, --preset, --set).
    SettingsRequest settings;
    // --view KIND --png FILE [--every S]: the view open while sampling, saved as NAME-0001.png, ... after
    // every S seconds of recording time and as FILE at the end.
    std::string view;
    std::filesystem::path png;
    std::optional<double> every;
};

// Parses the arguments after "sample". Throws UsageError naming the argument and the problem.
SampleOptions ParseSampleOptions(const std::vector<std::string>& args);

// The help text of `cardivue sample`.
const char* SampleUsage();

// Samples the recording into an empty recording of its layout with online analysis on, then writes
// DIR/results.txt and DIR/comments.csv; the summary goes to out. Throws CliError naming the step that
// failed (a refused start gives the module's message).
void RunSample(const SampleOptions& options, std::ostream& out);

// The command as main() runs it: the arguments after "sample"; the help text when asked; exit code 0.
int SampleMain(const std::vector<std::string>& args);

} // namespace cli
