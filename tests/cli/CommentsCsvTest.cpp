// comments.csv: fields, times and quoting.
#include "host/cli/CliError.h"
#include "host/cli/CommentsCsv.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A comma, a double quote, a line feed or a carriage return brings the quotes; spaces, semicolons
// and equals signs do not, and an empty text stays an empty field without quotes. Inside quotes
// each double quote is doubled, while line breaks are kept as they are.
TEST(CommentsCsvTest, QuotesOnlyFieldsThatNeedIt)
{
    struct Case {
        const char* text;
        const char* field;
    };
    const Case cases[] = {
        {"ECG: Beat 1; RR = 0.8 s", "ECG: Beat 1; RR = 0.8 s"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli::CsvField(c.text), c.field) << c.text;
}

TEST(CommentsCsvTest, TimesCountFromTheRecordingsStartBlockByBlock)
{
    // The two blocks differ in rate and start, so a time taken with the wrong block's values
    // shows: 720 / 256 = 2.8125 in block 0, and 1800.5 + 256 / 1024 = 1800.75 in block 1.
    hostrec::Recording recording;
    recording.blocks.resize(2);
    recording.blocks[0].sampleInterval = 1.0 / 256;
    recording.blocks[1].sampleInterval = 1.0 / 1024;
    recording.blocks[1].startTime = 1800.5;
    const std::vector<hostrec::CommentRecord> comments = {
        {0, 0, 0, L"start", 0, {}},
        {0, 720, 0, L"ECG: Beat 1; First in block.", 0x808080, {}},
        {1, 256, 1, L"Stimulus, \"left\"", 0, {}},
        {5, 10, -1, L"caf\u00e9 in a block that is gone", 0, {}},
    };
    std::ostringstream out;
    cli::WriteCommentsCsv(out, recording, comments);
    EXPECT_EQ(out.str(), "block,position,time,channel,text\n"
                         "0,0,0,0,start\n"
                         "0,720,2.8125,0,ECG: Beat 1; First in block.\n"
                         "1,256,1800.75,1,\"Stimulus, \"\"left\"\"\"\n"
                         "5,10,,-1,caf\xc3\xa9 in a block that is gone\n");
}

// Position over rate, with the decimals that tell the rate's samples apart and no trailing zeros.
TEST(CommentsCsvTest, TimesAreExactAndShort)
{
    struct Case {
        double rate;
        int position;
        int decimals;
        const char* time;
    };
    // Decimals do not simply grow with the rate: 250 expects three, enough for its interval of
    // 0.004 exactly, while 128 expects four and its 0.0078125 is cut to 0.0078.
    const Case cases[] = {
        {360, 1101, 4, "3.0583"}, // 3.058333...
        {360, 720, 4, "2"},
        {1000, 3058, 3, "3.058"}, // position times 0.001 was 3.0580000000000003
        {2000, 6117, 4, "3.0585"},
        {250, 3, 3, "0.012"},
        {128, 1, 4, "0.0078"},    // 0.0078125
        {1, 5, 0, "5"},
        {0.5, 3, 0, "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // Only the interval is handed over, never the rate, and 1.0 / 360 is already rounded as a
        // double; the printed time must still be that of position over rate.
        EXPECT_EQ(cli::TimeDecimals(1.0 / c.rate), c.decimals);
        hostrec::Recording recording;
        recording.blocks.resize(1);
        recording.blocks[0].sampleInterval = 1.0 / c.rate;
        std::ostringstream out;
        cli::WriteCommentsCsv(out, recording, {{0, c.position, 0, L"x", 0, {}}});
        EXPECT_EQ(out.str(), "block,position,time,channel,text\n0," + std::to_string(c.position) + "," + c.time + ",0,x\n");
    }
}

// The fast digits are std::to_chars's digits for every kind of value: sample times of common and odd rates,
// values a hair either side of a half in the last place kept (where the scaled value cannot tell), large,
// tiny, zero and negative values.
TEST(CommentsCsvTest, FixedDigitsAreToCharsDigits)
{
    const auto reference = [](double value, int decimals) {
        char text[64]; // a time that does not fit is left out
        // Fixed to_chars rounds from the exact binary value. 1e300 needs 301 digits and overflows
        // the buffer, so there the expected text is empty.
        const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
        if (error != std::errc())
            return std::string();
        std::string printed(text, end);
        // Without the test for a point, stripping zeros would turn "10" at 0 decimals into "1".
        // "3.000" first becomes "3." and then loses its point; -0.0 keeps its sign as "-0".
        if (printed.find('.') != std::string::npos) {
            printed.erase(printed.find_last_not_of('0') + 1);
            if (printed.back() == '.')
                printed.pop_back();
        }
        return printed;
    };
    std::vector<double> values = {0.0, -0.0, -1.25, 1e-300, 0.0078125, 0.5, 2.5, 1e15, 4503599627370495.0, 1e300};
    for (const double rate : {128.0, 250.0, 256.0, 360.0, 500.0, 1000.0, 1024.0, 2000.0, 44100.0, 0.5, 3.7})
        for (long position = 0; position < 200000; position += 37)
            values.push_back(1800.5 * (position % 3) + position / rate);
    for (int decimals = 0; decimals <= 9; ++decimals)
        for (long k = 0; k < 2000; ++k) {
            // For example, k = 2 at 1 decimal gives 0.25, midway between 0.2 and 0.3; its
            // neighbouring doubles must round to different sides.
            const double half = (k + 0.5) / std::pow(10.0, decimals);
            values.push_back(half);
            values.push_back(std::nextafter(half, 0.0));
            values.push_back(std::nextafter(half, 1e300));
        }
    for (const double value : values)
        for (int decimals = 0; decimals <= 9; ++decimals) {
            std::string fast;
            cli::AppendFixed(fast, value, decimals);
            // Stops at the first mismatch; hexfloat shows the exact double, which decimal output
            // could blur between neighbours.
            ASSERT_EQ(fast, reference(value, decimals)) << std::hexfloat << value << " to " << decimals;
        }
}

TEST(CommentsCsvTest, AFileThatCannotBeCreatedIsNamed)
{
    // The parent folder is not there, so the file cannot be created.
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "no-such-folder-cardivue" / "c.csv";
    try {
        cli::OutputFiles files;
        files.Add(path, "comments.csv");
        cli::WriteCommentsCsvFile(files, path, hostrec::Recording{}, {});
        ADD_FAILURE() << "written";
    } catch (const cli::CliError& error) {
        EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
    }
}

} // namespace
