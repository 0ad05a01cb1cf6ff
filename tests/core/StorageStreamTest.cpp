// StorageBinOStreamLite and StorageBinIStreamLite over a memory IStream: the frame header, buffering across
// the 1024-byte boundary, positioning, restart and the failures of the IStream.
#include "core/StorageBinStream.h"
#include "platform/com/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;
using platform::MemoryStream;
using platform::StreamCall;

// Owns one reference to a memory stream.
class StorageStreamTest : public ::testing::Test {
protected:
    // Readers and writers are locals of the test body and are gone by now, so this gives back the
    // last reference the test holds.
    ~StorageStreamTest() override
    {
        if (stream_)
            stream_->Release();
    }
    // A second call releases the previous stream first. A reader or writer still attached to that
    // one keeps it alive through its own reference. The new stream starts with the one reference
    // that the fixture owns.
    MemoryStream& Make(DWORD mode = STGM_READWRITE, Bytes bytes = {})
    {
        if (stream_)
            stream_->Release();
        stream_ = new MemoryStream(mode, std::move(bytes));
        return *stream_;
    }
    MemoryStream& Stream() { return *stream_; }

private:
    MemoryStream* stream_ = nullptr;
};

TEST_F(StorageStreamTest, WriterFramesTheDataWithTheVersion20Header)
{
    {
        // Nothing here calls Flush(). The eight bytes stay in the buffer until the inner scope
        // ends and the destructor writes them, so the stream can only be checked after that scope.
        KVT::StorageBinOStreamLite out(&Make());
        EXPECT_EQ(out.Status(), 0);
        out << int32_t{7};
    }
    // The third byte is the version, 0x14 = 20, and the value follows with its low byte first.
    EXPECT_EQ(Stream().Bytes(), (Bytes{0xAA, 0xAA, 0x14, 0x55, 7, 0, 0, 0}));
    EXPECT_EQ(Stream().RefCount(), 1); // the writer's reference went with it
}

struct HeaderCase {
    const char* name;
    Bytes bytes;
    int32_t version;
    int32_t status;
    int32_t firstValue; // the first 32-bit value after the header, when there is one
};

class StorageStreamHeaderTest : public StorageStreamTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(StorageStreamHeaderTest, ReaderTakesTheVersion)
{
    const HeaderCase& c = GetParam();
    KVT::StorageBinIStreamLite in(&Make(STGM_READ, c.bytes));
    EXPECT_EQ(in.Version(), c.version);
    EXPECT_EQ(in.Status(), c.status);
    // After a failure there is no value to compare, so only the version and the status count for
    // those cases.
    if (c.status == 0) {
        int32_t value = 0;
        in >> value;
        EXPECT_EQ(value, c.firstValue);
    }
}

// A header needs all of its fixed bytes, while the version byte may have any value. If the first
// four bytes are no header, the version is 1 and they are given back as data: {3, 0, 0, 0} then
// reads as the value 3. Fewer than four bytes are a failure, not an old format.
const HeaderCase kHeaders[] = {
    {"Version10", {0xAA, 0xAA, 0x0A, 0x55, 1, 0, 0, 0}, 10, 0, 1},
    {"Version20", {0xAA, 0xAA, 0x14, 0x55, 2, 0, 0, 0}, 20, 0, 2},
    {"AnyVersionByte", {0xAA, 0xAA, 0xFF, 0x55, 3, 0, 0, 0}, 255, 0, 3},
    {"NoHeader", {3, 0, 0, 0}, 1, 0, 3},
    {"AlmostHeader", {0xAA, 0xAB, 0x14, 0x55}, 1, 0, 0x5514ABAA},
    {"TwoBytes", {0xAA, 0xAA}, 1, KVT::BinStream::StatusFailed, 0},
    {"Empty", {}, 1, KVT::BinStream::StatusFailed, 0},
};

