// The program's outputs for two real records and the generated demo must stay the same byte for byte
// when the way samples are stored, read or scheduled changes.
//
// The files in tests/data/golden were written by `cardivue analyse` (see the cases below for the
// arguments). When detection or the output formats change on purpose, make them again with the new
// program and check the difference by hand before committing them:
//   cardivue analyse ../shared/data/100.hea --output tests/data/golden/100
//   cardivue analyse ../shared/data/105.hea --output tests/data/golden/105
//   cardivue analyse --output tests/data/golden/demo
#include "tests/common/ProgramFixture.h"
#include "tests/common/RecordingData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class GoldenOutputTest : public ProgramFixture {};

TEST_F(GoldenOutputTest, ResultsAndCommentsMatchTheKeptFiles)
{
    struct Case {
        const char* name;
        std::vector<std::string> recording; // empty: the generated demo
    };
    const Case cases[] = {
        {"100", {testdata::File("100.hea").string()}},
        {"105", {testdata::File("105.hea").string()}},
        {"demo", {}},
    };
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat", "105.hea", "105.dat");
    const fs::path golden = fs::path(CARDIVUE_SOURCE_DIR) / "tests/data/golden";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"analyse"};
        args.insert(args.end(), c.recording.begin(), c.recording.end());
        args.insert(args.end(), {"--output", c.name});
        const ProgramRun run = Cardivue(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        for (const char* file : {"results.txt", "comments.csv"}) {
            SCOPED_TRACE(file);
            const std::string expected = ReadFile(golden / c.name / file);
            const std::string actual = ReadFile(folder / c.name / file);
            ASSERT_FALSE(expected.empty());
            // Whole strings compared, with where they part when they differ.
            const auto parted = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
            EXPECT_TRUE(actual == expected) << "first difference at byte " << (parted.first - expected.begin());
        }
    }
}

} // namespace
