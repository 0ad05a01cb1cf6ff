// The filter's source over samples made on demand: generated ones with the helper making chunks ahead of
// the reads, and a file that shrank after it was opened.
#include "host/calc/CalcError.h"
#include "host/calc/StoredSource.h"
#include "host/recording/EcgGenerator.h"
#include "host/recording/SampleStream.h"
#include "host/recording/WfdbRecord.h"
#include "tests/host/recording/RecordFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kChunk = hostrec::OnDemandSignal::kChunkFrames;
constexpr std::int64_t kFrames = 3 * kChunk + 123;

// Format 16, one signal, gain 100: sample i is ((i % 1000) - 500) / 100 units.
float Expected(std::int64_t i) { return static_cast<float>(static_cast<double>(i % 1000 - 500) / 100.0); }

class StoredSourceTest : public RecordFiles {
protected:
    // Writes the record and opens its channel on demand.
    std::shared_ptr<const hostrec::OnDemandSignal> Open()
    {
        std::string bytes;
        for (std::int64_t i = 0; i < kFrames; ++i) {
            const int v = static_cast<int>(i % 1000 - 500);
            bytes.push_back(static_cast<char>(v & 0xFF));
            bytes.push_back(static_cast<char>((v >> 8) & 0xFF));
        }
        dat_ = Write("s.dat", bytes);
        Write("s.hea", "s 1 360 " + std::to_string(kFrames) + "\ns.dat 16 100 16 0 0 0 0 a\n");
        hostrec::WfdbReadOptions options;
        options.samplesOnDemand = true;
        recording_ = hostrec::ReadWfdbRecord(dir_ / "s", options);
        return recording_.blocks.at(0).channels.at(0).stored;
    }

    std::filesystem::path dat_;
    hostrec::Recording recording_;
};

} // namespace

// Generated samples are made ahead by the source's helper: what the source reads, in any pieces and again
// after a rewind, is the recording in memory.
TEST(StoredSourceGeneratedTest, ReadsEverySampleInAnyPiecesAlsoAfterARewind)
{
    hostrec::EcgGeneratorOptions options = hostrec::EcgGeneratorOptions::Human();
    options.duration = 500.0; // 250000 samples: four chunks
    const hostrec::EcgGenerator generator(options);
    const std::vector<float> expected = generator.Generate().recording.blocks[0].channels[0].samples;
    const hostrec::GeneratedEcg onDemand = generator.GenerateOnDemand();
    ASSERT_TRUE(onDemand.recording.blocks[0].channels[0].stored->WorthMakingAhead());
    hostcalc::StoredSource source(onDemand.recording.blocks[0].channels[0].stored, 1);
    for (const std::size_t piece : {std::size_t{5000}, std::size_t{kChunk}}) {
        SCOPED_TRACE(piece);
        source.Rewind();
        std::vector<float> all;
        std::vector<float> buffer(piece);
        while (const std::size_t n = source.Read(buffer.data(), buffer.size()))
            all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(all, expected);
    }
}

// A file truncated after the first chunk was read fails the next read, and again when it is repeated, with
// the code of a file that changed.
TEST_F(StoredSourceTest, AFileThatChangedFailsTheRead)
{
    hostcalc::StoredSource source(Open(), 1);
    std::vector<float> buffer(kChunk - 5);
    ASSERT_EQ(source.Read(buffer.data(), buffer.size()), buffer.size());
    EXPECT_EQ(buffer.back(), Expected(kChunk - 6));
    std::filesystem::resize_file(dat_, static_cast<std::uintmax_t>(kChunk + 10) * 2);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            source.Read(buffer.data(), buffer.size());
            ADD_FAILURE() << "a read of a changed file succeeded";
        } catch (const hostcalc::CalcError& e) {
            EXPECT_EQ(e.Code(), hostrec::kSignalFileChanged);
        }
    }
    hostrec::ForgetSignalFileFailure();
}