INSTANTIATE_TEST_SUITE_P(Headers, StorageStreamHeaderTest, ::testing::ValuesIn(kHeaders),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StorageStreamTest, AccessModeDecidesWhatTheFrameCanDo)
{
    KVT::StorageBinOStreamLite out(&Make(STGM_READ));
    EXPECT_EQ(out.Status(), KVT::BinStream::StatusFailed); // the header cannot be written
    EXPECT_TRUE(Stream().Bytes().empty());

    // This replaces the fixture's stream while the writer above is still attached to the first
    // one. From here on Stream() means the new stream.
    KVT::StorageBinIStreamLite in(&Make(STGM_WRITE, {0xAA, 0xAA, 0x14, 0x55}));
    EXPECT_EQ(in.Status(), KVT::BinStream::StatusFailed);
    // The header bytes are there, but the reader gives up because of the access mode without
    // asking the stream for them.
    EXPECT_EQ(Stream().Calls(StreamCall::Read), 0u);
}

TEST_F(StorageStreamTest, FailingStatMeansNoBuffer)
{
    // The failure has to be set before the writer and the reader are made, because they call Stat
    // while attaching.
    Make().FailCalls(StreamCall::Stat, E_FAIL);
    {
        KVT::StorageBinOStreamLite out(&Stream());
        EXPECT_EQ(out.Status(), KVT::BinStream::StatusNoBuffer);
        EXPECT_EQ(out.WriteLong(1), E_FAIL);
        KVT::StorageBinIStreamLite in(&Stream());
        EXPECT_EQ(in.Status(), KVT::BinStream::StatusNoBuffer);
        // Version 0 means that nothing could be read at all, unlike version 1, which stands for
        // data without a header.
        EXPECT_EQ(in.Version(), 0);
    }
    EXPECT_TRUE(Stream().Bytes().empty());
    EXPECT_EQ(Stream().RefCount(), 1);
}

// 3000 bytes of mixed values, with a double across the first buffer boundary, come back unchanged and
// cost one IStream call per buffer.
TEST_F(StorageStreamTest, MixedValuesRoundTripAcrossBufferBoundaries)
{
    Make();
    const Bytes filler(1016, 0x5A); // header + filler ends 4 bytes before the boundary
    {
        KVT::StorageBinOStreamLite out(&Stream());
        out.WriteBytes(filler.data(), static_cast<LONG>(filler.size()));
        out << 1.0 / 3.0; // bytes 1020 to 1027
        // Each round writes the types in a fixed order that the reading loop below must repeat
        // exactly. The strings alternate between "odd" and empty, so the rounds differ in size and
        // values of different types can fall on the later boundaries.
        for (int32_t i = 0; out.Position() < 3000; ++i)
            out << i << static_cast<int16_t>(-i) << KVT::String(i % 2 ? L"odd" : L"") << (i * 0.5)
                << static_cast<uint8_t>(i) << (i % 3 == 0);
        // The destructor would flush too, but it cannot report a failure.
        ASSERT_EQ(out.Flush(), S_OK);
    }
    const size_t size = Stream().Bytes().size();
    EXPECT_GE(size, 3000u);
    // This rounds up, because the last buffer is usually not full: 3000 bytes would need (3000 +
    // 1023) / 1024 = 3 calls.
    EXPECT_EQ(Stream().Calls(StreamCall::Write), (size + 1023) / 1024);

    // The writer left the stream at its end, and a reader starts at the position it finds.
    ASSERT_EQ(Stream().Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), S_OK);
    KVT::StorageBinIStreamLite in(&Stream());
    ASSERT_EQ(in.Version(), 20);
    // Header and filler bring the reader to offset 1020, so the double that follows is read as 4
    // bytes from the first buffer and 4 from the second.
    Bytes back(filler.size());
    in.ReadBytes(back.data(), static_cast<LONG>(back.size()));
    EXPECT_EQ(back, filler);
    double third = 0;
    in >> third;
    EXPECT_EQ(third, 1.0 / 3.0);
    for (int32_t i = 0; in.Position() < static_cast<int64_t>(size); ++i) {
        int32_t n = 0;
        int16_t s = 0;
        KVT::String text;
        double half = 0;
        uint8_t b = 0;
        bool flag = false;
        in >> n >> s >> text >> half >> b >> flag;
        ASSERT_EQ(in.Status(), 0) << "value " << i;
        ASSERT_EQ(n, i);
        ASSERT_EQ(s, static_cast<int16_t>(-i));
        ASSERT_STREQ(text.c_str(), i % 2 ? L"odd" : L"");
        ASSERT_EQ(half, i * 0.5);
        ASSERT_EQ(b, static_cast<uint8_t>(i));
        ASSERT_EQ(flag, i % 3 == 0);
    }
    // Checked before the read past the end below, so that it counts only the calls that the data
    // itself needed.
    EXPECT_EQ(Stream().Calls(StreamCall::Read), (size + 1023) / 1024);
    LONG one = 0;
    EXPECT_EQ(in.ReadLong(&one), E_FAIL); // end of data
}

