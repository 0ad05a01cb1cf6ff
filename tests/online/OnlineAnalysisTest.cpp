// Online analysis while the host samples: the same beats, averages and results as a run over the finished
// recording, the contiguity check before sampling, and blocks that are not analysed.
#include "OnlineHost.h"

#include "document/TableViewData.h"
#include "platform/win32/DebugOutput.h"
#include "tests/common/RecordingData.h"

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace onlinetest {
namespace {

// Plays recordings into a document through a SamplingSession and checks what the document builds
// up as the data arrives. The session leads the order of calls: Start, BeginBlock, batches of
// samples, EndBlock, Stop. The document answers by extending its beats, its averages and
// analysedRange. The first tests require the outcome to equal an offline RunAnalysis over the same
// data. The later ones cover when sampling may start, blocks that are passed over, what the views
// see, host statuses and a failed allocation.
std::string ResultsText(const ECGDoc& doc, const std::string& tag)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("online-" + tag + "-" + std::to_string(getpid()) + ".txt");
    EXPECT_TRUE(doc.Analyser().DumpText(path));
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(path);
    return text;
}

void ExpectSameBeats(const BeatList& online, const BeatList& offline)
{
    // The loop below is bounded by the offline list alone, so the counts must agree first or a
    // would run past the end of the online list.
    ASSERT_EQ(online.Count(), offline.Count());
    auto a = online.begin();
    for (auto b = offline.begin(); b != offline.end(); ++a, ++b) {
        SCOPED_TRACE("beat " + std::to_string(b->id));
        EXPECT_EQ(a->id, b->id);
        EXPECT_EQ(a->block, b->block);
        EXPECT_EQ(a->position, b->position);
        EXPECT_EQ(a->rr, b->rr);
        // Values are compared for equality and not within a tolerance: delivering the data in
        // batches must not change the result at all.
        EXPECT_EQ(a->formFactor, b->formFactor);
        EXPECT_EQ(a->activity, b->activity);
        EXPECT_EQ(a->noise, b->noise);
        EXPECT_EQ(a->beatClass, b->beatClass);
    }
}

void ExpectSameAverages(const BeatAnalyser& online, const BeatAnalyser& offline)
{
    // Both lists are indexed with the offline count, so the sizes have to match before the loop. A
    // failure here leaves this helper only, and the caller goes on to its other comparisons.
    ASSERT_EQ(online.AverageCount(), offline.AverageCount());
    for (size_t i = 0; i < offline.AverageCount(); ++i) {
        SCOPED_TRACE("average " + std::to_string(i));
        const AveragedBeat& a = online.Averages()[i];
        const AveragedBeat& b = offline.Averages()[i];
        EXPECT_EQ(a.state, b.state);
        EXPECT_EQ(a.firstBeat, b.firstBeat);
        EXPECT_EQ(a.lastBeat, b.lastBeat);
        EXPECT_EQ(a.beatsUsed, b.beatsUsed);
        EXPECT_EQ(a.rrSum, b.rrSum);
        EXPECT_EQ(a.block, b.block);
        EXPECT_EQ(a.waveform, b.waveform);
        EXPECT_EQ(a.windowMax, b.windowMax);
        EXPECT_EQ(a.windowMin, b.windowMin);
    }
}

// The offline run over the finished recording and the online analysis while it is sampled, compared.
void ExpectOnlineEqualsOffline(const ECGDoc& offline, const ECGDoc& online)
{
    ExpectSameBeats(online.Beats(), offline.Beats());
    ExpectSameAverages(online.Analyser(), offline.Analyser());
    EXPECT_EQ(online.analysedRange, offline.analysedRange);
    // The dumped text is compared as well, so a difference in the written results shows even where
    // the beats and averages agree.
    EXPECT_EQ(ResultsText(online, "online"), ResultsText(offline, "offline"));
}

class OnlineEqualsOfflineTest : public OnlineTest {
protected:
    // Runs both analyses of source, sampled in batches of updateInterval ms.
    void Compare(const std::shared_ptr<hostrec::Recording>& source, LONG updateInterval)
    {
        // The order of opening matters: the offline document comes first and the online one
        // second, which is why the session below is given Host(1).
        ECGDoc& offline = Open(source);
        offline.RunAnalysis(false);
        // At least two averages are needed, so that the comparison covers the step from one
        // average to the next.
        ASSERT_GT(offline.Analyser().AverageCount(), 1u);

        ECGDoc& online = OpenSampling(*source);
        hostrec::SamplingSession session(Host(1), source, {updateInterval, false});
        ASSERT_TRUE(session.Run());
        EXPECT_FALSE(online.sampling);
        ExpectOnlineEqualsOffline(offline, online);
    }
};

TEST_F(OnlineEqualsOfflineTest, Record100InTwoHundredMillisecondBatches)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    const auto source = Record100({100.0, 80.0});
    Compare(source, 0);
    // The first beat of each block opens it in both: numbered and listed, neither classified nor averaged.
    std::vector<int32_t> firstOfBlock;
    // No block has the number -1, so the first beat of block 0 already counts as a change of
    // block.
    int32_t block = -1;
    for (const BeatMetrics& beat : documents[1]->Beats()) {
        // Only the beat at a change of block is collected. Two blocks must therefore give exactly
        // two entries.
        if (beat.block != block)
            firstOfBlock.push_back(beat.beatClass);
        block = beat.block;
    }
    EXPECT_EQ(firstOfBlock, (std::vector<int32_t>{BeatMetrics::FirstInBlock, BeatMetrics::FirstInBlock}));
}

