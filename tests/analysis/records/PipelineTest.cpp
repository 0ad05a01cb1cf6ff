// The whole analysis over a real recording, driven the way the document drives it block by block:
// detector settings as six-digit text, Start, Step in 1 % steps taking the queued beats after each, every
// beat but the block's first read from the host, classified and averaged, the group end checked at the
// block's end. The fiducial results of the averages must be those measured on each lead, to two samples.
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
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

double MedianOf(std::vector<float> values)
{
    return values.empty() ? std::numeric_limits<double>::quiet_NaN() : Median(values);
}

// What the averages of one lead of record 100 give.
struct LeadSummary {
    std::size_t averages = 0;
    std::size_t analysed = 0;
    std::size_t withQT = 0;
    double medianQT = 0.0;
    double medianQRS = 0.0;
    double medianPR = 0.0;
};

// Runs the whole analysis over signal `channel` of record 100 and checks the beat list and the groups on
// the way; fatal failures stop the caller.
LeadSummary AnalyseRecord100(int32_t channel)
{
    LeadSummary summary;
    auto recording = std::make_shared<hostrec::Recording>(hostrec::ReadWfdbRecord(testdata::File("100")));
    EXPECT_FALSE(recording->blocks.empty());
    EXPECT_EQ(hostcalc::RegisterChannelCalcService(GetClassRegistry(), GetChannelCalcInterfaceKey()), S_OK);

    AnalysisRun p(recording);
    p.context.settings.channel = channel;
    EXPECT_EQ(p.context.settings.averagingMode, AveragingMode::ByBeats);
    p.Block(*recording, 0);
    if (testing::Test::HasFatalFailure())
        return summary;

    // Only the block's first beat stays out of classification, and the beat list is in detection order.
    const BeatList& beats = p.context.beats;
    EXPECT_GT(beats.Count(), 2200u);
    EXPECT_EQ(beats[0].beatClass, BeatMetrics::FirstInBlock);
    for (std::size_t i = 1; i < beats.Count(); ++i) {
        EXPECT_NE(beats[i].beatClass, BeatMetrics::FirstInBlock) << "beat " << i;
        EXPECT_GT(beats[i].position, beats[i - 1].position) << "beat " << i;
        EXPECT_EQ(beats[i].id, static_cast<int32_t>(i));
        if (testing::Test::HasFailure())
            return summary;
    }
    EXPECT_EQ(p.store.TotalCount(), static_cast<int32_t>(beats.Count() - 1));

    // Groups of four beats; a group short of its beats at the block's end stays open.
    const std::size_t averaging = static_cast<std::size_t>(p.context.settings.averagingBeats);
    summary.averages = p.analyser.AverageCount();
    EXPECT_EQ(summary.averages, (beats.Count() - 1 + averaging - 1) / averaging);

    std::vector<float> qt;
    std::vector<float> qrs;
    std::vector<float> pr;
    for (const AveragedBeat& average : p.analyser.Averages()) {
        if (average.state != AveragedBeat::Analysed)
            continue;
        ++summary.analysed;
        const double q = ParameterKinds::QTInterval(average);
        const double w = ParameterKinds::QRSInterval(average);
        const double r = ParameterKinds::PRInterval(average);
        if (!std::isnan(q))
            qt.push_back(static_cast<float>(q));
        if (!std::isnan(w))
            qrs.push_back(static_cast<float>(w));
        if (!std::isnan(r))
            pr.push_back(static_cast<float>(r));
    }
    summary.withQT = qt.size();
    summary.medianQT = MedianOf(qt);
    summary.medianQRS = MedianOf(qrs);
    summary.medianPR = MedianOf(pr);
    std::printf("record 100, signal %d: %zu beats, %d good, %zu averages, %zu analysed (%zu with QT); median QT "
                "%.4f s (%zu), QRS %.4f s (%zu), PR %.4f s (%zu)\n",
                channel, beats.Count(), p.store.GoodCount(), summary.averages, summary.analysed, summary.withQT,
                summary.medianQT, qt.size(), summary.medianQRS, qrs.size(), summary.medianPR, pr.size());
    return summary;
}

// What each lead measures. On MLII the T wave is small and returns to the T-P level only 0.45-0.50 s
// after R, beyond the Human preset's maximum RT of 0.4 s: its T end is found there and rejected on nearly
// every average, so only a few have a QT.
struct LeadCase {
    const char* label;
    int32_t channel;
    std::size_t averages, analysed, withQT;
    double medianQT, medianQRS, medianPR; // seconds
};

void PrintTo(const LeadCase& c, std::ostream* os) { *os << c.label; }

const LeadCase Leads[] = {
    {"V5", 1, 567, 566, 564, 0.3680, 0.0806, 0.1513},
    {"MLII", 0, 568, 567, 2, 0.3291, 0.0778, 0.1772},
};

// Two samples at 360 Hz: a change to a search rule moves a median by more.
constexpr double Margin = 2.0 / 360;

class Pipeline : public testing::TestWithParam<LeadCase> {};

TEST_P(Pipeline, Record100AveragesGiveTheMeasuredIntervals)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    const LeadCase& c = GetParam();
    const LeadSummary lead = AnalyseRecord100(c.channel);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(lead.averages, c.averages);
    EXPECT_EQ(lead.analysed, c.analysed);
    EXPECT_EQ(lead.withQT, c.withQT) << "averages with a QT, of " << lead.analysed << " analysed";
    EXPECT_NEAR(lead.medianQT, c.medianQT, Margin);
    EXPECT_NEAR(lead.medianQRS, c.medianQRS, Margin);
    EXPECT_NEAR(lead.medianPR, c.medianPR, Margin);
}

INSTANTIATE_TEST_SUITE_P(Leads, Pipeline, testing::ValuesIn(Leads),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
