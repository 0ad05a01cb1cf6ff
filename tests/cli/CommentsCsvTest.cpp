// comments.csv: fields, times and quoting.
#include "host/cli/CliError.h"
#include "host/cli/CommentsCsv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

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
        EXPECT_EQ(cli::TimeDecimals(1.0 / c.rate), c.decimals);
        hostrec::Recording recording;
        recording.blocks.resize(1);
        recording.blocks[0].sampleInterval = 1.0 / c.rate;
        std::ostringstream out;
        cli::WriteCommentsCsv(out, recording, {{0, c.position, 0, L"x", 0, {}}});
        EXPECT_EQ(out.str(), "block,position,time,channel,text\n0," + std::to_string(c.position) + "," + c.time + ",0,x\n");
    }
}

TEST(CommentsCsvTest, AFileThatCannotBeCreatedIsNamed)
{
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
