/*
 * Checks SampleStream, a COM reader over one channel of a block, on recordings built in memory.
 * Channel 0 holds its own indices, so the values a read delivers tell where it began. A typical
 * test opens a stream at a position, calls it, then compares the count, the HRESULT and the
 * position afterwards. Tables of cases cover chunked reads, skips, 64-bit seeks and refused
 * arguments. Single tests change the recording while a stream is open, because the stream shares
 * that store.
 */
#include "host/recording/SampleStream.h"

#include "core/COMPtr.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

using namespace hostrec;

namespace {

// A recording of one block whose channel 0 holds the samples 0, 1, 2, ... so that a sample's value is its
// index; channel 1 holds the negated values.
std::shared_ptr<Recording> CountingRecording(std::size_t count)
{
    auto recording = std::make_shared<Recording>();
    Block& block = recording->blocks.emplace_back();
    block.sampleInterval = 0.001;
    block.channels.resize(2);
    block.channels[0].samples.resize(count);
    // Floats hold whole numbers exactly up to 2^24, so the checks on these small counts can
    // compare for equality without a tolerance.
    std::iota(block.channels[0].samples.begin(), block.channels[0].samples.end(), 0.0f);
    for (float value : block.channels[0].samples)
        block.channels[1].samples.push_back(-value);
    return recording;
}

// Opens block 0; a length of -1 sets no limit. A failing Open is recorded by EXPECT but does not
// stop the test, so a caller then goes on with whatever pointer Open left.
KVT::COMPtr<ISampleStream> OpenStream(const std::shared_ptr<Recording>& recording, LONG position,
                                      LONG length = -1, LONG channel = 0)
{
    KVT::COMPtr<ISampleStream> stream;
    EXPECT_EQ(SampleStream::Open(recording, 0, channel, position, length, stream.ReleaseAndGetAddressOf()), S_OK);
    return stream;
}

LONG PositionOf(ISampleStream* stream)
{
    // Starts at an impossible position, so that a call which returns S_OK without writing its
    // result is noticed.
    LONG position = -1;
    EXPECT_EQ(stream->GetPosition(&position), S_OK);
    return position;
}

// Reads count samples and checks that they are the indices from..from + read - 1.
struct ReadResult {
    LONG read;
    HRESULT hr;
};
// The count and HRESULT go back unjudged, for the caller to compare; only the buffer is checked
// here. Asking for 32 from index 96 of 100 samples should give 4: the buffer then starts 96, 97,
// 98, 99 and the other 28 entries still hold -1.
ReadResult ReadCounting(ISampleStream* stream, LONG count, LONG from)
{
    // Channel 0 has no negative values, so -1 marks an entry that Read did not touch.
    std::vector<float> buffer(static_cast<std::size_t>(count), -1.0f);
    LONG read = -1;
    const HRESULT hr = stream->Read(count, buffer.data(), &read);
    for (LONG i = 0; i < read; ++i)
        EXPECT_EQ(buffer[static_cast<std::size_t>(i)], static_cast<float>(from + i)) << "sample " << i;
    // read stays -1 if Read never sets it; without max the cast would wrap to a huge index and
    // this loop would check nothing.
    for (std::size_t i = static_cast<std::size_t>(std::max(read, 0)); i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], -1.0f) << "written past the samples delivered";
    return {read, hr};
}

// start and length go to Open, chunk is the count passed to each Read.
struct ChunkCase {
    const char* name;
    std::size_t samples;
    LONG start;
    LONG length;
    LONG chunk;
    std::vector<ReadResult> reads; // in order; the last one is read once more: the end stays the end
};

