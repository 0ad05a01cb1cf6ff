// The arguments of `cardivue analyse`.
#pragma once

#include "host/cli/CalcChannelOption.h"
#include "host/cli/SettingsOptions.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// The sample rates the program analyses, in Hz: of --rate and of every recording it opens.
inline constexpr double kLowestRate = 0.001;
inline constexpr double kHighestRate = 100000.0;
// "from 0.001 to 100000 Hz"
std::string RateRangeText();
// Whether the recording is read as a CSV file (.csv or .txt, any case).
bool IsCsvFile(const std::filesystem::path& path);

struct AnalyseOptions {
    bool help = false;
    // A WFDB header (.hea), a CSV file, or nothing for the generator's demo recording.
    std::optional<std::filesystem::path> recording;
    // The analysed channel (0-based); the document's own choice when not given.
    std::optional<int> channel;
    std::filesystem::path output = "cardivue-out";
    // The generator's recording: length in seconds and sample rate in Hz (only without a recording); the
    // rate also applies to a CSV file without a time column.
    double duration = 60.0;
    double rate = 500.0;
    bool durationGiven = false;
    bool rateGiven = false;
    // The host document file to save after the analysis (--save).
    std::optional<std::filesystem::path> save;
    // Computed channels to add after the analysis and write as CSV (--calc-channel KIND=FILE), in order.
    std::vector<CalcChannelRequest> calcChannels;
    // The Settings dialog's preset (--preset) and values (--set NAME=VALUE, in order).
    std::optional<std::string> preset;
    std::vector<SettingsAssignment> assignments;

    // What the Settings dialog is filled in with; none of it: the analysis runs without the dialog.
    SettingsRequest Settings() const { return {channel, preset, assignments}; }
};

// Parses the arguments after "analyse". Options take their value as the next argument or after '='.
// Throws UsageError naming the argument and the problem.
AnalyseOptions ParseAnalyseOptions(const std::vector<std::string>& args);

// The channel of --channel: a number from 0 on; UsageError otherwise.
int ChannelOption(const std::string& value);

// The sample rate of --rate in Hz; UsageError when it is no number or outside the analysed rates.
double RateOption(const std::string& value);

// Whether arg is the option name, alone or as name=value.
bool IsOption(const std::string& arg, const std::string& name);
// The value of the option name at args[i]: after "=", or the next argument (i then moves to it). UsageError when
// it is missing.
std::string OptionValue(const std::vector<std::string>& args, size_t& i, const std::string& name);
// The folder of --output at args[i]; UsageError when it is missing or empty.
std::filesystem::path OutputFolderOption(const std::vector<std::string>& args, size_t& i);

// The help text of `cardivue analyse`.
const char* AnalyseUsage();

} // namespace cli
