#include "host/recording/CsvRecording.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace hostrec;

namespace {

class CsvFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "cvcsv-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Write(const std::string& text, const std::string& name = "rec.csv") const
    {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return dir_ / name;
    }

    fs::path dir_;
};

TEST_F(CsvFiles, TimeColumnGivesIntervalAndBlocksStartAtTheirFirstTime)
{
    Recording rec = ReadCsvRecording(Write("Time (s),ECG (mV),\"Pressure [mmHg]\"\r\n"
                                           "0.000,1.5,100\r\n"
                                           "0.002,-2,101\r\n"
                                           "0.004,3e-1,102\r\n"
                                           "\r\n"
                                           "\r\n"
                                           "10.0,4,103\r\n"
                                           "10.002,5,104\r\n"
                                           "\r\n"));
    EXPECT_EQ(rec.name, L"rec");
    EXPECT_EQ(rec.sourcePath, (dir_ / "rec.csv").wstring());
    ASSERT_EQ(rec.blocks.size(), 2u);
    const Block& a = rec.blocks[0];
    EXPECT_DOUBLE_EQ(a.sampleInterval, 0.002);
    EXPECT_EQ(a.startTime, 0.0);
    ASSERT_EQ(a.channels.size(), 2u);
    EXPECT_EQ(a.channels[0].title, L"ECG");
    EXPECT_EQ(a.channels[0].units, L"mV");
    EXPECT_EQ(a.channels[1].title, L"Pressure");
    EXPECT_EQ(a.channels[1].units, L"mmHg");
    EXPECT_EQ(a.channels[0].samples, (std::vector<float>{1.5f, -2.0f, 0.3f}));
    EXPECT_EQ(a.channels[1].samples, (std::vector<float>{100, 101, 102}));
    const Block& b = rec.blocks[1];
    EXPECT_DOUBLE_EQ(b.startTime, 10.0);
    EXPECT_NEAR(b.sampleInterval, 0.002, 1e-12);
    EXPECT_EQ(b.channels[1].samples, (std::vector<float>{103, 104}));
}

TEST_F(CsvFiles, WithoutTimeColumnUsesTheGivenIntervalAndBlocksFollowEachOther)
{
    Recording rec = ReadCsvRecording(Write("a;b\n1;2\n3;4\n5;6\n\n7;8\n"), 0.01);
    ASSERT_EQ(rec.blocks.size(), 2u);
    EXPECT_EQ(rec.blocks[0].sampleInterval, 0.01);
    EXPECT_EQ(rec.blocks[0].channels[1].samples, (std::vector<float>{2, 4, 6}));
    EXPECT_EQ(rec.blocks[0].channels[0].units, L"");
    EXPECT_DOUBLE_EQ(rec.blocks[1].startTime, 0.03);
    EXPECT_EQ(rec.blocks[1].channels[0].samples, (std::vector<float>{7}));
    EXPECT_EQ(ReadCsvRecording(Write("x\n1\n")).blocks[0].sampleInterval, 0.001);
}

struct TimeHeaderCase {
    const char* header;
    double interval; // of rows at times 0, 2, 4
};

class CsvTimeHeader : public CsvFiles, public ::testing::WithParamInterface<TimeHeaderCase> {};

TEST_P(CsvTimeHeader, RecognisesTimeColumnAndItsUnits)
{
    Recording rec = ReadCsvRecording(Write(std::string(GetParam().header) + "\t\"ECG\"\n0\t1\n2\t2\n4\t3\n"));
    ASSERT_EQ(rec.blocks.size(), 1u);
    ASSERT_EQ(rec.blocks[0].channels.size(), 1u);
    EXPECT_EQ(rec.blocks[0].channels[0].title, L"ECG");
    EXPECT_DOUBLE_EQ(rec.blocks[0].sampleInterval, GetParam().interval);
}

INSTANTIATE_TEST_SUITE_P(Headers, CsvTimeHeader,
                         ::testing::Values(TimeHeaderCase{"Time", 2.0}, TimeHeaderCase{"t", 2.0},
                                           TimeHeaderCase{"time (s)", 2.0}, TimeHeaderCase{"\"Time [ms]\"", 0.002},
                                           TimeHeaderCase{"TIME (us)", 2e-6}, TimeHeaderCase{"seconds", 2.0},
                                           TimeHeaderCase{"time (min)", 120.0}));

