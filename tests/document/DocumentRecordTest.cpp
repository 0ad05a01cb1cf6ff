// The document over a real recording: a selection of MIT-BIH record 100 from the shared data folder.
#include "DocumentHost.h"

#include "host/recording/WfdbAnnotations.h"
#include "host/recording/WfdbRecord.h"
#include "tests/common/RecordingData.h"

#include <algorithm>
#include <filesystem>

namespace doctest {
namespace {

class RecordTest : public DocumentTest {};

TEST_F(RecordTest, AMinuteOfRecord100GivesOneBeatPerAnnotatedBeat)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat", "100.atr");
    const std::filesystem::path path = testdata::File("100");
    auto recording = std::make_shared<hostrec::Recording>(hostrec::ReadWfdbRecord(path));
    ASSERT_FALSE(recording->blocks.empty());
    const std::vector<hostrec::WfdbAnnotation> annotations = hostrec::ReadWfdbAnnotations(path.string() + ".atr");

    ECGDoc& doc = Open(recording);
    doc.settings.wholeChannel = false;
    const LONG first = 360 * 60; // minute 1 to 2 at 360 Hz
    const LONG last = 360 * 120;
    data->host->SetSelection({-1, first, 0, last, 0});
    doc.RunAnalysis(true);

    const auto annotated = std::count_if(annotations.begin(), annotations.end(), [&](const hostrec::WfdbAnnotation& a) {
        return hostrec::IsBeatCode(a.code) && a.sample >= first && a.sample < last;
    });
    ASSERT_GT(annotated, 60);
    // The detector opens its run on the first candidate, which is no beat of its own.
    EXPECT_NEAR(static_cast<double>(doc.Beats().Count()), static_cast<double>(annotated), 2.0);
    EXPECT_EQ(data->comments->comments.size(), doc.Beats().Count());
    EXPECT_GT(doc.Analyser().AverageCount(), 10u);
}

} // namespace
} // namespace doctest
