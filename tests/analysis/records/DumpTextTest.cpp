// The results text of a whole analysis over a real recording, against its golden file, and the table's
// time texts made by the host's data document.
//
// Set CARDIVUE_UPDATE_GOLDEN=1 to write the golden file anew after a deliberate change of the analysis.
#include "AnalysisRun.h"

#include "analysis/BeatAnalyser.h"
#include "analysis/BeatClassStore.h"
#include "analysis/BeatDetector.h"
#include "analysis/DerivedCounts.h"
#include "analysis/PlexaBuffer.h"
#include "host/calc/HostCalcClass.h"
#include "host/recording/WfdbRecord.h"
#include "platform/win32/CodePage.h"
#include "tests/common/RecordingData.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ResultsText : public testing::Test {
protected:
    void SetUp() override
    {
        CARDIVUE_NEED_RECORDINGS("test01_00s.hea", "test01_00s.dat");
        const std::filesystem::path record = testdata::File("test01_00s");
        recording = std::make_shared<hostrec::Recording>(hostrec::ReadWfdbRecord(record));
        ASSERT_EQ(hostcalc::RegisterChannelCalcService(GetClassRegistry(), GetChannelCalcInterfaceKey()), S_OK);
        run = std::make_unique<AnalysisRun>(recording);
        run->Block(*recording, 0);
    }

    std::filesystem::path TempFile(const char* name) const
    {
        return std::filesystem::temp_directory_path() / (std::string("cardivue_") + name + "_" +
                                                         std::to_string(::getpid()) + ".txt");
    }

    std::shared_ptr<hostrec::Recording> recording;
    std::unique_ptr<AnalysisRun> run;
};

TEST_F(ResultsText, MatchesTheGoldenFileAndLeavesTheOpenGroupOut)
{
    const BeatAnalyser& analyser = run->analyser;
    ASSERT_GE(analyser.AverageCount(), 2u);
    ASSERT_EQ(analyser.Averages().back().state, AveragedBeat::Open) << "the run should end inside a group";

    const std::filesystem::path out = TempFile("results");
    ASSERT_TRUE(analyser.DumpText(out));
    const std::string text = ReadAll(out);
    std::filesystem::remove(out);

    // One CR LF line per closed average: one line fewer than the table has rows.
    size_t lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, analyser.AverageCount() - 1);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<std::ptrdiff_t>(lines));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), static_cast<std::ptrdiff_t>(6 * lines));

    const std::filesystem::path golden = std::filesystem::path(CARDIVUE_SOURCE_DIR) / "tests/data/ResultsText_test01_00s.txt";
    if (std::getenv("CARDIVUE_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(golden, std::ios::binary) << text;
        GTEST_SKIP() << "golden file written: " << golden;
    }
    ASSERT_TRUE(std::filesystem::exists(golden)) << golden;
    EXPECT_EQ(text, ReadAll(golden));
}

TEST_F(ResultsText, AnUnwritableFileIsReported)
{
    EXPECT_FALSE(run->analyser.DumpText("/nonexistent-folder/results.txt"));
    EXPECT_FALSE(run->analyser.DumpText(std::filesystem::temp_directory_path()));
}

TEST_F(ResultsText, TableTimesComeFromTheHostDocument)
{
    BeatAnalyser& analyser = run->analyser;
    double value = 0.0;
    const KVT::String hosted = analyser.FormatParameterValue(ParameterKind::TimeDate, 0, value);
    EXPECT_DOUBLE_EQ(value, analyser.GetAverage(0).time);
    // Elapsed time of day form "hh:mm:ss.mmm" for a recording without a start date.
    const std::wstring text = hosted.c_str();
    ASSERT_EQ(text.size(), 12u) << platform::WideToUtf8(text);
    EXPECT_EQ(text[2], L':');
    EXPECT_EQ(text[5], L':');
    EXPECT_EQ(text[8], L'.');

    // Without the host's document the time stands in seconds.
    run->context.dataDocument = nullptr;
    EXPECT_NE(analyser.FormatParameterValue(ParameterKind::TimeDate, 0, value), hosted);
}

} // namespace