TEST_F(CsvFiles, QuotedFieldsAndNaN)
{
    Recording rec = ReadCsvRecording(Write("\"Lead, \"\"one\"\"\" , b\n\"1.25\", nan\n"));
    const auto& ch = rec.blocks.at(0).channels;
    EXPECT_EQ(ch[0].title, L"Lead, \"one\"");
    EXPECT_EQ(ch[0].samples, (std::vector<float>{1.25f}));
    EXPECT_TRUE(std::isnan(ch[1].samples.at(0)));
}

TEST_F(CsvFiles, SmallTimeJitterWithinToleranceIsAccepted)
{
    Recording rec = ReadCsvRecording(Write("t,x\n0,1\n0.0010000001,2\n0.002,3\n"));
    EXPECT_DOUBLE_EQ(rec.blocks.at(0).sampleInterval, 0.001);
}

// Every line end of every kind, mixed in one file: the same blocks and samples as with LF, in memory and
// from the file. LF then CR is two ends, a blank line between blocks; CRLF is one.
TEST_F(CsvFiles, LineEndsOfEveryKindGiveTheSameRows)
{
    const std::string lf = "t,a\n0,1\n1,2\n2,3\n\n10,4\n11,5\n";
    for (const std::string& text : {std::string("t,a\r0,1\r1,2\r2,3\r\r10,4\r11,5\r"),
                                    std::string("t,a\r\n0,1\r\n1,2\r\n2,3\r\n\r\n10,4\r\n11,5"),
                                    std::string("t,a\r0,1\n1,2\r\n2,3\n\r10,4\r\n11,5\r"),
                                    std::string("\xEF\xBB\xBFt,a\r0,1\r\n1,2\n2,3\r\r\n10,4\n11,5\r\n")}) {
        SCOPED_TRACE(testing::PrintToString(text));
        for (const Recording& rec : {ReadCsvRecording(Write(text)), ParseCsvRecording(text, "rec.csv")}) {
            const Recording expected = ParseCsvRecording(lf, "rec.csv");
            ASSERT_EQ(rec.blocks.size(), 2u);
            for (std::size_t b = 0; b < 2; ++b) {
                EXPECT_EQ(rec.blocks[b].startTime, expected.blocks[b].startTime);
                EXPECT_EQ(rec.blocks[b].sampleInterval, expected.blocks[b].sampleInterval);
                EXPECT_EQ(rec.blocks[b].channels.at(0).samples, expected.blocks[b].channels.at(0).samples);
            }
        }
    }
}

// A value too small for a double reads as 0 (with its sign), as one too small for a float already did; a
// time alike.
TEST_F(CsvFiles, UnderflowReadsAsZero)
{
    const std::string text = "t,a\n-1e-400,1\n1,2\n2,3\n";
    for (const Recording& rec : {ReadCsvRecording(Write(text)), ParseCsvRecording(text, "rec.csv")}) {
        ASSERT_EQ(rec.blocks.size(), 1u);
        EXPECT_EQ(rec.blocks[0].startTime, 0.0);
        EXPECT_EQ(rec.blocks[0].sampleInterval, 1.0);
    }
    const Recording rec = ParseCsvRecording("a\n1e-400\n-1e-400\n1e-46\n-000.00012e-397\n", "rec.csv");
    const std::vector<float>& samples = rec.blocks.at(0).channels.at(0).samples;
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_EQ(samples, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(std::signbit(samples[0]));
    EXPECT_TRUE(std::signbit(samples[1]));
    EXPECT_TRUE(std::signbit(samples[3]));
    try {
        ParseCsvRecording("a\n1e-400\n1234.5e305\n", "rec.csv");
        ADD_FAILURE() << "read";
    } catch (const RecordingError& e) {
        EXPECT_STREQ(e.what(), "rec.csv: line 3: column 1 (a): '1234.5e305' is too large in magnitude for a sample");
    }
}

// The header's columns are bounded before a channel is made for each; as many as the bound are read.
TEST_F(CsvFiles, TheHeaderHoldsAtMostTheBoundsColumns)
{
    const auto header = [](std::size_t columns) {
        std::string text = "t";
        for (std::size_t i = 1; i < columns; ++i)
            text += ",c" + std::to_string(i);
        return text;
    };
    std::string widest = header(kCsvMaxColumns) + "\n0";
    for (std::size_t i = 1; i < kCsvMaxColumns; ++i)
        widest += ",1";
    EXPECT_EQ(ParseCsvRecording(widest, "w.csv").blocks.at(0).channels.size(), kCsvMaxColumns - 1);
    for (const std::string& text : {header(kCsvMaxColumns + 1) + "\n", header(1000000) + "\r1\r"}) {
        try {
            ReadCsvRecording(Write(text, "wide.csv"));
            ADD_FAILURE() << "read";
        } catch (const RecordingError& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("wide.csv: line 1: the header has ")) << e.what();
            EXPECT_TRUE(std::string(e.what()).ends_with(" columns, more than the 4096 a recording may have"))
                << e.what();
        }
    }
}

