// WFDB signals read on demand: the samples readers get match the file's values across chunk, file and
// segment boundaries; a file that loses its samples after opening fails the read; readers at different
// places in several threads get their own samples; editing copies the channel into memory and leaves the
// file alone.
#include "host/recording/SampleStream.h"
#include "host/recording/WfdbRecord.h"

#include "RecordFiles.h"
#include "tests/common/RecordingData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace hostrec;

namespace {

constexpr std::int64_t kChunk = StoredSignal::kChunkFrames;

class StoredSignalTest : public RecordFiles {};

// Raw test values of a format: every value from the lowest valid one up, then round again, shifted by
// the signal so that signals differ. The invalid value is never produced.
int Raw(int format, std::int64_t frame, int signal)
{
    const int span = format == 16 ? 65535 : format == 212 ? 4095 : 255;
    const int lowest = format == 16 ? -32767 : format == 212 ? -2047 : -127;
    return lowest + static_cast<int>((frame * 7 + signal * 1000) % span);
}

// A signal file of `signals` interleaved signals of `frames` frames, values Raw().
std::string SignalBytes(int format, std::int64_t frames, int signals)
{
    std::string out;
    std::vector<int> values;
    for (std::int64_t f = 0; f < frames; ++f)
        for (int s = 0; s < signals; ++s)
            values.push_back(Raw(format, f, s));
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int v = values[i];
        if (format == 16) {
            out.push_back(static_cast<char>(v & 0xFF));
            out.push_back(static_cast<char>((v >> 8) & 0xFF));
        } else if (format == 80) {
            out.push_back(static_cast<char>(v + 128));
        } else if (i % 2 == 0) {
            const int next = i + 1 < values.size() ? values[i + 1] : 0;
            out.push_back(static_cast<char>(v & 0xFF));
            out.push_back(static_cast<char>(((v >> 8) & 0x0F) | ((next >> 4) & 0xF0)));
            if (i + 1 < values.size())
                out.push_back(static_cast<char>(next & 0xFF));
        }
    }
    return out;
}

// In units with the headers' gain 100 and baseline 5.
float Expected(int format, std::int64_t frame, int signal)
{
    return static_cast<float>((Raw(format, frame, signal) - 5.0) / 100.0);
}

Recording OnDemand(const fs::path& record)
{
    WfdbReadOptions options;
    options.samplesOnDemand = true;
    return ReadWfdbRecord(record, options);
}