TEST_F(OnlineEqualsOfflineTest, AnyBatchSizeGivesTheSameAnalysis)
{
    // One sample per call, an odd batch and whole seconds: the detector never sees a beat early.
    for (LONG interval : {2, 37, 1000}) {
        SCOPED_TRACE("batches of " + std::to_string(interval) + " ms");
        Compare(GeneratedRecording({6.0, 5.0}), interval);
        // Each interval needs a new fixture state, because Compare takes the second host for the
        // online document; without the reset, the next round would play to the host of the round
        // before. The last SetUp leaves a state for the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(OnlineTest, NewDataStepsTheDetectorOnlyAsFarAsEveryBeatWindowIsDelivered)
{
    const auto source = GeneratedRecording({8.0});
    ECGDoc& doc = OpenSampling(*source);
    hostrec::SamplingSession session(Host(), source, {100, false});
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.BeginBlock());
    // window.after is the number of samples needed behind a beat's position. With 200, for
    // example, a beat at 1000 may not be listed until 1200 samples have arrived.
    const ECGDoc::BeatWindow window = doc.GetBeatWindow(0);
    size_t delivered = 0;
    bool sawBeats = false;
    // Deliver returns how many samples it passed on, and 0 ends the loop. The beats are checked
    // after every batch, since a beat listed too early would look correct once the rest had
    // arrived.
    while (const size_t n = session.Deliver(session.BatchSamples())) {
        delivered += n;
        for (const BeatMetrics& beat : doc.Beats()) {
            sawBeats = true;
            EXPECT_LE(static_cast<size_t>(beat.position) + static_cast<size_t>(window.after), delivered)
                << "beat " << beat.id << " averaged before its window arrived";
        }
    }
    // Without a beat during delivery, the loop above would have checked nothing.
    EXPECT_TRUE(sawBeats);
    // Taken before the block ends, so the growth can only come from EndBlock.
    const size_t beforeEnd = doc.Beats().Count();
    session.EndBlock();
    // The end of the block releases the beats held back near it.
    EXPECT_GT(doc.Beats().Count(), beforeEnd);
    EXPECT_EQ(doc.analysedRange, (AnalysedRange{0, 0, static_cast<int32_t>(delivered), 0}));
}

// --- The start of sampling ---

struct StartCase {
    const char* name;
    bool online;
    // -1 places the analysis end one sample before the data's end, 1 one sample behind it.
    int32_t lastPositionOffset; // analysis end relative to the data's end
    int32_t lastBlockOffset;
    bool mayStart;
};

class QueryStartTest : public OnlineTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(QueryStartTest, AppendsOnlyToAnAnalysisThatEndsWhereTheDataEnds)
{
    const StartCase& c = GetParam();
    ECGDoc& doc = Open(GeneratedRecording({4.0, 4.0}));
    doc.RunAnalysis(false);
    ASSERT_FALSE(doc.Beats().IsEmpty());
    // Positions count within a block: two blocks of 2000 samples end at position 2000 of block 1,
    // not at 4000.
    ASSERT_EQ(doc.analysedRange, (AnalysedRange{0, 0, 2000, 1}));
    // Moves only the recorded end of the analysis and leaves the beats and the data as they are.
    // An offset of -1 gives 1999, a gap of one sample before the data's end.
    doc.analysedRange.lastPosition += c.lastPositionOffset;
    doc.analysedRange.lastBlock += c.lastBlockOffset;
    doc.onlineAnalysis = c.online;

    KVT::IKVTString* message = nullptr;
    // Starts as a refusal, so permission has to be written by the call.
    VARIANT_BOOL mayStart = VARIANT_FALSE;
    EXPECT_EQ(doc.QueryStartSampling(&message, &mayStart), S_OK);
    EXPECT_EQ(mayStart, c.mayStart ? VARIANT_TRUE : VARIANT_FALSE);
    if (c.mayStart) {
        EXPECT_EQ(message, nullptr);
    } else {
        EXPECT_EQ(doctest::Wide(message), L"When in Online Mode, Cardivue can only append to existing data if a "
                                          L"contiguous region will be formed.  Currently there is a gap between "
                                          L"the last existing data point analyzed and what would be appended.  "
                                          L"Therefore online analysis cannot proceed.");
    }
    // A refusal hands out a string that the caller has to release. When sampling may start, the
    // pointer stays null.
    if (message != nullptr)
        message->Release();
}

// The end must match exactly: one sample short, one too many and an earlier block are all refused.
// The last case has the same gap as the second but is allowed, because the check applies only
// while online analysis is on.
INSTANTIATE_TEST_SUITE_P(Cases, QueryStartTest,
                         ::testing::Values(StartCase{"EndsAtTheDataEnd", true, 0, 0, true},
                                           StartCase{"OneSampleMissing", true, -1, 0, false},
                                           StartCase{"OneSampleExtra", true, 1, 0, false},
                                           StartCase{"EndsInAnEarlierBlock", true, 0, -1, false},
                                           StartCase{"GapWithOnlineAnalysisOff", false, -1, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnlineTest, WithoutAnAnalysisSamplingMayAlwaysStart)
{
    // The document has data but RunAnalysis is not called, so there is no analysis end from which
    // a gap could be measured.
    ECGDoc& doc = Open(GeneratedRecording({4.0}));
    doc.onlineAnalysis = true;
    KVT::IKVTString* message = nullptr;
    VARIANT_BOOL mayStart = VARIANT_FALSE;
    EXPECT_EQ(doc.QueryStartSampling(&message, &mayStart), S_OK);
    EXPECT_EQ(mayStart, VARIANT_TRUE);
    EXPECT_EQ(message, nullptr);
}

TEST_F(OnlineTest, AGapAfterTheAnalysisIsRefusedAndTheHostShowsWhy)
{
    // Online analysis of one block, switched off for the next, on again: the data no longer ends where
    // the analysis does.
    const auto source = GeneratedRecording({5.0, 5.0, 5.0});
    ECGDoc& doc = OpenSampling(*source);
    hostrec::SamplingSession session(Host(), source);
    // One session is started and stopped for each block in turn, and each start continues with the
    // next block of the source.
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.PlayBlock());
    session.Stop();
    const AnalysedRange afterFirst = doc.analysedRange;
    EXPECT_EQ(afterFirst, (AnalysedRange{0, 0, 2500, 0}));
    const size_t beats = doc.Beats().Count();

    // The second block is still recorded while online analysis is off, but the range and the beats
    // must stay where the first block left them.
    doc.onlineAnalysis = false;
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.PlayBlock());
    session.Stop();
    EXPECT_EQ(doc.analysedRange, afterFirst);
    EXPECT_EQ(doc.Beats().Count(), beats);

    doc.onlineAnalysis = true;
    MessageBoxLog boxes;
    // The analysis ends at 2500 in block 0 and the data at 2500 in block 1. The positions are
    // equal, so it is the block number that reveals the gap.
    EXPECT_FALSE(session.Start());
    EXPECT_FALSE(doc.sampling);
    // The user is told once, and the session keeps the same text as its refusal.
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].rfind(L"When in Online Mode, Cardivue can only append", 0), 0u);
    EXPECT_EQ(session.Refusal(), boxes.texts[0]);
}

