// The cardivue program end to end: it is run as a user runs it, and its exit code, output and files are
// checked.
#include "host/recording/WfdbAnnotations.h"
#include "tests/common/BeatScore.h"

#include "tests/common/ProgramFixture.h"
#include "tests/common/RecordingData.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the program with argument lists and checks what its user gets: the exit code, the two
// output streams and the files left in the test's folder. The exit codes follow one scheme: 0 for
// success, 1 when a recording or the output folder cannot be used, and 2 when the arguments are
// wrong, which includes a channel the recording lacks. The class adds nothing to ProgramFixture,
// whose helpers start the program and write and read files. The last test analyses a real record
// and scores the beats found.
class CardivueProgramTest : public ProgramFixture {};

TEST_F(CardivueProgramTest, HelpTextsExitZero)
{
    const ProgramRun help = Cardivue({"--help"});
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_NE(help.out.find("usage: cardivue"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("analyse"), std::string::npos) << help.out;

    const ProgramRun analyseHelp = Cardivue({"analyse", "--help"});
    EXPECT_EQ(analyseHelp.exitCode, 0) << analyseHelp.err;
    EXPECT_NE(analyseHelp.out.find("usage: cardivue analyse [RECORDING]"), std::string::npos) << analyseHelp.out;
}

TEST_F(CardivueProgramTest, UsageErrorsExitTwoWithTheProblem)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"analyse", "--channel"}, "--channel: a value is missing"},
        {{"analyse", "--rate", "fast"}, "--rate: 'fast' is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ProgramRun run = Cardivue(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The problem goes to the error stream only, so a reader of the standard output gets
        // nothing.
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(CardivueProgramTest, UnreadableRecordingsExitOneNamingTheFileAndProblem)
{
    const fs::path badCsv = Write("bad.csv", "ECG (mV)\n0.1\nx\n");
    // The header announces one signal at 360 Hz, but no signal line follows.
    const fs::path badHeader = Write("broken.hea", "broken 1 360\n");
    const fs::path unknown = Write("record.edf", "0");
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {badCsv.string(), "bad.csv: line 3"},
        {badHeader.string(), "broken"},
        {unknown.string(), "unknown kind '.edf'"},
        {(folder / "missing.hea").string(), "missing.hea: no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ProgramRun run = Cardivue({"analyse", c.path});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Without --output the results would go to the default folder, so a refused recording must
        // leave no results there.
        EXPECT_FALSE(fs::exists(folder / "cardivue-out" / "results.txt"));
    }
}

TEST_F(CardivueProgramTest, AChannelTheRecordingLacksIsAUsageError)
{
    // The time column is not a channel: A is channel 0 and B is channel 1, which makes 2 the first
    // number out of range.
    const fs::path csv = Write("two.csv", "time,A,B\n0,0,0\n0.001,1,2\n");
    const ProgramRun run = Cardivue({"analyse", csv.string(), "--channel", "2"});
    // The file itself is readable and only the argument does not fit it, hence 2 and not 1.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("has no channel 2 (channels 0 to 1)"), std::string::npos) << run.err;
}

TEST_F(CardivueProgramTest, AnOutputFolderThatIsAFileIsRefused)
{
    // A plain file already has the name the program needs for its folder.
    Write("taken", "a file");
    const ProgramRun run = Cardivue({"analyse", "--duration", "5", "--output", "taken"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot create the output folder taken"), std::string::npos) << run.err;
}

TEST_F(CardivueProgramTest, WithoutACommandLoadsAndRegistersTheModule)
{
    // Leaving the command out is not a usage error, unlike giving an unknown one.
    const ProgramRun run = Cardivue({});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Loaded and registered the module"), std::string::npos) << run.out;
}

// Waits for the document's save dialog to reach the platform's file dialog and for the document's
// teardown to release its analysis-manager registrations before its members go.
TEST_F(CardivueProgramTest, AnalysesRecord100AndWritesItsResults)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat", "100.atr");
    const fs::path header = testdata::File("100.hea");
    const ProgramRun run = Cardivue({"analyse", header.string(), "--output", "out"});
    // Everything below reads files of this run, so a failed run ends the test here.
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // Results text: one line per finished average, six values each followed by a tab, CR LF line ends.
    const std::string results = ReadFile(folder / "out" / "results.txt");
    std::size_t lines = 0;
    for (std::size_t start = 0; start < results.size();) {
        const std::size_t end = results.find("\r\n", start);
        // Has to be an assertion that stops: with npos, end + 2 would wrap round to 1 and the loop
        // would start over near the top of the file.
        ASSERT_NE(end, std::string::npos) << "a line without CR LF at byte " << start;
        const std::string line = results.substr(start, end - start);
        // This count also rules out an empty line, on which the back() below would be undefined.
        ASSERT_EQ(std::count(line.begin(), line.end(), '\t'), 6) << line;
        ASSERT_EQ(line.back(), '\t') << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        ++lines;
        start = end + 2;
    }
    // The record has 650000 samples at 360 Hz, about 1806 s, so 400 lines mean one average every
    // 4.5 s or so.
    EXPECT_GT(lines, 400u);

    // Beat markers at the R positions: scored beat by beat against the reference annotations.
    std::istringstream comments(ReadFile(folder / "out" / "comments.csv"));
    std::string row;
    ASSERT_TRUE(std::getline(comments, row));
    EXPECT_EQ(row, "block,position,time,channel,text");
    std::vector<std::int64_t> positions;
    while (std::getline(comments, row)) {
        // The file may hold other comments too; only the beat markers are scored.
        if (row.find("ECG: Beat ") == std::string::npos)
            continue;
        // Only the first two fields are split off, so commas in the comment text do no harm.
        std::istringstream fields(row);
        std::string block, position;
        std::getline(fields, block, ',');
        std::getline(fields, position, ',');
        EXPECT_EQ(block, "0");
        positions.push_back(std::stoll(position));
    }
    const auto annotations = hostrec::ReadWfdbAnnotations(testdata::File("100.atr"));
    const BeatScore score = ScoreBeats(annotations, 2, positions, 650000, 54); // 150 ms at 360 Hz
    // Sensitivity is the share of reference beats that were found and positive predictivity the
    // share of found beats that are real. At 99.8 percent, 1000 beats allow 2 misses or 2 false
    // markers.
    EXPECT_GE(score.Sensitivity(), 99.8) << score.matched << " of " << score.reference;
    EXPECT_GE(score.PositivePredictivity(), 99.8) << score.matched << " of " << score.detected;
    // The space after the number matters: without it, a count of 227 would also match a printed
    // 2271.
    EXPECT_NE(run.out.find("Beats:     " + std::to_string(positions.size()) + " "), std::string::npos) << run.out;
}

} // namespace