// A line longer than the bound (lowered here) is refused, naming its line and the bound, whether it ends
// or runs to the file's end, as header or row, in memory or from the file (which looks for its end
// before it makes room for it); one of the bound's length is read.
TEST_F(CsvFiles, ALineLongerThanTheBoundIsRefused)
{
    constexpr std::size_t kBound = 100000;
    const ScopedCsvLimits limits({.lineBytes = kBound});
    const auto padded = [](std::string line, std::size_t length) {
        line.insert(line.find(',') + 1, length - line.size(), ' ');
        return line;
    };
    struct Case {
        std::string text;
        std::size_t line; // the line refused, 0 for none
    };
    const Case cases[] = {
        {padded("a,b", kBound) + "\n1,2\n", 0},
        {"a,b\n" + padded("1,2", kBound) + "\r\n3,4\n", 0},
        {"a,b\n" + padded("1,2", kBound), 0},
        {padded("a,b", kBound + 1) + "\n1,2\n", 1},
        {"a,b\n1,2\n" + padded("1,2", kBound + 1) + "\n3,4\n", 3},
        {"a,b\r1,2\r" + padded("1,2", kBound + 1), 3},
        {"a,b\n1,2\n" + padded("1,\"2\"", kBound + 1) + "\r", 3},
        {"a,b\n1,2\n" + padded("1,2", 10 * kBound) + "\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        for (const bool file : {true, false}) {
            try {
                const Recording rec = file ? ReadCsvRecording(Write(c.text)) : ParseCsvRecording(c.text, "rec.csv");
                EXPECT_EQ(c.line, 0u) << "read";
                EXPECT_EQ(rec.blocks.at(0).channels.at(1).samples.at(0), 2.0f);
            } catch (const RecordingError& e) {
                EXPECT_EQ(std::string(e.what()), "rec.csv: line " + std::to_string(c.line) +
                                                     ": the line is longer than the 100000 bytes a line may have");
            }
        }
    }
}

// A block may hold at most the bound's rows (lowered here): the row that passes it is refused where it
// is, also when the rows before it were read on threads, not once the block was read whole.
TEST_F(CsvFiles, ABlockOfMoreRowsThanTheBoundIsRefusedAtTheRowThatPassesIt)
{
    constexpr std::uint64_t kRows = 50000;
    const ScopedCsvLimits limits({.blockRows = kRows, .parallelBytes = 4096});
    std::string text = "a\n";
    for (std::uint64_t i = 0; i < kRows; ++i)
        text += std::to_string(i % 1000) + "\n";
    EXPECT_EQ(ReadCsvRecording(Write(text)).blocks.at(0).channels.at(0).samples.size(), kRows);
    const std::string twoBlocks = text + "\n" + text.substr(2);
    EXPECT_EQ(ParseCsvRecording(twoBlocks, "rec.csv").blocks.size(), 2u);
    for (std::size_t more : {1u, 2u, 200000u}) {
        std::string longer = text;
        for (std::size_t i = 0; i < more; ++i)
            longer += "7\n";
        for (const bool file : {true, false}) {
            try {
                file ? ReadCsvRecording(Write(longer)) : ParseCsvRecording(longer, "rec.csv");
                ADD_FAILURE() << "read";
            } catch (const RecordingError& e) {
                EXPECT_STREQ(e.what(), "rec.csv: line 50002: the block has more rows than the 50000 samples per "
                                       "channel a block may hold");
            }
        }
    }
}

