// `cardivue analyse --save` and `cardivue open` end to end: the reopened host document gives the same
// outputs, and a damaged file is refused before anything is written.
#include "tests/common/ProgramFixture.h"
#include "tests/common/RecordingData.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class OpenProgramTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
        record = testdata::File("100.hea");
        ProgramFixture::SetUp();
    }

    // Runs the program in the folder; the exit code, with standard error kept in err.
    int Run(const std::vector<std::string>& args)
    {
        const ProgramRun run = ProgramFixture::Cardivue(args);
        err = run.err;
        return run.exitCode;
    }

    fs::path record;
    std::string err;
};

TEST_F(OpenProgramTest, ReopenedDocumentWritesTheSameOutputs)
{
    ASSERT_EQ(Run({"analyse", record.string(), "--output", "a", "--save", "doc.cvd"}), 0) << err;
    ASSERT_EQ(Run({"open", "doc.cvd", "--output", "b"}), 0) << err;
    const std::string results = ReadFile(folder / "a" / "results.txt");
    EXPECT_FALSE(results.empty());
    EXPECT_EQ(ReadFile(folder / "b" / "results.txt"), results);
    EXPECT_EQ(ReadFile(folder / "b" / "comments.csv"), ReadFile(folder / "a" / "comments.csv"));

    // A damaged copy is refused naming the file and the problem, and nothing is written.
    std::string bytes = ReadFile(folder / "doc.cvd");
    bytes[bytes.size() / 2] ^= 0x01;
    std::ofstream(folder / "bad.cvd", std::ios::binary) << bytes;
    EXPECT_EQ(Run({"open", "bad.cvd", "--output", "c"}), 1);
    EXPECT_NE(err.find("bad.cvd"), std::string::npos) << err;
    EXPECT_NE(err.find("checksum mismatch"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(folder / "c"));
}

TEST_F(OpenProgramTest, UsageErrors)
{
    EXPECT_EQ(Run({"open"}), 2);
    EXPECT_NE(err.find("no host document file"), std::string::npos) << err;
    EXPECT_EQ(Run({"analyse", "--save", "doc.cvd"}), 2);
    EXPECT_NE(err.find("--save needs a recording file"), std::string::npos) << err;
}

} // namespace
