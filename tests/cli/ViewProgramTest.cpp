// `cardivue view` and `cardivue print` run as a user runs them: exit codes and messages of views that show
// nothing yet and of bad options.
#include "tests/common/CommandOutput.h"
#include "tests/common/ProgramFixture.h"
#include "tests/common/RecordingData.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class ViewProgramTest : public ProgramFixture {};

TEST_F(ViewProgramTest, PlaceholderViewsAndBadOptionsAreRefusedWithTheirExitCodes)
{
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"view", "--view", "table", "--png", "t.png"}, 1, "cardivue view: the table view is not built yet\n"},
        {{"print", "--view", "waterfall", "--pdf", "w.pdf"}, 1, "cardivue print: the waterfall view is not built yet\n"},
        {{"view", "--view", "table"}, 2, "no picture file given"},
        {{"view", "--view", "table", "--png", "t.png", "--size", "800x0"}, 2, "1 to 8192"},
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

TEST_F(ViewProgramTest, SamplingSavesTheViewAfterEveryStretchOfRecordingTime)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    // 650000 samples at 360 Hz are 1805.6 s: fifteen stretches of 120 s.
    const ProgramRun run = Cardivue({"sample", testdata::File("100.hea").string(), "--view", "averaging", "--png",
                                     "live.png", "--every", "120"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (int i = 1; i <= 15; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "live-%04d.png", i);
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "live-0016.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "live.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "cardivue-out" / "results.txt")) << "--output as before";
}

} // namespace