TEST_F(StorageStreamTest, FlushAfterABackwardMoveWritesEveryByteAndContinuesThere)
{
    Make();
    KVT::StorageBinOStreamLite out(&Stream());
    const BYTE six[] = {1, 2, 3, 4, 5, 6};
    out.WriteBytes(six, 6); // 10 bytes with the header
    // Moves the put position back to the first byte behind the header, while all 10 bytes are
    // still in the buffer.
    ASSERT_EQ(out.Seek(4), S_OK);
    out.WriteShort(0x0909);
    ASSERT_EQ(out.Flush(), S_OK);
    // The flush writes up to the furthest byte and not just up to the put position. Stopping at
    // offset 6 would lose the bytes 3, 4, 5 and 6.
    EXPECT_EQ(Stream().Bytes(), (Bytes{0xAA, 0xAA, 0x14, 0x55, 9, 9, 3, 4, 5, 6}));
    // The stream itself stood at 10 after the flush. It is moved back to 6, so the next byte
    // replaces the 3 instead of being appended.
    EXPECT_EQ(out.Position(), 6);
    out.WriteByte(0xEE);
    ASSERT_EQ(out.Flush(), S_OK);
    EXPECT_EQ(Stream().Bytes(), (Bytes{0xAA, 0xAA, 0x14, 0x55, 9, 9, 0xEE, 4, 5, 6}));
    EXPECT_EQ(Stream().Calls(StreamCall::Seek), 2u); // position at attach, back after the first flush
}

TEST_F(StorageStreamTest, SeekOutsideTheBufferGoesToTheStream)
{
    Make();
    KVT::StorageBinOStreamLite out(&Stream());
    Bytes block(1500, 1);
    out.WriteBytes(block.data(), 1500);
    // Header and block make 1504 bytes. The first 1024 have gone to the stream and the buffer
    // holds the remaining 480, which must be written before the stream can move to 100.
    ASSERT_EQ(out.Seek(100), S_OK); // already flushed: before the put area
    out.WriteLong(-1);
    ASSERT_EQ(out.Flush(), S_OK);
    // Still 1504 bytes: the 480 buffered ones arrived at their own place, and the four 0xFF bytes
    // replaced offsets 100 to 103 without adding any.
    EXPECT_EQ(Stream().Bytes().size(), 1504u);
    EXPECT_EQ(Stream().Bytes()[100], 0xFF);
    EXPECT_EQ(Stream().Bytes()[104], 1);
}

TEST_F(StorageStreamTest, ShortWriteIsReportedByTheExplicitFlush)
{
    Make().ShortWrites(100);
    KVT::StorageBinOStreamLite out(&Stream());
    Bytes block(300, 7);
    // 304 bytes with the header fit into the 1024-byte buffer, so the stream has not been asked
    // yet and the write succeeds.
    EXPECT_EQ(out.WriteBytes(block.data(), 300), S_OK); // still in the buffer
    EXPECT_EQ(out.Flush(), E_FAIL);
    // After a failed explicit flush the writer has no buffer any more, so even a single byte is
    // refused.
    EXPECT_EQ(out.Status(), KVT::BinStream::StatusNoBuffer);
    EXPECT_EQ(out.WriteByte(1), E_FAIL);
}

