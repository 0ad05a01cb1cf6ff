// Reader of recordings stored as delimited text.
//
// The first non-blank row names the channels; a name may carry its units in brackets or parentheses
// ("ECG (mV)", "ECG [mV]") and may be quoted. The separator is the one of ',', ';' and tab that the header
// row uses most (',' when it uses none); the decimal point is '.'. A first column named "time", "t" or
// "seconds" (any case; units s, ms, us or min, default s) gives each row's time: its steps set the block's
// sample interval and must be constant within 1e-6 relative. Without it the caller's sample interval
// applies. A blank line starts a new block, which starts at its first time value, or right after the
// previous block without a time column.
#pragma once

#include "host/recording/Recording.h"
#include "host/recording/RecordingError.h"

#include <filesystem>
#include <string_view>

namespace hostrec {

// Reads a file; throws RecordingError naming the file and line for an empty file, a first row of numbers
// only (it must name the columns), a wrong field count, a field that is not a number, a sample that is
// infinite or beyond the float range (naming the column too), an uneven or non-increasing time column, or
// a non-positive sample interval. *hasTimeColumn, when given, tells whether the file set its own sample
// interval.
Recording ReadCsvRecording(const std::filesystem::path& path, double sampleInterval = 0.001,
                           bool* hasTimeColumn = nullptr);

// The same for text in memory; errors name `fileForErrors`.
Recording ParseCsvRecording(std::string_view text, const std::filesystem::path& fileForErrors,
                            double sampleInterval = 0.001, bool* hasTimeColumn = nullptr);

// The number of a CSV field that starts at p: an optional sign, decimal digits with an optional point and
// an optional exponent, read up to the first character that cannot continue it; the value is the one
// std::from_chars gives. Returns where the number ends, or null when the text there is no such number or
// it is beyond the range of a double (the reader's general path then judges the field).
const char* ParsePlainNumber(const char* p, const char* end, double& value);

} // namespace hostrec
