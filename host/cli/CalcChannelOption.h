// `cardivue analyse --calc-channel KIND=FILE`: after the analysis, a channel computed by the module's
// channel calculation for one result parameter, its samples written as CSV.
#pragma once

#include "host/cli/OutputFiles.h"
#include "host/recording/DataDocument.h"
#include "host/recording/Recording.h"

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct CalcChannelRequest {
    int32_t kind = 0;         // the parameter kind
    std::string caption;      // its caption as the table knows it ("Heart Rate (BPM)")
    std::filesystem::path file;
};

// The captions of the parameter kinds 0 to 19, in kind order ("TimeDate", "RR Interval", ...): the column
// captions of the module's results tables.
const std::vector<std::string>& CalcChannelCaptions();

// The kind whose caption is caption (ASCII case ignored), or -1.
int32_t FindCalcChannelKind(std::string_view caption);

// Parses the value of --calc-channel, "KIND=FILE" (split at the first '='). Throws UsageError naming the
// value and the problem; an unknown caption lists the known ones.
CalcChannelRequest ParseCalcChannelOption(const std::string& value);

// Writes a computed channel of recording as CSV to out: header "time,value", one row per sample of every
// block in block order, time = block start + i * sample interval in seconds from the recording's start,
// a NaN sample as an empty value.
void WriteCalcChannelCsv(std::ostream& out, const hostrec::Recording& recording, std::size_t channel);

// Adds to data the channel that the registered channel-calculation class computes for request.kind and
// writes it to the temporary file of request.file in files (an output added to it); the new channel's
// index. Throws CliError naming the option, the caption and the failed step.
std::size_t AddCalcChannel(hostrec::DataDocument& data, const CalcChannelRequest& request, OutputFiles& files);

} // namespace cli
