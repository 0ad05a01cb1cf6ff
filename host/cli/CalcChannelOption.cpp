/*
 * Turns a KIND=FILE argument into a checked request and later carries that request out on a
 * recording. The caption table ties the two halves together: a caption's index is the kind number
 * handed to the channel calculation, so a misspelt caption is refused as a UsageError while
 * parsing. The second half adds the computed channel first, then writes its samples through a
 * FileWriter registered with the caller's output files.
 */
#include "host/cli/CalcChannelOption.h"

#include "host/calc/CalcError.h"
#include "host/calc/CalculatedChannel.h"
#include "host/cli/CliError.h"
#include "host/recording/RecordingError.h"

#include <boost/algorithm/string/predicate.hpp>

#include <charconv>
#include <cmath>
#include <locale>
#include <system_error>

namespace cli {

namespace {

constexpr char kOption[] = "--calc-channel";

// Shortest text that reads back as the same value.
template <class T>
void WriteNumber(std::ostream& out, T value)
{
    // The shortest form of a double needs at most 24 characters, so 40 always suffice. The type
    // matters: the float 0.1f prints as 0.1, but widened to double it would print as
    // 0.10000000149011612.
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.write(buffer, result.ptr - buffer);
}

std::string CaptionList()
{
    std::string list;
    for (const std::string& caption : CalcChannelCaptions())
        list += (list.empty() ? "" : ", ") + ("'" + caption + "'");
    return list;
}

} // namespace

const std::vector<std::string>& CalcChannelCaptions()
{
    // The host links no module code: these are the module's captions of the kinds, as its tables show
    // them, kept in kind order.
    static const std::vector<std::string> captions = {
        "TimeDate",    "RR Interval", "PR Interval",      "QRS Interval", "QT Interval",
        "P Amplitude", "R Amplitude", "T Amplitude",      "First Beat",   "Last Beat",
        "Used",        "Heart Rate (BPM)", "ST Height",   "JT Interval",  "P Duration",
        "QTc",         "Q Amplitude", "S Amplitude",      "Edited",       "Tpeak Tend Interval",
    };
    return captions;
}

// Only a whole caption matches: "heart rate (bpm)" gives 11, "Heart Rate" gives -1. The classic
// locale keeps the user's locale out of the comparison.
int32_t FindCalcChannelKind(std::string_view caption)
{
    const std::vector<std::string>& captions = CalcChannelCaptions();
    for (std::size_t kind = 0; kind < captions.size(); ++kind)
        if (boost::algorithm::iequals(caption, captions[kind], std::locale::classic()))
            return static_cast<int32_t>(kind);
    return -1;
}

CalcChannelRequest ParseCalcChannelOption(const std::string& value)
{
    // No caption contains '=', so splitting at the first one leaves later ones to the file name:
    // "QTc=a=b.csv" gives kind 15 and the file "a=b.csv".
    const std::size_t equals = value.find('=');
    if (equals == std::string::npos)
        throw UsageError(std::string(kOption) + ": '" + hostrec::Echoed(value) + "' is not KIND=FILE");
    const std::string caption = value.substr(0, equals);
    CalcChannelRequest request;
    request.file = value.substr(equals + 1);
    if (caption.empty())
        throw UsageError(std::string(kOption) + ": '" + hostrec::Echoed(value) + "' names no parameter before '='");
    if (request.file.empty())
        throw UsageError(std::string(kOption) + ": '" + hostrec::Echoed(value) + "' names no file after '='");
    request.kind = FindCalcChannelKind(caption);
    if (request.kind < 0)
        throw UsageError(std::string(kOption) + ": unknown parameter '" + hostrec::Echoed(caption) + "' (known: " + CaptionList() +
                         ")");
    // Takes the table's spelling, so "qtc" is shown as "QTc" in later messages.
    request.caption = CalcChannelCaptions()[static_cast<std::size_t>(request.kind)];
    return request;
}

void WriteCalcChannelCsv(std::ostream& out, const hostrec::Recording& recording, std::size_t channel)
{
    out << "time,value\n";
    for (const hostrec::Block& block : recording.blocks) {
        // Blocks may hold different numbers of channels; one without this channel adds no rows.
        if (channel >= block.channels.size())
            continue;
        const std::vector<float>& samples = block.channels[channel].samples;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Multiplying by the index instead of adding up intervals keeps rounding errors from
            // growing along the block.
            WriteNumber(out, block.startTime + static_cast<double>(i) * block.sampleInterval);
            out << ',';
            if (!std::isnan(samples[i]))
                WriteNumber(out, samples[i]);
            out << '\n';
        }
    }
}

std::size_t AddCalcChannel(hostrec::DataDocument& data, const CalcChannelRequest& request, OutputFiles& files)
{
    const std::string what = std::string(kOption) + " '" + request.caption + "': ";
    LONG channel = 0;
    try {
        channel = hostcalc::CalculatedChannel::Add(data, hostcalc::CalculatedChannel::FindClass(), request.kind);
    } catch (const hostcalc::CalcError& error) {
        throw CliError(what + error.what());
    }
    const auto index = static_cast<std::size_t>(channel);
    // Opened only once the channel exists, so a failed calculation adds no output file.
    FileWriter file(files, request.file, what);
    WriteCalcChannelCsv(file.Stream(), *data.GetRecording(), index);
    file.Finish();
    return index;
}

} // namespace cli
