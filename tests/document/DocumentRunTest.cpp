// The analysis run over the host's data: ranges, progress and cancel, out of memory, a block the host
// cannot give, first beats of blocks, the question before manual edits are lost, and the passes over the
// stored beats.
#include "DocumentHost.h"

#include "platform/win32/DebugOutput.h"

#include <algorithm>
#include <tuple>

namespace doctest {
namespace {

using Lines = std::vector<std::wstring>;

// Every SetPercent answer is within 0..100, never falls, and a finished run ends at 100.
void ExpectPercentsRise(const std::vector<LONG>& percents, bool finished)
{
    // Guards front() and back(), which must not be called on an empty vector.
    ASSERT_FALSE(percents.empty());
    // Equal neighbours count as sorted, so an indicator that stays at the same value for a step is
    // accepted.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_GE(percents.front(), 0);
    EXPECT_LE(percents.back(), 100);
    if (finished) {
        EXPECT_EQ(percents.back(), 100);
    }
}

class RunTest : public DocumentTest {};

TEST_F(RunTest, WholeChannelAnalysesEveryBlockWithProgressAndMarkers)
{
    // 8 and 6 seconds at 500 samples a second give blocks of 4000 and 3000 samples, hence the end
    // of the range at 3000 in block 1.
    ECGDoc& doc = Open(GeneratedRecording({8.0, 6.0}));
    FakeView averaging(AveragingViewKind);
    doc.AttachView(&averaging);
    doc.RunAnalysis(true);

    // The fields are first position, first block, last position and last block, with the blocks
    // counted from 0.
    EXPECT_EQ(doc.analysedRange, (AnalysedRange{0, 0, 3000, 1}));
    EXPECT_EQ(doc.analysedChannel, 0);
    ASSERT_GT(doc.Beats().Count(), 10u);
    EXPECT_GT(doc.Analyser().AverageCount(), 2u);
    // Ids start at 0 and follow the order of the list, so the next free id equals the number of
    // beats.
    EXPECT_EQ(doc.nextBeatId, static_cast<int32_t>(doc.Beats().Count()));
    for (size_t i = 0; i < doc.Beats().Count(); ++i)
        EXPECT_EQ(doc.Beats()[i].id, static_cast<int32_t>(i));
    EXPECT_EQ(doc.Beats()[doc.Beats().Count() - 1].block, 1);

    const Lines& log = Progress().lines;
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0], L"open Processing ECG \"\"");
    // The text shown to the user counts blocks from 1, while the beats and the range count from 0.
    EXPECT_EQ(log[1], L"text Block 1");
    EXPECT_NE(std::find(log.begin(), log.end(), L"text Block 2"), log.end());
    EXPECT_EQ(log[log.size() - 2], L"text Updating Views");
    EXPECT_EQ(log.back(), L"close");
    ExpectPercentsRise(Progress().percents, true);
    // About a hundred steps: 1 % of the samples each.
    EXPECT_NEAR(static_cast<double>(Progress().percents.size()), 101.0, 2.0);

    EXPECT_EQ(data->comments->comments.size(), doc.Beats().Count());
    EXPECT_GT(averaging.invalidations, 0);
    // The view lives on the stack of the test, so it has to be detached before it goes out of
    // scope.
    doc.DetachView(&averaging);
}

TEST_F(RunTest, SelectionAndStoredRangeAreAnalysedExactly)
{
    ECGDoc& doc = Open(GeneratedRecording({8.0, 6.0}));
    doc.settings.wholeChannel = false;
    // After the leading -1 come the start and the end, each as a position followed by its block.
    data->host->SetSelection({-1, 1000, 0, 2000, 1});
    doc.RunAnalysis(true);
    EXPECT_EQ(doc.analysedRange, (AnalysedRange{1000, 0, 2000, 1}));
    ASSERT_FALSE(doc.Beats().IsEmpty());
    for (const BeatMetrics& beat : doc.Beats()) {
        // Each end of the range binds only its own block: a beat at 3500 in block 0 is inside
        // although 3500 is beyond 2000, the end in block 1.
        if (beat.block == 0) {
            EXPECT_GE(beat.position, 1000.0);
        } else {
            EXPECT_LE(beat.position, 2000.0);
        }
    }

    doc.analysedRange = {0, 1, 2500, 1};
    // The stored range goes before the selection for one run only; the run itself resets the flag.
    doc.useStoredRange = true;
    doc.RunAnalysis(true);
    EXPECT_FALSE(doc.useStoredRange);
    EXPECT_EQ(doc.analysedRange, (AnalysedRange{0, 1, 2500, 1}));
    for (const BeatMetrics& beat : doc.Beats()) {
        EXPECT_EQ(beat.block, 1);
        EXPECT_LE(beat.position, 2500.0);
    }
    // The next run takes the selection again.
    doc.RunAnalysis(true);
    EXPECT_EQ(doc.analysedRange, (AnalysedRange{1000, 0, 2000, 1}));
}

