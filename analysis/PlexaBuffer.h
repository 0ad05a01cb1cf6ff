// Reads a span of one channel's raw samples from the host's data document: the beat window that the
// classifier and the averager work on. One object per read, on the caller's stack.
#pragma once

#include "platform/hostsdk/DataDocument.h"

#include <cstdint>
#include <vector>

class PlexaBuffer {
public:
    // Sample format asked of the host: float samples in channel units.
    static constexpr ULONG SampleFormat = PlexaData::FormatFloatSamples;

    // document is not counted and must outlive the buffer.
    PlexaBuffer(IPlexaDataDocument* document, int32_t channel) noexcept;
    PlexaBuffer(const PlexaBuffer&) = delete;
    PlexaBuffer& operator=(const PlexaBuffer&) = delete;

    // Fills samples (its size sets the count) with the channel's samples of block from start on. Samples
    // before the block's start (start < 0) and samples the host does not deliver are 0.
    void Read(int32_t start, int32_t block, std::vector<float>& samples);

private:
    IPlexaDataDocument* document_;
    ULONG format_ = SampleFormat;
    int32_t channel_;
    ISampleStream* reader_ = nullptr; // of the current read only
};
