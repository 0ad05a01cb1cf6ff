// The QT/RR, QT/Time and RR/Time plots of record 100 through `cardivue print` and `cardivue sample`, run as a
// user runs them.
#include "tests/common/CommandOutput.h"
#include "tests/common/ProgramFixture.h"
#include "tests/common/RecordingData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class IntervalProgramTest : public ProgramFixture {};

TEST_F(IntervalProgramTest, EachPlotPrintsOnOnePageWithItsAxisTitles)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    const std::string record = testdata::File("100.hea").string();
    const struct {
        const char* kind;
        const char* title;
        const char* x;
        const char* y;
    } cases[] = {
        {"qt-rr", "100: ECG QT/RR Plot", "RR Interval (s)", "QT Interval (s)"},
        {"qt-time", "100: ECG QT/Time Plot", "Time (s)", "QT Interval (s)"},
        {"rr-time", "100: ECG RR/Time Plot", "Time (s)", "RR Interval (s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string pdf = std::string(c.kind) + ".pdf";
        const ProgramRun print = Cardivue({"print", record, "--view", c.kind, "--pdf", pdf});
        ASSERT_EQ(print.exitCode, 0) << print.err;
        const std::string info = CommandOutput("pdfinfo '" + (folder / pdf).string() + "'");
        EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
        EXPECT_NE(info.find(c.title), std::string::npos) << info;
        const std::string text = CommandOutput("pdftotext '" + (folder / pdf).string() + "' -");
        EXPECT_NE(text.find(c.x), std::string::npos) << text;
        EXPECT_NE(text.find(c.y), std::string::npos) << text;
    }
}

TEST_F(IntervalProgramTest, SamplingEndsWithTheQTTimePlotTheAnalysisShows)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    const std::string record = testdata::File("100.hea").string();
    const ProgramRun sampled = Cardivue({"sample", record, "--view", "qt-time", "--png", "live.png", "--every", "120"});
    ASSERT_EQ(sampled.exitCode, 0) << sampled.err;
    // 1805.6 s of recording: fifteen stretches of 120 s, then the picture at the end.
    EXPECT_TRUE(std::filesystem::exists(folder / "live-0015.png"));
    EXPECT_FALSE(std::filesystem::exists(folder / "live-0016.png"));
    const ProgramRun viewed = Cardivue({"view", record, "--view", "qt-time", "--png", "analysed.png"});
    ASSERT_EQ(viewed.exitCode, 0) << viewed.err;
    // Sampling finds what the analysis finds, so the last picture is the analysed view's, pixel for pixel;
    // the first, after 120 s, is not.
    const std::string last = ReadFile(folder / "live.png");
    ASSERT_GT(last.size(), 24u);
    // The PNG header's width and height (big-endian, bytes 16 to 23): the view's 800 x 600.
    const auto word = [&](size_t at) {
        return (static_cast<unsigned char>(last[at]) << 24) | (static_cast<unsigned char>(last[at + 1]) << 16) |
               (static_cast<unsigned char>(last[at + 2]) << 8) | static_cast<unsigned char>(last[at + 3]);
    };
    EXPECT_EQ(last.substr(12, 4), "IHDR");
    EXPECT_EQ(word(16), 800);
    EXPECT_EQ(word(20), 600);
    EXPECT_TRUE(last == ReadFile(folder / "analysed.png")) << "the sampled view ends as the analysed one";
    EXPECT_FALSE(ReadFile(folder / "live-0001.png") == last);
}

} // namespace
