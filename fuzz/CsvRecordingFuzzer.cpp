// Feeds arbitrary text to the CSV recording reader. A file must be refused with a RecordingError or give
// blocks of equal channels, a positive sample interval, start times in order and no infinite sample.
#include "fuzz/FuzzCheck.h"
#include "host/recording/CsvRecording.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    hostrec::Recording recording;
    bool hasTime = false;
    try {
        recording = hostrec::ParseCsvRecording(text, "fuzz.csv", 0.001, &hasTime);
    } catch (const hostrec::RecordingError&) {
        return 0;
    }
    Require(!recording.blocks.empty());
    const size_t channels = recording.ChannelCount();
    Require(channels > 0);
    double previousStart = -INFINITY;
    for (const hostrec::Block& block : recording.blocks) {
        Require(block.channels.size() == channels);
        Require(block.sampleInterval > 0.0 && std::isfinite(block.sampleInterval));
        Require(block.startTime >= previousStart || !hasTime);
        previousStart = block.startTime;
        for (const hostrec::Channel& channel : block.channels) {
            Require(channel.samples.size() == block.channels.front().samples.size());
            for (float sample : channel.samples)
                Require(!std::isinf(sample));
        }
    }
    return 0;
}
