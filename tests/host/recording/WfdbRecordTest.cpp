/*
 * Checks the WFDB header parser and record reader against header text held in memory, real
 * recordings whose end samples were read by hand, and small records written into the fixture's
 * directory. The reader is expected to turn raw values into floats as (raw - baseline) / gain, to
 * give NaN for invalid or absent ones, and to yield one block per segment that holds samples.
 * Failing reads go through a helper that returns the exception's text, so the tests fix the
 * wording, the file that is named and which of several checks refuses the input.
 */
#include "host/recording/WfdbRecord.h"
#include "tests/common/RecordingData.h"

#include "RecordFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <charconv>
#include <limits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace hostrec;

namespace {


class WfdbFiles : public RecordFiles {};

// Little-endian 16-bit words.
std::string Le16(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) {
        // Masking gives the two's complement bytes of negative values: -2 becomes fe ff.
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    return out;
}

// Built from an iterator pair, so a zero byte is data and does not end the string.
std::string Bytes(std::initializer_list<unsigned char> values) { return std::string(values.begin(), values.end()); }

// Takes a record path with or without the header's extension. Success gives a text too, so a test
// that expects a refusal fails with a readable difference instead of passing silently.
std::string ErrorOf(const fs::path& record)
{
    try {
        ReadWfdbRecord(record);
    } catch (const RecordingError& e) {
        return e.what();
    }
    return "(no error)";
}

// ---- The real records of the data folder ----

struct SignalExpectation {
    const wchar_t* title;
    int firstRaw;
    int lastRaw;
};

struct RecordCase {
    const char* record;
    double rate;
    std::size_t samples;
    double gain;
    double zero; // ADC zero, the baseline of every signal of these records
    const wchar_t* units;
    std::vector<SignalExpectation> signals;
};

// Raw values read by hand from the bytes of each file (xxd):
//  100.dat, format 212, 2 signals: first bytes e3 33 f3 -> 0x3e3 = 995 and 0x3f3 = 1011; the file's last three
//    bytes 00 43 00 -> 0x300 = 768 and 0x400 = 1024.
//  105.dat, format 16, 2 signals: first a7 03 34 04 -> 935, 1076; last b5 04 c9 03 -> 1205, 969.
//  s0010_re.dat, 12 signals: first frame 17fe 36fe 1f00 da01 fcfe 2aff a8ff 0fff 90ff d400 8901 8601,
//    last frame 0e01 0502 f900 76fe 0b00 7f01 48ff a400 7600 58ff 07ff b3fe; s0010_re.xyz, 3 signals:
//    first fdff 7800 eeff, last a200 6200 3a00.
//  test01_00s.dat, 4 signals: first 0a00 f8ff c7ff beff, last e6ff eeff 0c00 1000.
const std::vector<RecordCase> kRecords = {
    {"100", 360.0, 650000, 200.0, 1024.0, L"mV", {{L"MLII", 995, 768}, {L"V5", 1011, 1024}}},
    {"105", 250.0, 451388, 200.0, 1024.0, L"mV", {{L"MLII", 935, 1205}, {L"V1", 1076, 969}}},
    {"s0010_re", 1000.0, 38400, 2000.0, 0.0, L"mV",
     {{L"i", -489, 270}, {L"ii", -458, 517}, {L"iii", 31, 249}, {L"avr", 474, -394}, {L"avl", -260, 11},
      {L"avf", -214, 383}, {L"v1", -88, -184}, {L"v2", -241, 164}, {L"v3", -112, 118}, {L"v4", 212, -168},
      {L"v5", 393, -249}, {L"v6", 390, -333}, {L"vx", -3, 162}, {L"vy", 120, 98}, {L"vz", -18, 58}}},
    {"test01_00s", 500.0, 4000, 100.0, 0.0, L"mV",
     {{L"ECG 1", 10, -26}, {L"ECG 2", -8, -18}, {L"ECG 3", -57, 12}, {L"ECG 4", -66, 16}}},
};

class WfdbDataRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(WfdbDataRecord, ReadsCountsCalibrationAndEndSamples)
{
    const RecordCase& c = GetParam();
    CARDIVUE_NEED_RECORDINGS(std::string(c.record) + ".hea");
    Recording rec = ReadWfdbRecord(testdata::File(c.record));

