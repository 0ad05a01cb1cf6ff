// `cardivue view|print|sample --view waterfall` run as a user runs them: record 100 printed as one picture,
// a recording without beats shown and printed with its label, and a sampled run ending on the picture of
// the analysed recording (its first minutes).
#include "tests/common/CommandOutput.h"
#include "tests/common/PngPixels.h"
#include "tests/common/ProgramFixture.h"
#include "tests/common/RecordingData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The images of a PDF as `pdfimages -list` lists them, one line each.
std::vector<std::string> PdfImages(const fs::path& pdf)
{
    std::istringstream lines(CommandOutput("pdfimages -list '" + pdf.string() + "'"));
    std::vector<std::string> images;
    bool pastRule = false;
    for (std::string line; std::getline(lines, line);) {
        if (pastRule && !line.empty())
            images.push_back(line);
        pastRule = pastRule || line.rfind("----", 0) == 0;
    }
    return images;
}

std::string PdfText(const fs::path& pdf) { return CommandOutput("pdftotext '" + pdf.string() + "' -"); }

class WaterfallProgramTest : public ProgramFixture {};

TEST_F(WaterfallProgramTest, Record100PrintsAsOnePictureWithoutText)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    const ProgramRun run =
        Cardivue({"print", testdata::File("100.hea").string(), "--view", "waterfall", "--pdf", "w.pdf"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("(1 page)"), std::string::npos) << run.out;
    const std::string info = CommandOutput("pdfinfo '" + (folder / "w.pdf").string() + "'");
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    EXPECT_EQ(PdfImages(folder / "w.pdf").size(), 1u);
    const std::string text = PdfText(folder / "w.pdf");
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; })) << text;
}

TEST_F(WaterfallProgramTest, ARecordingWithoutBeatsShowsAndPrintsNoDataAnalyzed)
{
    // Five seconds of a flat line at the default 1 kHz: no beat, no average.
    {
        std::ofstream flat(folder / "flat.csv", std::ios::binary);
        flat << "ECG (mV)\n";
        for (int i = 0; i < 5000; ++i)
            flat << "0.1\n";
    }
    const ProgramRun view = Cardivue({"view", "flat.csv", "--view", "waterfall", "--png", "flat.png"});
    ASSERT_EQ(view.exitCode, 0) << view.err;
    const testpng::PngPixels picture(folder / "flat.png");
    ASSERT_EQ(picture.Width(), 800);
    ASSERT_EQ(picture.Height(), 600);
    // The text's dark pixels on one line, the label's 24 rows above the middle, centred; everything
    // outside that band white but for the Reset button in the corner.
    int left = 800, right = -1;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const COLORREF c = picture.At(x, y);
            const bool dark = GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96;
            if (y >= 276 && y < 300) {
                if (dark) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            } else if (!(x >= 740 && y >= 577)) {
                ASSERT_EQ(c, RGB(255, 255, 255)) << x << ", " << y;
            }
        }
    ASSERT_GT(right - left, 120) << "the whole text";
    EXPECT_NEAR((left + right) / 2.0, 400.0, 3.0);

    const ProgramRun print = Cardivue({"print", "flat.csv", "--view", "waterfall", "--pdf", "flat.pdf"});
    ASSERT_EQ(print.exitCode, 0) << print.err;
    EXPECT_NE(PdfText(folder / "flat.pdf").find("No Data Analyzed"), std::string::npos);
    EXPECT_TRUE(PdfImages(folder / "flat.pdf").empty());
}

TEST_F(WaterfallProgramTest, SamplingRecord100EndsOnThePictureOfTheAnalysedRecording)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    // The first three minutes of record 100 (its signal file read in place; a checksum of 0 is none to
    // check): some fifty averages, enough for the surface to fill the view.
    const std::string data = testdata::File("100.dat").string();
    std::ofstream(folder / "first3.hea") << "first3 2 360 64800\n"
                                         << data << " 212 200 11 1024 995 0 0 MLII\n"
                                         << data << " 212 200 11 1024 1011 0 0 V5\n";
    const std::string record = (folder / "first3.hea").string();
    const ProgramRun sampled =
        Cardivue({"sample", record, "--view", "waterfall", "--png", "live.png", "--every", "60"});
    ASSERT_EQ(sampled.exitCode, 0) << sampled.err;
    EXPECT_TRUE(fs::exists(folder / "live-0003.png")) << "a picture after each minute";
    EXPECT_FALSE(fs::exists(folder / "live-0004.png"));
    const ProgramRun analysed = Cardivue({"view", record, "--view", "waterfall", "--png", "analysed.png"});
    ASSERT_EQ(analysed.exitCode, 0) << analysed.err;

    // The same averages give the same surface; the label that showed before the first average is gone.
    const testpng::PngPixels live(folder / "live.png");
    const testpng::PngPixels offline(folder / "analysed.png");
    ASSERT_EQ(live.Width(), 800);
    ASSERT_EQ(live.Height(), 600);
    ASSERT_EQ(offline.Width(), 800);
    ASSERT_EQ(offline.Height(), 600);
    size_t differ = 0, coloured = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            differ += live.At(x, y) != offline.At(x, y) ? 1 : 0;
            coloured += live.At(x, y) != RGB(255, 255, 255) ? 1 : 0;
        }
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(coloured, 100000u) << "the surface fills much of the view";
    EXPECT_NE(live.At(400, 288), RGB(212, 208, 200)) << "no label's face over the surface";
}

} // namespace
