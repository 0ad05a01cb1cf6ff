// The whole analysis over a real recording, driven the way the document drives it block by block:
// detector settings as six-digit text, Start, Step in 1 % steps taking the queued beats after each, every
// beat but the block's first read from the host, classified and averaged, the group end checked at the
// block's end. The fiducial results of the averages must be those of a normal adult ECG.
#include "AnalysisRun.h"

#include "analysis/AveragedBeat.h"
#include "analysis/BeatAnalyser.h"
#include "analysis/BeatClassStore.h"
#include "analysis/BeatDetector.h"
#include "analysis/DerivedCounts.h"
#include "analysis/ParameterKinds.h"
#include "analysis/PlexaBuffer.h"
#include "analysis/Statistics.h"
#include "host/calc/HostCalcClass.h"
#include "host/recording/WfdbRecord.h"
#include "tests/common/RecordingData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

double MedianOf(std::vector<float> values)
{
    return values.empty() ? std::numeric_limits<double>::quiet_NaN() : Median(values);
}

TEST(Pipeline, Record100AveragesGiveAdultIntervals)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    const std::filesystem::path path = testdata::File("100");

    auto recording = std::make_shared<hostrec::Recording>(hostrec::ReadWfdbRecord(path));
    ASSERT_FALSE(recording->blocks.empty());
    ASSERT_EQ(hostcalc::RegisterChannelCalcService(GetClassRegistry(), GetChannelCalcInterfaceKey()), S_OK);

    AnalysisRun p(recording);
    // Lead V5 (the second signal). On MLII of this record the T wave is small and returns to the T-P level
    // only 0.45-0.50 s after R, beyond the Human preset's 0.4 s window, so its QT is rarely found there.
    p.context.settings.channel = 1;
    ASSERT_EQ(p.context.settings.averagingMode, AveragingMode::ByBeats);
    p.Block(*recording, 0);
    if (HasFatalFailure())
        return;

    // Only the block's first beat stays out of classification, and the beat list is in detection order.
    const BeatList& beats = p.context.beats;
    ASSERT_GT(beats.Count(), 2200u);
    EXPECT_EQ(beats[0].beatClass, BeatMetrics::FirstInBlock);
    for (std::size_t i = 0; i < beats.Count(); ++i) {
        ASSERT_EQ(beats[i].id, static_cast<int32_t>(i));
        if (i > 0) {
            ASSERT_NE(beats[i].beatClass, BeatMetrics::FirstInBlock) << "beat " << i;
            ASSERT_GT(beats[i].position, beats[i - 1].position) << "beat " << i;
        }
    }
    EXPECT_EQ(p.store.TotalCount(), static_cast<int32_t>(beats.Count() - 1));

    // Groups of four beats; a group short of its beats at the block's end stays open.
    const std::size_t averaging = static_cast<std::size_t>(p.context.settings.averagingBeats);
    const std::size_t averageCount = p.analyser.AverageCount();
    EXPECT_EQ(averageCount, (beats.Count() - 1 + averaging - 1) / averaging);

    std::vector<float> qt;
    std::vector<float> qrs;
    std::vector<float> pr;
    std::size_t analysed = 0;
    std::size_t analysedWithQT = 0;
    for (const AveragedBeat& average : p.analyser.Averages()) {
        if (average.state != AveragedBeat::Analysed)
            continue;
        ++analysed;
        const double q = ParameterKinds::QTInterval(average);
        const double w = ParameterKinds::QRSInterval(average);
        const double r = ParameterKinds::PRInterval(average);
        if (!std::isnan(q)) {
            ++analysedWithQT;
            qt.push_back(static_cast<float>(q));
        }
        if (!std::isnan(w))
            qrs.push_back(static_cast<float>(w));
        if (!std::isnan(r))
            pr.push_back(static_cast<float>(r));
    }
    const double medianQT = MedianOf(qt);
    const double medianQRS = MedianOf(qrs);
    const double medianPR = MedianOf(pr);
    std::printf("record 100: %zu beats, %d good, %zu averages, %zu analysed (%zu with QT); median QT %.4f s "
                "(%zu), QRS %.4f s (%zu), PR %.4f s (%zu)\n",
                beats.Count(), p.store.GoodCount(), averageCount, analysed, analysedWithQT, medianQT, qt.size(),
                medianQRS, qrs.size(), medianPR, pr.size());

    EXPECT_GE(static_cast<double>(analysedWithQT), 0.9 * static_cast<double>(averageCount));
    EXPECT_GE(medianQRS, 0.06);
    EXPECT_LE(medianQRS, 0.12);
    EXPECT_GE(medianPR, 0.12);
    EXPECT_LE(medianPR, 0.22);
    EXPECT_GE(medianQT, 0.33);
    EXPECT_LE(medianQT, 0.45);
}

} // namespace