TEST_F(StorageStreamTest, WriteFaultWhenTheBufferFillsFailsTheWrite)
{
    Make().FailWriteAfter(1000);
    KVT::StorageBinOStreamLite out(&Stream());
    Bytes block(2000, 7);
    // 2004 bytes do not fit into the buffer, so the stream is called during this write and its
    // fault shows up at once, with another status than after an explicit flush.
    EXPECT_EQ(out.WriteBytes(block.data(), 2000), E_FAIL);
    EXPECT_EQ(out.Status(), KVT::BinStream::StatusFailed);
}

TEST_F(StorageStreamTest, RestartKeepsTheFrame)
{
    Make(STGM_READWRITE, {'p', 'r', 'e'});
    LARGE_INTEGER three{};
    three.QuadPart = 3;
    // A new memory stream starts at offset 0. Without this move the frame would begin there and
    // overwrite "pre".
    ASSERT_EQ(Stream().Seek(three, STREAM_SEEK_SET, nullptr), S_OK);
    {
        KVT::StorageBinOStreamLite out(&Stream());
        Bytes block(2000, 1);
        out.WriteBytes(block.data(), 2000);
        // Part of the block has already reached the stream. Restarting cuts the stream back to the
        // end of the header, so both "pre", which came before the frame, and the header survive.
        ASSERT_EQ(out.Restart(), S_OK);
        out << int32_t{7};
        ASSERT_EQ(out.Flush(), S_OK);
    }
    EXPECT_EQ(Stream().Bytes(), (Bytes{'p', 'r', 'e', 0xAA, 0xAA, 0x14, 0x55, 7, 0, 0, 0}));
}

TEST_F(StorageStreamTest, RestartFailureIsSticky)
{
    Make();
    KVT::StorageBinOStreamLite out(&Stream());
    // Set only after the writer is attached, so that the failure hits the truncation in Restart()
    // and nothing earlier.
    Stream().FailCalls(StreamCall::SetSize, STG_E_ACCESSDENIED);
    EXPECT_EQ(out.Restart(), E_FAIL);
    EXPECT_EQ(out.Status(), KVT::BinStream::StatusFailed);
}

// Builds a version 20 header followed by bytes that depend on their offset: byte i is i * 7 modulo
// 256. A single byte read after a seek therefore shows whether it came from the right place. For
// offset 1021 that is 7147 modulo 256 = 235.
Bytes Pattern(size_t n)
{
    Bytes bytes{0xAA, 0xAA, 0x14, 0x55};
    for (size_t i = 4; i < n; ++i)
        bytes.push_back(static_cast<BYTE>(i * 7));
    return bytes;
}

TEST_F(StorageStreamTest, BackwardMovesStayWithinTheBytesRead)
{
    KVT::StorageBinIStreamLite in(&Make(STGM_READ, Pattern(2000)));
    Bytes skip(1026);
    in.ReadBytes(skip.data(), static_cast<LONG>(skip.size())); // at 1030, the second buffer holds 1024..1999
    const ULONG seeksBefore = Stream().Calls(StreamCall::Seek);

    struct Move {
        int64_t to;
        bool inBuffer;
    };
    // Offset 1020 needs no seek although the second buffer starts at 1024, so the last four bytes
    // of the previous one are still held in front of it. Offset 1019 is one too far and goes to
    // the stream. The order matters, since the far moves replace the buffer.
    for (const Move m : {Move{1021, true}, Move{1500, true}, Move{1020, true}, Move{1019, false}, Move{4, false}}) {
        SCOPED_TRACE(m.to);
        const ULONG seeks = Stream().Calls(StreamCall::Seek);
        const auto pos = in.Buffer()->pubseekpos(m.to, std::ios_base::in);
        ASSERT_EQ(static_cast<int64_t>(pos), m.to);
        // Both sides are truth values: the number of seeks may stay the same only if the target
        // was still in the buffer.
        EXPECT_EQ(Stream().Calls(StreamCall::Seek) == seeks, m.inBuffer);
        BYTE b = 0;
        ASSERT_EQ(in.ReadByte(&b), S_OK);
        EXPECT_EQ(b, static_cast<BYTE>(m.to * 7));
    }
    EXPECT_GT(Stream().Calls(StreamCall::Seek), seeksBefore);
}

