// What every command asks of a recording before the module sees it, on recordings too long to hold: a
// channel of samples made on demand declares its length and holds none.
#include "host/cli/AnalyseCommand.h"
#include "host/cli/CliError.h"
#include "host/recording/Recording.h"
#include "host/recording/StoredSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// Zeros of a given length; nothing is made unless read.
class Zeros final : public hostrec::OnDemandSignal {
public:
    explicit Zeros(std::int64_t length) : OnDemandSignal(length, std::make_shared<hostrec::SampleCache>(1)) {}
    const std::filesystem::path& Path() const override { return path_; }

protected:
    bool Make(std::int64_t, std::int64_t count, float* dst) const override
    {
        std::fill(dst, dst + count, 0.0f);
        return true;
    }

private:
    std::filesystem::path path_;
};

hostrec::Block BlockOf(std::int64_t samples)
{
    hostrec::Block block;
    block.sampleInterval = 0.002;
    hostrec::Channel channel;
    channel.title = L"ECG";
    channel.stored = std::make_shared<Zeros>(samples);
    block.channels.push_back(std::move(channel));
    return block;
}

// Each block is counted on its own: a block of 2^31 - 1 samples is taken, one of 2^31 refused, naming the
// block and its length.
TEST(CheckRecordingTest, EachBlockHoldsAtMostTheSamplesTheAnalysisCounts)
{
    constexpr std::int64_t most = 2147483647;
    hostrec::Recording recording;
    recording.blocks = {BlockOf(most), BlockOf(most)};
    EXPECT_NO_THROW(cli::CheckRecording(recording, "r"));
    recording.blocks.push_back(BlockOf(most + 1));
    try {
        cli::CheckRecording(recording, "r");
        ADD_FAILURE() << "accepted";
    } catch (const cli::CliError& error) {
        EXPECT_NE(std::string(error.what()).find("the recording r: block 2 holds 2147483648 samples per signal"),
                  std::string::npos)
            << error.what();
    }
}

} // namespace