TEST_F(OnlineTest, SamplingContinuesAnAnalysisThatEndsAtTheDataEnd)
{
    const auto source = GeneratedRecording({5.0, 5.0});
    ECGDoc& doc = OpenSampling(*source);
    // Each block is wrapped in a recording of its own, so the second one arrives through a new
    // start of sampling and has to pass the contiguity check, unlike a further block of a running
    // session.
    hostrec::SamplingSession first(Host(), std::make_shared<hostrec::Recording>(hostrec::Recording{
                                                   L"", L"", 0.0, {source->blocks[0]}}));
    ASSERT_TRUE(first.Run());
    const size_t beats = doc.Beats().Count();
    hostrec::SamplingSession second(Host(), std::make_shared<hostrec::Recording>(hostrec::Recording{
                                                    L"", L"", 0.0, {source->blocks[1]}}));
    ASSERT_TRUE(second.Run());
    EXPECT_GT(doc.Beats().Count(), beats);
    // The block is the first of its own recording but the second in the document, so it is counted
    // as block 1. The range still begins at the start of block 0.
    EXPECT_EQ(doc.analysedRange, (AnalysedRange{0, 0, 2500, 1}));
    EXPECT_EQ(doc.Beats().At(doc.Beats().Count() - 1).block, 1);
}