TEST_F(RunTest, AnEmptySelectionClearsAndStartsNoRun)
{
    ECGDoc& doc = Open();
    doc.RunAnalysis(true);
    ASSERT_FALSE(doc.Beats().IsEmpty());
    doc.settings.wholeChannel = false;
    data->host->ClearSelection();
    // The log of the first run is dropped, so any line found later comes from the run over the
    // empty selection.
    Progress() = {};
    doc.RunAnalysis(true);
    // The earlier results and their markers go even though no new run starts.
    EXPECT_TRUE(doc.Beats().IsEmpty());
    EXPECT_EQ(doc.Analyser().AverageCount(), 0u);
    EXPECT_TRUE(Progress().lines.empty());
    EXPECT_TRUE(data->comments->comments.empty());

    // A selection whose start equals its end holds no samples and counts as empty too.
    data->host->SetSelection({-1, 500, 0, 500, 0});
    doc.RunAnalysis(true);
    EXPECT_TRUE(Progress().lines.empty());
}

TEST_F(RunTest, ACancelAtAnyStepClearsTheResultsAndStopsTheDetector)
{
    // Block 1 holds 4000 of the 7000 samples, about 57 %. With a step for each percent, the
    // cancels at 1 and 40 fall in block 1 and the one at 95 in block 2.
    for (int step : {1, 40, 95}) {
        SCOPED_TRACE(step);
        ECGDoc& doc = Open(GeneratedRecording({8.0, 6.0}));
        Progress() = {};
        Progress().cancelAtPercentCall = step;
        doc.RunAnalysis(true);
        EXPECT_TRUE(doc.Beats().IsEmpty());
        EXPECT_EQ(doc.Analyser().AverageCount(), 0u);
        EXPECT_EQ(doc.ClassStore().Count(), 0u);
        EXPECT_TRUE(data->comments->comments.empty());
        // -1 means that no channel is analysed; a finished run leaves 0 here.
        EXPECT_EQ(doc.analysedChannel, -1);
        // No block was started after the cancel.
        const Lines& log = Progress().lines;
        const auto cancel = std::find(log.begin(), log.end(), L"cancel");
        ASSERT_NE(cancel, log.end());
        // The search starts at the cancel, since at step 95 the second block has rightly been
        // announced before it.
        EXPECT_EQ(std::find(cancel, log.end(), L"text Block 2") == log.end(), true);
        EXPECT_EQ(log.back(), L"close");
        // The detector was stopped: a fresh run works in full.
        Progress() = {};
        // Resetting the progress record has also removed the cancel step, so this run can reach
        // 100.
        doc.RunAnalysis(true);
        EXPECT_FALSE(doc.Beats().IsEmpty());
        ExpectPercentsRise(Progress().percents, true);
        // Every round gets a fresh fixture. The reference doc must not be used after this point,
        // and the last SetUp is matched by the TearDown that the test framework calls itself.
        TearDown();
        document = nullptr;
        data = nullptr;
        SetUp();
    }
}

TEST_F(RunTest, AnyAnswerButGoOnCancelsAndNoIndicatorNeverCancels)
{
    ECGDoc& doc = Open();
    Progress().cancelAtPercentCall = 3;
    // The run does not look for one particular cancel code: a failure such as E_FAIL stops it as
    // well.
    Progress().cancelAnswer = E_FAIL;
    doc.RunAnalysis(true);
    EXPECT_TRUE(doc.Beats().IsEmpty());

    Progress() = {};
    // The host then supplies no progress indicator, and the run has to go through without one.
    Progress().makeIndicators = false;
    doc.RunAnalysis(true);
    EXPECT_FALSE(doc.Beats().IsEmpty());
    EXPECT_GT(doc.Analyser().AverageCount(), 0u);
}

