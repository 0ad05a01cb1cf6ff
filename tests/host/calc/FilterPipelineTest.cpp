// The filter run ahead on a worker thread gives the filter's own output, sample for sample, however it is
// read and moved, and reports an input's failure after exactly the samples computed before it; an input whose
// file changed fails every later read.
#include "host/calc/BufferSource.h"
#include "host/calc/CalcError.h"
#include "host/calc/ChannelFilter.h"
#include "host/calc/ExpressionParser.h"
#include "host/calc/FilterPipeline.h"
#include "host/recording/SampleStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

using hostcalc::BufferSource;
using hostcalc::CalcError;
using hostcalc::ChannelFilter;
using hostcalc::ExpressionParser;
using hostcalc::FilterPipeline;
using hostcalc::SampleSource;

namespace {

constexpr double dt = 1.0 / 360;
const wchar_t* const expression = L"Smooth(Abs(Narrowbandpass(Ch1,13,19)),37)";

// A closed block whose reads fail once with code, on the first read that reaches sample failAt; it counts
// the reads after the failure.
class FailingSource final : public SampleSource {
public:
    FailingSource(const std::vector<float>& samples, std::size_t failAt, HRESULT code = E_FAIL)
        : inner_(samples), failAt_(failAt), code_(code)
    {
    }
    std::size_t Read(float* out, std::size_t count) override
    {
        readsAfter += failed_ ? 1 : 0;
        if (!failed_ && position_ + count > failAt_) {
            failed_ = true;
            throw CalcError("input 1 failed to read", code_);
        }
        const std::size_t n = inner_.Read(out, count);
        position_ += n;
        return n;
    }
    bool IsComplete() override { return inner_.IsComplete(); }
    void Rewind() override
    {
        inner_.Rewind();
        position_ = 0;
    }

    int readsAfter = 0;

private:
    BufferSource inner_;
    std::size_t failAt_;
    HRESULT code_;
    std::size_t position_ = 0;
    bool failed_ = false;
};

class FilterPipelineTest : public testing::Test {
protected:
    FilterPipelineTest()
    {
        // Several pieces of the worker and a partial last one.
        std::mt19937 random(11);
        std::normal_distribution<float> noise(0.0f, 0.05f);
        samples.resize(10 * FilterPipeline::PieceSize + 777);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.3f * float(std::sin(0.02 * double(i))) + noise(random) +
                         (i % 290 < 8 ? 1.5f * float(8 - i % 290) / 8.0f : 0.0f);
    }

    std::unique_ptr<FilterPipeline> Make(SampleSource& source, bool ahead)
    {
        SampleSource* inputs[] = {&source};
        return std::make_unique<FilterPipeline>(
            std::make_unique<ChannelFilter>(ExpressionParser::Parse(expression), dt, inputs), ahead);
    }

    // Everything from the current position on, read in chunks of `chunk`.
    static std::vector<float> ReadAll(FilterPipeline& filter, std::size_t chunk)
    {
        std::vector<float> out, buffer(chunk);
        for (std::size_t n; (n = filter.Read(buffer.data(), chunk)) > 0;)
            out.insert(out.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(n));
        return out;
    }