// --- Blocks that are not analysed ---

struct SkippedCase {
    const char* name;
    bool appendBlock; // the host has the block (else no reader or data object can be had)
    SHORT channelInBlock;
    // What BlockStarted is expected to answer for this case.
    HRESULT started;
};

class SkippedBlockTest : public OnlineTest, public ::testing::WithParamInterface<SkippedCase> {};

TEST_P(SkippedBlockTest, IsCountedButNeitherAnalysedNorAddedToTheRange)
{
    const SkippedCase& c = GetParam();
    const auto source = GeneratedRecording({4.0, 4.0});
    ECGDoc& doc = OpenSampling(*source);
    // The first block is analysed in the normal way, which gives a range and beats that the
    // skipped block could disturb.
    hostrec::SamplingSession session(Host(), std::make_shared<hostrec::Recording>(hostrec::Recording{
                                                 L"", L"", 0.0, {source->blocks[0]}}));
    ASSERT_TRUE(session.Run());
    const AnalysedRange range = doc.analysedRange;
    const size_t beats = doc.Beats().Count();
    ASSERT_GT(beats, 0u);

    if (c.appendBlock)
        Host().GetRecording()->blocks.push_back(source->blocks[1]);
    Host().SetLastBlockAnnounced(c.appendBlock);
    // The sink methods are called by hand, in the order of a sampling run, so that the test can
    // choose the channel flag and whether the host has the block.
    ASSERT_EQ(doc.SamplingStarted(0), S_OK);
    EXPECT_EQ(doc.BlockStarted(0, 0, 0.002, 0, 0, 0, 0, 0, 0, 0, c.channelInBlock), c.started);
    Host().SetLastBlockAnnounced(false);
    // The skipped block still takes its number, so that later blocks keep theirs in step with the
    // recording.
    EXPECT_EQ(doc.currentBlock, 1);
    // Data, end and stop are answered with S_OK even after a failed start of the block, and have
    // no effect on the analysis.
    EXPECT_EQ(doc.DataAdded(2000), S_OK);
    EXPECT_EQ(doc.BlockEnded(0, 0), S_OK);
    EXPECT_EQ(doc.SamplingStopped(0), S_OK);
    EXPECT_EQ(doc.Beats().Count(), beats);
    EXPECT_EQ(doc.analysedRange, range);
    EXPECT_FALSE(doc.onlineBlockOpen);
}