class SampleStreamChunks : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(SampleStreamChunks, DeliverEverySampleOnceAndSayWhereTheEndIs)
{
    const ChunkCase& c = GetParam();
    const auto recording = CountingRecording(c.samples);
    const auto stream = OpenStream(recording, c.start, c.length);
    LONG expectedPosition = c.start;
    std::vector<ReadResult> reads = c.reads;
    reads.push_back(reads.back());
    for (std::size_t i = 0; i < reads.size(); ++i) {
        SCOPED_TRACE("read " + std::to_string(i));
        const ReadResult result = ReadCounting(stream.Get(), c.chunk, expectedPosition);
        EXPECT_EQ(result.read, reads[i].read);
        EXPECT_EQ(result.hr, reads[i].hr);
        // Advances by the count delivered, not by the chunk asked for: a read of 32 at 96 that
        // delivers 4 leads to 100, not 128.
        expectedPosition += result.read;
        EXPECT_EQ(PositionOf(stream.Get()), expectedPosition);
    }
}

// S_OK means the full count was delivered, S_FALSE that the end cut it short. ExactEnd therefore
// gets S_OK three times for its 96 samples and learns of the end from an empty fourth read.
// LengthLimit may use samples 10 to 49, which gives 32 and then 8. A count of 0 is met in full,
// hence S_OK.
INSTANTIATE_TEST_SUITE_P(
    Reads, SampleStreamChunks,
    ::testing::Values(
        ChunkCase{"ShortLastChunk", 100, 0, -1, 32, {{32, S_OK}, {32, S_OK}, {32, S_OK}, {4, S_FALSE}, {0, S_FALSE}}},
        ChunkCase{"ExactEnd", 96, 0, -1, 32, {{32, S_OK}, {32, S_OK}, {32, S_OK}, {0, S_FALSE}}},
        ChunkCase{"FromTheMiddle", 100, 90, -1, 32, {{10, S_FALSE}, {0, S_FALSE}}},
        ChunkCase{"AtTheEnd", 100, 100, -1, 32, {{0, S_FALSE}}},
        ChunkCase{"EmptyChannel", 0, 0, -1, 32, {{0, S_FALSE}}},
        ChunkCase{"LengthLimit", 100, 10, 40, 32, {{32, S_OK}, {8, S_FALSE}, {0, S_FALSE}}},
        ChunkCase{"LimitPastTheEnd", 100, 80, 50, 32, {{20, S_FALSE}, {0, S_FALSE}}},
        ChunkCase{"ZeroCount", 100, 5, -1, 0, {{0, S_OK}}}),
    [](const auto& info) { return std::string(info.param.name); });

// skipped is the signed distance really moved, which is shorter than count when the start or the
// end stops the skip.
struct SkipCase {
    const char* name;
    LONG start;
    LONG count;
    LONG skipped;
    HRESULT hr;
};

class SampleStreamSkip : public ::testing::TestWithParam<SkipCase> {};

TEST_P(SampleStreamSkip, MovesWithinTheSamplesThatExist)
{
    const SkipCase& c = GetParam();
    const auto recording = CountingRecording(100);
    const auto stream = OpenStream(recording, c.start);
    // No case expects this value, so a Skip that leaves its output unset fails below.
    LONG skipped = 12345;
    EXPECT_EQ(stream->Skip(c.count, &skipped), c.hr);
    EXPECT_EQ(skipped, c.skipped);
    const LONG position = c.start + c.skipped;
    EXPECT_EQ(PositionOf(stream.Get()), position);
    // The next read starts where the skip ended.
    EXPECT_EQ(ReadCounting(stream.Get(), 1, position).read, position < 100 ? 1 : 0);
}