TEST_F(StorageStreamTest, SyncGivesTheStreamTheLogicalReadPosition)
{
    KVT::StorageBinIStreamLite in(&Make(STGM_READ, Pattern(100)));
    int32_t value = 0;
    in >> value;
    // The reader took all 100 bytes at once, though only 8 have been used: the header and one
    // value. Syncing moves the stream back to 8, where another user of it would have to continue.
    EXPECT_EQ(Stream().Position(), 100u);
    EXPECT_EQ(in.Buffer()->pubsync(), 0);
    EXPECT_EQ(Stream().Position(), 8u);
    EXPECT_EQ(in.Position(), 8);
}

TEST_F(StorageStreamTest, StringLongerThanTheStreamFailsBeforeReading)
{
    Bytes bytes{0xAA, 0xAA, 0x14, 0x55, 0x01, 0, 0, 0x80, 0xF0, 0xFF, 0xFF, 0x7F, 0x10, 0, 0, 0x80, 'a', 0};
    KVT::StorageBinIStreamLite in(&Make(STGM_READ, bytes));
    KVT::String text(L"previous");
    // The length is checked against what the stream can still hold before memory is taken for it,
    // so a huge one ends in a status and not in an exception. The string loses its previous text
    // as well.
    EXPECT_NO_THROW(in >> text);
    EXPECT_EQ(in.Status(), KVT::BinStream::StatusFailed);
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(StorageStreamTest, StatFailingLaterStillReadsStringsInPieces)
{
    Bytes bytes{0xAA, 0xAA, 0x14, 0x55, 0x01, 0, 0, 0x80, 3, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 'o', 0, 'k', 0, 0, 0};
    {
        KVT::StorageBinIStreamLite in(&Make(STGM_READ, bytes));
        // Stat has to work while the reader attaches. When it fails afterwards, the remaining size
        // is unknown and the length cannot be checked beforehand, but a valid string must still
        // come through.
        Stream().FailCalls(StreamCall::Stat, E_FAIL);
        KVT::String text;
        in >> text;
        EXPECT_EQ(in.Status(), 0);
        EXPECT_STREQ(text.c_str(), L"ok");
    }
    // A damaged length then runs into the end of the data instead of being rejected up front.
    bytes[8] = 0xF0;
    bytes[9] = bytes[10] = 0xFF;
    bytes[11] = 0x3F;
    bytes[12] = 0x10;
    bytes[13] = bytes[14] = 0;
    bytes[15] = 0xC0;
    KVT::StorageBinIStreamLite in(&Make(STGM_READ, bytes));
    // Make() has created a new stream, so the failure must be set again.
    Stream().FailCalls(StreamCall::Stat, E_FAIL);
    KVT::String text;
    EXPECT_NO_THROW(in >> text);
    EXPECT_EQ(in.Status(), KVT::BinStream::StatusFailed);
}

TEST_F(StorageStreamTest, ReadFaultStopsTheStream)
{
    KVT::StorageBinIStreamLite in(&Make(STGM_READ, Pattern(3000)));
    Stream().FailReadAfter(500);
    Bytes block(2000);
    // The request is larger than one buffer, so it cannot be met from what was read while
    // attaching. The next call to the stream meets the fault, and the whole read fails.
    EXPECT_EQ(in.ReadBytes(block.data(), 2000), E_FAIL);
    EXPECT_EQ(in.Status(), KVT::BinStream::StatusFailed);
}

} // namespace
