/*
 * Checks a recording document through the COM-style interfaces it offers to a module and through
 * the C++ calls its host uses. Every fixture test starts from the same small two-block recording,
 * and the host side and the document share that recording, so a test can change it and see the
 * document follow. Reading goes in two steps: a position and block are resolved to a 64-bit
 * address, whose halves then open a sample reader. The other tests cover units, titles, time
 * texts, selection and child data. They pin down result codes, what output arguments hold after a
 * refusal, and who owns which reference.
 */
#include "host/recording/DataDocument.h"

#include "core/COMPtr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

using namespace hostrec;

namespace {

// Block 0: 1 kHz from 0 s, channel 0 "ECG I" (100 samples, WFDB-style calibration gain 200, baseline 10),
// channel 1 "ECG II" (80 samples). Block 1: 500 Hz from 10 s, the same channels with other titles, 50
// samples each. Sample values: 1000 x block + 100 x channel + index, so a sample tells where it is.
std::shared_ptr<Recording> TwoBlockRecording()
{
    auto recording = std::make_shared<Recording>();
    recording->name = L"two";
    recording->startDateTime = 1614834367.0; // 2021-03-04 05:06:07 UTC
    // Indexed [block][channel]. Channel 1 of block 0 is shorter on purpose: position 90 lies
    // inside the block, which reaches to 100, but past that channel's 80 samples, so the limit of
    // a block and the limit of a channel can be tested apart.
    const std::size_t counts[2][2] = {{100, 80}, {50, 50}};
    for (std::size_t b = 0; b < 2; ++b) {
        // The reference stays valid only until the next block is added, since growing the vector
        // may move its elements; everything is filled in within this pass.
        Block& block = recording->blocks.emplace_back();
        block.sampleInterval = b == 0 ? 0.001 : 0.002;
        block.startTime = b == 0 ? 0.0 : 10.0;
        for (std::size_t c = 0; c < 2; ++c) {
            Channel& channel = block.channels.emplace_back();
            channel.title = (c == 0 ? L"ECG I" : L"ECG II") + std::wstring(b == 0 ? L"" : L" (b1)");
            channel.units = L"mV";
            // Channel 1 keeps the default calibration, so the calibration tests have to ask for
            // channel 0 or set their own values.
            if (c == 0)
                channel.calibration = {200.0, 10.0};
            channel.samples.resize(counts[b][c]);
            // Block 1, channel 1 starts at 1000 + 100 = 1100, so its index 10 holds 1110. All
            // these whole numbers are exact as floats, which lets the tests compare with equality.
            std::iota(channel.samples.begin(), channel.samples.end(), static_cast<float>(1000 * b + 100 * c));
        }
    }
    return recording;
}

// Copies the string and frees it, so the caller gives up the BSTR and must not read or free it
// afterwards. The length comes from SysStringLen, not from a search for a terminator. Null becomes
// "<null>", which makes a missing string differ from an empty one in a failure message;
// SysFreeString accepts null.
std::wstring Text(BSTR text)
{
    std::wstring result = text == nullptr ? L"<null>" : std::wstring(text, SysStringLen(text));
    SysFreeString(text);
    return result;
}

// The number of references an object holds now.
ULONG RefCount(IUnknown* object)
{
    // Release returns the count that is left, so a pair of calls reads it without changing it. The
    // caller must hold a reference of its own, or the Release would be the last one and destroy
    // the object.
    object->AddRef();
    return object->Release();
}

// GoogleTest builds a new fixture for each test, so a test may change the recording or drop the
// document without affecting the next. The recording must stay declared before the document,
// because members are initialised in that order and Create takes the recording.
class DataDocumentTest : public ::testing::Test {
protected:
    std::shared_ptr<Recording> recording_ = TwoBlockRecording();
    KVT::COMPtr<DataDocument> document_ = DataDocument::Create(recording_);

    // A borrowed pointer without a reference of its own; it must not be used once document_ has
    // been reset.
    IPlexaDataDocument* Doc() const { return document_.Get(); }

    // QueryInterface hands over a reference, and Attach has to take it without adding another. A
    // reference left over here would keep the document alive after document_.Reset(), and the test
    // that waits for its child data to go would fail.
    KVT::COMPtr<IPlexaChannelContainer> Container() const
    {
        void* found = nullptr;
        EXPECT_EQ(Doc()->QueryInterface(IID_IPlexaChannelContainer, &found), S_OK);
        KVT::COMPtr<IPlexaChannelContainer> container;
        container.Attach(static_cast<IPlexaChannelContainer*>(found));
        return container;
    }

