// The document's stored analysis across a load: what an older record leaves as it was, where the stored
// range is fitted to the recording, and what a save writes while the loaded analysis is not re-run yet.
#include "DocumentHost.h"

#include "../docstream/RecordBuilder.h"
#include "document/DocumentStream.h"
#include "platform/com/MemoryStream.h"

namespace doctest {
namespace {

using namespace docstream_test;

// A record that suits the generated human recording: its channel, the Human preset, no table layout.
RecordValues HumanRecord(int32_t beatCount, AnalysedRange range, std::vector<EditValues> edits)
{
    RecordValues v;
    v.channel = 0;
    v.wholeChannel = true;
    v.presetName = L"Human";
    v.qrsWidth = 0.08;
    v.minRR = 0.3;
    v.maxPRPlusPreP = 0.36;
    v.maxRT = 0.4;
    v.prePBaseline = 0.12;
    v.rodentTWave = false;
    v.stHeightOffset = 0.12;
    v.alignment = 0;
    v.layout = {2, 0, 1337};
    v.beatCount = beatCount;
    v.firstPosition = range.firstPosition;
    v.firstBlock = range.firstBlock;
    v.lastPosition = range.lastPosition;
    v.lastBlock = range.lastBlock;
    v.edits = std::move(edits);
    return v;
}

// The edits' indices and their first `points` points (seven in records of version 7, else nine).
void ExpectEdits(const std::vector<ManualEditRecord>& actual, const std::vector<EditValues>& expected,
                 size_t points)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].index, expected[i].index);
        for (size_t k = 0; k < points; ++k) {
            EXPECT_EQ(actual[i].points[k].value, expected[i].points[k].value);
            EXPECT_EQ(actual[i].points[k].time, expected[i].points[k].time);
            EXPECT_EQ(actual[i].points[k].valid, expected[i].points[k].valid);
        }
    }
}

class StoredAnalysisTest : public DocumentTest {
protected:
    void Load(ECGDoc& doc, int32_t version, const RecordValues& values)
    {
        auto* stream = new platform::MemoryStream(STGM_READ, Framed(BuildRecord(version, values)));
        EXPECT_EQ(doc.LoadState(stream), S_OK);
        stream->Release();
    }
    // What a save of the document stores, read back.
    static DocumentStreamState Saved(ECGDoc& doc)
    {
        auto* saved = new platform::MemoryStream();
        EXPECT_EQ(doc.SaveState(saved, false), S_OK);
        auto* stream = new platform::MemoryStream(STGM_READ, saved->Bytes());
        saved->Release();
        DocumentStreamState current;
        current.settings.SetDefaults();
        const DocumentRecordResult result = ReadDocumentRecord(stream, current, {});
        stream->Release();
        EXPECT_EQ(result.outcome, DocumentRecordOutcome::Loaded);
        return result.state;
    }
    void Ready() { Notify(0x80000000u, {3, 3}); }
    // Lets go of the document and its recording, for the next case to open its own.
    void Close()
    {
        static_cast<ICustomDocument2*>(document)->Release();
        document = nullptr;
        data->Release();
        data = nullptr;
    }
};

constexpr AnalysedRange kStoredRange{500, 0, 2500, 1};

TEST_F(StoredAnalysisTest, AnOlderRecordKeepsTheStoredAnalysisItDoesNotCarry)
{
    // Beat count and range come with version 6, the edits with version 7.
    struct Case {
        int32_t version;
        bool countAndRange;
        bool edits;
    };
    const RecordValues before =
        HumanRecord(12, {100, 0, 900, 1}, {RecordValues::MakeEdit(1), RecordValues::MakeEdit(3)});
    const RecordValues loaded =
        HumanRecord(42, {10, 0, 200, 1}, {RecordValues::MakeEdit(2), RecordValues::MakeEdit(5)});
    for (const Case c : {Case{1, false, false}, Case{5, false, false}, Case{6, true, false}, Case{7, true, true}}) {
        SCOPED_TRACE(c.version);
        ECGDoc& doc = Open(GeneratedRecording({8.0, 6.0}));
        Load(doc, 15, before);
        Load(doc, c.version, loaded);
        const RecordValues& countAndRange = c.countAndRange ? loaded : before;
        EXPECT_EQ(doc.storedBeatCount, countAndRange.beatCount);
        EXPECT_EQ(doc.analysedRange, (AnalysedRange{countAndRange.firstPosition, countAndRange.firstBlock,
                                                    countAndRange.lastPosition, countAndRange.lastBlock}));
        EXPECT_TRUE(doc.useStoredRange);
        ExpectEdits(doc.manualEdits, (c.edits ? loaded : before).edits, c.version == 7 ? 7 : 9);
        Close();
    }
}

