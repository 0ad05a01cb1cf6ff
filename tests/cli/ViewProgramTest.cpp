// `cardivue view` and `cardivue print` run as a user runs them: exit codes and messages of views that show
// nothing yet and of bad options, the views saved and printed, and the Table View's copy, export and Ledgerix.
#include "tests/common/CommandOutput.h"
#include "tests/common/PngPixels.h"
#include "tests/common/ProgramFixture.h"
#include "tests/common/RecordingData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

namespace {

class ViewProgramTest : public ProgramFixture {};

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An 800x600 picture of the Averaging View shows a finished average: inside the plot area, where only the
// traces, the markers and the dotted grid are drawn, the beats (green), the mean (black) and the markers
// (grey vertical lines, each across most of the plot's 460 rows).
void ExpectAFinishedAverage(const testpng::PngPixels& picture, const std::string& name)
{
    SCOPED_TRACE(name);
    int beats = 0, mean = 0, markerLines = 0;
    for (int x = 100; x < 780; ++x) {
        int grey = 0;
        for (int y = 30; y < 490; ++y) {
            const COLORREF c = picture.At(x, y);
            beats += GetGValue(c) > GetRValue(c) + 40 && GetGValue(c) > GetBValue(c) + 40 ? 1 : 0;
            mean += c == 0x000000u ? 1 : 0;
            grey += c == 0x808080u ? 1 : 0;
        }
        markerLines += grey > 300 ? 1 : 0;
    }
    EXPECT_GT(beats, 200);
    EXPECT_GT(mean, 200);
    EXPECT_GE(markerLines, 5) << "P, QRS and ST markers";
}

TEST_F(ViewProgramTest, BadOptionsAreRefusedWithTheirExitCodes)
{
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"view", "--view", "averaging", "--png", "t.png", "--copy", "c.txt"}, 2, "go with --view table"},
        {{"view", "--view", "table", "--png", "t.png", "--export", ""}, 2, "--export: the file name is empty"},
        {{"view", "--view", "table"}, 2, "no picture file given"},
        {{"view", "--view", "table", "--png", "t.png", "--size", "800x0"}, 2, "1 to 8192"},
        {{"view", "--view", "table", "--png", "t.png", "--ui-language", "0x1G"}, 2, "is not a language id"},
        {{"print", "--view", "table", "--pdf", "w.pdf", "--ui-language", "65536"}, 2, "is not 1 to 0xFFFF"},
        {{"print", "--view", "nothing", "--pdf", "a.pdf"}, 2, "unknown view 'nothing'"},
        {{"sample", "r.hea", "--every", "120"}, 2, "--every needs --view KIND and --png FILE"},
        {{"sample", "r.hea", "--view", "averaging"}, 2, "--view needs --png FILE"},
        {{"sample", "r.hea", "--view", "averaging", "--png", "a.png", "--every", "0"}, 2, "not a positive number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const ProgramRun run = Cardivue(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "t.png"));
    EXPECT_FALSE(std::filesystem::exists(folder / "w.pdf"));
}

// The printed page's texts, as pdftotext reads them.
std::string PdfText(const std::filesystem::path& pdf) { return CommandOutput("pdftotext '" + pdf.string() + "' -"); }

TEST_F(ViewProgramTest, Record100sViewsAreSavedAndPrintedOnOnePageEach)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    const std::string record = testdata::File("100.hea").string();
    for (const char* kind : {"averaging", "classifier"}) {
        SCOPED_TRACE(kind);
        const std::string png = std::string(kind) + ".png";
        const ProgramRun view = Cardivue({"view", record, "--view", kind, "--png", png, "--size", "640x480"});
        ASSERT_EQ(view.exitCode, 0) << view.err;
        EXPECT_NE(view.out.find("(640x480)"), std::string::npos) << view.out;
        EXPECT_GT(std::filesystem::file_size(folder / png), 1000u);
        const std::string pdf = std::string(kind) + ".pdf";
        const ProgramRun print = Cardivue({"print", record, "--view", kind, "--pdf", pdf});
        ASSERT_EQ(print.exitCode, 0) << print.err;
        EXPECT_NE(print.out.find("(1 page)"), std::string::npos) << print.out;
        const std::string info = CommandOutput("pdfinfo '" + (folder / pdf).string() + "'");
        EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    }
    const std::string info = CommandOutput("pdfinfo '" + (folder / "averaging.pdf").string() + "'");
    EXPECT_NE(info.find("100: ECG Averaging View"), std::string::npos) << info;

    const std::string averaging = PdfText(folder / "averaging.pdf");
    for (const char* shown : {"Time", "MLII", "mV", "QRS Start", "QRS End"})
        EXPECT_NE(averaging.find(shown), std::string::npos) << shown;
    for (const char* hidden : {"QRS Max", "???"})
        EXPECT_EQ(averaging.find(hidden), std::string::npos) << hidden;
    const std::string classifier = PdfText(folder / "classifier.pdf");
    for (const char* shown : {"RR Interval", "Isoelectric Noise", "Activity"})
        EXPECT_NE(classifier.find(shown), std::string::npos) << shown;
    EXPECT_EQ(classifier.find("Form Factor"), std::string::npos) << "the FF/RR plot shows no y axis";
}

