// `cardivue sample` end to end: run as a user runs it, its outputs compared with those of `cardivue
// analyse` over the same recording.
#include "tests/common/ProgramFixture.h"
#include "tests/common/RecordingData.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Adds nothing to ProgramFixture; it gives these tests a suite name of their own and is also the
// base of SampleUsageTest, which adds the parameter.
class SampleProgramTest : public ProgramFixture {};

TEST_F(SampleProgramTest, SamplingRecord100WritesWhatAnalysingItWrites)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    const fs::path header = testdata::File("100.hea");
    // The output folder is given as a relative name and read back below folder, so the test relies
    // on the program running with folder as its working directory.
    const ProgramRun sampled = Cardivue({"sample", header.string(), "--output", "sampled"});
    ASSERT_EQ(sampled.exitCode, 0) << sampled.err;
    const ProgramRun analysed = Cardivue({"analyse", header.string(), "--output=analysed"});
    ASSERT_EQ(analysed.exitCode, 0) << analysed.err;

    const std::string results = ReadFile(folder / "sampled" / "results.txt");
    // More than 100 lines are asked for first, because two empty or missing files would also
    // compare equal below.
    EXPECT_GT(std::count(results.begin(), results.end(), '\n'), 100);
    EXPECT_EQ(results, ReadFile(folder / "analysed" / "results.txt"));
    EXPECT_EQ(ReadFile(folder / "sampled" / "comments.csv"), ReadFile(folder / "analysed" / "comments.csv"));
    EXPECT_NE(sampled.out.find("Beats:     2271 (beat markers)"), std::string::npos) << sampled.out;
}

struct UsageCase {
    const char* name;
    // The command line after the program's name, subcommand included.
    std::vector<std::string> args;
    // A part of the expected error text, searched for anywhere in the error output.
    const char* message;
};

class SampleUsageTest : public SampleProgramTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(SampleUsageTest, ExitsTwoNamingTheProblem)
{
    const ProgramRun run = Cardivue(GetParam().args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    // A usage error must leave no cardivue-out folder behind either.
    EXPECT_FALSE(fs::exists(folder / "cardivue-out"));
}

// The .hea names stand for no real files. A recording that cannot be opened exits with 1, so the
// expected 2 also shows that arguments are judged before a file is opened. The case names become
// part of the test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, SampleUsageTest,
    ::testing::Values(UsageCase{"NoRecording", {"sample"}, "no recording given"},
                      UsageCase{"UnknownOption", {"sample", "x.hea", "--fast"}, "unknown option '--fast'"},
                      UsageCase{"OutputWithoutFolder", {"sample", "x.hea", "--output"}, "--output: a value is missing"},
                      UsageCase{"TwoRecordings", {"sample", "a.hea", "b.hea"}, "more than one recording"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SampleProgramTest, AMissingRecordingExitsOneNamingTheFile)
{
    const ProgramRun run = Cardivue({"sample", "missing.hea"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot open the recording missing.hea: no such file"), std::string::npos) << run.err;
}

TEST_F(SampleProgramTest, HelpExitsZero)
{
    const ProgramRun run = Cardivue({"sample", "--help"});
    EXPECT_EQ(run.exitCode, 0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test: 0
    // means the output begins with the usage line.
    EXPECT_EQ(run.out.rfind("usage: cardivue sample RECORDING", 0), 0u) << run.out;
}

} // namespace