TEST_F(RunTest, OutOfMemoryClearsTellsTheUserAndFinishes)
{
    ECGDoc& doc = Open(GeneratedRecording({8.0, 6.0}));
    FakeView averaging(AveragingViewKind);
    doc.AttachView(&averaging);
    data->badAllocAtRead = 5;
    std::wstring debugText;
    // The sink holds a reference to the local string, so it is taken out again right after the
    // run, before the string can go out of scope.
    platform::SetDebugOutputSink([&](const std::wstring& text) { debugText += text; });
    std::vector<platform::MessageBoxRequest> boxes;
    Lines logAtBox;
    platform::ScopedMessageBoxResponder responder([&](const platform::MessageBoxRequest& box) {
        boxes.push_back(box);
        // A copy of the log at the moment the box appears. The log after the run could not show
        // whether the indicator closed before or after the message.
        logAtBox = Progress().lines;
        return IDOK;
    });
    doc.RunAnalysis(true);
    platform::SetDebugOutputSink({});
    EXPECT_EQ(debugText, L"Cardivue ran out of memory\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Out of Memory");
    EXPECT_EQ(boxes[0].caption, L"Cardivue");
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_ICONEXCLAMATION));
    // The indicator was closed before the message.
    ASSERT_FALSE(logAtBox.empty());
    EXPECT_EQ(logAtBox.back(), L"close");
    EXPECT_TRUE(doc.Beats().IsEmpty());
    EXPECT_EQ(doc.Analyser().AverageCount(), 0u);
    // The failing read belongs to the first block, so the second one must not be announced.
    EXPECT_EQ(std::count(Progress().lines.begin(), Progress().lines.end(), L"text Block 2"), 0);
    EXPECT_GT(averaging.invalidations, 0);
    doc.DetachView(&averaging);
}

TEST_F(RunTest, ABlockWithoutDataEndsTheRunWithTheBeatsFoundSoFar)
{
    auto recording = GeneratedRecording({8.0, 6.0, 6.0});
    // The middle block loses its samples while the third keeps them. No beat may come from the
    // third, because the run ends at the gap and does not skip it.
    recording->blocks[1].channels[0].samples.clear();
    ECGDoc& doc = Open(recording);
    doc.RunAnalysis(true);
    ASSERT_FALSE(doc.Beats().IsEmpty());
    for (const BeatMetrics& beat : doc.Beats())
        EXPECT_EQ(beat.block, 0);
    EXPECT_GT(doc.Analyser().AverageCount(), 0u);
    // The range still names the last block asked for, not the block where the run stopped.
    EXPECT_EQ(doc.analysedRange.lastBlock, 2);
    // The beats found before the gap keep their markers, unlike after a cancel.
    EXPECT_EQ(data->comments->comments.size(), doc.Beats().Count());
    EXPECT_EQ(Progress().lines.back(), L"close");
}