std::vector<std::string> Lines(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

TEST_F(ViewProgramTest, TheTableIsCopiedExportedAndAddedBelowAPreloadedLedgerix)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    const std::string record = testdata::File("100.hea").string();
    // Rows 2 to 10 of the sheet filled: the table's block starts at row 12, after one empty row.
    {
        std::ofstream in(folder / "in.csv", std::ios::binary);
        in << "\r\n";
        for (int row = 2; row <= 10; ++row)
            in << "kept " << row << "\r\n";
    }
    const ProgramRun run = Cardivue({"view", record, "--view", "table", "--png", "t.png", "--select-all", "--copy",
                                     "copy.txt", "--export", "e.CSV", "--add-to-ledgerix", "--ledgerix-in", "in.csv",
                                     "--output", "out"});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // Export: an upper-case .CSV is CSV, comma separated (the list separator of the default locale); with
    // both grids selected the main block, an empty line, then the summary block.
    const std::vector<std::string> csv = Lines(folder / "e.CSV");
    ASSERT_GT(csv.size(), 2u);
    EXPECT_EQ(csv[0].rfind(",TimeDate,RR Interval (s),", 0), 0u) << csv[0];
    const size_t averages = static_cast<size_t>(std::find(csv.begin(), csv.end(), std::string()) - csv.begin()) - 1;
    ASSERT_EQ(csv.size(), averages + 1 + 1 + 5);
    EXPECT_EQ(csv.back().rfind("Count,", 0), 0u) << csv.back();

    // Copy after Select All: the title line and every average, tab separated.
    const std::vector<std::string> copied = Lines(folder / "copy.txt");
    ASSERT_GE(copied.size(), averages + 1);
    EXPECT_EQ(copied[0].rfind("\tTimeDate\tRR Interval (s)\t", 0), 0u) << copied[0];
    EXPECT_EQ(copied[1].rfind("1\t", 0), 0u) << copied[1];

    // Ledgerix: the preloaded rows kept, titles at row 12, averages 1 to N from row 13, an empty row, then the
    // summary titles and Avg, Min, Max, Count as the file's last rows.
    const std::vector<std::string> sheet = Lines(folder / "out" / "ledgerix.csv");
    ASSERT_EQ(sheet.size(), 11 + 1 + averages + 1 + 1 + 4);
    EXPECT_EQ(sheet[0], "");
    EXPECT_EQ(sheet[1], "kept 2");
    EXPECT_EQ(sheet[9], "kept 10");
    EXPECT_EQ(sheet[10], "");
    EXPECT_EQ(sheet[11], csv[0]);
    for (size_t i = 1; i <= averages; ++i)
        ASSERT_EQ(sheet[11 + i].rfind(std::to_string(i) + ",", 0), 0u) << sheet[11 + i];
    const size_t summary = 12 + averages;
    EXPECT_EQ(sheet[summary], "");
    EXPECT_EQ(sheet[summary + 1].rfind(",TimeDate,", 0), 0u) << sheet[summary + 1];
    const char* labels[] = {"Avg,", "Min,", "Max,", "Count,"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(sheet[summary + 2 + i].rfind(labels[i], 0), 0u) << sheet[summary + 2 + i];
}

TEST_F(ViewProgramTest, TheHostsLanguageSettingChoosesTheCsvEncoding)
{
    // The demo recording's table holds only ASCII: ANSI bytes in US English, UTF-16 after FF FE in Japanese.
    for (const auto& [language, unicode] :
         {std::pair<const char*, bool>{"0x409", false}, {"0x411", true}, {"1041", true}}) {
        SCOPED_TRACE(language);
        const ProgramRun run =
            Cardivue({"view", "--view", "table", "--png", "t.png", "--export", "e.csv", "--ui-language", language});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::ifstream in(folder / "e.csv", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_GT(bytes.size(), 4u);
        EXPECT_EQ(bytes.substr(0, 2) == "\xFF\xFE", unicode);
        EXPECT_EQ(bytes.substr(unicode ? 2 : 0, unicode ? 4 : 2), unicode ? std::string(",\0T\0", 4) : ",T");
    }
}

TEST_F(ViewProgramTest, SamplingSavesTheViewAfterEveryStretchOfRecordingTime)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    // The first three minutes of record 100 (its signal file read in place; a checksum of 0 is none to
    // check): 64800 samples at 360 Hz are 180 s, seven stretches of 25 s and a part of one.
    const std::string data = testdata::File("100.dat").string();
    std::ofstream(folder / "first3.hea") << "first3 2 360 64800\n"
                                         << data << " 212 200 11 1024 995 0 0 MLII\n"
                                         << data << " 212 200 11 1024 1011 0 0 V5\n";
    const ProgramRun run = Cardivue(
        {"sample", (folder / "first3.hea").string(), "--view", "averaging", "--png", "live.png", "--every", "25"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    constexpr int kStretches = 7;
    for (int i = 1; i <= kStretches; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "live-%04d.png", i);
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "live-0008.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "live.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "cardivue-out" / "results.txt")) << "--output as before";

    // What the analysis wrote: the beats, the one that opens the block, the completed averages of 4 beats.
    const std::vector<std::string> comments = Lines(folder / "cardivue-out" / "comments.csv");
    const std::vector<std::string> results = Lines(folder / "cardivue-out" / "results.txt");
    ASSERT_GT(comments.size(), 1u);
    const auto first = std::count_if(comments.begin(), comments.end(),
                                     [](const std::string& line) { return line.find("First in block") != std::string::npos; });
    const long grouped = static_cast<long>(comments.size() - 1) - first - 4 * static_cast<long>(results.size());
    ASSERT_GT(grouped, 0) << "the recording ends in a group of fewer than 4 beats";
    ASSERT_LT(grouped, 4);

    // The recording ends in an open average, which would show only its beats: the final picture shows the
    // last finished one instead, and so does every stretch's picture.
    const testpng::PngPixels last(folder / "live.png");
    ASSERT_EQ(last.Width(), 800);
    ASSERT_EQ(last.Height(), 600);
    ExpectAFinishedAverage(last, "live.png");
    for (int i = 1; i <= kStretches; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "live-%04d.png", i);
        ExpectAFinishedAverage(testpng::PngPixels(folder / name), name);
    }
}

// Record 100 sampled with the Averaging View's pictures every 300 s and without: each picture shows a
// finished average, and the results and the final picture come out byte for byte the same.
TEST_F(ViewProgramTest, PicturesEveryStretchShowFinishedAveragesAndChangeNothingElse)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    const std::string record = testdata::File("100.hea").string();
    for (const char* every : {"300", ""}) {
        std::vector<std::string> args{"sample", record, "--view", "averaging", "--png",
                                      (folder / (std::string("avg") + every + ".png")).string(),
                                      "--output", (folder / (std::string("out") + every)).string()};
        if (*every != '\0') {
            args.push_back("--every");
            args.push_back(every);
        }
        const ProgramRun run = Cardivue(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    // 1805.6 s of recording: six pictures.
    for (int i = 1; i <= 6; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "avg300-%04d.png", i);
        ASSERT_TRUE(std::filesystem::exists(folder / name)) << name;
        ExpectAFinishedAverage(testpng::PngPixels(folder / name), name);
    }
    EXPECT_EQ(ReadBytes(folder / "out300" / "results.txt"), ReadBytes(folder / "out" / "results.txt"));
    EXPECT_EQ(ReadBytes(folder / "avg300.png"), ReadBytes(folder / "avg.png"));
}

} // namespace
