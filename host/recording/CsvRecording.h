// Reader of recordings stored as delimited text.
//
// Lines end in LF, CR or CRLF (a file may mix them); a line may be at most kCsvMaxLineBytes long. The first
// non-blank row names the channels, at most kCsvMaxColumns columns; a name may carry its units in brackets or
// parentheses ("ECG (mV)", "ECG [mV]") and may be quoted. The separator is the one of ',', ';' and tab that
// the header row uses most (',' when it uses none); the decimal point is '.'. A first column named "time",
// "t" or "seconds" (any case; units s, ms, us or min, default s) gives each row's time: the times must rise,
// and the block's sample interval is (last - first) / (rows - 1), from which each step may differ by 1e-6
// relative and by the rounding of its two times to doubles (so epoch times are read). Without it the
// caller's sample interval applies. A blank line starts a new block, which starts at its first time value,
// or right after the previous block without a time column. A block holds at most kMaxBlockSamples rows.
#pragma once

#include "host/recording/Recording.h"
#include "host/recording/RecordingError.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace hostrec {

inline constexpr std::size_t kCsvMaxColumns = 4096;                    // of the header, the time column included
inline constexpr std::size_t kCsvMaxLineBytes = std::size_t{16} << 20; // of a line, its end not counted

// The bounds the CSV readers keep; tests lower them (ScopedCsvLimits).
struct CsvLimits {
    std::size_t lineBytes = kCsvMaxLineBytes;
    std::uint64_t blockRows = kMaxBlockSamples;
    std::size_t parallelBytes = std::size_t{256} << 10; // rest of a file from which rows are read on threads
    std::size_t pieceBytes = std::size_t{64} << 10;     // read in order at a time (at least 4)
};

// Test hook: the readers keep `limits` while the object lives (not thread-safe: set it before reading).
class ScopedCsvLimits {
public:
    explicit ScopedCsvLimits(const CsvLimits& limits);
    ~ScopedCsvLimits();
    ScopedCsvLimits(const ScopedCsvLimits&) = delete;
    ScopedCsvLimits& operator=(const ScopedCsvLimits&) = delete;

private:
    CsvLimits previous_;
};

// Reads a file; throws RecordingError naming the file and line for an empty file, a first row of numbers
// only (it must name the columns), a header of too many columns, a line too long, a wrong field count, a
// field that is not a number, a sample that is infinite or too large in magnitude for a float (naming the
// column too; one too small reads as 0), a time that does not follow the one before or a step that
// differs from the block's (naming both times), a block of too many rows, or a non-positive sample
// interval. *hasTimeColumn, when given, tells whether the file set its own sample interval.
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