// Epoch times, in seconds with 3 decimals or in milliseconds, step by the interval only to within their
// rounding to doubles: they give the blocks of the same samples with times from 0, the same interval to
// the bit (the analysis depends on it), but for the start.
TEST_F(CsvFiles, EpochTimesAreReadAsTimesFromZero)
{
    for (const int stepMs : {1, 2, 4}) {
        std::string seconds = "time,a\n", milliseconds = "time (ms),a\n", fromZero = "time,a\n";
        const long long start = 1700000000123LL;
        for (int i = 0; i < 20000; ++i) {
            const long long ms = start + static_cast<long long>(i) * stepMs;
            const std::string sample = "," + std::to_string((i * 7) % 13) + "\n";
            char decimal[32];
            std::snprintf(decimal, sizeof decimal, "%lld.%03lld", ms / 1000, ms % 1000);
            seconds += decimal + sample;
            milliseconds += std::to_string(ms) + sample;
            const long long offset = static_cast<long long>(i) * stepMs;
            std::snprintf(decimal, sizeof decimal, "%lld.%03lld", offset / 1000, offset % 1000);
            fromZero += decimal + sample;
        }
        const Recording zero = ParseCsvRecording(fromZero, "zero.csv");
        for (const std::string& text : {seconds, milliseconds}) {
            for (const Recording& rec : {ReadCsvRecording(Write(text)), ParseCsvRecording(text, "rec.csv")}) {
                ASSERT_EQ(rec.blocks.size(), 1u);
                EXPECT_NEAR(rec.blocks[0].startTime, 1700000000.123, 1e-6);
                EXPECT_EQ(rec.blocks[0].sampleInterval, zero.blocks[0].sampleInterval) << stepMs;
                EXPECT_EQ(rec.blocks[0].channels.at(0).samples, zero.blocks[0].channels.at(0).samples);
            }
        }
        // A row missing: its step is named where it is.
        std::string gap = milliseconds;
        const std::size_t row = gap.find("\n" + std::to_string(start + 5000LL * stepMs) + ",") + 1;
        gap.erase(row, gap.find('\n', row) + 1 - row);
        try {
            ParseCsvRecording(gap, "gap.csv");
            ADD_FAILURE() << "read";
        } catch (const RecordingError& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("gap.csv: line 5002: time ")) << e.what();
            const std::string step = std::to_string(stepMs / 1000.0).substr(0, 5);
            EXPECT_TRUE(std::string(e.what()).ends_with(" s is " + std::to_string(2 * stepMs / 1000.0).substr(0, 5) +
                                                        " s after " +
                                                        std::to_string((start + 4999LL * stepMs) / 1000) + "." +
                                                        std::to_string((start + 4999LL * stepMs) % 1000) +
                                                        " s, but the block's first step is " + step + " s"))
                << e.what();
        }
    }
}

