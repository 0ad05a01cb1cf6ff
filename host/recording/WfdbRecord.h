// Reader of WFDB records: a text header (.hea) and binary signal files.
//
// Header: blank lines and lines starting with '#' are skipped (the '#' lines are kept as comments).
//   record line  name[/segments] nsig [fs[/counterfreq[(basecounter)]] [nsamp [basetime [basedate]]]]
//                fs defaults to 250 Hz; nsamp 0 or absent means "as long as the signal files"; basetime is
//                HH:MM[:SS[.sss]], basedate DD/MM/YYYY.
//   signal lines (one per signal, single-segment records)
//                file format[xSPF][:skew][+offset] [gain[(baseline)][/units] [resolution [zero [initial
//                [checksum [blocksize [description...]]]]]]]
//                gain 0 or absent means 200 per unit, units "mV", baseline defaults to the ADC zero.
//   segment lines (multi-segment records, one per segment)
//                name nsamp; "~" is a gap of nsamp samples; a first segment of length 0 is the layout
//                segment, whose header lists the signals of the whole record.
// Signal files: consecutive signal lines naming the same file are interleaved in it frame by frame.
// Formats: 16 (16-bit little-endian two's complement), 212 (two 12-bit samples in three bytes: byte 0 holds
// the low 8 bits of the first, byte 1 the high 4 bits of the first in its low nibble and of the second in its
// high nibble, byte 2 the low 8 bits of the second) and 80 (8-bit offset binary, raw = byte - 128).
// Values are (raw - baseline) / gain; the invalid-sample value of a format (-32768, -2048, -128) reads as NaN.
// Only one sample per signal per frame is supported. A nonzero checksum is verified when the header gives
// the record length (hand-written headers often put 0 there).
#pragma once

#include "host/recording/Recording.h"
#include "host/recording/RecordingError.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hostrec {

struct WfdbSignalInfo {
    std::string fileName;
    int format = 0;
    int samplesPerFrame = 1;
    int skew = 0;
    std::int64_t byteOffset = 0;
    double gain = 200.0;  // ADC units per physical unit
    double baseline = 0.0; // ADC value of 0 units
    std::string units = "mV";
    int adcResolution = 0; // bits; 0 when absent
    int adcZero = 0;
    int initialValue = 0;
    std::optional<int> checksum; // 16-bit sum of all samples, when the header gives one
    int blockSize = 0;
    std::string description; // empty when absent
};

struct WfdbSegmentInfo {
    std::string name; // record name of the segment, "~" for a gap
    std::int64_t sampleCount = 0;
};

struct WfdbHeader {
    std::string recordName;
    int signalCount = 0;
    double samplingFrequency = 250.0; // frames per second
    double counterFrequency = 0.0;    // 0 when absent
    double baseCounter = 0.0;
    std::int64_t sampleCount = 0; // frames per signal; 0 when unknown
    std::optional<double> baseTime; // seconds since midnight
    std::optional<double> baseDate; // seconds since 1970-01-01 UTC of the date's midnight
    std::vector<WfdbSignalInfo> signals;   // single-segment records and layout headers
    std::vector<WfdbSegmentInfo> segments; // multi-segment records; empty otherwise
    std::vector<std::string> comments;     // text after '#', one per comment line

    bool IsMultiSegment() const { return !segments.empty(); }
};

// Parses header text; errors name `fileForErrors` and the line.
WfdbHeader ParseWfdbHeader(std::string_view text, const std::filesystem::path& fileForErrors);

// Reads and parses a header file.
WfdbHeader ReadWfdbHeader(const std::filesystem::path& headerPath);

// The header of a record given as its .hea file (the extension in any case) or as the record path without
// extension.
std::filesystem::path WfdbHeaderPath(const std::filesystem::path& recordPath);

struct WfdbReadOptions {
    // Gives the bytes of one file of the record (its headers and signal files); empty: read from disk, with
    // no more than sampleByteLimit bytes a file (ReadRecordingFile).
    std::function<std::string(const std::filesystem::path&)> readFile;
    // The most bytes the recording's samples may take (as floats); 0: SampleMemoryLimit().
    std::uint64_t sampleByteLimit = 0;
    // When set, receives every file read (headers, signal files), also when reading fails.
    std::vector<std::filesystem::path>* filesRead = nullptr;
};

// Reads a whole record: one block per record, or per segment of a multi-segment record (gaps and the layout
// segment give no block; a gap moves the next block's start time). Channel titles are the signal
// descriptions, "Ch n" (from 1) when absent. startDateTime comes from the base date and time when the
// header has a base date. Every size is checked before it is used: a
// signal that its file cannot hold for the record's length (each signal from its own byte offset), a
// length that does not fit in 64 bits, or samples beyond the memory limit throw RecordingError naming the
// signal or field, as does every malformed header.
Recording ReadWfdbRecord(const std::filesystem::path& recordPath, const WfdbReadOptions& options = {});

} // namespace hostrec