    // Reads up to count samples through ResolvePosition and OpenReader, as the module's sample window does.
    std::vector<float> ReadAt(LONG position, LONG block, LONG channel, LONG count, HRESULT* readResult = nullptr)
    {
        // The checks here are EXPECT and not ASSERT, since GoogleTest's ASSERT macros return
        // without a value and so do not compile in a function that returns one. The code therefore
        // goes on after a failure.
        ULONGLONG address = 0;
        EXPECT_EQ(Doc()->ResolvePosition(position, block, &address), S_OK);
        KVT::COMPtr<ISampleStream> reader;
        // The low half of the address carries the position and the high half the block: position
        // 10 in block 1 is 0x000000010000000A and is passed as 10 and 1. A length of -1 sets no
        // limit, so the reader runs to the end of the channel.
        EXPECT_EQ(Doc()->OpenReader(PlexaData::FormatFloatSamples, static_cast<ULONG>(address & 0xFFFFFFFF),
                                    static_cast<ULONG>(address >> 32), -1, 0xFFFF, channel, 0,
                                    reader.ReleaseAndGetAddressOf()),
                  S_OK);
        std::vector<float> samples(static_cast<std::size_t>(count));
        LONG read = 0;
        // If opening failed there is no reader: the count stays 0, the result is an empty vector,
        // and *readResult keeps the value the caller gave it.
        if (reader) {
            const HRESULT hr = reader->Read(count, samples.data(), &read);
            if (readResult != nullptr)
                *readResult = hr;
        }
        // Cuts the buffer to what was delivered. A read of 3 from position 98 of 100 samples
        // yields 2, so the result is {98, 99} without a trailing zero.
        samples.resize(static_cast<std::size_t>(read));
        return samples;
    }
};

// The constants are chosen so that swapped halves show: block 1 with position 5 would otherwise
// give 0x0000000500000001. The second case fills both halves with large values, so a carry or a
// lost bit would be seen.
TEST(DataAddress, HoldsTheBlockHighAndThePositionLow)
{
    EXPECT_EQ(PlexaData::MakeAddress(5, 1), 0x0000000100000005ULL);
    EXPECT_EQ(PlexaData::MakeAddress(0x7FFFFFFF, 0x7FFFFFFE), 0x7FFFFFFE7FFFFFFFULL);
    EXPECT_EQ(PlexaData::AddressPosition(0x0000000300000009ULL), 9);
    EXPECT_EQ(PlexaData::AddressBlock(0x0000000300000009ULL), 3);
}

struct ReadCase {
    const char* name;
    LONG position;
    LONG block;
    LONG channel;
    std::vector<float> samples; // what a read of 3 delivers
    // S_OK when all 3 samples were delivered, S_FALSE when fewer were, which includes none at all.
    HRESULT readResult;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from the fixture.
class DataDocumentReads : public DataDocumentTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(DataDocumentReads, ResolveThenOpenReadsTheChannelThere)
{
    const ReadCase& c = GetParam();
    // Starts as a value that no case expects, so a read that never happened cannot pass as a good
    // one.
    HRESULT readResult = E_FAIL;
    EXPECT_EQ(ReadAt(c.position, c.block, c.channel, 3, &readResult), c.samples);
    EXPECT_EQ(readResult, c.readResult);
}

// The expected values follow from the sample formula: position 40 of channel 1 is 100 + 40 = 140.
// Position 100 of block 0 is one past its last sample and still valid; it opens a reader that
// delivers nothing, unlike position 101, which is refused.
INSTANTIATE_TEST_SUITE_P(
    RoundTrips, DataDocumentReads,
    ::testing::Values(ReadCase{"Start", 0, 0, 0, {0, 1, 2}, S_OK}, ReadCase{"Middle", 40, 0, 1, {140, 141, 142}, S_OK},
                      ReadCase{"LastSamples", 98, 0, 0, {98, 99}, S_FALSE},
                      ReadCase{"EndOfBlock", 100, 0, 0, {}, S_FALSE},
                      ReadCase{"SecondBlock", 10, 1, 1, {1110, 1111, 1112}, S_OK}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadPositionCase {
    const char* name;
    LONG position;
    LONG block;
};

class DataDocumentBadPositions : public DataDocumentTest, public ::testing::WithParamInterface<BadPositionCase> {};

TEST_P(DataDocumentBadPositions, ResolvePositionRefusesThem)
{
    const BadPositionCase& c = GetParam();
    // A value other than zero, so the check below proves that a refusal clears the address and
    // does not merely leave it alone.
    ULONGLONG address = 12345;
    EXPECT_EQ(Doc()->ResolvePosition(c.position, c.block, &address), E_INVALIDARG);
    EXPECT_EQ(address, 0u);
}

// The limits are inclusive of the end: block 0 takes positions 0 to 100 and block 1 takes 0 to 50,
// so 101 and 51 are the first ones refused. Blocks 0 and 1 exist, so -1 and 2 lie just outside.
INSTANTIATE_TEST_SUITE_P(Positions, DataDocumentBadPositions,
                         ::testing::Values(BadPositionCase{"Negative", -1, 0}, BadPositionCase{"PastTheEnd", 101, 0},
                                           BadPositionCase{"PastTheSecondBlock", 51, 1},
                                           BadPositionCase{"NegativeBlock", 0, -1},
                                           BadPositionCase{"MissingBlock", 0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The arguments of one OpenReader call, in the order of the call; low is the position and high is
// the block.
struct OpenCase {
    const char* name;
    ULONG format;
    ULONG low;
    ULONG high;
    LONG length;
    ULONG options;
    LONG channel;
};

class DataDocumentBadReaders : public DataDocumentTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(DataDocumentBadReaders, OpenReaderRefusesThemWithANullReader)
{
    const OpenCase& c = GetParam();
    // A marker that is never dereferenced. It shows that the output pointer is set to null on
    // refusal, so a caller that ignores the result does not go on to use or release a stale
    // pointer.
    auto* reader = reinterpret_cast<ISampleStream*>(0x1);
    EXPECT_EQ(Doc()->OpenReader(c.format, c.low, c.high, c.length, c.options, c.channel, 0, &reader), E_INVALIDARG);
    EXPECT_EQ(reader, nullptr);
}

// Each case spoils one argument of a call that would otherwise succeed. The halves arrive
// unsigned: 0xFFFFFFFF is -1 when taken as a LONG, and 0x80000000 is negative too, so both must be
// refused and not wrapped into range. A length of -1 means no limit, but -2 has no such meaning.
INSTANTIATE_TEST_SUITE_P(
    Arguments, DataDocumentBadReaders,
    ::testing::Values(OpenCase{"UnknownFormat", 0xC0001001, 0, 0, -1, 0xFFFF, 0},
                      OpenCase{"OtherOptions", PlexaData::FormatFloatSamples, 0, 0, -1, 0, 0},
                      OpenCase{"MissingChannel", PlexaData::FormatFloatSamples, 0, 0, -1, 0xFFFF, 2},
                      OpenCase{"NegativeChannel", PlexaData::FormatFloatSamples, 0, 0, -1, 0xFFFF, -1},
                      OpenCase{"MissingBlock", PlexaData::FormatFloatSamples, 0, 2, -1, 0xFFFF, 0},
                      OpenCase{"BlockPast31Bits", PlexaData::FormatFloatSamples, 0, 0x80000000, -1, 0xFFFF, 0},
                      OpenCase{"NegativePosition", PlexaData::FormatFloatSamples, 0xFFFFFFFF, 0, -1, 0xFFFF, 0},
                      // Inside the block (channel 0 has 100 samples) but past channel 1's 80.
                      OpenCase{"PastTheChannel", PlexaData::FormatFloatSamples, 90, 0, -1, 0xFFFF, 1},
                      OpenCase{"BadLength", PlexaData::FormatFloatSamples, 0, 0, -2, 0xFFFF, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A length of 10 from position 20 covers samples 20 to 29. The buffer has room for 32 and the
// channel goes on to 99, so it is the length that ends the read, with S_FALSE and 29 as the last
// value.
TEST_F(DataDocumentTest, ReaderWithALengthDeliversTheSpanOnly)
{
    KVT::COMPtr<ISampleStream> reader;
    ASSERT_EQ(
        Doc()->OpenReader(PlexaData::FormatFloatSamples, 20, 0, 10, 0xFFFF, 0, 0, reader.ReleaseAndGetAddressOf()),
        S_OK);
    std::vector<float> samples(32);
    LONG read = 0;
    EXPECT_EQ(reader->Read(32, samples.data(), &read), S_FALSE);
    EXPECT_EQ(read, 10);
    EXPECT_EQ(samples[9], 29.0f);
}

TEST_F(DataDocumentTest, ReaderFollowsTheBlockAsItGrows)
{
    recording_->blocks[1].open = true;
    ULONGLONG address = 0;
    ASSERT_EQ(Doc()->ResolvePosition(48, 1, &address), S_OK);
    KVT::COMPtr<ISampleStream> reader;
    // The cast drops the high half of the address and leaves position 48; the block is passed as a
    // plain 1.
    ASSERT_EQ(Doc()->OpenReader(PlexaData::FormatFloatSamples, static_cast<ULONG>(address), 1, -1, 0xFFFF, 0, 0,
                                reader.ReleaseAndGetAddressOf()),
              S_OK);
    float samples[8] = {};
    LONG read = 0;
    // Block 1 has 50 samples, so from position 48 only 48 and 49 are there.
    EXPECT_EQ(reader->Read(8, samples, &read), S_FALSE);
    EXPECT_EQ(read, 2);
    // Appending may move a vector's storage, so the reader has to look the samples up afresh on
    // each read; a pointer kept from the first read could dangle. Both channels grow by the same
    // amount.
    for (auto& channel : recording_->blocks[1].channels)
        channel.samples.insert(channel.samples.end(), {7.0f, 8.0f, 9.0f});
    // An earlier S_FALSE does not finish the reader. It goes on from position 50 and delivers the
    // three new samples, and the channel's count becomes 50 + 3 = 53.
    EXPECT_EQ(reader->Read(8, samples, &read), S_FALSE);
    ASSERT_EQ(read, 3);
    EXPECT_EQ(samples[2], 9.0f);
    LONG count = 0;
    EXPECT_EQ(Doc()->GetSampleCount(1, 0, &count), S_OK);
    EXPECT_EQ(count, 53);
}

TEST_F(DataDocumentTest, ReadersOutliveTheDocumentAndTheHostsPointer)
{
    KVT::COMPtr<ISampleStream> reader;
    ASSERT_EQ(Doc()->OpenReader(PlexaData::FormatFloatSamples, 5, 1, -1, 0xFFFF, 1, 0, reader.ReleaseAndGetAddressOf()),
              S_OK);
    // With the document and the test's own pointer gone, only the reader can still keep the
    // recording alive, so it must share in its ownership. The sample proves it: block 1, channel
    // 1, index 5 is 1000 + 100 + 5 = 1105.
    document_.Reset();
    recording_.reset();
    float sample = 0.0f;
    LONG read = 0;
    ASSERT_EQ(reader->Read(1, &sample, &read), S_OK);
    EXPECT_EQ(sample, 1105.0f);
}

TEST_F(DataDocumentTest, BlockAndRecordAccessors)
{
    // One variable serves all the counts, so a call that returned S_OK without writing would go
    // unnoticed where the previous value was the same; the first check starts from -1.
    LONG n = -1;
    EXPECT_EQ(Doc()->GetBlockCount(&n), S_OK);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(Doc()->GetRecordCount(&n), S_OK);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(Doc()->GetChannelCount(0, &n), S_OK);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(Container()->GetChannelCount(&n), S_OK);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(Doc()->GetRecordOfBlock(1, &n), S_OK);
    EXPECT_EQ(n, 1);

    struct CountCase {
        LONG record, channel, count;
    };
    // Counts belong to a channel, not to the block: channel 1 of block 0 reports 80 although the
    // block reaches to 100.
    for (const CountCase c : {CountCase{0, 0, 100}, CountCase{0, 1, 80}, CountCase{1, 0, 50}, CountCase{1, 1, 50}}) {
        EXPECT_EQ(Doc()->GetSampleCount(c.record, c.channel, &n), S_OK);
        EXPECT_EQ(n, c.count) << "record " << c.record << " channel " << c.channel;
    }

    double seconds = -1.0;
    EXPECT_EQ(Doc()->GetSampleInterval(1, &seconds), S_OK);
    EXPECT_DOUBLE_EQ(seconds, 0.002);
    EXPECT_EQ(Doc()->GetRecordStartTime(1, &seconds), S_OK);
    EXPECT_DOUBLE_EQ(seconds, 10.0);
    // The block's start plus position times interval: 10 + 25 x 0.002 = 10.05 s.
    EXPECT_EQ(Doc()->PositionToTime(25, 1, &seconds), S_OK);
    EXPECT_DOUBLE_EQ(seconds, 10.05);
    // Position 500 lies far past the 100 samples of block 0 and is converted all the same: 500 x
    // 0.001 = 0.5 s. ResolvePosition and FormatAddress refuse positions past the end, so this call
    // must not be used to test whether one is valid.
    EXPECT_EQ(Doc()->PositionToTime(500, 0, &seconds), S_OK);
    EXPECT_DOUBLE_EQ(seconds, 0.5);
}

TEST_F(DataDocumentTest, AccessorsRefuseRecordsAndChannelsThatDoNotExist)
{
    // Both start at 7, so the zeros checked below must have been written by the refused calls.
    LONG n = 7;
    double seconds = 7.0;
    EXPECT_EQ(Doc()->GetRecordOfBlock(2, &n), E_INVALIDARG);
    EXPECT_EQ(n, 0);
    n = 7;
    EXPECT_EQ(Doc()->GetSampleCount(0, 2, &n), E_INVALIDARG);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(Doc()->GetSampleCount(-1, 0, &n), E_INVALIDARG);
    EXPECT_EQ(Doc()->GetSampleInterval(2, &seconds), E_INVALIDARG);
    EXPECT_EQ(seconds, 0.0);
    EXPECT_EQ(Doc()->GetRecordStartTime(-1, &seconds), E_INVALIDARG);
    EXPECT_EQ(Doc()->PositionToTime(0, 5, &seconds), E_INVALIDARG);
    // A null output argument is told apart from a bad index: E_POINTER here, E_INVALIDARG above.
    EXPECT_EQ(Doc()->GetBlockCount(nullptr), E_POINTER);
    EXPECT_EQ(Doc()->ResolvePosition(0, 0, nullptr), E_POINTER);
}

TEST_F(DataDocumentTest, UnitObjectGivesTheChannelsCalibrationInTheHostsForm)
{
    // 0x7FFFFFFE is not the index of a block here, yet it must be accepted and give the channel's
    // calibration, while block 2 is refused at the end of the test.
    for (const LONG block : {0L, 0x7FFFFFFEL}) {
        SCOPED_TRACE(block);
        KVT::COMPtr<IPlexaUnits> units;
        ASSERT_EQ(Doc()->GetUnits(PlexaData::UnitsOfChannel, 0, block, units.ReleaseAndGetAddressOf()), S_OK);
        double gain = 0.0;
        double offset = 0.0;
        double scale = 0.0;
        // The recording keeps gain 200 and baseline 10, and the unit object must give the inverse
        // form, gain 0.005 and offset -10. Raw 10 then becomes 0 and raw 32000 becomes 31990 x
        // 0.005 = 159.95.
        ASSERT_EQ(units->GetCalibration(&gain, &offset), S_OK);
        // (count + offset) x gain is the value the recording keeps for a raw count: (raw - baseline) / gain.
        for (const double raw : {-32000.0, 0.0, 10.0, 32000.0})
            EXPECT_DOUBLE_EQ((raw + offset) * gain, (raw - 10.0) / 200.0);
        EXPECT_EQ(units->GetUnitScale(&scale), S_OK);
        EXPECT_EQ(scale, 1.0);
        BSTR text = nullptr;
        ASSERT_EQ(units->GetUnitText(&text), S_OK);
        EXPECT_EQ(Text(text), L"mV");
    }
    auto* units = reinterpret_cast<IPlexaUnits*>(0x1);
    EXPECT_EQ(Doc()->GetUnits(PlexaData::UnitsOfChannel, 2, 0, &units), E_INVALIDARG);
    EXPECT_EQ(units, nullptr);
    EXPECT_EQ(Doc()->GetUnits(PlexaData::UnitsOfChannel, 0, 2, &units), E_INVALIDARG);
}

TEST_F(DataDocumentTest, ZeroGainCountsAsOne)
{
    // The inverse form divides by the gain, so a stored 0 has to be replaced. With 1 in its place
    // the result is gain 1 and offset 0, and raw counts pass through unchanged. The outputs start
    // as 0 and 1, the wrong way round, so they must be written.
    recording_->blocks[0].channels[1].calibration = {0.0, 0.0};
    KVT::COMPtr<IPlexaUnits> units;
    ASSERT_EQ(Doc()->GetUnits(0, 1, 0, units.ReleaseAndGetAddressOf()), S_OK);
    double gain = 0.0;
    double offset = 1.0;
    ASSERT_EQ(units->GetCalibration(&gain, &offset), S_OK);
    EXPECT_EQ(gain, 1.0);
    EXPECT_EQ(offset, 0.0);
}

TEST_F(DataDocumentTest, CalculationUnitsComeFromTheirRecord)
{
    // Gain and offset come back exactly as given here, without the inversion that a channel's
    // calibration goes through, so the checks use plain equality.
    const PlexaCalibrationRecord calibration{0.001, 5.0, INFINITY, -INFINITY, 2, 1, 0};
    KVT::COMPtr<IPlexaUnits> units;
    ASSERT_EQ(Container()->CreateUnits(&calibration, L"s", 0, 0, units.ReleaseAndGetAddressOf()), S_OK);
    double gain = 0.0;
    double offset = 0.0;
    ASSERT_EQ(units->GetCalibration(&gain, &offset), S_OK);
    EXPECT_EQ(gain, 0.001);
    EXPECT_EQ(offset, 5.0);
    BSTR text = nullptr;
    ASSERT_EQ(units->GetUnitText(&text), S_OK);
    EXPECT_EQ(Text(text), L"s");
    EXPECT_EQ(Container()->CreateUnits(nullptr, L"s", 0, 0, units.ReleaseAndGetAddressOf()), E_POINTER);
}

TEST_F(DataDocumentTest, ChannelTitlesByChannelAndRecord)
{
    KVT::COMPtr<IPlexaChannelSettings> settings;
    ASSERT_EQ(Doc()->GetChannelSettings(settings.ReleaseAndGetAddressOf()), S_OK);
    struct TitleCase {
        ULONG flags;
        LONG channel;
        ULONG record;
        const wchar_t* title;
    };
    // With TitleFlags and AnyRecord the title is the one from block 0. With TitleOfRecordFlags the
    // record index chooses, so channel 1 of record 1 gives "ECG II (b1)".
    for (const TitleCase c : {TitleCase{PlexaData::TitleFlags, 0, PlexaData::AnyRecord, L"ECG I"},
                              TitleCase{PlexaData::TitleFlags, 1, PlexaData::AnyRecord, L"ECG II"},
                              TitleCase{PlexaData::TitleOfRecordFlags, 1, 1, L"ECG II (b1)"},
                              TitleCase{PlexaData::TitleOfRecordFlags, 0, 0, L"ECG I"}}) {
        BSTR title = nullptr;
        EXPECT_EQ(settings->GetChannelTitle(c.flags, c.channel, c.record, &title), S_OK);
        EXPECT_EQ(Text(title), c.title);
    }
    BSTR title = SysAllocString(L"x");
    // The refused call sets title to null without freeing the old string, as is usual for an
    // output argument. This second pointer is what lets the test free it.
    BSTR kept = title;
    EXPECT_EQ(settings->GetChannelTitle(PlexaData::TitleFlags, 2, PlexaData::AnyRecord, &title), E_INVALIDARG);
    EXPECT_EQ(title, nullptr);
    SysFreeString(kept);
    EXPECT_EQ(settings->GetChannelTitle(PlexaData::TitleFlags, -1, PlexaData::AnyRecord, &title), E_INVALIDARG);
    EXPECT_EQ(settings->GetChannelTitle(PlexaData::TitleOfRecordFlags, 0, 2, &title), E_INVALIDARG);

    // The channel container's source is the same object.
    KVT::COMPtr<IPlexaChannelSettings> source;
    ASSERT_EQ(Container()->GetSource(source.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(source.Get(), settings.Get());
}

TEST_F(DataDocumentTest, ChannelDataObjectDescribesAndReadsItsChannel)
{
    KVT::COMPtr<IPlexaChannelData> data;
    ASSERT_EQ(Doc()->GetChannelData(1, 0, data.ReleaseAndGetAddressOf()), S_OK);
    LONG n = 0;
    double seconds = 0.0;
    EXPECT_EQ(data->GetChannel(&n), S_OK);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(data->GetBlock(&n), S_OK);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(data->GetSampleCount(&n), S_OK);
    EXPECT_EQ(n, 80);
    EXPECT_EQ(data->GetSampleInterval(&seconds), S_OK);
    EXPECT_EQ(seconds, 0.001);
    KVT::COMPtr<IPlexaUnits> units;
    EXPECT_EQ(data->GetUnits(units.ReleaseAndGetAddressOf()), S_OK);
    KVT::COMPtr<ISampleStream> reader;
    // Position 79 is the last of channel 1's 80 samples, so a read of 2 delivers one: 100 + 79 =
    // 179.
    ASSERT_EQ(data->OpenReader(79, -1, reader.ReleaseAndGetAddressOf()), S_OK);
    float samples[2] = {};
    EXPECT_EQ(reader->Read(2, samples, &n), S_FALSE);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(samples[0], 179.0f);

    auto* none = reinterpret_cast<IPlexaChannelData*>(0x1);
    EXPECT_EQ(Doc()->GetChannelData(0, 2, &none), E_INVALIDARG);
    EXPECT_EQ(none, nullptr);
}

TEST_F(DataDocumentTest, FormatAddressGivesTimeOfDayAndDate)
{
    struct FormatCase {
        LONG position, block;
        ULONG format;
        const wchar_t* text;
    };
    // The time is the recording's start plus the block's start plus the position within the block.
    // For position 25 of block 1 that is 05:06:07 + 10 s + 25 x 0.002 s = 05:06:17.050.
    for (const FormatCase c : {FormatCase{0, 0, PlexaData::FormatTime, L"05:06:07.000"},
                               FormatCase{99, 0, PlexaData::FormatTime, L"05:06:07.099"},
                               FormatCase{25, 1, PlexaData::FormatTime, L"05:06:17.050"},
                               FormatCase{25, 1, PlexaData::FormatDate, L"2021-03-04"}}) {
        BSTR text = nullptr;
        EXPECT_EQ(Doc()->FormatAddress(PlexaData::MakeAddress(c.position, c.block), c.format, &text), S_OK);
        EXPECT_EQ(Text(text), c.text);
    }
    BSTR text = nullptr;
    // Position 500 is past the end of block 0 and is refused here, although PositionToTime
    // converts it.
    EXPECT_EQ(Doc()->FormatAddress(PlexaData::MakeAddress(500, 0), PlexaData::FormatTime, &text), E_INVALIDARG);
    EXPECT_EQ(Doc()->FormatAddress(PlexaData::MakeAddress(0, 0), 0x100000, &text), E_INVALIDARG);
    EXPECT_EQ(text, nullptr);

    // Without an absolute start the time runs from the recording's start and there is no date.
    recording_->startDateTime = 0.0;
    // The document reads the recording at the time of the call, so changes made after Create
    // count. The hours must not wrap at 24: 90000 s + 0.05 s is shown as 25:00:00.050.
    recording_->blocks[1].startTime = 90000.0; // 25 h
    EXPECT_EQ(Doc()->FormatAddress(PlexaData::MakeAddress(25, 1), PlexaData::FormatTime, &text), S_OK);
    EXPECT_EQ(Text(text), L"25:00:00.050");
    // Text has freed the last string, so the pointer is stale and must be cleared before it is
    // used again.
    text = nullptr;
    EXPECT_EQ(Doc()->FormatAddress(PlexaData::MakeAddress(25, 1), PlexaData::FormatDate, &text), E_FAIL);
    EXPECT_EQ(text, nullptr);
}

// --- selection ---

struct BadSelectionCase {
    const char* name;
    // The order is channel, first position, first block, last position, last block; channel -1
    // stands for all channels.
    SelectionRange range;
    const char* message; // part of the error text
};

class DataDocumentBadSelections : public DataDocumentTest, public ::testing::WithParamInterface<BadSelectionCase> {};

TEST_P(DataDocumentBadSelections, SetSelectionNamesTheBadValueAndKeepsTheOldSelection)
{
    const BadSelectionCase& c = GetParam();
    const SelectionRange good{0, 10, 0, 20, 1};
    // A valid selection is set first, so the test can show that a refused one changes nothing: all
    // values must be checked before any is stored.
    document_->SetSelection(good);
    try {
        document_->SetSelection(c.range);
        // Reached only when no exception was thrown. An exception of another type is not caught
        // here and fails the test as well.
        FAIL() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(document_->GetSelection(), good);

    // The module's select operation refuses the same ranges.
    KVT::COMPtr<IPlexaViewSelection> view;
    ASSERT_EQ(Doc()->GetViewSelection(view.ReleaseAndGetAddressOf()), S_OK);
    // Select takes no channel, so only the ranges for all channels can be repeated through it. The
    // two bad-channel cases hold otherwise valid positions, which Select would have no reason to
    // refuse.
    if (c.range.channel == -1) {
        EXPECT_EQ(view->Select(0, c.range.firstPosition, c.range.firstBlock, c.range.lastPosition, c.range.lastBlock),
                  E_INVALIDARG);
    }
}

// The expected text names both the argument and its value. In the last case the end has the larger
// position, 90 against 0, but lies in an earlier block, so blocks have to be compared before
// positions.
INSTANTIATE_TEST_SUITE_P(
    Ranges, DataDocumentBadSelections,
    ::testing::Values(BadSelectionCase{"Channel", {2, 0, 0, 1, 0}, "channel 2"},
                      BadSelectionCase{"ChannelBelowAll", {-2, 0, 0, 1, 0}, "channel -2"},
                      BadSelectionCase{"FirstBlock", {-1, 0, 2, 1, 1}, "first block 2"},
                      BadSelectionCase{"LastBlock", {-1, 0, 0, 1, 3}, "last block 3"},
                      BadSelectionCase{"FirstPosition", {-1, -1, 0, 1, 0}, "first position -1"},
                      BadSelectionCase{"LastPosition", {-1, 0, 0, 51, 1}, "last position 51"},
                      BadSelectionCase{"Reversed", {-1, 30, 1, 10, 1}, "before the first"},
                      BadSelectionCase{"ReversedBlocks", {-1, 0, 1, 90, 0}, "before the first"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataDocumentTest, SelectionServiceReportsTheHostsSelection)
{
    KVT::COMPtr<IPlexaSelectionService> service;
    ASSERT_EQ(Doc()->GetSelectionService(service.ReleaseAndGetAddressOf()), S_OK);
    LONG fp = 9;
    LONG fb = 9;
    LONG lp = 9;
    LONG lb = 9;
    LONG channel = 9;
    // Without a selection the range call answers S_FALSE and writes zeros over the nines, while
    // the channel call still answers S_OK with -1. A caller has to look at the result code, since
    // zeros alone could also be a range.
    EXPECT_EQ(service->GetSelection(&fp, &fb, &lp, &lb), S_FALSE);
    EXPECT_EQ(std::vector<LONG>({fp, fb, lp, lb}), std::vector<LONG>({0, 0, 0, 0}));
    EXPECT_EQ(service->GetSelectionChannel(&channel), S_OK);
    EXPECT_EQ(channel, -1);

    document_->SetSelection({1, 5, 0, 50, 1}); // the whole of block 1 ends at 50
    EXPECT_EQ(service->GetSelection(&fp, &fb, &lp, &lb), S_OK);
    EXPECT_EQ(std::vector<LONG>({fp, fb, lp, lb}), std::vector<LONG>({5, 0, 50, 1}));
    EXPECT_EQ(service->GetSelectionChannel(&channel), S_OK);
    EXPECT_EQ(channel, 1);

    document_->ClearSelection();
    EXPECT_EQ(service->GetSelection(&fp, &fb, &lp, &lb), S_FALSE);
    EXPECT_FALSE(document_->GetSelection());
}

TEST_F(DataDocumentTest, ViewSelectionSelectsAndShowsAChannel)
{
    KVT::COMPtr<IPlexaViewSelection> view;
    ASSERT_EQ(Doc()->GetViewSelection(view.ReleaseAndGetAddressOf()), S_OK);
    document_->SetSelection({0, 1, 0, 2, 0});
    // Starting a selection drops the one set by the host just before.
    EXPECT_EQ(view->BeginSelection(), S_OK);
    EXPECT_FALSE(document_->GetSelection());
    EXPECT_EQ(view->Select(0, 10, 0, 40, 1), S_OK);
    EXPECT_EQ(document_->GetSelection(), (SelectionRange{-1, 10, 0, 40, 1}));
    // Showing a channel also narrows the current selection to it: the range stays and the channel
    // goes from -1 to 1.
    EXPECT_EQ(view->ShowChannel(0, 1, 32000.0, -32000.0), S_OK);
    EXPECT_EQ(document_->GetSelection(), (SelectionRange{1, 10, 0, 40, 1}));
    EXPECT_EQ(document_->GetShownChannel(), (ShownChannel{1, 32000.0, -32000.0}));
    // The refused call must leave the channel shown before, which is still 1.
    EXPECT_EQ(view->ShowChannel(0, 2, 1.0, -1.0), E_INVALIDARG);
    EXPECT_EQ(document_->GetShownChannel()->channel, 1);
}

TEST_F(DataDocumentTest, SelectionObjectsAreTheDocumentsOwnAndOneObject)
{
    KVT::COMPtr<IPlexaSelectionService> first;
    KVT::COMPtr<IPlexaSelectionService> second;
    KVT::COMPtr<IPlexaViewSelection> view;
    ASSERT_EQ(Doc()->GetSelectionService(first.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(Doc()->GetSelectionService(second.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(Doc()->GetViewSelection(view.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(first.Get(), second.Get());
    void* asView = nullptr;
    ASSERT_EQ(first->QueryInterface(IID_IPlexaViewSelection, &asView), S_OK);
    // Both pointers are for the same interface, so equal addresses show that the two services are
    // one object. The reference gained from QueryInterface has to be given back on the next line.
    EXPECT_EQ(asView, static_cast<void*>(view.Get()));
    static_cast<IUnknown*>(asView)->Release();

    // The module keeps these without a reference: they live as long as the document.
    IPlexaSelectionService* borrowed = first.Get();
    // After these two resets the borrowed pointer has no reference of this test's behind it, apart
    // from the one that view holds on the same object. It may be used only while document_ exists.
    first.Reset();
    second.Reset();
    LONG channel = 0;
    EXPECT_EQ(borrowed->GetSelectionChannel(&channel), S_OK);
}

TEST_F(DataDocumentTest, SelectionControlMovesTheCursorOnly)
{
    // A plain pointer that carries no reference for the caller, so the test does not release it.
    IPlexaSelectionControl* control = document_->SelectionControl();
    ASSERT_NE(control, nullptr);
    document_->SetSelection({0, 1, 0, 2, 0});
    EXPECT_EQ(control->SelectPosition(30, 1, 1), S_OK);
    EXPECT_EQ(document_->GetCursor(), (CursorPoint{30, 1, 1}));
    EXPECT_EQ(document_->GetSelection(), (SelectionRange{0, 1, 0, 2, 0}));
    // Block 1 has 50 samples, so 51 is out of range. Refused calls must leave the cursor where the
    // last good one put it.
    EXPECT_EQ(control->SelectPosition(51, 1, 1), E_INVALIDARG);
    EXPECT_EQ(control->SelectPosition(0, 2, 1), E_INVALIDARG);
    EXPECT_EQ(document_->GetCursor(), (CursorPoint{30, 1, 1}));
}

// --- child data ---

// Child data that notes the channel events it hears and whether it still exists (the flag outlives it).
class TestChildData final : public SimpleUnknownImp1<IPlexaDataChildData> {
public:
    // The flag is shared with the test, because it must be readable after the object has been
    // deleted by its last Release.
    TestChildData(HostId type, std::shared_ptr<bool> alive) : type_(type), alive_(std::move(alive))
    {
        *alive_ = true;
    }
    ~TestChildData() override { *alive_ = false; }

    // The document finds and replaces child data by this type within a scope, so it must stay the
    // same for the object's whole life.
    STDMETHODIMP GetTypeId(HostId* typeId) override
    {
        *typeId = type_;
        return S_OK;
    }
    STDMETHODIMP Clone(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, IPlexaDataChildData**) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP Reserved5() override { return S_OK; }
    // Keeps only the event and the channel, in the order heard; the first and last arguments are
    // ignored.
    STDMETHODIMP OnChannelEvent(LONG_PTR, ULONG event, LONG channel, LONG_PTR) override
    {
        events.emplace_back(event, channel);
        return S_OK;
    }

    std::vector<std::pair<ULONG, LONG>> events;

private:
    HostId type_;
    std::shared_ptr<bool> alive_;
};

class DataDocumentChildData : public DataDocumentTest {
protected:
    // Two types that differ, so that a search for one must not find the other and both can be held
    // in one scope.
    static constexpr HostId kAnalyser = 0x00120000;
    static constexpr HostId kOther = 0x00130000;

    // A new child data with one reference, held by the returned pointer; *alive tells whether it exists.
    KVT::COMPtr<TestChildData> MakeChild(HostId type, const std::shared_ptr<bool>& alive)
    {
        // The new object and the smart pointer together must come to exactly one reference. The
        // counts of 2 and 3 checked in the next test rest on that, as do the checks that a child
        // has gone.
        return KVT::COMPtr<TestChildData>(new TestChildData(type, alive));
    }
};

TEST_F(DataDocumentChildData, AddFindRemoveHoldAndReleaseReferences)
{
    const auto alive = std::make_shared<bool>(false);
    auto child = MakeChild(kAnalyser, alive);
    const auto container = Container();
    ASSERT_EQ(container->AddChildData(0, child.Get()), S_OK);
    // One reference is the test's and one the document's. FindChildData adds a third for its
    // caller, who has to release it.
    EXPECT_EQ(RefCount(child.Get()), 2u);

    KVT::COMPtr<IPlexaDataChildData> found;
    ASSERT_EQ(container->FindChildData(0, kAnalyser, found.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(found.Get(), child.Get());
    EXPECT_EQ(RefCount(child.Get()), 3u);
    found.Reset();

    auto* none = reinterpret_cast<IPlexaDataChildData*>(0x1);
    EXPECT_EQ(container->FindChildData(0, kOther, &none), S_FALSE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(container->FindChildData(1, kAnalyser, &none), S_FALSE) << "another scope";

    // The scope is part of the key: the same child under scope 1 is not found, and the S_FALSE
    // must leave the entry in scope 0 for the next call to remove.
    EXPECT_EQ(container->RemoveChildData(1, child.Get()), S_FALSE) << "another scope";
    EXPECT_EQ(container->RemoveChildData(0, child.Get()), S_OK);
    EXPECT_EQ(RefCount(child.Get()), 1u);
    EXPECT_EQ(container->RemoveChildData(0, child.Get()), S_FALSE);
    EXPECT_EQ(container->FindChildData(0, kAnalyser, &none), S_FALSE);
    // Drops the last reference, so the flag turns false only if the document has given back all of
    // its own.
    child.Reset();
    EXPECT_FALSE(*alive);
}

TEST_F(DataDocumentChildData, SecondChildOfATypeReplacesTheFirst)
{
    const auto firstAlive = std::make_shared<bool>(false);
    const auto secondAlive = std::make_shared<bool>(false);
    const auto container = Container();
    {
        // The inner block ends the test's own reference, so from there on the flag tells whether
        // the document alone still holds the child.
        auto first = MakeChild(kAnalyser, firstAlive);
        ASSERT_EQ(container->AddChildData(0, first.Get()), S_OK);
    }
    EXPECT_TRUE(*firstAlive) << "the document holds it";
    {
        auto second = MakeChild(kAnalyser, secondAlive);
        ASSERT_EQ(container->AddChildData(0, second.Get()), S_OK);
    }
    EXPECT_FALSE(*firstAlive) << "replaced and released";
    EXPECT_TRUE(*secondAlive);
    EXPECT_EQ(document_->ChildDataCount(), 1u);
}

TEST_F(DataDocumentChildData, DocumentReleasesItsChildDataWhenItGoes)
{
    const auto analyserAlive = std::make_shared<bool>(false);
    const auto otherAlive = std::make_shared<bool>(false);
    {
        auto analyser = MakeChild(kAnalyser, analyserAlive);
        auto other = MakeChild(kOther, otherAlive);
        // The temporary container pointer gives its reference back at the end of the statement. If
        // it were kept in a variable it would hold the document, which is the same object, and the
        // reset below would not destroy it.
        ASSERT_EQ(Container()->AddChildData(0, analyser.Get()), S_OK);
        ASSERT_EQ(Container()->AddChildData(0, other.Get()), S_OK);
    }
    EXPECT_TRUE(*analyserAlive && *otherAlive);
    document_.Reset();
    EXPECT_FALSE(*analyserAlive);
    EXPECT_FALSE(*otherAlive);
}

TEST_F(DataDocumentChildData, ChannelEventsReachEveryChild)
{
    const auto alive = std::make_shared<bool>(false);
    const auto otherAlive = std::make_shared<bool>(false);
    auto analyser = MakeChild(kAnalyser, alive);
    auto other = MakeChild(kOther, otherAlive);
    ASSERT_EQ(Container()->AddChildData(0, analyser.Get()), S_OK);
    // Put under another scope on purpose: a channel event is not limited to one scope and must
    // reach both children, once each.
    ASSERT_EQ(Container()->AddChildData(3, other.Get()), S_OK);
    document_->NotifyChannelEvent(PlexaData::ChannelDataChanged, 1);
    using Events = std::vector<std::pair<ULONG, LONG>>;
    EXPECT_EQ(analyser->events, (Events{{PlexaData::ChannelDataChanged, 1}}));
    EXPECT_EQ(other->events, (Events{{PlexaData::ChannelDataChanged, 1}}));
}

TEST_F(DataDocumentChildData, RefusesNullChildData)
{
    EXPECT_EQ(Container()->AddChildData(0, nullptr), E_POINTER);
    EXPECT_EQ(Container()->RemoveChildData(0, nullptr), E_POINTER);
    EXPECT_EQ(Container()->FindChildData(0, kAnalyser, nullptr), E_POINTER);
    EXPECT_EQ(document_->ChildDataCount(), 0u);
}

TEST_F(DataDocumentTest, ChannelContainerAndDocumentAreOneObject)
{
    const auto container = Container();
    void* back = nullptr;
    ASSERT_EQ(container->QueryInterface(IID_IPlexaDataDocument, &back), S_OK);
    // Going from the container back to the document interface must give the very pointer the host
    // holds, as COM expects of one object with several interfaces.
    EXPECT_EQ(back, static_cast<void*>(Doc()));
    static_cast<IUnknown*>(back)->Release();

    KVT::COMPtr<IUnknown> channel;
    ASSERT_EQ(container->GetChannel(PlexaData::TitleFlags, 1, channel.ReleaseAndGetAddressOf()), S_OK);
    void* data = nullptr;
    // The channel comes back as a plain IUnknown, so its data interface has to be asked for, and
    // the reference this adds is released below.
    ASSERT_EQ(channel->QueryInterface(IID_IPlexaChannelData, &data), S_OK);
    LONG n = -1;
    static_cast<IPlexaChannelData*>(data)->GetChannel(&n);
    EXPECT_EQ(n, 1);
    static_cast<IUnknown*>(data)->Release();
    EXPECT_EQ(container->GetChannel(PlexaData::TitleFlags, 2, channel.ReleaseAndGetAddressOf()), E_INVALIDARG);
}

// Uses TEST with a suite name of its own, since GoogleTest does not allow TEST and TEST_F to share
// one suite. A null recording is refused with an exception at creation, so there is no document
// without one.
TEST(DataDocumentCreate, RefusesAMissingRecording)
{
    EXPECT_THROW(DataDocument::Create(nullptr), std::invalid_argument);
}

} // namespace