// Control bytes of an echoed field are escapes; the cut is between characters and escapes.
TEST(EchoedTest, EscapesControlBytesAndCutsBetweenCharacters)
{
    struct Case {
        std::string text;
        std::size_t limit;
        std::string shown;
    };
    const Case cases[] = {
        {std::string("nu\0ll", 5), 60, "nu\\0ll"},
        {"a\rb\nc\td\x1b[31mRED\x7f\x01", 60, "a\\rb\\nc\\td\\x1b[31mRED\\x7f\\x01"},
        {"caf\xC3\xA9 \xE2\x82\xAC", 60, "caf\xC3\xA9 \xE2\x82\xAC"},
        {"abcdef", 6, "abcdef"},
        {"abcdefg", 6, "abcde\xE2\x80\xA6"},
        {"abc\x1b" "defg", 6, "abc\xE2\x80\xA6"},   // the escape would pass the cut: left out whole
        {"ab\x1b" "c", 7, "ab\\x1bc"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3, "\xC3\xA9\xC3\xA9\xE2\x80\xA6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Echoed(c.text, c.limit), c.shown) << testing::PrintToString(c.text);
    EXPECT_EQ(Escaped(std::string(70, '\r')).size(), 140u) << "Escaped keeps everything";
}

struct CsvErrorCase {
    const char* name;
    const char* text;
    const char* message;
};

class CsvError : public CsvFiles, public ::testing::WithParamInterface<CsvErrorCase> {};

// The file and the same text in memory alike.
TEST_P(CsvError, NamesFileLineAndProblem)
{
    const std::string text = GetParam().text;
    try {
        ReadCsvRecording(Write(text, "bad.csv"));
        ADD_FAILURE() << "no error";
    } catch (const RecordingError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
    try {
        ParseCsvRecording(text, "bad.csv");
        ADD_FAILURE() << "no error in memory";
    } catch (const RecordingError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message) << "in memory";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvError,
    ::testing::Values(
        CsvErrorCase{"Empty", "", "bad.csv: the file is empty"},
        CsvErrorCase{"OnlyBlankLines", "\n \n\t\n", "bad.csv: the file is empty"},
        CsvErrorCase{"HeaderOnly", "a,b\n\n", "bad.csv: no data rows after the header"},
        CsvErrorCase{"TooFewFields", "a,b\n1,2\n3\n", "bad.csv: line 3: 1 field, the header has 2"},
        CsvErrorCase{"TooManyFields", "t,a\n0,1\n\n1,2,3\n", "bad.csv: line 4: 3 fields, the header has 2"},
        CsvErrorCase{"NotANumber", "a,b\n1,2\n3,x4\n", "bad.csv: line 3: column 2 (b): 'x4' is not a number"},
        CsvErrorCase{"EmptyField", "a,b\n1,\n", "bad.csv: line 2: column 2 (b): '' is not a number"},
        CsvErrorCase{"BadTime", "Time,a\n0,1\nsoon,2\n", "bad.csv: line 3: column 1 (time): 'soon' is not a number"},
        CsvErrorCase{"UnevenTime", "t,a\n0,1\n1,2\n2.5,3\n3,4\n",
                     "bad.csv: line 4: time 2.5 s is 1.5 s after 1 s, but the block's first step is 1 s"},
        // One step missing in a 1 kHz file is named where it is, not where the steps first differ from
        // the block's mean step.
        CsvErrorCase{"MissingStep", "t (ms),a\n0,1\n1,2\n2,3\n3,4\n5,5\n6,6\n",
                     "bad.csv: line 6: time 0.005 s is 0.002 s after 0.003 s, but the block's first step is 0.001 s"},
        CsvErrorCase{"MissingStepInSeconds", "t,a\n4.997,1\n4.998,2\n4.999,3\n5.001,4\n5.002,5\n",
                     "bad.csv: line 5: time 5.001 s is 0.002 s after 4.999 s, but the block's first step is 0.001 s"},
        // Steps at or below zero come first, wherever they are.
        CsvErrorCase{"TimeBackwards", "t,a\n0,1\n0,2\n", "bad.csv: line 3: time 0 s does not follow 0 s"},
        CsvErrorCase{"TimesRestart", "t,a\n0,1\n1,2\n2,3\n3,4\n0,5\n1,6\n",
                     "bad.csv: line 6: time 0 s does not follow 3 s"},
        CsvErrorCase{"LastTimeBack", "t,a\n0,1\n1,2\n2,3\n3,4\n2.5,5\n",
                     "bad.csv: line 6: time 2.5 s does not follow 3 s"},
        // The steps each within the tolerance of the first one, but drifting away from the mean.
        CsvErrorCase{"StepsNearTheFirstButNotTheMean",
                     "t,a\n0,1\n1,2\n1.99999901,3\n3,4\n4.00000099,5\n5.00000198,6\n6.00000297,7\n",
                     "bad.csv: line 4: time 1.99999901 s is 0.99999901 s after 1 s, but the block's sample interval "
                     "is 1.00000049 s"},
        CsvErrorCase{"OverlappingBlocks", "t,a\n0,1\n1,2\n\n1.5,3\n",
                     "bad.csv: line 5: block starts at 1.5 s, before the previous block ends at 2 s"},
        // Found by the fuzzer: the second block's long interval hid that it starts before the first ends.
        CsvErrorCase{"OverlapBehindALongInterval", "T;a\n3;6\n\n1;2\n3e21;6\n",
                     "bad.csv: line 4: block starts at 1 s, before the previous block ends at 3.001 s"},
        CsvErrorCase{"UnknownTimeUnit", "time (fortnights),a\n0,1\n", "bad.csv: line 1: unknown time unit 'fortnights'"},
        CsvErrorCase{"OnlyTime", "time\n0\n", "bad.csv: line 1: no signal columns in the header"},
        CsvErrorCase{"UnterminatedQuote", "a,b\n\"1,2\n", "bad.csv: line 2: unterminated quote"},
        CsvErrorCase{"TextAfterQuote", "\"a\"x,b\n1,2\n", "bad.csv: line 1: text after a closing quote"},
        CsvErrorCase{"Infinity", "a,b\n1,2\ninf,3\n", "bad.csv: line 3: column 1 (a): 'inf' is not a finite number"},
        CsvErrorCase{"MinusInfinity", "t,a\n0,1\n1,-infinity\n",
                     "bad.csv: line 3: column 2 (a): '-infinity' is not a finite number"},
        CsvErrorCase{"BeyondFloat", "a\n1\n-1e300\n", "bad.csv: line 3: column 1 (a): '-1e300' is too large in magnitude for a sample"},
        CsvErrorCase{"BeyondFloatByLittle", "a\n3.5e38\n", "bad.csv: line 2: column 1 (a): '3.5e38' is too large in magnitude for a sample"},
        CsvErrorCase{"BeyondDouble", "a\n1e999\n", "bad.csv: line 2: column 1 (a): '1e999' is too large in magnitude for a sample"},
        CsvErrorCase{"TimeBeyondDouble", "t,a\n1e999,1\n",
                     "bad.csv: line 2: column 1 (time): '1e999' is too large in magnitude for a number"},
        // A second sign after '+' is refused as after '-'.
        CsvErrorCase{"PlusMinus", "a\n1\n+-1\n", "bad.csv: line 3: column 1 (a): '+-1' is not a number"},
        CsvErrorCase{"MinusPlus", "a\n1\n-+1\n", "bad.csv: line 3: column 1 (a): '-+1' is not a number"},
        CsvErrorCase{"PlusPlus", "a\n1\n++1\n", "bad.csv: line 3: column 1 (a): '++1' is not a number"},
        CsvErrorCase{"PlusBlank", "a\n1\n+ 1\n", "bad.csv: line 3: column 1 (a): '+ 1' is not a number"},
        // Control bytes are echoed as escapes: the message stays whole and does nothing to a terminal.
        CsvErrorCase{"ControlBytes", "ECG\x7f\n1\n2\x01\t\x1b[31m\n",
                     "bad.csv: line 3: column 1 (ECG\\x7f): '2\\x01\\t\\x1b[31m' is not a number"},
        // CR-only lines are lines: the third is named, not a header of every field.
        CsvErrorCase{"CrOnlyLines", "a,b\r1,2\r3\r4,5\r", "bad.csv: line 3: 1 field, the header has 2"},
        CsvErrorCase{"MixedLineEnds", "a,b\r\n1,2\n3,4\r5\r\n", "bad.csv: line 4: 1 field, the header has 2"},
        // LF then CR is two line ends: a blank line, so the next block's field count is checked at line 4.
        CsvErrorCase{"LfThenCrIsABlankLine", "a,b\n1,2\n\r3\n", "bad.csv: line 4: 1 field, the header has 2"},
        CsvErrorCase{"TimeInfinite", "t,a\n0,1\ninf,2\n", "bad.csv: line 3: column 1 (time): 'inf' is not finite"},
        CsvErrorCase{"FirstRowOfNumbers", "1,2.5\n3,4\n",
                     "bad.csv: line 1: the first row must name the columns, but it holds only numbers"},
        CsvErrorCase{"LongFieldCut", "a\nxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n",
                     "bad.csv: line 2: column 1 (a): 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\u2026' is not a number"}),
    [](const auto& info) { return std::string(info.param.name); });

// The rows' own number reader must give from_chars's value bit for bit, and leave to the general path
// (null) whatever from_chars would not read whole.
TEST(CsvNumbers, PlainNumbersAreFromCharsValuesBitForBit)
{
    const auto fromChars = [](std::string_view text, double& value) {
        const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
        const auto [ptr, ec] = std::from_chars(begin, text.data() + text.size(), value);
        return ptr == text.data() + text.size() && ec == std::errc();
    };
    // Null is always allowed (the general path reads the field); a number read must be from_chars's.
    // Each text is read alone and followed by a line's end and padding: with 40 bytes after it the
    // reader takes its short path.
    int taken = 0;
    const auto check = [&](const std::string& alone) {
        for (const std::string& text : {alone, alone + "\n" + std::string(48, ' ')}) {
            double fast = 0.0, slow = 0.0;
            const char* end = ParsePlainNumber(text.data(), text.data() + text.size(), fast);
            if (end == nullptr)
                continue;
            taken += text.size() == alone.size() ? 1 : 0;
            const std::string_view number(text.data(), static_cast<size_t>(end - text.data()));
            ASSERT_TRUE(fromChars(number, slow)) << text;
            ASSERT_LE(number.size(), alone.size()) << text;
            EXPECT_EQ(std::memcmp(&fast, &slow, sizeof fast), 0) << text << ": " << fast << " against " << slow;
        }
    };
    for (const char* text : {"0", "-0", "+0.0", "-0.145", "1.", ".5", "007.250", "1e5", "1E-5", "-2.5e+3",
                             "123456789012345", "1234567890123456", "0.1234567890123456789", "9007199254740993",
                             "1e22", "1e23", "1e-22", "1e-23", "4.9e-324", "12a", "1.5.2"})
        check(text);
    EXPECT_EQ(taken, 21) << "every number of the table is read";
    for (const std::string text : {"1e-400", "1e400", "1e", "1e+", "-", "+-1", ".", "nan", "inf", ""}) {
        for (const std::string& padded : {text, text + "," + std::string(48, ' ')}) {
            double value = 0.0;
            EXPECT_EQ(ParsePlainNumber(padded.data(), padded.data() + padded.size(), value), nullptr) << padded;
        }
    }
    std::mt19937_64 random(5);
    std::uniform_int_distribution<int> digits(1, 18), point(0, 18), exponent(-30, 30), which(0, 3);
    for (int i = 0; i < 20000; ++i) {
        std::string text = which(random) == 0 ? "-" : "";
        const int n = digits(random), at = point(random);
        for (int d = 0; d < n; ++d) {
            if (d == at)
                text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        if (which(random) == 1)
            text += "e" + std::to_string(exponent(random));
        check(text);
    }
    EXPECT_EQ(taken, 21 + 20000);
}

// A file of several megabytes: its rows are read in pieces and on threads. Rows the short path leaves
// (a quoted field, an exponent, spaces) and a blank line between blocks must come out where they stand,
// and a bad row far down must be named by its own line.
TEST_F(CsvFiles, LongFileKeepsEveryRowInOrderAndNamesABadRowsLine)
{
    constexpr int kRows = 400000, kQuoted = 123457, kBlank = 250001;
    std::string text = "time (ms),a,b\n";
    std::vector<float> a, b;
    for (int i = 0; i < kRows; ++i) {
        if (i == kBlank)
            text += "\n";
        const std::string first = std::to_string((i * 37) % 2001 - 1000) + "." + std::to_string(i % 1000);
        const std::string second = std::to_string(-(i % 4096)) + "e-3";
        text += std::to_string(i) + "," + (i == kQuoted ? "\"" + first + "\"" : first) + (i % 1000 == 7 ? " , " : ",") +
                second + "\n";
        double value = 0.0;
        std::from_chars(first.data(), first.data() + first.size(), value);
        a.push_back(static_cast<float>(value));
        std::from_chars(second.data(), second.data() + second.size(), value);
        b.push_back(static_cast<float>(value));
    }
    for (const Recording& rec : {ReadCsvRecording(Write(text)), ParseCsvRecording(text, "rec.csv")}) {
        ASSERT_EQ(rec.blocks.size(), 2u);
        EXPECT_DOUBLE_EQ(rec.blocks[1].startTime, kBlank * 1e-3);
        std::vector<float> readA, readB;
        for (const Block& block : rec.blocks) {
            EXPECT_DOUBLE_EQ(block.sampleInterval, 1e-3);
            readA.insert(readA.end(), block.channels[0].samples.begin(), block.channels[0].samples.end());
            readB.insert(readB.end(), block.channels[1].samples.begin(), block.channels[1].samples.end());
        }
        EXPECT_EQ(readA.size(), a.size());
        EXPECT_TRUE(readA == a) << "channel a";
        EXPECT_TRUE(readB == b) << "channel b";
    }
    // Row 300000 is on line 300000 + 3 (the header and the blank line come before it).
    std::string bad = text;
    const std::string row = "\n300000,";
    bad.replace(bad.find(row) + row.size(), 1, "x");
    try {
        ReadCsvRecording(Write(bad, "bad.csv"));
        ADD_FAILURE() << "read";
    } catch (const RecordingError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("bad.csv: line 300003: column 2 (a): 'x")) << e.what();
    }
}

// Files long enough to be read on threads, whose rows (of 3 to 30 bytes) are cut by the threads' shares at
// many offsets, a share's start on a line start among them (and between the CR and LF of a CRLF); a
// longer first row moves every cut by one more byte. Every row must come out once, in order.
struct CsvLayoutCase {
    const char* name;
    const char* separator;  // between fields, blanks included
    const char* lineEnd;    // null: LF, CR and CRLF in turn
    bool time;
    bool lastLineEnd;       // the last row ends with a line end
};

class CsvLayout : public CsvFiles, public ::testing::WithParamInterface<CsvLayoutCase> {};

TEST_P(CsvLayout, RowsCutAnywhereAreReadOnceInOrder)
{
    const CsvLayoutCase& layout = GetParam();
    constexpr int kRows = 30000;
    const auto field = [](int i, int salt) {
        const int digits = (i + salt) % 5;
        std::string text = ((i + salt) % 3 == 0 ? "-" : "") + std::to_string((i * 37 + salt) % (1 + (i * 7) % 10007));
        if (digits > 0)
            text += "." + std::to_string(100000 + (i * 13 + salt) % 100000).substr(6 - digits);
        return text;
    };
    const auto lineEnd = [&](int i) {
        static const char* const kinds[] = {"\n", "\r", "\r\n"};
        return layout.lineEnd != nullptr ? layout.lineEnd : kinds[(i + 1) % 3];
    };
    for (int lead = 0; lead < 8; ++lead) {
        std::string text = std::string(layout.time ? "time (ms)" : "") + (layout.time ? layout.separator : "") + "a" +
                           layout.separator + "b" + lineEnd(-1);
        std::vector<float> a, b;
        for (int i = 0; i < kRows; ++i) {
            const std::string first = i == 0 ? "0." + std::string(static_cast<std::size_t>(lead), '0') + "5" : field(i, 0);
            const std::string second = field(i, 1);
            if (layout.time)
                text += std::to_string(i) + layout.separator;
            text += first + layout.separator + second;
            if (i + 1 < kRows || layout.lastLineEnd)
                text += lineEnd(i);
            double value = 0.0;
            std::from_chars(first.data(), first.data() + first.size(), value);
            a.push_back(static_cast<float>(value));
            std::from_chars(second.data(), second.data() + second.size(), value);
            b.push_back(static_cast<float>(value));
        }
        bool hasTime = false;
        const Recording rec = ReadCsvRecording(Write(text), 0.004, &hasTime);
        ASSERT_EQ(rec.blocks.size(), 1u) << "lead " << lead;
        EXPECT_EQ(hasTime, layout.time);
        EXPECT_DOUBLE_EQ(rec.blocks[0].sampleInterval, layout.time ? 1e-3 : 0.004);
        EXPECT_EQ(rec.blocks[0].channels[0].samples.size(), a.size()) << "lead " << lead;
        EXPECT_TRUE(rec.blocks[0].channels[0].samples == a) << "channel a, lead " << lead;
        EXPECT_TRUE(rec.blocks[0].channels[1].samples == b) << "channel b, lead " << lead;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CsvLayout,
    ::testing::Values(CsvLayoutCase{"CommasNoLastLineEnd", ",", "\n", false, false},
                      CsvLayoutCase{"SemicolonsAndCrLf", ";", "\r\n", false, true},
                      CsvLayoutCase{"CrOnly", ",", "\r", false, true},
                      CsvLayoutCase{"TimeAndCrOnlyNoLastLineEnd", ",", "\r", true, false},
                      CsvLayoutCase{"MixedLineEnds", ",", nullptr, false, true},
                      CsvLayoutCase{"TimeTabsAndMixedLineEnds", "\t", nullptr, true, false},
                      CsvLayoutCase{"TimeTabsAndBlanks", " \t ", "\n", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// With pieces of a few bytes and threads from 16 bytes on, every piece boundary, long-line growth and
// share cut meets the text: the file reader must give what the reader in memory gives.
TEST_F(CsvFiles, TinyPiecesAndSharesReadAsTheTextInMemory)
{
    std::string rows;
    for (int i = 0; i < 300; ++i)
        rows += std::to_string(i) + (i % 7 == 0 ? ",\"" + std::to_string(i % 5) + "\"" : "," + std::to_string(-i)) +
                (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n");
    const std::string texts[] = {
        "t,a\n" + rows,
        "x,y\r\n" + rows + "\n" + rows,
        "x," + std::string(5000, 'y') + "\n" + rows,
        "x,y\n" + rows + std::string(3000, ' ') + "1,2\n" + rows.substr(0, rows.find('\n', 500) + 1),
    };
    for (const std::size_t piece : {4u, 5u, 8u, 13u, 64u}) {
        const ScopedCsvLimits limits({.parallelBytes = 16, .pieceBytes = piece});
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::to_string(piece) + " bytes a piece, text of " + std::to_string(text.size()));
            bool fileTime = false, memoryTime = false;
            const Recording file = ReadCsvRecording(Write(text), 0.001, &fileTime);
            const Recording memory = ParseCsvRecording(text, "rec.csv", 0.001, &memoryTime);
            EXPECT_EQ(fileTime, memoryTime);
            ASSERT_EQ(file.blocks.size(), memory.blocks.size());
            for (std::size_t b = 0; b < memory.blocks.size(); ++b) {
                EXPECT_EQ(file.blocks[b].sampleInterval, memory.blocks[b].sampleInterval);
                for (std::size_t c = 0; c < memory.blocks[b].channels.size(); ++c)
                    EXPECT_EQ(file.blocks[b].channels[c].samples, memory.blocks[b].channels[c].samples);
            }
        }
    }
}

TEST_F(CsvFiles, BadIntervalAndMissingFile)
{
    fs::create_directory(dir_ / "folder.csv");
    try {
        ReadCsvRecording(dir_ / "folder.csv");
        ADD_FAILURE() << "read";
    } catch (const RecordingError& e) {
        EXPECT_STREQ(e.what(), "folder.csv: is a directory");
    }
    EXPECT_THROW(ReadCsvRecording(Write("a\n1\n"), 0.0), RecordingError);
    EXPECT_THROW(ReadCsvRecording(dir_ / "none.csv"), RecordingError);
}

} // namespace