// Position 100, just behind the last sample, is a legal place to stand, so reaching it exactly is
// S_OK. Skipping 1000 from 10 is cut to 90, and going back 20 from 5 is cut to -5, which lands on
// 0; both give S_FALSE.
INSTANTIATE_TEST_SUITE_P(Skips, SampleStreamSkip,
                         ::testing::Values(SkipCase{"Forward", 10, 25, 25, S_OK},
                                           SkipCase{"ToTheEnd", 10, 90, 90, S_OK},
                                           SkipCase{"PastTheEnd", 10, 1000, 90, S_FALSE},
                                           SkipCase{"AtTheEnd", 100, 1, 0, S_FALSE},
                                           SkipCase{"Back", 50, -20, -20, S_OK},
                                           SkipCase{"BackPastTheStart", 5, -20, -5, S_FALSE},
                                           SkipCase{"Nothing", 7, 0, 0, S_OK}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sample 3 is changed after the stream was opened, so a reader that had copied the channel in Open
// would still deliver 3.
TEST(SampleStream, ReadsTheStoreItselfNotACopy)
{
    const auto recording = CountingRecording(100);
    const auto stream = OpenStream(recording, 0);
    std::vector<float>& samples = recording->blocks[0].channels[0].samples;
    samples[3] = 42.0f;
    std::vector<float> buffer(5);
    LONG read = 0;
    ASSERT_EQ(stream->Read(5, buffer.data(), &read), S_OK);
    EXPECT_EQ(buffer[3], 42.0f);
}

// Index 4 holds 4 in channel 0 and -4 in channel 1, so the sign tells which channel was read.
TEST(SampleStream, ReadsChannelOneOfTheBlock)
{
    const auto recording = CountingRecording(10);
    const auto stream = OpenStream(recording, 4, -1, 1);
    float sample = 0.0f;
    LONG read = 0;
    ASSERT_EQ(stream->Read(1, &sample, &read), S_OK);
    EXPECT_EQ(sample, -4.0f);
}

// In an open block S_FALSE says only that no more samples are there yet; whether the end is final
// is for IsComplete to tell. The two reads take samples 0 to 31 and 32 to 39.
TEST(SampleStream, GrowingBlockIsReadAsItGrows)
{
    const auto recording = CountingRecording(40);
    Block& block = recording->blocks[0];
    block.open = true;
    const auto stream = OpenStream(recording, 0);
    VARIANT_BOOL complete = VARIANT_TRUE;

    EXPECT_EQ(ReadCounting(stream.Get(), 32, 0).hr, S_OK);
    const ReadResult tail = ReadCounting(stream.Get(), 32, 32);
    EXPECT_EQ(tail.read, 8);
    EXPECT_EQ(tail.hr, S_FALSE);
    ASSERT_EQ(stream->IsComplete(&complete), S_OK);
    EXPECT_EQ(complete, VARIANT_FALSE);

    // The host appends (the vector reallocates); the next read delivers the new samples.
    for (int i = 40; i < 1000; ++i)
        block.channels[0].samples.push_back(static_cast<float>(i));
    LONG skipped = 0;
    // The short read left the reader at 40, so a skip of 10 over the new samples puts it at 50.
    EXPECT_EQ(stream->Skip(10, &skipped), S_OK);
    EXPECT_EQ(ReadCounting(stream.Get(), 32, 50).read, 32);

    // The reader stands at 82 of 1000 samples here, so IsComplete speaks of whether the end is
    // final, not of whether the reader has got there.
    block.open = false;
    ASSERT_EQ(stream->IsComplete(&complete), S_OK);
    EXPECT_EQ(complete, VARIANT_TRUE);
}

// A limit of 50 from position 10 ends at 60, which the 100 samples already cover, so growth cannot
// add anything. A limit of 500 ends at 510, and samples up to there may still arrive.
TEST(SampleStream, LengthLimitMakesTheEndFinalInAGrowingBlock)
{
    const auto recording = CountingRecording(100);
    recording->blocks[0].open = true;
    VARIANT_BOOL complete = VARIANT_FALSE;
    ASSERT_EQ(OpenStream(recording, 10, 50)->IsComplete(&complete), S_OK);
    EXPECT_EQ(complete, VARIANT_TRUE);
    ASSERT_EQ(OpenStream(recording, 10, 500)->IsComplete(&complete), S_OK);
    EXPECT_EQ(complete, VARIANT_FALSE);
}

TEST(SampleStream, CloneIsASecondIndependentReaderAtTheSamePosition)
{
    // Neither pointer is const, because both are reset below.
    auto recording = CountingRecording(100);
    auto first = OpenStream(recording, 10);
    KVT::COMPtr<ISampleStream> second;
    ASSERT_EQ(first->Clone(second.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_TRUE(second);
    EXPECT_NE(second.Get(), first.Get());
    EXPECT_EQ(PositionOf(second.Get()), 10);

    // Each reader moves only itself: this read takes the clone to 40 while the first stays at 10.
    EXPECT_EQ(ReadCounting(second.Get(), 30, 10).read, 30);
    EXPECT_EQ(PositionOf(first.Get()), 10);
    EXPECT_EQ(ReadCounting(first.Get(), 5, 10).read, 5);
    EXPECT_EQ(PositionOf(second.Get()), 40);

    // The clone keeps the samples alive on its own.
    recording.reset();
    first.Reset();
    // Delivers samples 40 to 99, the whole rest of the channel, with the clone as the last holder
    // of the recording.
    EXPECT_EQ(ReadCounting(second.Get(), 60, 40).read, 60);
}

// landed is the position expected after the seek, also when it was cut short or refused.
struct SeekCase {
    const char* name;
    LONGLONG position;
    HRESULT hr;
    LONG landed;
};

class SampleStreamSeek : public ::testing::TestWithParam<SeekCase> {};

TEST_P(SampleStreamSeek, MovesToA64BitPosition)
{
    const SeekCase& c = GetParam();
    const auto recording = CountingRecording(100);
    const auto stream = OpenStream(recording, 20);
    void* found = nullptr;
    ASSERT_EQ(stream->QueryInterface(IID_ISampleSeek64, &found), S_OK);
    KVT::COMPtr<ISampleSeek64> seek;
    // QueryInterface has already added a reference; Attach takes that one over without adding
    // another, which would never be released.
    seek.Attach(static_cast<ISampleSeek64*>(found));

    EXPECT_EQ(seek->Seek(c.position), c.hr);
    EXPECT_EQ(PositionOf(stream.Get()), c.landed);
    EXPECT_EQ(ReadCounting(stream.Get(), 1, c.landed).read, c.landed < 100 ? 1 : 0);
}

// A seek past 100 stops at 100 with S_FALSE. Past32Bits is 2^32 + 5, which cut to 32 bits would be
// 5 and look valid, so landing on 100 shows that the full width is compared. A negative position
// is refused and leaves the reader at 20.
INSTANTIATE_TEST_SUITE_P(Seeks, SampleStreamSeek,
                         ::testing::Values(SeekCase{"Back", 3, S_OK, 3}, SeekCase{"Forward", 77, S_OK, 77},
                                           SeekCase{"End", 100, S_OK, 100},
                                           SeekCase{"PastTheEnd", 101, S_FALSE, 100},
                                           SeekCase{"Past32Bits", 0x100000005LL, S_FALSE, 100},
                                           SeekCase{"Negative", -1, E_INVALIDARG, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// COM identifies an object by its IUnknown pointer, so asking for it through either interface must
// give the same address, and the way to ISampleSeek64 and back must end at the first pointer.
TEST(SampleStream, BothInterfacesAreOneObject)
{
    const auto recording = CountingRecording(10);
    const auto stream = OpenStream(recording, 0);
    void* seek = nullptr;
    void* back = nullptr;
    void* unknownOfStream = nullptr;
    void* unknownOfSeek = nullptr;
    ASSERT_EQ(stream->QueryInterface(IID_ISampleSeek64, &seek), S_OK);
    ASSERT_EQ(static_cast<IUnknown*>(seek)->QueryInterface(IID_ISampleStream, &back), S_OK);
    ASSERT_EQ(stream->QueryInterface(IID_IUnknown, &unknownOfStream), S_OK);
    ASSERT_EQ(static_cast<IUnknown*>(seek)->QueryInterface(IID_IUnknown, &unknownOfSeek), S_OK);
    EXPECT_EQ(back, static_cast<void*>(stream.Get()));
    EXPECT_EQ(unknownOfStream, unknownOfSeek);
    // Each of the four successful queries added a reference that is given back here; the COMPtr
    // still holds its own.
    for (void* p : {seek, back, unknownOfStream, unknownOfSeek})
        static_cast<IUnknown*>(p)->Release();
}

struct OpenCase {
    const char* name;
    LONG block;
    LONG channel;
    LONG position;
    LONG length;
};

class SampleStreamOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(SampleStreamOpen, RefusesWhatTheRecordingDoesNotHave)
{
    const OpenCase& c = GetParam();
    const auto recording = CountingRecording(100);
    // This address is never dereferenced; it shows that a refused Open sets the output to null
    // instead of leaving it alone.
    auto* sentinel = reinterpret_cast<ISampleStream*>(0x1);
    ISampleStream* stream = sentinel;
    EXPECT_EQ(SampleStream::Open(recording, c.block, c.channel, c.position, c.length, &stream), E_INVALIDARG);
    EXPECT_EQ(stream, nullptr);
}

// Each row has one wrong argument. The recording has block 0 with channels 0 and 1, so 1 is the
// first missing block and 2 the first missing channel. Position 101 is the first one refused,
// since 100 is the end and may be opened; a length of -1 is accepted but -2 is not.
INSTANTIATE_TEST_SUITE_P(BadArguments, SampleStreamOpen,
                         ::testing::Values(OpenCase{"NegativeBlock", -1, 0, 0, -1},
                                           OpenCase{"MissingBlock", 1, 0, 0, -1},
                                           OpenCase{"MissingChannel", 0, 2, 0, -1},
                                           OpenCase{"NegativeChannel", 0, -1, 0, -1},
                                           OpenCase{"NegativePosition", 0, 0, -1, -1},
                                           OpenCase{"PastTheEnd", 0, 0, 101, -1},
                                           OpenCase{"BadLength", 0, 0, 0, -2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SampleStream, RefusesBadCallArguments)
{
    const auto recording = CountingRecording(10);
    const auto stream = OpenStream(recording, 2);
    float buffer[4] = {};
    LONG n = 99;
    EXPECT_EQ(stream->Read(-1, buffer, &n), E_INVALIDARG);
    // A refused Read still clears its count, so a caller that ignores the HRESULT does not use the
    // old 99.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(stream->Read(4, nullptr, &n), E_POINTER);
    EXPECT_EQ(stream->Read(4, buffer, nullptr), E_POINTER);
    EXPECT_EQ(stream->Skip(1, nullptr), E_POINTER);
    EXPECT_EQ(stream->GetPosition(nullptr), E_POINTER);
    EXPECT_EQ(stream->IsComplete(nullptr), E_POINTER);
    EXPECT_EQ(stream->Clone(nullptr), E_POINTER);
    EXPECT_EQ(SampleStream::Open(recording, 0, 0, 0, -1, nullptr), E_POINTER);
    // None of them moved the reader.
    EXPECT_EQ(PositionOf(stream.Get()), 2);
}

TEST(SampleStream, ShrunkBlockEndsTheReaderWithoutReadingPastTheStore)
{
    const auto recording = CountingRecording(100);
    const auto stream = OpenStream(recording, 80);
    // The reader at 80 is now 30 samples behind the end, so the samples left must count as none,
    // not as a negative number or one wrapped to a huge value.
    recording->blocks[0].channels[0].samples.resize(50);
    EXPECT_EQ(ReadCounting(stream.Get(), 10, 80).hr, S_FALSE);
    // Now the block itself is gone, so a reader that kept a pointer to it from Open would touch
    // freed memory.
    recording->blocks.clear();
    EXPECT_EQ(ReadCounting(stream.Get(), 10, 80).read, 0);
}

} // namespace
