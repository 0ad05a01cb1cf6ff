// Feeds arbitrary records to the WFDB reader: the input is a header, the marker line "@@DATA@@" and the
// bytes of the signal file. Every header file the reader asks for is the header, every other file the
// data. A record must be refused with a RecordingError or read whole, its sizes as the header says, and
// never take more than the memory limit.
#include "fuzz/FuzzCheck.h"
#include "host/recording/WfdbRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kMarker = "\n@@DATA@@\n";
constexpr std::uint64_t kLimit = 64u << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t at = input.find(kMarker);
    const std::string header(input.substr(0, at));
    const std::string signal(at == std::string_view::npos ? std::string_view() : input.substr(at + kMarker.size()));
    hostrec::WfdbReadOptions options;
    options.sampleByteLimit = kLimit;
    options.readFile = [&](const std::filesystem::path& path) {
        return path.extension() == ".hea" ? header : signal;
    };
    hostrec::Recording recording;
    try {
        recording = hostrec::ReadWfdbRecord("fuzz.hea", options);
    } catch (const hostrec::RecordingError&) {
        return 0;
    }
    std::uint64_t values = 0;
    for (const hostrec::Block& block : recording.blocks) {
        Require(block.sampleInterval > 0.0);
        for (const hostrec::Channel& channel : block.channels) {
            Require(channel.samples.size() == block.channels.front().samples.size());
            values += channel.samples.size();
        }
    }
    Require(values * sizeof(float) <= kLimit);
    return 0;
}