// A channel that is not recorded in the block is no error, so BlockStarted answers S_OK. In the
// second case the channel is announced but the host has no such block, and the answer is E_FAIL.
INSTANTIATE_TEST_SUITE_P(Cases, SkippedBlockTest,
                         ::testing::Values(SkippedCase{"ChannelNotInBlock", true, 0, S_OK},
                                           SkippedCase{"NoReaderOrDataObject", false, VARIANT_TRUE, E_FAIL}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnlineTest, AFailedFirstBlockDoesNotStartTheRange)
{
    ECGDoc& doc = OpenSampling(*GeneratedRecording({4.0}));
    EXPECT_EQ(doc.BlockStarted(0, 0, 0.002, 0, 0, 0, 0, 0, 0, 0, VARIANT_TRUE), E_FAIL);
    EXPECT_EQ(doc.DataAdded(2000), S_OK);
    EXPECT_EQ(doc.BlockEnded(0, 0), S_OK);
    // The range must equal a default one. Taking in the 2000 announced samples would claim an
    // analysis that did not take place.
    EXPECT_EQ(doc.analysedRange, AnalysedRange{});
}

// --- Sampling stops ---

// An open last average is held back from the views while sampling. When sampling stops it is listed as
// after an offline run: the views that list averages are updated at once and the table has its row.
// When the block's end already closed the last average, stopping changes nothing they show.
TEST_F(OnlineTest, StoppingListsAnOpenLastAverageAtOnce)
{
    struct Case {
        const char* name;
        AveragingMode mode;
        // Whether the last average is still open after the end of the block, before sampling
        // stops.
        bool lastOpen;
    };
    const Case cases[] = {
        {"a short group of beats stays open", AveragingMode::ByBeats, true},
        {"the block's end closes the last average", AveragingMode::ByBlock, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = GeneratedRecording({21.0});
        ECGDoc& doc = OpenSampling(*source);
        doc.settings.averagingMode = c.mode;
        doc.settings.averagingBeats = 4;
        doctest::FakeView table(TableViewKind);
        doctest::FakeView rr(RRViewKind);
        doctest::FakeView classifier(ClassifierViewKind);
        for (doctest::FakeView* view : {&table, &rr, &classifier})
            doc.AttachView(view);
        // Each round opens another document with its own host, so the newest host is the one that
        // belongs to doc.
        hostrec::SamplingSession session(Host(hosts.size() - 1), source);
        ASSERT_TRUE(session.Start());
        ASSERT_TRUE(session.BeginBlock());
        while (session.DeliverBatch()) {
        }
        session.EndBlock();
        const int averages = static_cast<int>(doc.Analyser().AverageCount());
        ASSERT_GT(averages, 0);
        // Makes sure the recording really produces the case described. Otherwise the expected row
        // counts and updates would belong to the other case.
        ASSERT_EQ(doc.Analyser().Averages().back().state == AveragedBeat::Open, c.lastOpen);
        int rows = 0;
        // Row 0 is the title row.
        ASSERT_EQ(doc.GetTableViewData()->GetRowCount(TableGridId::Main, &rows), S_OK);
        // With 5 averages and the last one open, the table has 1 + 5 - 1 = 5 rows now and 6 after
        // the stop. With the last one closed it has 6 both times.
        EXPECT_EQ(rows, 1 + averages - (c.lastOpen ? 1 : 0));
        // The views were already updated during sampling, so only the difference made by Stop is
        // judged.
        const int tableBefore = table.updates;
        const int rrBefore = rr.updates;
        const int classifierBefore = classifier.updates;

        session.Stop();
        ASSERT_EQ(doc.GetTableViewData()->GetRowCount(TableGridId::Main, &rows), S_OK);
        EXPECT_EQ(rows, 1 + averages);
        EXPECT_EQ(table.updates - tableBefore, c.lastOpen ? 1 : 0);
        EXPECT_EQ(rr.updates - rrBefore, c.lastOpen ? 1 : 0);
        // The classifier does not list averages, so stopping gives it no update in either case.
        EXPECT_EQ(classifier.updates, classifierBefore);
        // The views are locals of this round while the document stays open, so they have to be
        // detached before they go out of scope.
        for (doctest::FakeView* view : {&table, &rr, &classifier})
            doc.DetachView(view);
    }
}

// --- Host statuses and running out of memory ---

TEST_F(OnlineTest, AnalysisStoppedStatusClosesTheBlockAndSwitchesOnlineAnalysisOff)
{
    const auto source = GeneratedRecording({8.0});
    ECGDoc& doc = OpenSampling(*source);
    // Averages by block: the end of the block closes the last one.
    doc.settings.averagingMode = AveragingMode::ByBlock;
    hostrec::SamplingSession session(Host(), source);
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.BeginBlock());
    // Half of the 4000 samples, so the status arrives in the middle of the block.
    ASSERT_EQ(session.Deliver(2000), 2000u);
    // The average must be open here, or its closed state after the status would not show that the
    // status closed it.
    ASSERT_EQ(doc.Analyser().Averages().back().state, AveragedBeat::Open);
    session.SendStatus(OnlineData::StatusAnalysisStopped);
    EXPECT_FALSE(doc.onlineAnalysis);
    EXPECT_FALSE(doc.onlineBlockOpen);
    // The block is closed at the last delivered sample, without an EndBlock from the host.
    EXPECT_EQ(doc.analysedRange, (AnalysedRange{0, 0, 2000, 0}));
    const size_t beats = doc.Beats().Count();
    EXPECT_GT(beats, 0u);
    EXPECT_EQ(doc.Analyser().Averages().back().state, AveragedBeat::Analysed);
    // The host goes on delivering the other 2000 samples. None of them may reach the analysis or
    // extend the range.
    while (session.DeliverBatch()) {
    }
    session.Stop();
    EXPECT_EQ(doc.Beats().Count(), beats);
    EXPECT_EQ(doc.analysedRange, (AnalysedRange{0, 0, 2000, 0}));
}

TEST_F(OnlineTest, DisplayPausedStatusHoldsTheWaterfallUntilTheNextBlock)
{
    const auto source = GeneratedRecording({20.0, 20.0});
    ECGDoc& doc = OpenSampling(*source);
    doc.settings.averagingBeats = 4;
    doctest::FakeView waterfall(WaterfallViewKind);
    doctest::FakeView rr(RRViewKind);
    doc.AttachView(&waterfall);
    doc.AttachView(&rr);
    hostrec::SamplingSession session(Host(), source);
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.BeginBlock());
    session.SendStatus(OnlineData::StatusDisplayPaused);
    EXPECT_TRUE(doc.waterfallPaused);
    // Both counters are read after the pause begins, so earlier updates do not matter.
    const int waterfallBefore = waterfall.updates;
    const int rrBefore = rr.updates;
    for (int i = 0; i < 40; ++i)
        session.DeliverBatch();
    // Shows that averages were still being made during the pause. Without this, an unchanged
    // waterfall could simply mean that there was nothing new to draw.
    EXPECT_GT(rr.updates, rrBefore);
    EXPECT_EQ(waterfall.updates, waterfallBefore);
    session.EndBlock();
    // The pause ends with the block and needs no further status from the host.
    EXPECT_FALSE(doc.waterfallPaused);
    ASSERT_TRUE(session.BeginBlock());
    // Read after the second block has begun, so the later growth comes from data delivered in that
    // block.
    const int waterfallAtStart = waterfall.updates;
    while (session.DeliverBatch()) {
    }
    EXPECT_GT(waterfall.updates, waterfallAtStart);
    session.Stop();
    doc.DetachView(&waterfall);
    doc.DetachView(&rr);
}

