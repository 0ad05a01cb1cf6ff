#include "host/recording/CsvRecording.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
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

struct CsvErrorCase {
    const char* name;
    const char* text;
    const char* message;
};

class CsvError : public CsvFiles, public ::testing::WithParamInterface<CsvErrorCase> {};

TEST_P(CsvError, NamesFileLineAndProblem)
{
    try {
        ReadCsvRecording(Write(GetParam().text, "bad.csv"));
        FAIL() << "no error";
    } catch (const RecordingError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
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
                     "bad.csv: line 4: time step 1.5 s differs from the block's sample interval 1 s"},
        CsvErrorCase{"TimeBackwards", "t,a\n0,1\n0,2\n", "bad.csv: line 3: time 0 s does not follow 0 s"},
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
        CsvErrorCase{"BeyondFloat", "a\n1\n-1e300\n", "bad.csv: line 3: column 1 (a): '-1e300' is beyond the range of a sample"},
        CsvErrorCase{"BeyondFloatByLittle", "a\n3.5e38\n", "bad.csv: line 2: column 1 (a): '3.5e38' is beyond the range of a sample"},
        CsvErrorCase{"BeyondDouble", "a\n1e999\n", "bad.csv: line 2: column 1 (a): '1e999' is beyond the range of a sample"},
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
// many offsets, a share's start on a line start among them; a longer first row moves every cut by one more
// byte. Every row must come out once, in order.
struct CsvLayoutCase {
    const char* name;
    const char* separator;  // between fields, blanks included
    const char* lineEnd;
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
    for (int lead = 0; lead < 8; ++lead) {
        std::string text = std::string(layout.time ? "time (ms)" : "") + (layout.time ? layout.separator : "") + "a" +
                           layout.separator + "b" + layout.lineEnd;
        std::vector<float> a, b;
        for (int i = 0; i < kRows; ++i) {
            const std::string first = i == 0 ? "0." + std::string(static_cast<std::size_t>(lead), '0') + "5" : field(i, 0);
            const std::string second = field(i, 1);
            if (layout.time)
                text += std::to_string(i) + layout.separator;
            text += first + layout.separator + second;
            if (i + 1 < kRows || layout.lastLineEnd)
                text += layout.lineEnd;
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
                      CsvLayoutCase{"TimeTabsAndBlanks", " \t ", "\n", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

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
