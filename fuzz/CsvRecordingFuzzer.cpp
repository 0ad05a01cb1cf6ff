// Feeds arbitrary text to the CSV recording readers: the input with the lines after its first repeated to
// at least 4 KiB, so that its rows fill the threads' shares. A file must be refused with a RecordingError
// or give blocks of equal channels, a positive sample interval, start times in order and no infinite
// sample; and the file reader, run on the text as a file with its pieces and its threshold for threads
// lowered (so that the text takes the threaded path, its long-line growth and its shares cut anywhere),
// must give what the reader of text in memory gives: the same blocks and samples bit for bit, or the same
// error.
#include "fuzz/FuzzCheck.h"
#include "host/recording/CsvRecording.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Outcome {
    hostrec::Recording recording;
    bool hasTime = false;
    std::optional<std::string> error;
};

template <typename Read> Outcome Run(const Read& read)
{
    Outcome outcome;
    try {
        outcome.recording = read(&outcome.hasTime);
    } catch (const hostrec::RecordingError& error) {
        outcome.error = error.what();
    }
    return outcome;
}

void CheckSound(const Outcome& outcome)
{
    const hostrec::Recording& recording = outcome.recording;
    Require(!recording.blocks.empty());
    const size_t channels = recording.ChannelCount();
    Require(channels > 0);
    double previousStart = -INFINITY;
    for (const hostrec::Block& block : recording.blocks) {
        Require(block.channels.size() == channels);
        Require(block.sampleInterval > 0.0 && std::isfinite(block.sampleInterval));
        Require(block.startTime >= previousStart || !outcome.hasTime);
        previousStart = block.startTime;
        for (const hostrec::Channel& channel : block.channels) {
            Require(channel.samples.size() == block.channels.front().samples.size());
            for (float sample : channel.samples)
                Require(!std::isinf(sample));
        }
    }
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void CheckSame(const Outcome& file, const Outcome& text)
{
    Require(file.error == text.error);
    if (text.error)
        return;
    Require(file.hasTime == text.hasTime);
    Require(file.recording.blocks.size() == text.recording.blocks.size());
    for (size_t b = 0; b < text.recording.blocks.size(); ++b) {
        const hostrec::Block& x = file.recording.blocks[b];
        const hostrec::Block& y = text.recording.blocks[b];
        Require(SameBits(x.sampleInterval, y.sampleInterval) && SameBits(x.startTime, y.startTime));
        Require(x.channels.size() == y.channels.size());
        for (size_t c = 0; c < y.channels.size(); ++c) {
            Require(x.channels[c].title == y.channels[c].title && x.channels[c].units == y.channels[c].units);
            const std::vector<float>& s = x.channels[c].samples;
            const std::vector<float>& t = y.channels[c].samples;
            Require(s.size() == t.size() && (s.empty() || std::memcmp(s.data(), t.data(), s.size() * sizeof(float)) == 0));
        }
    }
}

// A file in memory that the reader opens by its /proc name; nothing is left on disk.
int MemoryFile()
{
    static const int fd = memfd_create("fuzz.csv", 0);
    Require(fd >= 0);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string text(input);
    if (const size_t eol = input.find_first_of("\r\n"); eol != std::string_view::npos && eol + 1 < size) {
        const std::string_view rows = input.substr(eol + 1);
        for (int copies = 0; text.size() < 4096 && copies < 64; ++copies)
            text += rows;
    }
    const int fd = MemoryFile();
    Require(ftruncate(fd, 0) == 0);
    for (size_t at = 0; at < text.size();) {
        const ssize_t n = pwrite(fd, text.data() + at, text.size() - at, static_cast<off_t>(at));
        Require(n > 0);
        at += static_cast<size_t>(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const Outcome inMemory =
        Run([&](bool* hasTime) { return hostrec::ParseCsvRecording(text, path, 0.001, hasTime); });
    if (!inMemory.error)
        CheckSound(inMemory);
    // Pieces of 8 to 71 bytes and threads from 16 bytes on, chosen by the input's length.
    hostrec::CsvLimits limits;
    limits.pieceBytes = 8 + size % 64;
    limits.parallelBytes = 16;
    const hostrec::ScopedCsvLimits lowered(limits);
    CheckSame(Run([&](bool* hasTime) { return hostrec::ReadCsvRecording(path, 0.001, hasTime); }), inMemory);
    return 0;
}