    EXPECT_EQ(rec.name, std::wstring(c.record, c.record + std::char_traits<char>::length(c.record)));
    EXPECT_EQ(rec.startDateTime, 0.0);
    ASSERT_EQ(rec.blocks.size(), 1u);
    const Block& block = rec.blocks[0];
    EXPECT_DOUBLE_EQ(block.sampleInterval, 1.0 / c.rate);
    EXPECT_EQ(block.startTime, 0.0);
    ASSERT_EQ(block.channels.size(), c.signals.size());
    for (std::size_t i = 0; i < c.signals.size(); ++i) {
        SCOPED_TRACE(i);
        const Channel& ch = block.channels[i];
        const SignalExpectation& s = c.signals[i];
        EXPECT_EQ(ch.title, s.title);
        EXPECT_EQ(ch.units, c.units);
        EXPECT_EQ(ch.calibration.gain, c.gain);
        EXPECT_EQ(ch.calibration.baseline, c.zero);
        ASSERT_EQ(ch.samples.size(), c.samples);
        // Checking both ends matters: a wrong frame size can leave the first sample right and
        // still shift the last. For the first signal of record 100 this is (995 - 1024) / 200 =
        // -0.145 mV.
        EXPECT_FLOAT_EQ(ch.samples.front(), static_cast<float>((s.firstRaw - c.zero) / c.gain));
        EXPECT_FLOAT_EQ(ch.samples.back(), static_cast<float>((s.lastRaw - c.zero) / c.gain));
    }
}

INSTANTIATE_TEST_SUITE_P(Data, WfdbDataRecord, ::testing::ValuesIn(kRecords),
                         [](const auto& info) { return std::string(info.param.record); });

TEST(WfdbHeaderTest, ParsesRecordLineFieldsAndComments)
{
    // In the first signal line, 212x1:3+512 is format, samples per frame, skew and byte offset,
    // and 200(-7)/uV is gain, baseline and units. The stated baseline -7 wins over the ADC zero 5
    // further on. Carriage returns, the blank line between the signals and the spaces after "lead
    // one" must leave no trace in the result.
    WfdbHeader h = ParseWfdbHeader("# leading comment\r\n"
                                   "rec 2 250/360(12) 451388 13:05:07.5 24/12/2021\r\n"
                                   "rec.dat 212x1:3+512 200(-7)/uV 12 5 6 -22131 0 lead one  \r\n"
                                   "\r\n"
                                   "rec.dat 212 0 11 1024\r\n"
                                   "#trailing\r\n",
                                   "rec.hea");
    EXPECT_EQ(h.recordName, "rec");
    EXPECT_EQ(h.signalCount, 2);
    EXPECT_EQ(h.samplingFrequency, 250.0);
    EXPECT_EQ(h.counterFrequency, 360.0);
    EXPECT_EQ(h.baseCounter, 12.0);
    EXPECT_EQ(h.sampleCount, 451388);
    ASSERT_TRUE(h.baseTime && h.baseDate);
    // The time is kept as seconds since midnight, 47107.5 here, and the date as seconds since
    // 1970, with the day first in the text. The header keeps the two apart; the record reader
    // combines them into one start time.
    EXPECT_DOUBLE_EQ(*h.baseTime, 13 * 3600 + 5 * 60 + 7.5);
    EXPECT_DOUBLE_EQ(*h.baseDate, 1640304000.0); // date -u -d 2021-12-24 +%s
    EXPECT_EQ(h.comments, (std::vector<std::string>{"leading comment", "trailing"}));
    ASSERT_EQ(h.signals.size(), 2u);
    const WfdbSignalInfo& a = h.signals[0];
    EXPECT_EQ(a.format, 212);
    EXPECT_EQ(a.skew, 3);
    EXPECT_EQ(a.byteOffset, 512);
    EXPECT_EQ(a.gain, 200.0);
    EXPECT_EQ(a.baseline, -7.0);
    EXPECT_EQ(a.units, "uV");
    EXPECT_EQ(a.adcResolution, 12);
    EXPECT_EQ(a.adcZero, 5);
    EXPECT_EQ(a.initialValue, 6);
    EXPECT_EQ(a.checksum, -22131);
    EXPECT_EQ(a.description, "lead one");
    // Gain 0 is the default gain; the baseline follows the ADC zero; no checksum, no description.
    const WfdbSignalInfo& b = h.signals[1];
    EXPECT_EQ(b.gain, 200.0);
    EXPECT_EQ(b.baseline, 1024.0);
    EXPECT_EQ(b.units, "mV");
    EXPECT_FALSE(b.checksum.has_value());
    EXPECT_EQ(b.description, "");
}

TEST(WfdbHeaderTest, DefaultsWithoutOptionalFields)
{
    // A sample count of 0 means that the header states none; the record reader then works out the
    // length from the size of the signal file. Base time and date are optional, so their absence
    // is distinct from midnight or 1970.
    WfdbHeader h = ParseWfdbHeader("r 1\nr.dat 16\n", "r.hea");
    EXPECT_EQ(h.samplingFrequency, 250.0);
    EXPECT_EQ(h.sampleCount, 0);
    EXPECT_FALSE(h.baseTime || h.baseDate);
    ASSERT_EQ(h.signals.size(), 1u);
    EXPECT_EQ(h.signals[0].gain, 200.0);
    EXPECT_EQ(h.signals[0].baseline, 0.0);
}

TEST(WfdbHeaderTest, ParsesSegmentList)
{
    // The "/3" after the record name makes the following lines segment entries, a name and a
    // sample count, instead of signal lines. "~" is a gap with no file, and 0 + 500 + 1000 gives
    // the 1500 of the record line.
    WfdbHeader h = ParseWfdbHeader("multi/3 2 360 1500\nmulti_layout 0\n~ 500\nmulti_1 1000\n", "multi.hea");
    ASSERT_TRUE(h.IsMultiSegment());
    ASSERT_EQ(h.segments.size(), 3u);
    EXPECT_EQ(h.segments[1].name, "~");
    EXPECT_EQ(h.segments[1].sampleCount, 500);
    EXPECT_EQ(h.segments[2].name, "multi_1");
}

struct HeaderErrorCase {
    const char* name;
    const char* text;
    const char* message;
};

class WfdbHeaderError : public ::testing::TestWithParam<HeaderErrorCase> {};

TEST_P(WfdbHeaderError, NamesFileLineAndProblem)
{
    try {
        // The parser works on the text; the path labels the messages, which must show its file
        // name without the directory.
        ParseWfdbHeader(GetParam().text, "/some/dir/rec.hea");
        FAIL() << "no error";
    } catch (const RecordingError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WfdbHeaderError,
    ::testing::Values(
        HeaderErrorCase{"BadGain", "rec 1 360\n# c\nrec.dat 16 x 11\n", "rec.hea: line 3: bad gain 'x'"},
        // An echoed field's control bytes are escapes: nothing reaches the terminal as a control.
        HeaderErrorCase{"GainWithAnEscapeSequence", "rec 1 360\nrec.dat 16 2\x1b[31mRED\n",
                        "rec.hea: line 2: bad gain '2\\x1b[31mRED'"},
        HeaderErrorCase{"BadZero", "rec 1 360\nrec.dat 16 200 11 1O24\n", "rec.hea: line 2: bad ADC zero '1O24'"},
        HeaderErrorCase{"BadSampleCount", "rec 1 360 12e\nrec.dat 16\n", "rec.hea: line 1: bad sample count '12e'"},
        HeaderErrorCase{"BadFrequency", "rec 1 fast\nrec.dat 16\n", "rec.hea: line 1: bad sampling frequency 'fast'"},
        HeaderErrorCase{"BadFormat", "rec 1\nrec.dat 16q\n", "rec.hea: line 2: bad format '16q'"},
        HeaderErrorCase{"BadDate", "rec 1 360 10 0:0:0 32/01/2020\nrec.dat 16\n",
                        "rec.hea: line 1: bad base date '32/01/2020'"},
        HeaderErrorCase{"BadTime", "rec 1 360 10 10:61:00\nrec.dat 16\n", "rec.hea: line 1: bad base time '10:61:00'"},
        HeaderErrorCase{"FewerSignalLines", "rec 3 360\nrec.dat 16\nrec.dat 16\n",
                        "rec.hea: the record line announces 3 signals, the header lists 2"},
        HeaderErrorCase{"MoreSignalLines", "rec 1 360\nrec.dat 16\nrec.dat 16\n",
                        "rec.hea: line 3: unexpected line after the 1 signal lines"},
        HeaderErrorCase{"NoSignalCount", "rec\n", "rec.hea: line 1: no signal count on the record line"},
        HeaderErrorCase{"Empty", "# only a comment\n\n", "rec.hea: no record line"},
        HeaderErrorCase{"FewerSegments", "m/2 1 360\nm_1 10\n", "rec.hea: the record line announces 2 segments, the header lists 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Signal files ----

TEST_F(WfdbFiles, Format212DecodesBothHalvesAndInvalidSamples)
{
    // Samples 1, -2048, 2047, -1: 0x001 and 0x800 pack as 01 80 00, 0x7ff and 0xfff as ff f7 ff.
    Write("r.dat", Bytes({0x01, 0x80, 0x00, 0xff, 0xf7, 0xff}));
    // Samples alternate between the signals, so signal 1 gets 1 and 2047, and signal 2 gets -2048
    // and -1. In each three bytes the middle one holds the top four bits of the first sample in
    // its low half and those of the second in its high half. -2048 is the format's invalid value.
    Write("r.hea", "r 2 100 2\nr.dat 212 10 12 0\nr.dat 212 10(1) 12 0\n");
    Recording rec = ReadWfdbRecord(dir_ / "r");
    const auto& ch = rec.blocks.at(0).channels;
    ASSERT_EQ(ch.size(), 2u);
    EXPECT_EQ(ch[0].samples, (std::vector<float>{0.1f, 204.7f}));
    ASSERT_EQ(ch[1].samples.size(), 2u);
    EXPECT_TRUE(std::isnan(ch[1].samples[0]));
    EXPECT_FLOAT_EQ(ch[1].samples[1], -0.2f); // (-1 - 1) / 10
    EXPECT_EQ(ch[0].title, L"Ch 1");
    EXPECT_EQ(ch[1].title, L"Ch 2");
}

TEST_F(WfdbFiles, Format212WithOddSampleCountUsesTwoBytesForTheLast)
{
    // One signal, three samples 5, 6, 7: 05 00 06 | 07 00.
    Write("r.dat", Bytes({0x05, 0x00, 0x06, 0x07, 0x00}));
    // The header gives no length, so the five bytes must be understood as three samples, not as a
    // cut second pair. Gain 1 leaves the raw values unchanged, and the path is accepted with its
    // extension as well.
    Write("r.hea", "r 1 100\nr.dat 212 1\n");
    Recording rec = ReadWfdbRecord(dir_ / "r.hea");
    EXPECT_EQ(rec.blocks.at(0).channels.at(0).samples, (std::vector<float>{5, 6, 7}));
}

TEST_F(WfdbFiles, Format16And80WithInvalidValues)
{
    Write("a.dat", Le16({-32768, 32767, -2}));
    Write("b.dat", Bytes({0x00, 0xff, 0x7e})); // offset binary: -128 (invalid), 127, -2
    // Signals of different formats can form one record as long as each file keeps to one format.
    // Gain 2 gives 32767 / 2 = 16383.5 and 127 / 2 = 63.5.
    Write("r.hea", "r 2 100 3\na.dat 16 2\nb.dat 80 2\n");
    Recording rec = ReadWfdbRecord(dir_ / "r");
    for (const auto& ch : rec.blocks.at(0).channels) {
        ASSERT_EQ(ch.samples.size(), 3u);
        EXPECT_TRUE(std::isnan(ch.samples[0]));
        EXPECT_EQ(ch.samples[2], -1.0f);
    }
    EXPECT_EQ(rec.blocks[0].channels[0].samples[1], 16383.5f);
    EXPECT_EQ(rec.blocks[0].channels[1].samples[1], 63.5f);
}

// A gain so small that a valid raw value of the format (a baseline away) would be beyond the float range
// is refused before a sample is read, naming the signal and the gain; one just large enough gives finite
// samples at both ends of the format's range. The invalid raw value reads as NaN either way.
TEST_F(WfdbFiles, AGainThatWouldMakeAnInfiniteSampleIsRefused)
{
    struct Case {
        int format;
        int baseline;
        double largest; // |raw - baseline| at the far end of the format's valid values
        std::string data; // the least valid, the largest valid and the invalid raw value
    };
    // The end farther from the baseline sets the limit: with -100 it is 32767 + 100, with 100 it
    // is |-32767 - 100|, and in format 80 with 20 it is |-127 - 20| = 147. The format 212 bytes 01
    // 78 ff unpack to 0x801 = -2047 and 0x7ff = 2047.
    const Case cases[] = {
        {16, 0, 32767.0, Le16({-32767, 32767, -32768})},
        {16, -100, 32867.0, Le16({-32767, 32767, -32768})},
        {16, 100, 32867.0, Le16({-32767, 32767, -32768})},
        {80, 20, 147.0, Bytes({0x01, 0xff, 0x00})},
        {212, 0, 2047.0, Bytes({0x01, 0x78, 0xff})}, // -2047 and 2047; no third sample
    };
    for (const Case& c : cases) {
        for (const double sign : {1.0, -1.0}) {
            // At this gain the farthest valid value becomes the largest float; for format 16 with
            // baseline 0 that is 32767 / 3.4e38, about 9.6e-35. The bound applies to the gain's
            // magnitude, so both signs are tried.
            const double bound = c.largest / static_cast<double>(std::numeric_limits<float>::max());
            SCOPED_TRACE("format " + std::to_string(c.format) + ", baseline " + std::to_string(c.baseline) +
                         ", sign " + std::to_string(sign));
            // Gives the shortest text that reads back as the same double, so the parser sees the
            // intended gain and the message can be compared with it. std::to_string would print
            // six decimals and turn these gains into 0. to_chars adds no terminator, hence the
            // returned end pointer.
            const auto text = [](double value) {
                char buffer[64];
                return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
            };
            // The step of 1e-9 is finer than a float resolves: just past the bound the quotient
            // would still round to the largest float. The refusal therefore has to come from the
            // gain itself, not from finding an infinite sample.
            const std::string refused = text(sign * bound * (1.0 - 1e-9)), taken = text(sign * bound * (1.0 + 1e-9));
            Write("r.dat", c.data);
            Write("r.hea", "r 1 100\nr.dat " + std::to_string(c.format) + " " + refused + "(" +
                               std::to_string(c.baseline) + ")/uV 12 0 0 0 0 lead\n");
            const std::string error = ErrorOf(dir_ / "r");
            EXPECT_TRUE(error.starts_with("r.hea: signal 1 (lead): the gain " + refused +
                                          " (per uV) is too small: a raw value " +
                                          std::to_string(static_cast<long long>(c.largest)) +
                                          " from the baseline of format " + std::to_string(c.format)))
                << error;
            Write("r.hea", "r 1 100\nr.dat " + std::to_string(c.format) + " " + taken + "(" +
                               std::to_string(c.baseline) + ")/uV 12 0 0 0 0 lead\n");
            const Recording rec = ReadWfdbRecord(dir_ / "r");
            std::vector<float> samples(rec.blocks.at(0).channels.at(0).SampleCount());
            ASSERT_GE(samples.size(), 2u);
            ASSERT_TRUE(rec.blocks[0].channels[0].ReadSamples(0, samples.size(), samples.data()));
            EXPECT_TRUE(std::isfinite(samples[0]) && std::isfinite(samples[1])) << samples[0] << ", " << samples[1];
            // Shows that the accepted gain sits right at the edge, as the largest float is about
            // 3.4e38. One end is enough: with baseline 20 in format 80, the value 127 lies 107
            // from the baseline and reaches about 2.5e38.
            EXPECT_GT(std::max(std::abs(samples[0]), std::abs(samples[1])), 3e38f);
            if (samples.size() > 2) {
                EXPECT_TRUE(std::isnan(samples[2]));
            }
        }
    }
}

TEST_F(WfdbFiles, SkewOffsetAndLengthFromFileSize)
{
    // Two bytes of preamble, then frames (1, 10) (2, 20) (3, 30); the second signal is skewed by one frame,
    // so its samples are 20, 30 and then past the end.
    Write("r.dat", "XY" + Le16({1, 10, 2, 20, 3, 30}));
    // The +2 skips the "XY", and (14 - 2) / 4 gives three frames, a length that the skew does not
    // shorten. The checksum fields are 0 while signal 1 sums to 6, and the read must still
    // succeed.
    Write("r.hea", "r 2 50\nr.dat 16+2 1 16 0 0 0 0 a\nr.dat 16:1+2 1 16 0 0 0 0 b\n");
    Recording rec = ReadWfdbRecord(dir_ / "r");
    const auto& ch = rec.blocks.at(0).channels;
    EXPECT_EQ(ch[0].samples, (std::vector<float>{1, 2, 3}));
    ASSERT_EQ(ch[1].samples.size(), 3u);
    EXPECT_EQ(ch[1].samples[0], 20.0f);
    EXPECT_EQ(ch[1].samples[1], 30.0f);
    EXPECT_TRUE(std::isnan(ch[1].samples[2]));
    EXPECT_DOUBLE_EQ(rec.blocks[0].sampleInterval, 0.02);
}

TEST_F(WfdbFiles, StartDateTimeFromBaseDateAndTime)
{
    Write("r.dat", Le16({0}));
    // The day comes first, so this is 1 February: 949363200 for the date plus 37800 for 10:30.
    Write("r.hea", "r 1 100 1 10:30:00 01/02/2000\nr.dat 16\n");
    // date -u -d '2000-02-01 10:30:00' +%s
    EXPECT_DOUBLE_EQ(ReadWfdbRecord(dir_ / "r").startDateTime, 949401000.0);
}

TEST_F(WfdbFiles, MultiSegmentRecordGivesOneBlockPerSegmentAndGapsMoveStartTimes)
{
    // The layout lists signals "x" and "y"; segment 1 has both, segment 2 only "y" (so "x" reads as NaN).
    Write("m.hea", "m/4 2 10 9\nm_layout 0\nm_1 2\n~ 5\nm_2 2\n");
    Write("m_layout.hea", "m_layout 2 10 0\n~ 0 100/mV 16 0 0 0 0 x\n~ 0 100/mV 16 0 0 0 0 y\n");
    Write("m_1.hea", "m_1 2 10 2\nm_1.dat 16 100 16 0 0 0 0 x\nm_1.dat 16 100 16 0 0 0 0 y\n");
    Write("m_1.dat", Le16({100, 200, 300, 400}));
    Write("m_2.hea", "m_2 1 10 2\nm_2.dat 16 50 16 0 0 0 0 y\n");
    Write("m_2.dat", Le16({50, -50}));
    // Segment 2 is scaled by its own gain of 50, not by the layout's 100, so 50 and -50 become 1
    // and -1. The layout's signals decide the channels of each block; the layout itself and the
    // gap "~" add no block.
    Recording rec = ReadWfdbRecord(dir_ / "m");
    ASSERT_EQ(rec.blocks.size(), 2u);
    EXPECT_EQ(rec.blocks[0].startTime, 0.0);
    EXPECT_DOUBLE_EQ(rec.blocks[1].startTime, 0.7); // 2 + 5 samples at 10 Hz
    for (const Block& b : rec.blocks) {
        ASSERT_EQ(b.channels.size(), 2u);
        EXPECT_EQ(b.channels[0].title, L"x");
        EXPECT_EQ(b.channels[1].title, L"y");
    }
    EXPECT_EQ(rec.blocks[0].channels[0].samples, (std::vector<float>{1, 3}));
    EXPECT_EQ(rec.blocks[0].channels[1].samples, (std::vector<float>{2, 4}));
    EXPECT_EQ(rec.blocks[1].channels[1].samples, (std::vector<float>{1, -1}));
    ASSERT_EQ(rec.blocks[1].channels[0].samples.size(), 2u);
    EXPECT_TRUE(std::isnan(rec.blocks[1].channels[0].samples[0]));
}

TEST_F(WfdbFiles, SegmentLengthMustMatchTheSegmentList)
{
    Write("m.hea", "m/2 1 10 4\nm_1 2\nm_2 2\n");
    Write("m_1.hea", "m_1 1 10 2\nm_1.dat 16 1 16 0 0 0 0 x\n");
    Write("m_1.dat", Le16({1, 2}));
    // This segment agrees with its own data file, three samples stated and three stored, so the
    // contradiction with the list is the one thing to refuse.
    Write("m_2.hea", "m_2 1 10 3\nm_2.dat 16 1 16 0 0 0 0 x\n");
    Write("m_2.dat", Le16({3, 4, 5}));
    EXPECT_EQ(ErrorOf(dir_ / "m"), "m_2.hea: segment has 3 samples, 'm.hea' lists 2");
}

struct FileErrorCase {
    const char* name;
    const char* header;
    std::string data; // contents of r.dat
    const char* message;
};

class WfdbFileError : public WfdbFiles, public ::testing::WithParamInterface<FileErrorCase> {};

TEST_P(WfdbFileError, NamesFileAndProblem)
{
    Write("r.hea", GetParam().header);
    Write("r.dat", GetParam().data);
    EXPECT_EQ(ErrorOf(dir_ / "r"), GetParam().message);
}

// Truncated needs 10 samples * 2 signals * 2 bytes = 40. Three samples of format 212 need 5 bytes,
// 3 for the pair and 2 for the last. PartialFrame states no length, and its 6 bytes are one and a
// half frames of 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, WfdbFileError,
    ::testing::Values(
        FileErrorCase{"Truncated", "r 2 100 10\nr.dat 16\nr.dat 16\n", std::string(38, '\0'),
                      "r.dat: signal 1 cannot be read: the file has 38 bytes, 40 needed for 10 samples of 2 signals after "
                      "the byte offset 0"},
        FileErrorCase{"Truncated212", "r 1 100 3\nr.dat 212\n", std::string(4, '\0'),
                      "r.dat: signal 1 cannot be read: the file has 4 bytes, 5 needed for 3 samples of 1 signal after the "
                      "byte offset 0"},
        FileErrorCase{"PartialFrame", "r 2 100\nr.dat 16\nr.dat 16\n", std::string(6, '\0'),
                      "r.dat: file has 6 bytes, not a whole number of frames of 2 signals"},
        FileErrorCase{"UnknownFormat", "r 1 100\nr.dat 311\n", "",
                      "r.hea: signal 1: format 311 is not supported (only 16, 212 and 80)"},
        FileErrorCase{"SamplesPerFrame", "r 1 100\nr.dat 16x4\n", "",
                      "r.hea: signal 1: 4 samples per frame are not supported (only 1)"},
        FileErrorCase{"MixedFormats", "r 2 100\nr.dat 16\nr.dat 212\n", "",
                      "r.hea: signals in 'r.dat' have different formats (16 and 212)"},
        FileErrorCase{"NonAdjacent", "r 3 100\nr.dat 16\nother.dat 16\nr.dat 16\n", "",
                      "r.hea: signal file 'r.dat' is listed for signals that are not adjacent"},
        FileErrorCase{"MissingFile", "r 1 100\nnothere.dat 16\n", "", "nothere.dat: cannot open the file: No such file or directory"},
        FileErrorCase{"OffsetPastEnd", "r 1 100\nr.dat 16+8\n", std::string(4, '\0'),
                      "r.dat: file has 4 bytes, less than the byte offset 8 of signal 1"},
        // Samples 1 and 2 sum to 3, not 4.
        FileErrorCase{"Checksum", "r 1 100 2\nr.dat 16 200 12 0 1 4 0 lead\n", std::string("\x01\x00\x02\x00", 4),
                      "r.dat: signal 1 (lead): checksum 3, the header says 4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WfdbFiles, MissingHeaderIsAnError)
{
    EXPECT_EQ(ErrorOf(dir_ / "none"), "none.hea: cannot open the file: No such file or directory");
    // A NUL in a signal file's name is shown, not the end of the message.
    Write("r.hea", std::string("r 1 100\nnu\0ll.dat 16\n", 21));
    // The length of 21 given for the header text counts the embedded zero byte, at which a plain C
    // string would end. The name must come through whole, with that byte shown as an escape.
    EXPECT_EQ(ErrorOf(dir_ / "r"), "nu\\0ll.dat: cannot open the file: No such file or directory");
}

TEST_F(WfdbFiles, DifferentLengthsOfSignalFilesAreAnError)
{
    Write("a.dat", Le16({1, 2, 3}));
    Write("b.dat", Le16({1, 2}));
    Write("r.hea", "r 2 100\na.dat 16\nb.dat 16\n");
    EXPECT_EQ(ErrorOf(dir_ / "r"), "r.hea: signal files hold different numbers of samples ('a.dat' 3, 'b.dat' 2)");
}

// Headers whose sizes do not fit the files, 64 bits or the memory: each is refused naming the signal or
// field before anything is read or allocated for it.
TEST_F(WfdbFiles, SizesAreCheckedBeforeTheyAreUsed)
{
    struct Case {
        const char* what;
        std::string header;
        std::string data; // t.dat
        std::string message; // a part of the error
    };
    // The signal at offset 1000 is the one named, whichever place it has in the header: it needs
    // 1000 + 500 * 2 * 2 = 3000 bytes. The eight null signals have exactly the largest allowed
    // block length, so the memory check has to refuse them: 2147483647 * 8 * 4 bytes are 68.7 GB.
    // A long bad field is echoed as its first 59 characters and an ellipsis.
    const Case cases[] = {
        // Signal 1 sets the length (1000 samples, 500 frames); signal 2 starts 1000 bytes in and would need
        // 1000 + 500 * 2 * 2 bytes.
        {"second signal at its own offset", "t 2 100\nt.dat 16\nt.dat 16+1000\n", std::string(2000, '\0'),
         "t.dat: signal 2 cannot be read: the file has 2000 bytes, 3000 needed for 500 samples of 2 signals after "
         "the byte offset 1000"},
        {"stated length from two offsets", "t 2 100 500\nt.dat 16+1000\nt.dat 16\n", std::string(2000, '\0'),
         "t.dat: signal 1 cannot be read: the file has 2000 bytes, 3000 needed"},
        // Lengths beyond what a block of the analysis holds are refused from the header, before the sizes
        // they would make (2^63 values of 4 signals, 1.5 * 2^62 bytes of format 212, 4 TB) are worked out.
        {"count times signals beyond 64 bits",
         "t 4 100 2305843009213693952\nt.dat 16\nt.dat 16\nt.dat 16\nt.dat 16\n", "",
         "t.hea: the record holds 2305843009213693952 samples per signal"},
        {"format 212 bytes beyond 64 bits", "t 1 100 4611686018427387904\nt.dat 212\n", "",
         "t.hea: the record holds 4611686018427387904 samples per signal"},
        {"null signal beyond a block", "t 1 100 1000000000000\n~ 0\n", "",
         "t.hea: the record holds 1000000000000 samples per signal (1e+10 s at 100 Hz) in one block; the analysis "
         "takes at most 2147483647 samples per block"},
        // Within a block's length, the memory limit still holds: 2^31 - 1 null samples of 8 signals.
        {"null signals beyond the memory", "t 8 100 2147483647\n~ 0\n~ 0\n~ 0\n~ 0\n~ 0\n~ 0\n~ 0\n~ 0\n", "",
         "samples need 68.7 GB of memory, more than the"},
        {"long field cut", "t 1 100\nt.dat 16 " + std::string(100, 'g') + "\n", "",
         "bad gain '" + std::string(59, 'g') + "\u2026'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("t.hea", c.header);
        Write("t.dat", c.data);
        const std::string error = ErrorOf(dir_ / "t");
        // Searches for a part because some expected texts stop early; the memory one ends before
        // the limit itself.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(WfdbFiles, SegmentLengthsThatOverflowAreTooLarge)
{
    // 9223372036854775000 is 807 below the largest signed 64-bit value, so adding 1000 would
    // overflow. No m_1 header is written here, so the sum has to be refused before that segment is
    // opened. The two headers let a gap and then a named segment be the one that passes the limit.
    Write("m.hea", "m/3 1 100\n~ 9223372036854775000\n~ 1000\nm_1 10\n");
    EXPECT_EQ(ErrorOf(dir_ / "m"), "m.hea: segment 2 ('~'): the record's length up to its end is too large "
                                   "(9223372036854775000 + 1000 samples)");
    Write("m.hea", "m/2 1 100\n~ 9223372036854775000\nm_1 1000\n");
    EXPECT_EQ(ErrorOf(dir_ / "m"), "m.hea: segment 2 ('m_1'): the record's length up to its end is too large "
                                   "(9223372036854775000 + 1000 samples)");
}

TEST_F(WfdbFiles, SignalFilesMustBeRegularFiles)
{
    fs::create_directory(dir_ / "sub");
    struct Case {
        const char* file;
        const char* message;
    };
    // /dev/urandom never ends, and files under /proc commonly report size 0 whatever they hold, so
    // a size check cannot judge them and the file type has to be tested. The messages give the
    // last part of the path, as for other files.
    const Case cases[] = {
        {"sub", "sub: is a directory"},
        {"/dev/urandom", "urandom: not a regular file"},
        {"/dev/null", "null: not a regular file"},
        {"/proc/self/status", "status: not a regular file"},
    };
    for (const Case& c : cases) {
        Write("t.hea", std::string("t 1 100 10\n") + c.file + " 16\n");
        EXPECT_EQ(ErrorOf(dir_ / "t"), c.message) << c.file;
    }
}

TEST_F(WfdbFiles, AnUpperCaseExtensionIsTheHeader)
{
    // This is the one header present, so on a case-sensitive file system neither adding ".hea" nor
    // changing the case would find it. The default gain of 200 turns 200 and 400 into 1 and 2.
    Write("X.HEA", "X 1 100\nx.dat 16\n");
    Write("x.dat", Le16({200, 400}));
    std::vector<fs::path> read;
    WfdbReadOptions options;
    // The reader fills a vector that the caller owns and must keep alive during the read. The
    // header is listed first, under the exact name passed in, then the signal file.
    options.filesRead = &read;
    const Recording rec = ReadWfdbRecord(dir_ / "X.HEA", options);
    ASSERT_EQ(rec.blocks.size(), 1u);
    EXPECT_EQ(rec.blocks[0].channels[0].samples, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(read, (std::vector<fs::path>{dir_ / "X.HEA", dir_ / "x.dat"}));
}

} // namespace
