// A recording as the host keeps it: a list of blocks, each with its own sample interval, start time and
// channels. Samples are floats in channel units, held once in the host's sample store: in memory, or for
// channels of a signal file, on disk and read on demand through a small cache. Readers index into it and
// never copy a channel. A block may grow while the host samples, so readers keep positions, not
// pointers.
#pragma once

#include "host/recording/StoredSignal.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hostrec {

// The most samples a block may hold: the analysis counts a block's samples with 32-bit signed positions.
inline constexpr std::uint64_t kMaxBlockSamples = 2147483647;

// "... samples per signal (T s at R Hz) in one block; the analysis takes at most 2147483647 samples per
// block": why a block of samples at rate Hz cannot be analysed.
std::string BlockTooLongText(std::uint64_t samples, double rate);

// Calibration of a channel: value in units = (raw - baseline) / gain. Kept for display and export; the
// samples are already in units.
struct Calibration {
    double gain = 1.0;
    double baseline = 0.0;
};

struct Channel {
    std::wstring title;
    std::wstring units;
    Calibration calibration;
    std::vector<float> samples; // the samples held in memory; empty while `stored` is set
    // The samples made on demand (read from a file, or computed); set by the WFDB reader and the generator,
    // dropped when the samples are edited.
    std::shared_ptr<const OnDemandSignal> stored{};
    // The factor from the channel's values to the values it displays, which its unit object reports; the
    // host's recordings have 1, a test may give another.
    double unitScale = 1.0;

    std::size_t SampleCount() const { return stored ? static_cast<std::size_t>(stored->Length()) : samples.size(); }
    // Copies samples first .. first + count to out; false when they lie outside the channel or the file
    // cannot give them.
    bool ReadSamples(std::size_t first, std::size_t count, float* out) const;
    // The samples to change, in memory: samples on file are read in first (the file is never written).
    // RecordingError when the file cannot be read or the samples do not fit in memory.
    std::vector<float>& EditSamples();
};

struct Block {
    double sampleInterval = 0.0; // seconds between samples
    double startTime = 0.0;      // seconds from the recording's start
    std::vector<Channel> channels;
    bool open = false;           // the host is still appending samples to this block

    std::size_t SampleCount(std::size_t channel) const
    {
        return channel < channels.size() ? channels[channel].SampleCount() : 0;
    }
};

struct Recording {
    std::wstring name;       // record name, e.g. the file name without extension
    std::wstring sourcePath; // file it was read from; empty for generated recordings
    double startDateTime = 0.0; // absolute start, seconds since 1970-01-01 UTC; 0 when unknown
    std::vector<Block> blocks;
    // The host's channel set-up (titles, units and calibration; no samples): what the channels of the next
    // block will be, known before that block exists (the host sets its channels up when sampling starts).
    std::vector<Channel> channelSetup{};

    std::size_t ChannelCount() const { return blocks.empty() ? 0 : blocks.front().channels.size(); }
    // Bytes of samples the host holds for the recording now: those in memory and the decoded chunks cached.
    std::uint64_t StoredBytes() const;
};

} // namespace hostrec
