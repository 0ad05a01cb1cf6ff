/*
 * Turns command-line arguments into checked options and supplies the usage text.
 * ParseAnalyseOptions walks the arguments once, checks each value as it meets it, and tests
 * combinations after the loop, because options may come in any order. The helpers for single
 * options apply the same rules for callers that walk their own arguments, and OptionValue moves
 * the caller's index when the value is the next argument. Bad input ends in a UsageError.
 */
#include "host/cli/AnalyseOptions.h"

#include "host/cli/CliError.h"
#include "host/recording/Recording.h"
#include "host/recording/RecordingError.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <system_error>

namespace cli {

namespace {

// The longest recording the generator is asked for: a week.
constexpr double kMaxDuration = 7 * 24 * 3600.0;

// Takes the whole text or refuses it: "500Hz" stops at the H, and a leading space, a plus sign or
// a value too large for T fail as well. from_chars ignores the locale, so the decimal sign is a
// point. "inf" and "nan" do parse as double, so callers test std::isfinite.
template <class T>
T ParseNumber(const std::string& option, const std::string& text)
{
    T value{};
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        throw UsageError(option + ": '" + hostrec::Echoed(text) + "' is not a number");
    return value;
}

// A number as a message gives it: up to 10 significant digits, no trailing zeros.
std::string FormatNumber(double value)
{
    std::ostringstream text;
    text << std::setprecision(10) << value;
    return text.str();
}

} // namespace

double RateOption(const std::string& value)
{
    const double number = ParseNumber<double>("--rate", value);
    if (!std::isfinite(number) || number < kLowestRate || number > kHighestRate)
        throw UsageError("--rate: " + hostrec::Echoed(value) + " is out of range (" + RateRangeText() + ")");
    return number;
}

int ChannelOption(const std::string& value)
{
    // "-1" parses and gets its own message below, while "1.5" stops at the point and is reported
    // as not a number.
    const int channel = ParseNumber<int>("--channel", value);
    if (channel < 0)
        throw UsageError("--channel: channel " + value + " is negative");
    return channel;
}

std::string RateRangeText()
{
    // The lower bound is written out as text while the upper one comes from kHighestRate, so a
    // change to kLowestRate has to be repeated here.
    return "from 0.001 to " + std::to_string(static_cast<long long>(kHighestRate)) + " Hz";
}

bool IsCsvFile(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A .txt file counts as CSV too, and case does not matter: "DATA.CSV" is accepted.
    // OpenRecordingFile uses this same test, so --rate is accepted for the files that are read as
    // CSV.
    return extension == ".csv" || extension == ".txt";
}

bool IsOption(const std::string& arg, const std::string& name)
{
    // The equals sign is part of the prefix, so "--rate=500" matches --rate and "--rates" does
    // not.
    return arg == name || arg.rfind(name + "=", 0) == 0;
}

std::string OptionValue(const std::vector<std::string>& args, size_t& i, const std::string& name)
{
    // Expects an argument that IsOption accepted for this name: a longer one must then have "="
    // right after the name. For "--rate=500" the name has 6 characters and the value starts at 7.
    // "--rate=" gives an empty value, not a missing one.
    const std::string& arg = args[i];
    if (arg.size() > name.size())
        return arg.substr(name.size() + 1);
    if (i + 1 >= args.size())
        throw UsageError(name + ": a value is missing");
    // Leaves i on the value, so the caller's own increment goes on to the next option.
    return args[++i];
}

std::filesystem::path OutputFolderOption(const std::vector<std::string>& args, size_t& i)
{
    const std::string value = OptionValue(args, i, "--output");
    if (value.empty())
        throw UsageError("--output: the folder name is empty");
    return value;
}

AnalyseOptions ParseAnalyseOptions(const std::vector<std::string>& args)
{
    AnalyseOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Parsing goes on after --help, so a wrong argument later in the line still throws.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        // An empty argument also comes this way and gets its own message. A single dash, alone or
        // with letters, is refused as an option, so a file name that starts with a dash needs a
        // path such as "./-x.csv".
        if (arg.compare(0, 2, "--") != 0) {
            if (!arg.empty() && arg[0] == '-')
                throw UsageError("unknown option '" + hostrec::Echoed(arg) + "'");
            if (arg.empty())
                throw UsageError("the recording's file name is empty");
            if (options.recording)
                throw UsageError("more than one recording given ('" + options.recording->string() + "' and '" +
                                 arg + "')");
            options.recording = std::filesystem::path(arg);
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        // Split at the first equals sign, so "--set=qrs-width=80" gives the name --set and the
        // value "qrs-width=80".
        if (const size_t equals = arg.find('='); equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        // Tested before the value is fetched, so a misspelt last option is called unknown and not
        // short of a value. A new option needs its name here and a branch below; without the
        // branch it would be read as --rate.
        if (name != "--channel" && name != "--output" && name != "--duration" && name != "--rate" &&
            name != "--save" && name != "--calc-channel" && name != "--preset" && name != "--set")
            throw UsageError("unknown option '" + hostrec::Echoed(name) + "'");
        if (!value) {
            if (i + 1 >= args.size())
                throw UsageError(name + ": a value is missing");
            // The next argument is taken as it stands, even with leading dashes. That lets
            // "--channel -1" reach ChannelOption and be refused as negative.
            value = args[++i];
        }
        if (name == "--channel") {
            options.channel = ChannelOption(*value);
        } else if (name == "--output") {
            if (value->empty())
                throw UsageError(name + ": the folder name is empty");
            options.output = *value;
        } else if (name == "--preset") {
            options.preset = *value;
        } else if (name == "--set") {
            // Repeated --set and --calc-channel options add up in the order given; for the other
            // options the last value wins.
            options.assignments.push_back(ParseSettingsAssignment(*value));
        } else if (name == "--calc-channel") {
            options.calcChannels.push_back(ParseCalcChannelOption(*value));
        } else if (name == "--save") {
            if (value->empty())
                throw UsageError(name + ": the file name is empty");
            options.save = std::filesystem::path(*value);
        } else if (name == "--duration") {
            const double number = ParseNumber<double>(name, *value);
            // The upper limit is 7 * 24 * 3600 = 604800 seconds. The finite test is needed for
            // NaN, which would pass both comparisons.
            if (!std::isfinite(number) || number <= 0 || number > kMaxDuration)
                throw UsageError(name + ": " + hostrec::Echoed(*value) + " is out of range (above 0, at most " +
                                 std::to_string(static_cast<long long>(kMaxDuration)) + ")");
            options.duration = number;
            // Kept apart from the value, because a given duration equal to the default could not
            // be told from none.
            options.durationGiven = true;
        } else {
            options.rate = RateOption(*value);
            options.rateGiven = true;
        }
    }
    // The generated recording is one block: a length the analysis cannot count is refused before it is made.
    if (!options.recording && options.duration * options.rate > static_cast<double>(hostrec::kMaxBlockSamples)) {
        // The product is compared as a double, so a very large one cannot overflow an integer. By
        // the defaults, 60 s at 500 Hz make 30000 samples. The floor keeps a part sample from
        // being rounded up in the message.
        std::ostringstream samples;
        samples << std::fixed << std::setprecision(0) << std::floor(options.duration * options.rate);
        throw UsageError("--duration and --rate: " + FormatNumber(options.duration) + " s at " +
                         FormatNumber(options.rate) + " Hz make " + samples.str() +
                         " samples in one block; the analysis takes at most " +
                         std::to_string(hostrec::kMaxBlockSamples) + " samples per block (at " +
                         FormatNumber(options.rate) + " Hz, at most " +
                         FormatNumber(static_cast<double>(hostrec::kMaxBlockSamples) / options.rate) + " s)");
    }
    if (options.recording && options.durationGiven)
        throw UsageError("--duration applies to the generated recording only, not to '" +
                         options.recording->string() + "'");
    // A CSV file that has a time column passes here, since that shows only on reading;
    // OpenRecordingFile refuses it then.
    if (options.recording && options.rateGiven && !IsCsvFile(*options.recording))
        throw UsageError("--rate applies to the generated recording and to a CSV file without a time column, not "
                         "to '" + options.recording->string() + "'");
    return options;
}

const char* AnalyseUsage()
{
    // Static, so the text is built once and the returned pointer stays valid after the call.
    static const std::string text = std::string("usage: cardivue analyse [RECORDING] [--channel N] [--output DIR] [--duration SECONDS] [--rate HZ]\n"
           "                        [--save FILE] [--calc-channel KIND=FILE]... [--preset NAME]\n"
           "                        [--set NAME=VALUE]...\n"
           "\n"
           "Loads the Cardivue module, opens RECORDING, analyses one channel as the module's\n"
           "\"Cardivue|A&nalyze Channel\" menu command does and writes the results to DIR. With\n"
           "--channel, --preset or --set the module's Settings dialog is filled in instead and its\n"
           "OK runs the analysis.\n"
           "\n"
           "  RECORDING         a WFDB header (.hea) or a CSV file; without one, the built-in\n"
           "                    generator's demo recording. A CSV file without a time column is\n"
           "                    read at 1000 Hz unless --rate gives its rate\n"
           "  --channel N       the channel to analyse, counted from 0 (chosen in the Settings dialog)\n"
           "  --output DIR      the folder of the results (default ./cardivue-out, made when missing):\n"
           "                    results.txt (one line per averaged beat) and comments.csv (the\n"
           "                    recording's comments, beat markers among them)\n"
           "  --duration SECONDS  length of the generated recording (default 60)\n"
           "  --rate HZ         sample rate of the generated recording (default 500), or of a CSV\n"
           "                    file without a time column (default 1000); 0.001 to 100000\n"
           "  --save FILE       also save the host document (the recording's reference, its comments\n"
           "                    and the module's documents) to FILE; `cardivue open FILE` reopens it\n"
           "  --calc-channel KIND=FILE  after the analysis, add the channel the module computes for\n"
           "                    the result parameter KIND (its caption, case ignored: \"RR Interval\",\n"
           "                    \"Heart Rate (BPM)\", \"QT Interval\", ...) and write it to FILE as CSV\n"
           "                    (time,value; time in seconds from the recording's start, an empty\n"
           "                    value where the parameter has none); may be repeated\n"
           ) + SettingsUsage() + "  --help            this text\n";
    return text.c_str();
}

} // namespace cli