TEST_F(RunTest, EveryWayOutOfARunLetsGoOfTheHostsReaders)
{
    auto withGap = GeneratedRecording({8.0, 6.0, 6.0});
    withGap->blocks[1].channels[0].samples.clear();
    const struct {
        const char* name;
        std::shared_ptr<hostrec::Recording> recording;
        int cancelAt;
        int badAllocAt;
    } cases[] = {
        {"finished", GeneratedRecording({8.0, 6.0}), 0, 0},
        {"cancelled", GeneratedRecording({8.0, 6.0}), 30, 0},
        {"out of memory", GeneratedRecording({8.0, 6.0}), 0, 4},
        {"block without data", withGap, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ECGDoc& doc = Open(c.recording);
        // Counted after Open, since the host's data holds the recording too. A reader left behind
        // by the run would keep the count above this number.
        const long held = c.recording.use_count();
        // 0 switches the cancel or the failing read off, so each case leaves the run in one way
        // only.
        Progress().cancelAtPercentCall = c.cancelAt;
        data->badAllocAtRead = c.badAllocAt;
        // Answers the message of the out-of-memory case; the other cases do not need it.
        platform::ScopedMessageBoxResponder ok([](const platform::MessageBoxRequest&) { return IDOK; });
        doc.RunAnalysis(true);
        EXPECT_EQ(c.recording.use_count(), held);
        TearDown();
        document = nullptr;
        data = nullptr;
        SetUp();
    }
}

TEST_F(RunTest, FirstBeatsOfBlocksAreListedButNeitherClassifiedNorAveraged)
{
    ECGDoc& doc = Open(GeneratedRecording({8.0, 6.0}));
    doc.RunAnalysis(true);
    std::vector<int32_t> firstIds;
    // No beat has block -1, so the first beat of the list already counts as the start of a block.
    int32_t block = -1;
    for (const BeatMetrics& beat : doc.Beats()) {
        if (beat.block != block) {
            EXPECT_EQ(beat.beatClass, BeatMetrics::FirstInBlock) << beat.id;
            firstIds.push_back(beat.id);
            block = beat.block;
        } else {
            EXPECT_NE(beat.beatClass, BeatMetrics::FirstInBlock) << beat.id;
        }
    }
    ASSERT_EQ(firstIds.size(), 2u);
    // The two first beats, one for each block, are missing from the class store; all the others
    // are in it.
    EXPECT_EQ(doc.ClassStore().Count(), doc.Beats().Count() - 2);
    // No average may consist of a first beat alone, that is, begin and end with its id.
    for (const AveragedBeat& average : doc.Analyser().Averages())
        for (int32_t id : firstIds)
            EXPECT_FALSE(average.firstBeat == id && average.lastBeat == id);
}

TEST_F(RunTest, AnAveragingViewBeyondTheNewAveragesMovesToTheLast)
{
    ECGDoc& doc = Open();
    FakeView averaging(AveragingViewKind);
    doc.AttachView(&averaging);
    // Far beyond any average the short recording can give, so the run has to move it. With 5
    // averages it would end at 4.
    doc.currentAverage = 1000;
    doc.RunAnalysis(true);
    EXPECT_EQ(doc.currentAverage, static_cast<int32_t>(doc.Analyser().AverageCount()) - 1);
    doc.DetachView(&averaging);
}

// Edits the T end of the first average so that the analyser holds a manual edit.
void EditFirstAverage(ECGDoc& doc)
{
    const AveragedBeat& average = doc.Analyser().GetAverage(0);
    // Only a finished average has fiducial points to edit. The time is read from it before the
    // edit changes it.
    ASSERT_EQ(average.state, AveragedBeat::Analysed);
    const double time = average.points[AveragedBeat::TEnd].time + 0.004;
    ASSERT_TRUE(doc.Analyser().EditFiducialPoint(0, BeatAnalyser::PointIdTEnd, false, time));
}

TEST_F(RunTest, AnalyseAsksBeforeManualEditsAreLost)
{
    ECGDoc& doc = Open();
    doc.RunAnalysis(true);
    EditFirstAverage(doc);
    const size_t beats = doc.Beats().Count();

    // Cancel has to come first: it keeps the edit, so the second round still has something to ask
    // about. After OK the edit is gone.
    for (int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        std::vector<platform::MessageBoxRequest> boxes;
        platform::ScopedMessageBoxResponder responder([&](const platform::MessageBoxRequest& box) {
            boxes.push_back(box);
            return answer;
        });
        // Reset in each round, so the flag shows what this call did and not what the round before
        // left.
        doc.dirty = false;
        doc.AnalyzeConfirmed();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  L"You have manually edited parameters in the Averaging View.\n\nThis action will erase those edits.");
        EXPECT_EQ(boxes[0].caption, L"Cardivue");
        EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_OKCANCEL | MB_ICONEXCLAMATION));
        EXPECT_EQ(doc.Analyser().IsEdited(0), answer == IDCANCEL);
        EXPECT_EQ(doc.dirty, answer == IDOK);
        // The number of beats is the same after both answers: Cancel leaves the results alone, and
        // OK analyses the same data again.
        EXPECT_EQ(doc.Beats().Count(), beats);
    }
    // Without edits nothing is asked.
    platform::ScopedMessageBoxResponder never([](const platform::MessageBoxRequest&) -> int {
        ADD_FAILURE() << "asked without edits";
        return IDCANCEL;
    });
    // The OK of the last round has erased the edit, so this call must run without a question.
    doc.AnalyzeConfirmed();
}