// The whole channel through the module's reader, in pieces of `piece` samples.
std::vector<float> ReadThroughStream(std::shared_ptr<const Recording> recording, LONG block, LONG channel,
                                     LONG first, LONG piece)
{
    ISampleStream* opened = nullptr;
    EXPECT_EQ(SampleStream::Open(std::move(recording), block, channel, first, -1, &opened), S_OK);
    std::vector<float> out;
    for (;;) {
        std::vector<float> buffer(static_cast<std::size_t>(piece));
        LONG read = 0;
        const HRESULT hr = opened->Read(piece, buffer.data(), &read);
        EXPECT_TRUE(SUCCEEDED(hr));
        out.insert(out.end(), buffer.begin(), buffer.begin() + read);
        if (read < piece || FAILED(hr))
            break;
    }
    opened->Release();
    return out;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST_F(StoredSignalTest, ReadersGetTheFileValuesAcrossChunkFileAndSegmentBoundaries)
{
    const std::int64_t frames = 2 * kChunk + 1001; // three chunks, the last one short; odd for format 212
    Write("one.dat", SignalBytes(212, frames, 2));
    Write("one.hea", "one 2 360 " + std::to_string(frames) + "\none.dat 212 100(5) 12 0 0 0 0 a\n"
                     "one.dat 212 100(5) 12 0 0 0 0 b\n");
    // Two files: format 16 for the first signal, format 80 for the second behind a 3-byte prelude.
    Write("two_a.dat", SignalBytes(16, frames, 1));
    Write("two_b.dat", "xyz" + SignalBytes(80, frames, 1));
    Write("two.hea", "two 2 360 " + std::to_string(frames) + "\ntwo_a.dat 16 100(5) 16 0 0 0 0 a\n"
                     "two_b.dat 80+3 100(5) 8 0 0 0 0 b\n");
    // Two segments (the second a copy of the two-signal file) with a gap between them.
    Write("seg_1.hea", "seg_1 2 360 " + std::to_string(frames) + "\none.dat 212 100(5) 12 0 0 0 0 a\n"
                       "one.dat 212 100(5) 12 0 0 0 0 b\n");
    Write("seg_2.hea", "seg_2 2 360 1000\nshort.dat 16 100(5) 16 0 0 0 0 a\nshort.dat 16 100(5) 16 0 0 0 0 b\n");
    Write("short.dat", SignalBytes(16, 1000, 2));
    Write("seg.hea", "seg/3 2 360\nseg_1 " + std::to_string(frames) + "\n~ 500\nseg_2 1000\n");

    struct Case {
        const char* record;
        std::vector<std::pair<int, std::int64_t>> blocks; // format and frames of each block
        std::vector<int> channelFormats;                // per channel, when they differ (two files)
    };
    const Case cases[] = {
        {"one", {{212, frames}}, {}},
        {"two", {{0, frames}}, {16, 80}},
        {"seg", {{212, frames}, {16, 1000}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        auto recording = std::make_shared<const Recording>(OnDemand(dir_ / c.record));
        ASSERT_EQ(recording->blocks.size(), c.blocks.size());
        for (std::size_t b = 0; b < c.blocks.size(); ++b) {
            for (int ch = 0; ch < 2; ++ch) {
                SCOPED_TRACE("block " + std::to_string(b) + " channel " + std::to_string(ch));
                const int format = c.channelFormats.empty() ? c.blocks[b].first : c.channelFormats[ch];
                std::vector<float> expected;
                for (std::int64_t f = 0; f < c.blocks[b].second; ++f)
                    expected.push_back(Expected(format, f, c.channelFormats.empty() ? ch : 0));
                EXPECT_NE(recording->blocks[b].channels[ch].stored, nullptr);
                // 7919 does not divide the chunk: pieces straddle every chunk boundary.
                EXPECT_TRUE(SameBits(ReadThroughStream(recording, static_cast<LONG>(b), ch, 0, 7919), expected));
                const LONG late = static_cast<LONG>(expected.size() / 2 + 3);
                EXPECT_TRUE(SameBits(ReadThroughStream(recording, static_cast<LONG>(b), ch, late, 4096),
                                     std::vector<float>(expected.begin() + late, expected.end())));
            }
        }
        // What the reader into memory gives, bit for bit.
        const Recording inMemory = ReadWfdbRecord(dir_ / c.record);
        for (std::size_t b = 0; b < c.blocks.size(); ++b)
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_TRUE(SameBits(ReadThroughStream(recording, static_cast<LONG>(b), ch, 0, 65536),
                                     inMemory.blocks[b].channels[ch].samples));
    }
}

// A record of more segment files than the process keeps open: each file is opened as it is read, the
// cap's worth stay open, the one read longest ago is closed for the next, and none stays once the
// recording goes.
TEST_F(StoredSignalTest, AtMostTheCapOfSegmentFilesStayOpen)
{
    constexpr std::size_t cap = SignalFile::kOpenSignalFiles;
    constexpr std::size_t segments = cap + 2;
    constexpr std::int64_t frames = 100;
    std::string list;
    for (std::size_t s = 0; s < segments; ++s) {
        const std::string name = "cap_" + std::to_string(s);
        Write(name + ".dat", SignalBytes(16, frames, 1));
        Write(name + ".hea", name + " 1 360 " + std::to_string(frames) + "\n" + name + ".dat 16 100(5) 16 0 0 0 0 a\n");
        list += name + " " + std::to_string(frames) + "\n";
    }
    Write("cap.hea", "cap/" + std::to_string(segments) + " 1 360\n" + list);
    ASSERT_EQ(OpenSignalFileCount(), 0u) << "no other test's file is open";
    {
        auto recording = std::make_shared<const Recording>(OnDemand(dir_ / "cap"));
        ASSERT_EQ(recording->blocks.size(), segments);
        EXPECT_EQ(OpenSignalFileCount(), 0u) << "opening the record reads no samples";
        std::vector<float> expected;
        for (std::int64_t f = 0; f < frames; ++f)
            expected.push_back(Expected(16, f, 0));
        for (std::size_t b = 0; b < segments; ++b) {
            SCOPED_TRACE("segment " + std::to_string(b));
            EXPECT_TRUE(SameBits(ReadThroughStream(recording, static_cast<LONG>(b), 0, 0, 64), expected));
            EXPECT_EQ(OpenSignalFileCount(), std::min(b + 1, cap));
        }
    }
    EXPECT_EQ(OpenSignalFileCount(), 0u);
}

TEST_F(StoredSignalTest, Record100ReadOnDemandEqualsRecord100InMemory)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    const fs::path record = testdata::File("100");
    auto recording = std::make_shared<const Recording>(OnDemand(record)); // its checksums are verified
    const Recording inMemory = ReadWfdbRecord(record);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_TRUE(SameBits(ReadThroughStream(recording, 0, ch, 0, 1000), inMemory.blocks[0].channels[ch].samples));
}

TEST_F(StoredSignalTest, ChecksumsAreVerifiedWhenTheRecordIsOpened)
{
    Write("c.dat", SignalBytes(16, 3, 1)); // raw -32767, -32760, -32753: sum -98280 = 32792 (16 bits) = -32744
    Write("good.hea", "good 1 360 3\nc.dat 16 100(5) 16 0 0 -32744 0 a\n");
    Write("bad.hea", "bad 1 360 3\nc.dat 16 100(5) 16 0 0 -32743 0 a\n");
    EXPECT_NO_THROW(OnDemand(dir_ / "good"));
    try {
        OnDemand(dir_ / "bad");
        ADD_FAILURE() << "no error";
    } catch (const RecordingError& e) {
        EXPECT_STREQ(e.what(), "c.dat: signal 1 (a): checksum -32744, the header says -32743");
    }
}

// A file that changes after the record was opened (truncated, moved away, replaced by another file of its
// size, rewritten in place) fails the next read that needs it, which delivers nothing and keeps the
// position, and every read after it, also of samples the file still holds; the first failure is told with
// the file and the reason. Samples read before the change stay as they were.
TEST_F(StoredSignalTest, AFileThatChangedAfterOpeningFailsEveryReadThatNeedsIt)
{
    const std::int64_t frames = 3 * kChunk;
    const std::string bytes = SignalBytes(16, frames, 1);
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        std::string reason;
    };
    const Case cases[] = {
        {"truncated", [](const fs::path& dat) { fs::resize_file(dat, static_cast<std::uintmax_t>(kChunk) * 2 + 10); },
         "its size changed from " + std::to_string(frames * 2) + " to " + std::to_string(kChunk * 2 + 10) + " bytes"},
        {"moved away", [](const fs::path& dat) { fs::rename(dat, fs::path(dat) += ".away"); },
         "No such file or directory"},
        {"replaced by another file of its size",
         [&](const fs::path& dat) {
             std::ofstream(fs::path(dat) += ".new", std::ios::binary) << std::string(bytes.size(), '\0');
             fs::rename(fs::path(dat) += ".new", dat);
         },
         "another file has taken its name"},
        {"rewritten in place",
         [&](const fs::path& dat) {
             const auto modified = fs::last_write_time(dat);
             std::fstream(dat, std::ios::binary | std::ios::in | std::ios::out) << "zz";
             fs::last_write_time(dat, modified + std::chrono::seconds(1));
         },
         "it was modified"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetSignalFileFailure();
        const fs::path dat = Write("t.dat", bytes);
        Write("t.hea", "t 1 360 " + std::to_string(frames) + "\nt.dat 16 100(5) 16 0 0 0 0 a\n");
        auto recording = std::make_shared<const Recording>(OnDemand(dir_ / "t"));
        ISampleStream* opened = nullptr;
        ASSERT_EQ(SampleStream::Open(recording, 0, 0, 0, -1, &opened), S_OK);
        std::vector<float> buffer(100, 42.0f);
        LONG read = -1;
        ASSERT_EQ(opened->Read(100, buffer.data(), &read), S_OK);
        EXPECT_FLOAT_EQ(buffer[1], Expected(16, 1, 0));

        c.change(dat);
        ISampleSeek64* seek = nullptr;
        ASSERT_EQ(opened->QueryInterface(IID_ISampleSeek64, reinterpret_cast<void**>(&seek)), S_OK);
        for (LONGLONG at : {LONGLONG{2 * kChunk} + 5, LONGLONG{kChunk} + 5}) {
            SCOPED_TRACE(at);
            ASSERT_EQ(seek->Seek(at), S_OK);
            std::fill(buffer.begin(), buffer.end(), 42.0f);
            read = -1;
            EXPECT_EQ(opened->Read(100, buffer.data(), &read), kSignalFileChanged);
            EXPECT_EQ(read, 0);
            EXPECT_EQ(buffer[0], 42.0f);
            LONG position = 0;
            opened->GetPosition(&position);
            EXPECT_EQ(position, at); // nothing counted as read
        }
        ASSERT_EQ(seek->Seek(0), S_OK); // the chunk read before the change
        EXPECT_EQ(opened->Read(100, buffer.data(), &read), S_OK);
        EXPECT_FLOAT_EQ(buffer[1], Expected(16, 1, 0));
        seek->Release();
        opened->Release();
        EXPECT_EQ(SignalFileFailure().value_or("none"),
                  "cannot read " + dat.string() + ": it changed or went away while it was read (" + c.reason + ")");
        recording.reset();
        fs::remove(fs::path(dat) += ".away");
    }
    ForgetSignalFileFailure();
}

TEST_F(StoredSignalTest, ReadersInSeveralThreadsAtDifferentPlacesGetTheirOwnSamples)
{
    // More chunks than the cache keeps, so that readers evict each other's chunks.
    // Its checksum is summed in pieces on several threads when it is opened.
    const std::int64_t frames = 60 * kChunk + 77;
    unsigned sum = 0;
    for (std::int64_t f = 0; f < frames; ++f)
        sum += static_cast<unsigned>(Raw(16, f, 0));
    const int checksum = static_cast<std::int16_t>(static_cast<std::uint16_t>(sum & 0xFFFF));
    Write("c.dat", SignalBytes(16, frames, 1));
    Write("c.hea", "c 1 360 " + std::to_string(frames) + "\nc.dat 16 100(5) 16 0 0 " + std::to_string(checksum) +
                       " 0 a\n");
    Write("wrong.hea", "wrong 1 360 " + std::to_string(frames) + "\nc.dat 16 100(5) 16 0 0 " +
                           std::to_string(checksum ^ 1) + " 0 a\n");
    EXPECT_THROW(OnDemand(dir_ / "wrong"), RecordingError);
    auto recording = std::make_shared<const Recording>(OnDemand(dir_ / "c"));
    std::vector<float> expected;
    for (std::int64_t f = 0; f < frames; ++f)
        expected.push_back(Expected(16, f, 0));

    constexpr int kReaders = 4;
    std::vector<std::vector<float>> got(kReaders);
    std::vector<std::thread> threads;
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&, r] {
            got[r] = ReadThroughStream(recording, 0, 0, static_cast<LONG>(r * frames / kReaders), 3000 + 1000 * r);
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int r = 0; r < kReaders; ++r) {
        SCOPED_TRACE(r);
        EXPECT_TRUE(SameBits(got[r], std::vector<float>(expected.begin() + r * frames / kReaders, expected.end())));
    }
    // The cache holds at most 48 chunks of 65536 floats, however long the recording.
    EXPECT_LE(recording->StoredBytes(), 48u * 65536u * 4u);
    EXPECT_GT(recording->StoredBytes(), 0u);
}

TEST_F(StoredSignalTest, EditingCopiesTheChannelIntoMemoryAndLeavesTheFileAlone)
{
    const std::int64_t frames = kChunk + 10;
    const std::string bytes = SignalBytes(16, frames, 2);
    const fs::path dat = Write("e.dat", bytes);
    Write("e.hea", "e 2 360 " + std::to_string(frames) + "\ne.dat 16 100(5) 16 0 0 0 0 a\ne.dat 16 100(5) 16 0 0 0 0 b\n");
    auto recording = std::make_shared<Recording>(OnDemand(dir_ / "e"));
    ISampleStream* opened = nullptr;
    ASSERT_EQ(SampleStream::Open(recording, 0, 0, 0, -1, &opened), S_OK); // opened before the edit

    Channel& edited = recording->blocks[0].channels[0];
    std::vector<float>& samples = edited.EditSamples();
    EXPECT_EQ(edited.stored, nullptr);
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(frames));
    EXPECT_FLOAT_EQ(samples[kChunk + 3], Expected(16, kChunk + 3, 0));
    samples[1] = 99.0f;

    std::vector<float> buffer(3);
    LONG read = 0;
    EXPECT_EQ(opened->Read(3, buffer.data(), &read), S_OK);
    EXPECT_EQ(buffer, (std::vector<float>{Expected(16, 0, 0), 99.0f, Expected(16, 2, 0)}));
    opened->Release();
    // The other channel still reads from the file, which is unchanged.
    EXPECT_NE(recording->blocks[0].channels[1].stored, nullptr);
    std::ifstream in(dat, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    EXPECT_GE(recording->StoredBytes(), static_cast<std::uint64_t>(frames) * sizeof(float));
}

} // namespace