TEST_F(OnlineTest, OutOfMemoryClearsTheAnalysisAndSwitchesOnlineAnalysisOff)
{
    const auto source = GeneratedRecording({8.0});
    auto* data = new doctest::TestDataDocument(EmptyLike(*source));
    ECGDoc& doc = Create(static_cast<IPlexaDataDocument*>(data));
    doc.onlineAnalysis = true;
    // The host plays to the sinks of its own document; the test's data document runs out of memory.
    ASSERT_EQ(data->host->RegisterSink(&doc), S_OK);
    data->badAllocAtRead = 4;
    MessageBoxLog boxes;
    {
        // The session works on the host of data, so the inner scope ends it before the sink is
        // unregistered and data is released.
        hostrec::SamplingSession session(*data->host, source);
        ASSERT_TRUE(session.Start());
        ASSERT_TRUE(session.BeginBlock());
        // Leaves the loop as soon as the document switches online analysis off, or at the end of
        // the data if that does not happen, in which case the check below fails.
        while (doc.onlineAnalysis && session.DeliverBatch()) {
        }
        EXPECT_FALSE(doc.onlineAnalysis);
        EXPECT_TRUE(doc.Beats().IsEmpty());
        // The rest of the block is delivered after the failure. The beats must stay empty and no
        // second message may appear, which the checks after the session confirm.
        while (session.DeliverBatch()) {
        }
        session.Stop();
    }
    EXPECT_TRUE(doc.Beats().IsEmpty());
    // The range is cleared together with the beats, so no analysis end remains for a later start
    // to be measured against.
    EXPECT_EQ(doc.analysedRange.lastPosition, 0);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], L"There is not enough memory for analysis to proceed.\n\nThe existing analysis has "
                              L"been cleared and Online mode disabled.");
    data->host->UnregisterSink(&doc);
    // The document keeps its reference to the data document until it goes.
    doc.Detach();
    static_cast<ICustomDocument2*>(&doc)->Release();
    // The document has just been released by hand, so its entry is removed to keep the fixture
    // from using it again.
    documents.pop_back();
    // The test's own reference goes last, after the document has given up the one it held.
    data->Release();
}

} // namespace
} // namespace onlinetest
