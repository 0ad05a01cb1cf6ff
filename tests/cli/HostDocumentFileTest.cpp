// The host document file: what is written reads back the same, and a damaged or foreign file is refused
// whole with the file's name and the problem.
#include "host/cli/HostDocumentFile.h"

#include <boost/crc.hpp>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

namespace {

// Checks that a host document, encoded to bytes and decoded again, keeps its contents, and that
// damaged bytes are refused with a HostDocumentFileError whose text tells the problem. Most tests
// start from the contents built here, encode them in memory, and either compare the decoded result
// or alter the encoded bytes first. Two kinds of damage are used: raw byte edits, which may also
// break a section's length or checksum, and edits through ChangeSection, which repairs both so
// that the payload's own checks are reached. Only the last two tests read from disk, one going
// through the fuzz seeds and one asking for a path that does not exist.
cli::HostDocumentContents Sample()
{
    cli::HostDocumentContents contents;
    contents.recording = "/data/records/100.hea";
    contents.recordingCheck = cli::RecordingCheck{650000, 0xDEADBEEF};
    // The two comments differ on purpose. This one has a non-ASCII letter, a colour and a kind,
    // and leaves the flags at their default.
    contents.comments.push_back({0, 1234, 0, L"ECG: Beat 1 \u00e9", 0x00FF00, {"{11111111-2222-3333-4455-66778899AABB}"_guid, 7}});
    // The opposite case: an empty text, a channel of -1 that must keep its sign, and a default
    // kind. The flag 0x1000000 lies above the low 24 bits, so a narrower field in the file would
    // lose it.
    contents.comments.push_back({2, 99, -1, L"", 0, {}, 0x1000000});
    contents.documents.push_back({"{A211E67D-81FD-44F7-8E7D-D0FBBFF972E2}"_guid, {0xAA, 0xAA, 0x14, 0x55, 1, 2, 3}});
    // A document without bytes must come back as an entry with an empty payload and not be
    // dropped.
    contents.documents.push_back({"{00000000-0000-0000-0000-000000000001}"_guid, {}});
    return contents;
}

TEST(HostDocumentFileTest, ContentsReadBackAsWritten)
{
    const cli::HostDocumentContents in = Sample();
    // The second argument is only the name used in error messages; the bytes come from memory and
    // no file of that name is needed.
    const cli::HostDocumentContents out = cli::DecodeHostDocument(cli::EncodeHostDocument(in), "doc");
    EXPECT_EQ(out.recording, in.recording);
    EXPECT_EQ(out.recordingCheck, in.recordingCheck);
    // The sizes are asserted before the loop, since indexing a shorter result would read past its
    // end.
    ASSERT_EQ(out.comments.size(), in.comments.size());
    for (size_t i = 0; i < in.comments.size(); ++i) {
        EXPECT_EQ(out.comments[i].block, in.comments[i].block);
        EXPECT_EQ(out.comments[i].position, in.comments[i].position);
        EXPECT_EQ(out.comments[i].channel, in.comments[i].channel);
        EXPECT_EQ(out.comments[i].text, in.comments[i].text);
        EXPECT_EQ(out.comments[i].colour, in.comments[i].colour);
        EXPECT_EQ(out.comments[i].kind, in.comments[i].kind);
        EXPECT_EQ(out.comments[i].flags, in.comments[i].flags);
    }
    ASSERT_EQ(out.documents.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(out.documents[i].classId, in.documents[i].classId);
        EXPECT_EQ(out.documents[i].bytes, in.documents[i].bytes);
    }
}

struct Damage {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores, as GoogleTest requires.
    const char* name;
    // Edits the encoded bytes in place. The edits use fixed offsets and so depend on the recording
    // section staying first: HugeLength sets byte 23, the top byte of the little-endian length at
    // 16-23, to 0x7F, which makes the section claim more than 9 * 10^18 bytes. CutBeforeEnd
    // removes 16 bytes, the size of a section with an empty payload: 4 for the tag, 8 for the
    // length and 4 for the checksum.
    std::function<void(std::string&)> apply;
    const char* problem; // a part of the message
};

// Holds no state; it only ties the list of damages to the test body, which runs once for each of
// them.
class HostDocumentDamageTest : public ::testing::TestWithParam<Damage> {};

TEST_P(HostDocumentDamageTest, IsRefusedNamingFileAndProblem)
{
    // Encoded afresh for each case, so one damage cannot carry over into the next.
    std::string bytes = cli::EncodeHostDocument(Sample());
    GetParam().apply(bytes);
    try {
        cli::DecodeHostDocument(bytes, "saved.cvd");
        // FAIL records the failure and returns from the test; it is not an exception that the
        // handler below would take for a refusal.
        FAIL() << "accepted";
    } catch (const cli::HostDocumentFileError& error) {
        const std::string text = error.what();
        // Searching backwards from position 0 can only match at the start, so this demands that
        // the message begins with the file's name.
        EXPECT_EQ(text.rfind("saved.cvd", 0), 0u) << text;
        EXPECT_NE(text.find(GetParam().problem), std::string::npos) << text;
    }
}

// Offsets: magic 0-7, version 8-11, first section (RECD) tag at 12, its length at 16, payload at 24.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostDocumentDamageTest,
    ::testing::Values(
        Damage{"Empty", [](std::string& b) { b.clear(); }, "not a Cardivue host document"},
        Damage{"Foreign", [](std::string& b) { b = "RIFF....WAVEfmt " + b.substr(16); }, "not a Cardivue"},
        Damage{"TextModeCopy", [](std::string& b) { b.erase(6, 1); }, "not a Cardivue"},
        Damage{"LaterVersion", [](std::string& b) { b[8] = 5; }, "format version 5"},
        Damage{"CutInHeader", [](std::string& b) { b.resize(10); }, "ends inside the version"},
        Damage{"CutInSection", [](std::string& b) { b.resize(b.size() / 2); }, "only"},
        Damage{"CutBeforeEnd", [](std::string& b) { b.resize(b.size() - 16); }, "ends inside"},
        Damage{"FlippedPayloadByte", [](std::string& b) { b[26] ^= 0x20; }, "checksum mismatch"},
        Damage{"HugeLength", [](std::string& b) { b[23] = 0x7F; }, "claims"},
        Damage{"UnknownSection", [](std::string& b) { b.replace(12, 4, "XTRA"); }, "unknown section 'XTRA'"},
        Damage{"StrayBytes", [](std::string& b) { b += "junk"; }, "stray bytes after the end section"},
        // The recording check is new in version 3.
        Damage{"CheckInVersion2", [](std::string& b) { b[8] = 2; }, "the recording check section is out of place"}),
    [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

TEST(HostDocumentFileTest, AVersion2FileWithoutTheCheckReads)
{
    cli::HostDocumentContents older = Sample();
    older.recordingCheck.reset();
    std::string bytes = cli::EncodeHostDocument(older);
    // Guards the edit below: byte 8 is the low byte of the version, and the encoder writes 4 even
    // when the newer sections are absent. Changing that byte alone then gives a version 2 file,
    // because Sample sets no rate and no sampled blocks, and the check was removed above.
    ASSERT_EQ(bytes[8], 4);
    bytes[8] = 2;
    const cli::HostDocumentContents read = cli::DecodeHostDocument(bytes, "old.cvd");
    EXPECT_FALSE(read.recordingCheck.has_value());
    EXPECT_EQ(read.comments.size(), 2u);
    EXPECT_EQ(read.documents.size(), 2u);
}

// The rate and the blocks sampled into the document come back bit for bit; neither is allowed in a file
// of a version before them, and a section of them that cannot be right is damage.
TEST(HostDocumentFileTest, TheRateAndTheSampledBlocksReadBackAsWritten)
{
    cli::HostDocumentContents in = Sample();
    // Differs from the block's own rate, since an interval of 0.002 s means 500 Hz; a decoder that
    // derived one from the other would be noticed.
    in.recordingRate = 499.5;
    hostrec::Block block;
    block.sampleInterval = 0.002;
    block.startTime = 1801.25;
    // NaN, the mark of an invalid sample, is kept as it is.
    block.channels.push_back({L"MLII \u00e9", L"mV", {200.0, -3.0}, {0.5f, -1.25f, 1e-30f, std::nanf("")}});
    // Three samples against four in the first channel, so each channel's count must be kept
    // separately. The calibration is left at its default.
    block.channels.push_back({L"V5", L"\u00b5V", {}, {1.0f, 2.0f, 3.0f}});
    in.sampledBlocks.push_back(block);
    const std::string bytes = cli::EncodeHostDocument(in);
    const cli::HostDocumentContents out = cli::DecodeHostDocument(bytes, "doc");
    EXPECT_EQ(out.version, 4u);
    EXPECT_EQ(out.recordingRate, in.recordingRate);
    ASSERT_EQ(out.sampledBlocks.size(), 1u);
    const hostrec::Block& read = out.sampledBlocks[0];
    // Compared exactly and without a tolerance, because the value must come back with the same
    // bits.
    EXPECT_EQ(read.sampleInterval, 0.002);
    EXPECT_EQ(read.startTime, 1801.25);
    ASSERT_EQ(read.channels.size(), 2u);
    EXPECT_EQ(read.channels[0].title, L"MLII \u00e9");
    EXPECT_EQ(read.channels[0].units, L"mV");
    EXPECT_EQ(read.channels[1].title, L"V5");
    EXPECT_EQ(read.channels[1].units, L"\u00b5V");
    EXPECT_EQ(read.channels[0].calibration.gain, 200.0);
    EXPECT_EQ(read.channels[0].calibration.baseline, -3.0);
    ASSERT_EQ(read.channels[0].samples.size(), 4u);
    // Compared as bytes, since NaN is unequal to itself and comparing the vectors would fail even
    // on a perfect copy. The second channel holds no NaN and can be compared directly.
    EXPECT_EQ(std::memcmp(read.channels[0].samples.data(), block.channels[0].samples.data(), 4 * sizeof(float)), 0);
    EXPECT_EQ(read.channels[1].samples, block.channels[1].samples);
    // Encoding the decoded contents again must give the same bytes, which also covers written
    // fields that are not compared one by one above.
    EXPECT_EQ(cli::EncodeHostDocument(out), bytes);

    struct Case {
        const char* what;
        std::function<void(cli::HostDocumentContents&, std::string&)> change;
        const char* problem;
    };
    const Case cases[] = {
        {"a rate in version 3", [](cli::HostDocumentContents&, std::string& b) { b[8] = 3; },
         "the rate section is out of place"},
        {"no rate", [](cli::HostDocumentContents& c, std::string&) { c.recordingRate = 0.0; },
         "the sample rate is not a positive number of Hz"},
        {"an endless interval",
         [](cli::HostDocumentContents& c, std::string&) { c.sampledBlocks[0].sampleInterval = 1.0 / 0.0; },
         "sampled block 1 has a sample interval or start time that is not a finite time"},
        {"a block without channels",
         [](cli::HostDocumentContents& c, std::string&) { c.sampledBlocks[0].channels.clear(); },
         "sampled block 1 has 0 channels"},
        {"an infinite sample",
         [](cli::HostDocumentContents& c, std::string&) { c.sampledBlocks[0].channels[1].samples[1] = -INFINITY; },
         "saved.hdoc: section 'SMPL': sampled block 1: channel 2 holds an infinite sample (sample 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cli::HostDocumentContents changed = in;
        std::string unused;
        c.change(changed, unused);
        std::string damaged = cli::EncodeHostDocument(changed);
        // An edit of the bytes has to come after the encoding; a change to the contents no longer
        // reaches the file at this point.
        c.change(changed, damaged);
        try {
            cli::DecodeHostDocument(damaged, "saved.hdoc");
            // Unlike FAIL this does not return, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const cli::HostDocumentFileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.problem), std::string::npos) << error.what();
        }
    }
}

// A document with a rate and one sampled block of two channels.
cli::HostDocumentContents SampledDocument()
{
    cli::HostDocumentContents contents = Sample();
    // Agrees with the block's interval: 1 / 250 Hz is 0.004 s.
    contents.recordingRate = 250.0;
    hostrec::Block block;
    block.sampleInterval = 0.004;
    block.startTime = 6.0;
    block.channels.push_back({L"ECG", L"mV", {}, {0.25f, -0.5f}});
    block.channels.push_back({L"BP", L"mmHg", {}, {80.0f, 81.0f}});
    contents.sampledBlocks.push_back(block);
    return contents;
}

// Rewrites the payload of the first section tagged `tag` in an encoded document, its length and checksum
// made to match, so that only what the payload says is wrong.
void ChangeSection(std::string& bytes, std::string_view tag, const std::function<void(std::string&)>& change)
{
    // Starts behind the magic and the version and goes on while a tag and a length, 12 bytes
    // together, still fit. The lengths are taken as they stand, so the bytes must come straight
    // from the encoder.
    for (size_t at = 12; at + 12 <= bytes.size();) {
        uint64_t length = 0;
        std::memcpy(&length, bytes.data() + at + 4, sizeof length); // little-endian, as the machine
        if (std::string_view(bytes).substr(at, 4) == tag) {
            std::string payload = bytes.substr(at + 12, static_cast<size_t>(length));
            change(payload);
            boost::crc_32_type crc;
            crc.process_bytes(payload.data(), payload.size());
            // The length counts the payload alone, without the tag, the length field or the
            // checksum.
            const uint64_t newLength = payload.size();
            const uint32_t checksum = crc.checksum();
            std::string section(tag);
            section.append(reinterpret_cast<const char*>(&newLength), sizeof newLength);
            section += payload;
            section.append(reinterpret_cast<const char*>(&checksum), sizeof checksum);
            // Replaces the old section whole, with its 12 leading bytes, its payload and its 4
            // checksum bytes; the sections behind it move along if the size changed.
            bytes.replace(at, 12 + static_cast<size_t>(length) + 4, section);
            return;
        }
        // A section at 12 with a payload of 10 bytes puts the next one at 12 + 12 + 10 + 4 = 38.
        at += 12 + static_cast<size_t>(length) + 4;
    }
    // Leaves only this function: the caller goes on with unchanged bytes, and the test is already
    // marked as failed.
    FAIL() << "no section " << tag;
}

// Gives the refusal's message, or "accepted" when the bytes decode, so a test can look for a
// phrase in either case. An exception of another type passes through and fails the test.
std::string RefusalOf(const std::string& bytes)
{
    try {
        cli::DecodeHostDocument(bytes, "saved.hdoc");
    } catch (const cli::HostDocumentFileError& error) {
        return error.what();
    }
    return "accepted";
}

// The sampled blocks belong to version 4 on: a version-3 file that holds them is damage even without a
// rate; and the section ends with its last block.
TEST(HostDocumentFileTest, SampledBlocksAreRefusedBeforeVersion4AndWithBytesAfterTheLastBlock)
{
    cli::HostDocumentContents withoutRate = SampledDocument();
    // With the rate left in, the version 3 file would hold two sections that are too new, and the
    // refusal might name the rate instead of the blocks.
    withoutRate.recordingRate.reset();
    std::string version3 = cli::EncodeHostDocument(withoutRate);
    // Shows that the file is sound as version 4, so the refusal below can only come from the
    // changed version byte.
    ASSERT_EQ(RefusalOf(version3), "accepted");
    version3[8] = 3;
    EXPECT_NE(RefusalOf(version3).find("the sampled blocks section is out of place"), std::string::npos)
        << RefusalOf(version3);

    std::string stray = cli::EncodeHostDocument(SampledDocument());
    // A plain edit of the bytes would end in a checksum mismatch; here the length and the checksum
    // fit, and the three extra bytes are left for the reader of the blocks to find.
    ChangeSection(stray, "SMPL", [](std::string& payload) { payload += "\x01\x02\x03"; });
    EXPECT_NE(RefusalOf(stray).find("3 stray bytes after the last sampled block"), std::string::npos)
        << RefusalOf(stray);
}

// A name in the recording's path may be as long as the system allows, in the middle of the path or at
// its end; one byte more is damage.
TEST(HostDocumentFileTest, TheRecordingsPathMayHoldNamesOfTheLongestLengthTheSystemAllows)
{
    // NAME_MAX is 255 on Linux, so there the refused names have 256 bytes and the message must
    // give both numbers.
    const std::string longest(NAME_MAX, 'n');
    const struct {
        std::string kept;
        std::string refused;
    } cases[] = {
        {"/data/" + longest + "/100.hea", "/data/" + longest + "n/100.hea"},
        {"/data/" + longest, "/data/" + longest + "n"},
        {longest, longest + "n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        cli::HostDocumentContents contents = Sample();
        contents.recording = c.kept;
        EXPECT_EQ(cli::DecodeHostDocument(cli::EncodeHostDocument(contents), "doc").recording, c.kept);
        contents.recording = c.refused;
        // The encoder writes the overlong name without complaint; the limit is enforced when the
        // file is decoded.
        const std::string refusal = RefusalOf(cli::EncodeHostDocument(contents));
        EXPECT_NE(refusal.find("has a name of " + std::to_string(NAME_MAX + 1) + " bytes; the system allows " +
                               std::to_string(NAME_MAX)),
                  std::string::npos)
            << refusal;
    }
}

// The fuzz target's seeds are sound files of every version, the newest with a rate and sampled blocks.
TEST(HostDocumentFileTest, TheFuzzSeedsAreSoundFilesOfEveryVersion)
{
    std::set<uint32_t> versions;
    bool sampled = false;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(CARDIVUE_SOURCE_DIR) / "fuzz/corpus/host_document")) {
        SCOPED_TRACE(entry.path().filename().string());
        // Binary mode, so that no byte is translated on the way in.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const cli::HostDocumentContents contents = cli::DecodeHostDocument(bytes, entry.path().string());
        versions.insert(contents.version);
        sampled = sampled || (!contents.sampledBlocks.empty() && contents.recordingRate);
        const std::string again = cli::EncodeHostDocument(contents);
        // Compares two encodings with each other and not with the seed's own bytes: a seed has to
        // decode, and its contents must then encode the same way twice.
        EXPECT_EQ(cli::EncodeHostDocument(cli::DecodeHostDocument(again, "again")), again);
    }
    // An exact match: the test fails when the last seed of a version is removed, and also when a
    // seed of a further version is added without extending this set.
    EXPECT_EQ(versions, (std::set<uint32_t>{2, 3, 4}));
    EXPECT_TRUE(sampled);
}

TEST(HostDocumentFileTest, MissingFileIsNamed)
{
    try {
        cli::ReadHostDocumentFile("/nonexistent/doc.cvd");
        FAIL() << "read";
    } catch (const cli::HostDocumentFileError& error) {
        // The name may stand anywhere in this message, while the damage tests want it at the
        // start.
        EXPECT_NE(std::string(error.what()).find("/nonexistent/doc.cvd"), std::string::npos);
    }
}

} // namespace