TEST_F(RunTest, LimitsFollowOnlyRangesThatHaveSeenABeat)
{
    ECGDoc& doc = Open();
    ASSERT_TRUE(doc.settings.limits.acceptAllFormFactorRR);
    const ClassifierLimits before = doc.settings.limits;
    // No run has taken place, so the ranges are still empty. The limits stay as they were, and the
    // document is neither marked as changed nor attached to the host.
    doc.FitLimitsToRanges(true);
    EXPECT_FALSE(ClassifierLimits::Differ(before, doc.settings.limits));
    EXPECT_FALSE(doc.dirty);
    EXPECT_FALSE(doc.attachedToHost);

    // With false the run still fits the limits but does not record the change; the dirty flag is
    // checked for this below.
    doc.RunAnalysis(false);
    const ObservedRange& rr = doc.ClassStore().RRRange();
    // The limits leave a margin around what was seen: RR values from 0.8 to 1.0 give a minimum of
    // 0.72 and a maximum of 1.05. The comparison is exact, so the conversion to double has to come
    // before the multiplication.
    EXPECT_EQ(doc.settings.limits.rrMax, static_cast<double>(rr.max) * 1.05);
    EXPECT_EQ(doc.settings.limits.rrMin, static_cast<double>(rr.min) * 0.9);
    EXPECT_EQ(doc.settings.limits.noiseMax, static_cast<double>(doc.ClassStore().NoiseRange().max) * 1.05);
    EXPECT_FALSE(doc.dirty); // the run did not ask to record the change
    // Moves one limit away from its fitted value. Without a difference the second fit would have
    // nothing to record.
    doc.settings.limits.rrMax = 99.0;
    doc.FitLimitsToRanges(true);
    EXPECT_TRUE(doc.dirty);
    EXPECT_TRUE(doc.attachedToHost);
}

TEST_F(RunTest, ReaveragingGivesTheRunsAveragesAlsoWhenTheRangeEndsInsideABlock)
{
    for (AveragingMode mode : {AveragingMode::ByBlock, AveragingMode::ByTime, AveragingMode::ByBeats}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ECGDoc& doc = Open(GeneratedRecording({8.0, 6.0}));
        doc.settings.averagingMode = mode;
        // Set for all three modes, though it matters only to averaging by time.
        doc.settings.averagingTime = 2.0;
        doc.settings.wholeChannel = false;
        // The range ends at 2200 of the 3000 samples in block 1, so the last average is closed by
        // the end of the range and not by the end of a block.
        data->host->SetSelection({-1, 0, 0, 2200, 1});
        doc.RunAnalysis(true);
        // State, first beat, last beat and number of beats used are enough to tell whether the
        // beats were grouped in the same way.
        std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> run;
        for (const AveragedBeat& a : doc.Analyser().Averages())
            run.emplace_back(a.state, a.firstBeat, a.lastBeat, a.beatsUsed);
        // Two empty lists would compare equal and prove nothing.
        ASSERT_FALSE(run.empty());
        doc.Reaverage();
        std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> again;
        for (const AveragedBeat& a : doc.Analyser().Averages())
            again.emplace_back(a.state, a.firstBeat, a.lastBeat, a.beatsUsed);
        EXPECT_EQ(again, run);
        TearDown();
        document = nullptr;
        data = nullptr;
        SetUp();
    }
}

TEST_F(RunTest, ReclassifyingUsesTheStoredMetricsAndRewritesTheMarkers)
{
    ECGDoc& doc = Open();
    doc.RunAnalysis(true);
    const size_t classified = doc.ClassStore().Count();
    // Drops the calls of the run, so the log holds only what the reclassification does.
    data->comments->log.clear();
    // While all values are accepted, the RR limit below has no effect.
    doc.settings.limits.acceptAllFormFactorRR = false;
    doc.settings.limits.rrMin = 100.0; // rejects every beat by RR
    const int readsBefore = data->reads;
    doc.Reclassify();
    // No new read from the host: the classes come from the metrics stored with each beat.
    EXPECT_EQ(data->reads, readsBefore);
    EXPECT_EQ(doc.ClassStore().Count(), classified);
    // First beats of blocks keep their class whatever the limits are; every other beat ends in one
    // of the rejected classes.
    for (const BeatMetrics& beat : doc.Beats())
        EXPECT_TRUE(beat.beatClass == BeatMetrics::FirstInBlock || beat.beatClass >= BeatMetrics::RejectedFormFactorRR);
    // The old markers are removed by their kind before the new ones are written. The log has a
    // single add between begin and end, however many beats there are.
    const Lines calls{L"remove " + std::to_wstring(ECGDoc::GetBeatMarkerKind()), L"begin", L"add", L"end"};
    EXPECT_EQ(data->comments->log, calls);
}

} // namespace
} // namespace doctest