TEST_F(StoredAnalysisTest, TheReRunFitsTheStoredRangeToTheRecordingAndTheChannelItFindsThen)
{
    struct Case {
        const char* name;
        int32_t channelBefore; // the document's channel before the load (the record's is 0)
        bool noBlocksAtLoad;
        AnalysedRange stored;
        AnalysedRange run; // blocks of 4000 and 3000 samples
    };
    const Case cases[] = {
        {"blocks at load", 0, false, kStoredRange, kStoredRange},
        {"no blocks at load", 0, true, kStoredRange, kStoredRange},
        {"a channel the recording lacks before the load", 5, false, kStoredRange, kStoredRange},
        {"a range beyond the recording", 0, false, {500, 0, 99999, 4}, {500, 0, 3000, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ECGDoc& doc = Open(GeneratedRecording({8.0, 6.0}));
        doc.settings.channel = c.channelBefore;
        data->noBlocks = c.noBlocksAtLoad;
        Load(doc, 15, HumanRecord(12, c.stored, {}));
        EXPECT_EQ(doc.analysedRange, c.stored); // as stored until a run uses it
        EXPECT_TRUE(doc.useStoredRange);

        data->noBlocks = false;
        Ready();
        EXPECT_FALSE(doc.Beats().IsEmpty());
        EXPECT_EQ(doc.analysedRange, c.run);
        Close();
    }
}

TEST_F(StoredAnalysisTest, ASaveBeforeTheLoadedAnalysisIsReRunKeepsItAsLoaded)
{
    struct Case {
        const char* name;
        bool ready;       // the document-ready re-run happened before the save
        bool noBlocks;    // the recording answers no blocks at that re-run: it finds nothing
        bool keptAsLoaded;
    };
    const Case cases[] = {
        {"before the re-run", false, false, true},
        {"after a re-run that found nothing", true, true, true},
        {"after a re-run that found beats", true, false, false},
    };
    const RecordValues values = HumanRecord(42, kStoredRange, {RecordValues::MakeEdit(2), RecordValues::MakeEdit(5)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ECGDoc& doc = Open(GeneratedRecording({8.0, 6.0}));
        Load(doc, 15, values);
        data->noBlocks = c.noBlocks;
        if (c.ready)
            Ready();
        const DocumentStreamState saved = Saved(doc);
        EXPECT_EQ(saved.analysedRange, (DocumentStreamRange{500, 0, 2500, 1}));
        if (c.keptAsLoaded) {
            EXPECT_TRUE(doc.Beats().IsEmpty());
            EXPECT_EQ(saved.beatCount, 42);
            ExpectEdits(saved.edits, values.edits, 9);
        } else {
            // The live analysis takes over once the re-run has reproduced it.
            EXPECT_FALSE(doc.Beats().IsEmpty());
            EXPECT_EQ(saved.beatCount, static_cast<int32_t>(doc.Beats().Count()));
            EXPECT_TRUE(doc.manualEdits.empty());
        }
        Close();
    }
}

TEST_F(StoredAnalysisTest, ASaveOfTheLiveAnalysisWritesTheEditsOfEveryAverageTheLastIncluded)
{
    // By block the last block's average is closed too: an edit made on it is as much the user's as any.
    ECGDoc& doc = Open(GeneratedRecording({8.0, 6.0}));
    doc.settings.averagingMode = AveragingMode::ByBlock;
    doc.RunAnalysis(true);
    const size_t count = doc.Analyser().AverageCount();
    ASSERT_EQ(count, 2u);
    for (size_t at = 0; at < count; ++at) {
        const double moved = doc.Analyser().GetAverage(at).points[AveragedBeat::TEnd].time + 0.004;
        ASSERT_TRUE(
            doc.Analyser().EditFiducialPoint(static_cast<int32_t>(at), BeatAnalyser::PointIdTEnd, false, moved));
    }
    const DocumentStreamState saved = Saved(doc);
    ASSERT_EQ(saved.edits.size(), count) << "an edit is lost on save";
    for (size_t at = 0; at < count; ++at) {
        SCOPED_TRACE(at);
        const ManualEditRecord expected =
            ManualEditRecord::FromAverage(static_cast<int32_t>(at), doc.Analyser().GetAverage(at));
        EXPECT_EQ(saved.edits[at].index, expected.index);
        for (size_t k = 0; k < expected.points.size(); ++k)
            EXPECT_EQ(saved.edits[at].points[k].time, expected.points[k].time);
    }
}

} // namespace
} // namespace doctest