    std::vector<float> samples;
};

TEST_F(FilterPipelineTest, GivesTheFilterOutputInAnyChunks)
{
    BufferSource plainSource(samples);
    const std::vector<float> expected = ReadAll(*Make(plainSource, false), 4096);
    ASSERT_EQ(expected.size(), samples.size());
    for (std::size_t chunk : {1u, 32u, 1000u, 4096u, 4097u, 50000u}) {
        BufferSource source(samples);
        auto filter = Make(source, true);
        EXPECT_EQ(ReadAll(*filter, chunk), expected) << "chunk " << chunk;
        EXPECT_EQ(filter->Position(), std::int64_t(samples.size()));
    }
}

TEST_F(FilterPipelineTest, SeeksBackAndForwardToTheSameSamples)
{
    BufferSource plainSource(samples);
    const std::vector<float> expected = ReadAll(*Make(plainSource, false), 4096);
    BufferSource source(samples);
    auto filter = Make(source, true);
    float buffer[32];
    // Forward within the queue, beyond it, back into a piece already delivered, back to the start, the end.
    for (std::int64_t position : {1000, 1001, 30000, 29990, 5, 0, 40000, 12345}) {
        ASSERT_EQ(filter->Seek(position), position);
        ASSERT_EQ(filter->Read(buffer, 32), 32u);
        for (std::size_t i = 0; i < 32; ++i)
            ASSERT_EQ(buffer[i], expected[std::size_t(position) + i]) << "at " << position + std::int64_t(i);
    }
    EXPECT_EQ(filter->Seek(1 << 20), std::int64_t(samples.size()));
    EXPECT_EQ(filter->Read(buffer, 32), 0u);
    EXPECT_EQ(filter->Seek(7), 7);
    EXPECT_EQ(ReadAll(*filter, 500), std::vector<float>(expected.begin() + 7, expected.end()));
}

// An input failing once: whatever the reader got before the failure stays delivered, the position is where
// it got to, and reading on, the filter recovers: the same output as without the worker. (Whether the
// failure shows at all depends on how the reads fall, with or without the worker.)
TEST_F(FilterPipelineTest, AnInputFailureKeepsWhatWasDeliveredAndTheFilterRecovers)
{
    BufferSource plainSource(samples);
    const std::vector<float> expected = ReadAll(*Make(plainSource, false), 4096);
    for (std::size_t failAt : {std::size_t{100}, 3 * FilterPipeline::PieceSize + 5, samples.size() - 1}) {
        for (std::size_t chunk : {std::size_t{1000}, std::size_t{5000}}) {
            for (bool ahead : {false, true}) {
                FailingSource source(samples, failAt);
                auto filter = Make(source, ahead);
                std::vector<float> out, buffer(chunk);
                int failed = 0;
                for (;;) {
                    try {
                        const std::size_t n = filter->Read(buffer.data(), chunk);
                        if (n == 0)
                            break;
                        out.insert(out.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(n));
                    } catch (const CalcError& e) {
                        EXPECT_EQ(e.Code(), E_FAIL);
                        ASSERT_EQ(++failed, 1);
                    }
                    ASSERT_EQ(filter->Position(), std::int64_t(out.size()));
                }
                EXPECT_EQ(out, expected) << "fail at " << failAt << ", chunk " << chunk << ", ahead " << ahead;
            }
        }
    }
}

// An input whose file changed: its samples are lost, so every read after the failure fails with it again,
// with or without the worker, and the filter neither rewinds the input nor reads it again.
TEST_F(FilterPipelineTest, AnInputWhoseFileChangedFailsEveryLaterReadWithoutReadingAgain)
{
    for (std::size_t failAt : {std::size_t{100}, 3 * FilterPipeline::PieceSize + 5}) {
        for (bool ahead : {false, true}) {
            SCOPED_TRACE(testing::Message() << "fail at " << failAt << ", ahead " << ahead);
            FailingSource source(samples, failAt, hostrec::kSignalFileChanged);
            auto filter = Make(source, ahead);
            std::vector<float> buffer(1000);
            int failures = 0;
            std::size_t delivered = 0;
            for (int read = 0; read < 100; ++read) {
                try {
                    const std::size_t n = filter->Read(buffer.data(), buffer.size());
                    EXPECT_EQ(failures, 0) << "a read after the failure delivered " << n << " samples";
                    delivered += n;
                } catch (const CalcError& e) {
                    EXPECT_EQ(e.Code(), hostrec::kSignalFileChanged);
                    ++failures;
                }
            }
            EXPECT_LT(delivered, failAt);
            EXPECT_GT(failures, 80);
            EXPECT_EQ(filter->Seek(0), 0); // back to the start: the next read fails all the same
            EXPECT_THROW(filter->Read(buffer.data(), buffer.size()), CalcError);
            EXPECT_EQ(source.readsAfter, 0);
        }
    }
}

// Dropped while the worker is ahead: nothing hangs or reads the source after the filter is gone.
TEST_F(FilterPipelineTest, IsDroppedWhileTheWorkerRuns)
{
    for (int round = 0; round < 20; ++round) {
        BufferSource source(samples);
        auto filter = Make(source, true);
        float buffer[8];
        EXPECT_EQ(filter->Read(buffer, round % 2 == 0 ? 0 : 8), round % 2 == 0 ? 0u : 8u);
    }
}

} // namespace
