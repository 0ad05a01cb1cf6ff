// The document hears the host's edits of its recording: it vetoes those that would lose manual edits when
// the user cancels, clears the analysis after edits inside the analysed range, re-runs it after a change of
// the analysed channel, and rewrites its markers after comment and data changes. The edits are the stand-in
// host's own, raised through the data document's subject.
#include "DocumentHost.h"

#include "host/recording/DataDocumentEdits.h"

#include <functional>
#include <ostream>

namespace doctest {
namespace {

using hostrec::DataDocumentEdits;
using hostrec::EditResult;

// Doubling keeps the shape of the signal, so a re-run over the changed channel is still expected
// to find beats.
float Double(float v) { return 2 * v; }

// Message boxes the document asks, each answered with answer.
class CountingResponder {
public:
    // The lambda keeps this, so a responder must stay where it was built and not be copied or
    // moved.
    explicit CountingResponder(int answer)
        : scope_([this, answer](const platform::MessageBoxRequest& box) {
              texts.push_back(box.text);
              return answer;
          })
    {
    }
    // Declared before scope_, so the list exists before the first box can arrive and is destroyed
    // after the responder has been removed.
    std::vector<std::wstring> texts;

private:
    platform::ScopedMessageBoxResponder scope_;
};

// A document over three blocks (8, 6 and 6 s) with a second channel, subscribed to the host's data
// document, analysed over a selection that ends inside block 1.
class NotificationsTest : public DocumentTest {
protected:
    // Gives each test the same start: analysed range from position 500 of block 0 to 2000 of block
    // 1, with block 2 wholly outside. The checks in here are EXPECTs because ASSERT macros need a
    // function that returns void.
    ECGDoc& OpenAnalysed(bool withManualEdit)
    {
        auto recording = GeneratedRecording({8.0, 6.0, 6.0});
        for (hostrec::Block& block : recording->blocks)
            if (block.channels.size() < 2)
                block.channels.push_back(block.channels[0]);
        ECGDoc& doc = Open(recording);
        // The host's edits reach the document through this subscription; without it no edit would
        // be questioned or handled.
        EXPECT_EQ(doc.Subscribe(static_cast<ISubject*>(data->host.Get())), S_OK);
        doc.settings.wholeChannel = false;
        data->host->SetSelection({0, 500, 0, LastPosition, LastBlock});
        doc.RunAnalysis(true);
        EXPECT_EQ(doc.analysedRange, (AnalysedRange{500, 0, LastPosition, LastBlock}));
        EXPECT_FALSE(doc.Beats().IsEmpty());
        if (withManualEdit) {
            const AveragedBeat& average = doc.Analyser().GetAverage(0);
            EXPECT_TRUE(doc.Analyser().EditFiducialPoint(0, BeatAnalyser::PointIdTEnd, false,
                                                         average.points[AveragedBeat::TEnd].time + 0.004));
        }
        // Kept for later comparison, since an edit may empty or replace the beat list.
        beatsBefore = doc.Beats().Count();
        return doc;
    }
    // Drops the document and starts afresh, for loops over cases in one test.
    void Reopen()
    {
        // The fixture's own steps are run by hand. Loops call this at the end of each pass, so
        // after the last one a fresh set-up is left for the framework's closing TearDown.
        TearDown();
        document = nullptr;
        data = nullptr;
        SetUp();
    }
    DataDocumentEdits Edits() { return DataDocumentEdits(*data->host); }
    // Returns a reference into the live recording. A test that compares before and after an edit
    // has to copy the samples first.
    const std::vector<float>& Samples(size_t block, size_t channel)
    {
        return data->host->GetRecording()->blocks[block].channels[channel].samples;
    }

    // The analysed end is a position within LastBlock, not a distance from the start of the
    // recording. The end itself counts as analysed.
    static constexpr LONG LastPosition = 2000;
    static constexpr LONG LastBlock = 1;
    size_t beatsBefore = 0;
};

// What remains after an edit went through: no beats and no markers; the same beats with markers
// written anew; or new beats from a second run over the same range.
enum class After { Cleared, MarkersRewritten, Rerun };

struct VetoCase {
    const char* name;
    std::function<EditResult(DataDocumentEdits&)> edit;
    // The text the host hands back when the document refuses the edit; it varies with the kind of
    // edit.
    const wchar_t* refusal;
    After after; // what an allowed edit leaves
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const VetoCase& c, std::ostream* os) { *os << c.name; }

// The edits that take a position use 100 in block 1, well before the end at 2000, so they touch
// analysed data. Clearing a channel and changing its calculation concern channel 0 as a whole, the
// analysed one.
const VetoCase kVetoes[] = {
    {"Cut", [](DataDocumentEdits& e) { return e.CutSamples(100, 1, 50); }, L"Plexa data not modified.", After::Cleared},
    {"Change", [](DataDocumentEdits& e) { return e.ChangeSamples(0, 100, 1, {0.f, 0.f}); }, L"Plexa data not modified.",
     After::Cleared},
    {"Transform", [](DataDocumentEdits& e) { return e.TransformSamples(0, 100, 1, 5, Double); },
     L"Plexa data not modified.", After::MarkersRewritten},
    {"ClearChannel", [](DataDocumentEdits& e) { return e.ClearChannel(0); }, L"Plexa channel not cleared.",
     After::Cleared},
    {"Calculation", [](DataDocumentEdits& e) { return e.ChangeCalculation(0, Double); },
     L"Channel calculation not changed.", After::Rerun},
};

class VetoTest : public NotificationsTest, public ::testing::WithParamInterface<VetoCase> {};

TEST_P(VetoTest, CancelRefusesTheEditAndKeepsEverything)
{
    ECGDoc& doc = OpenAnalysed(true);
    // A copy, not a reference, because it has to show what the samples were before the attempted
    // edit.
    const std::vector<float> samples = Samples(1, 0);
    const size_t markers = data->comments->comments.size();
    CountingResponder cancel(IDCANCEL);
    DataDocumentEdits edits = Edits();
    const EditResult result = GetParam().edit(edits);
    EXPECT_FALSE(result.done);
    EXPECT_EQ(result.refusal, GetParam().refusal);
    // An ASSERT, since the next check reads the first text and would run past an empty list.
    ASSERT_EQ(cancel.texts.size(), 1u);
    EXPECT_EQ(cancel.texts[0],
              L"You have manually edited parameters in the Averaging View.\n\nThis action will erase those edits.");
    EXPECT_EQ(Samples(1, 0), samples) << "the host abandoned its edit";
    EXPECT_EQ(doc.Beats().Count(), beatsBefore);
    EXPECT_TRUE(doc.Analyser().IsEdited(0));
    // An unchanged marker count goes with the unchanged beats: a refused edit must not start the
    // clean-up that follows an accepted one.
    EXPECT_EQ(data->comments->comments.size(), markers);
}

TEST_P(VetoTest, OkLetsTheEditThroughAndTheChangeIsHandled)
{
    ECGDoc& doc = OpenAnalysed(true);
    CountingResponder ok(IDOK);
    DataDocumentEdits edits = Edits();
    const EditResult result = GetParam().edit(edits);
    EXPECT_TRUE(result.done) << std::string(result.refusal.begin(), result.refusal.end());
    // The user is asked once per edit, however many notices the host raises for it.
    EXPECT_EQ(ok.texts.size(), 1u);
    switch (GetParam().after) {
    case After::Cleared:
        EXPECT_TRUE(doc.Beats().IsEmpty());
        EXPECT_TRUE(data->comments->comments.empty());
        break;
    case After::MarkersRewritten:
        EXPECT_EQ(doc.Beats().Count(), beatsBefore) << "a modification inside the range does not clear";
        EXPECT_EQ(data->comments->comments.size(), beatsBefore);
        // The last log entry closes a batch, so the markers were written again and not just left
        // standing.
        EXPECT_EQ(data->comments->log.back(), L"end");
        break;
    case After::Rerun:
        EXPECT_FALSE(doc.Beats().IsEmpty());
        EXPECT_EQ(doc.analysedRange, (AnalysedRange{500, 0, LastPosition, LastBlock}));
        // A re-run after a channel change loses the manual edit, which is what the user agreed to.
        // The manager's analyse request, in contrast, puts the edits back.
        EXPECT_FALSE(doc.Analyser().IsEdited(0)) << "the re-run dropped the edit";
        break;
    }
}

TEST_P(VetoTest, WithoutManualEditsNothingIsAsked)
{
    ECGDoc& doc = OpenAnalysed(false);
    // The answer is Cancel on purpose: if a question did come up, the edit would be refused and
    // the done check would fail as well.
    CountingResponder never(IDCANCEL);
    DataDocumentEdits edits = Edits();
    EXPECT_TRUE(GetParam().edit(edits).done);
    EXPECT_TRUE(never.texts.empty());
    // One comparison serves all three outcomes: beats are gone for Cleared, and present for the
    // rewritten markers and the re-run.
    EXPECT_EQ(doc.Beats().IsEmpty(), GetParam().after == After::Cleared);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Edits, VetoTest, ::testing::ValuesIn(kVetoes),
                         [](const auto& info) { return std::string(info.param.name); });

// Where a cut falls against the analysed end (block 1, position 2000).
struct PlaceCase {
    const char* name;
    LONG position;
    LONG block;
    bool inside;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

// The block is compared before the position. Position 2500 in block 0 is inside although 2500 is
// above 2000, and position 0 in block 2 is outside although 0 is below it. In block 1 the limit is
// inclusive: 2000 is inside, 2001 is not.
const PlaceCase kPlaces[] = {
    {"EarlierBlockPastTheLastPosition", 2500, 0, true},
    {"LastBlockBeforeTheEnd", 1999, 1, true},
    {"ExactlyTheLastPosition", 2000, 1, true},
    {"LastBlockAfterTheEnd", 2001, 1, false},
    {"LaterBlock", 0, 2, false},
};

class AnalysedEndTest : public NotificationsTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(AnalysedEndTest, CutsAskAndClearOnlyAtOrBeforeTheEnd)
{
    ECGDoc& doc = OpenAnalysed(true);
    CountingResponder ok(IDOK);
    // Where the cut starts decides. The cut at 1999 takes 10 samples and so reaches past the end,
    // but still counts as inside.
    EXPECT_TRUE(Edits().CutSamples(GetParam().position, GetParam().block, 10).done);
    // A cut beyond the end cannot touch the manual edits, so it goes through with no question and
    // the analysis stays.
    EXPECT_EQ(ok.texts.size(), GetParam().inside ? 1u : 0u);
    EXPECT_EQ(doc.Beats().IsEmpty(), GetParam().inside);
}

TEST_P(AnalysedEndTest, ChangesClearOnlyAtOrBeforeTheEndButAlwaysRewriteMarkers)
{
    ECGDoc& doc = OpenAnalysed(false);
    // Emptied so that the first entry below comes from this change and not from the run in
    // OpenAnalysed.
    data->comments->log.clear();
    EXPECT_TRUE(Edits().ChangeSamples(0, GetParam().position, GetParam().block, {0.f}).done);
    EXPECT_EQ(doc.Beats().IsEmpty(), GetParam().inside);
    ASSERT_FALSE(data->comments->log.empty());
    // Finding the prefix at index 0 means that the entry starts with it: old markers are removed
    // before new ones are written.
    EXPECT_EQ(data->comments->log.front().rfind(L"remove ", 0), 0u);
    // Holds for both outcomes. After a clear there are zero beats and zero markers; otherwise
    // there is one marker per beat.
    EXPECT_EQ(data->comments->comments.size(), doc.Beats().Count());
}

INSTANTIATE_TEST_SUITE_P(Places, AnalysedEndTest, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NotificationsTest, EditsOfAnotherChannelAreIgnored)
{
    ECGDoc& doc = OpenAnalysed(true);
    // Cancel would block either edit if the document asked, so both done checks depend on the
    // channel being told apart from the analysed one.
    CountingResponder never(IDCANCEL);
    EXPECT_TRUE(Edits().ChangeCalculation(1, Double).done);
    EXPECT_TRUE(Edits().ClearChannel(1).done);
    EXPECT_TRUE(never.texts.empty());
    EXPECT_EQ(doc.Beats().Count(), beatsBefore);
    EXPECT_TRUE(doc.Analyser().IsEdited(0)) << "no re-run for another channel";
}

TEST_F(NotificationsTest, ChannelChangeRerunsTheStoredRangeNotTheNewSelection)
{
    ECGDoc& doc = OpenAnalysed(false);
    // The new selection lies wholly in block 2, outside the stored range, so a run that used it
    // would show in the range and in the beats' blocks.
    data->host->SetSelection({0, 0, 2, 1000, 2});
    Progress() = {};
    EXPECT_TRUE(Edits().ChangeCalculation(0, Double).done);
    EXPECT_EQ(doc.analysedRange, (AnalysedRange{500, 0, LastPosition, LastBlock}));
    // The flag must not stay set, or a later run would take the stored range again in place of the
    // user's selection.
    EXPECT_FALSE(doc.useStoredRange);
    EXPECT_FALSE(doc.Beats().IsEmpty());
    for (const BeatMetrics& beat : doc.Beats())
        EXPECT_LE(beat.block, LastBlock);
    EXPECT_FALSE(Progress().lines.empty()) << "the re-run was a notified run with progress";
}

TEST_F(NotificationsTest, ChannelChangeWhileSamplingClears)
{
    ECGDoc& doc = OpenAnalysed(false);
    // Set by hand, with no real sampling going on. The same change re-runs the analysis in the
    // test above; during sampling the results are dropped instead.
    doc.sampling = true;
    EXPECT_TRUE(Edits().ChangeCalculation(0, Double).done);
    EXPECT_TRUE(doc.Beats().IsEmpty());
    doc.sampling = false;
}

TEST_F(NotificationsTest, ChannelChangeWithoutBeatsDoesNotRun)
{
    ECGDoc& doc = OpenAnalysed(false);
    // Without beats there is nothing to bring up to date, so the change must not start a run; the
    // empty progress lines confirm it.
    doc.ClearAnalysis();
    Progress() = {};
    EXPECT_TRUE(Edits().ChangeCalculation(0, Double).done);
    EXPECT_TRUE(doc.Beats().IsEmpty());
    EXPECT_TRUE(Progress().lines.empty());
}

TEST_F(NotificationsTest, CommentsResetRewritesTheMarkersWhenShown)
{
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        ECGDoc& doc = OpenAnalysed(false);
        // The field is set directly and not through the command, so the markers of the run are
        // still there when the notice arrives. With shown false they must be removed and none
        // written.
        doc.showBeatMarkers = shown;
        data->comments->log.clear();
        EXPECT_EQ(data->host->RaiseDataEvent(22).hr, S_OK);
        ASSERT_FALSE(data->comments->log.empty());
        EXPECT_EQ(data->comments->log.front().rfind(L"remove ", 0), 0u);
        EXPECT_EQ(data->comments->comments.size(), shown ? doc.Beats().Count() : 0u);
        Reopen();
    }
}

TEST_F(NotificationsTest, CommentChangesInvalidateThePlotCommentsAndUpdateTheTimePlots)
{
    for (USHORT n : {11, 10}) {
        SCOPED_TRACE(n);
        ECGDoc& doc = OpenAnalysed(false);
        FakeView qt(QTViewKind);
        FakeView rr(RRViewKind);
        FakeView averaging(AveragingViewKind);
        doc.AttachView(&qt);
        doc.AttachView(&rr);
        doc.AttachView(&averaging);
        const int qtUpdates = qt.updates;
        const int rrUpdates = rr.updates;
        const int averagingUpdates = averaging.updates;
        // Set to true first, as the notice is expected to turn it off and a flag already false
        // would prove nothing.
        doc.rangeCommentsValid = true;
        EXPECT_EQ(data->host->RaiseDataEvent(n).hr, S_OK);
        EXPECT_FALSE(doc.rangeCommentsValid);
        EXPECT_EQ(qt.updates, qtUpdates + 1);
        EXPECT_EQ(rr.updates, rrUpdates + 1);
        // The averaging view is left alone, unlike the two plots against time.
        EXPECT_EQ(averaging.updates, averagingUpdates);
        // The views go out of scope with this pass and Reopen then drops the document, so they are
        // detached before either happens.
        doc.DetachView(&qt);
        doc.DetachView(&rr);
        doc.DetachView(&averaging);
        Reopen();
    }
}

TEST_F(NotificationsTest, RefreshNotificationRedrawsTheViews)
{
    ECGDoc& doc = OpenAnalysed(false);
    FakeView averaging(AveragingViewKind);
    doc.AttachView(&averaging);
    // Compared with an earlier count because the set-up may already have invalidated the view.
    const int before = averaging.invalidations;
    EXPECT_EQ(data->host->RaiseDataEvent(7).hr, S_OK);
    EXPECT_EQ(averaging.invalidations, before + 1);
    doc.DetachView(&averaging);
}

TEST_F(NotificationsTest, DocumentReadyActsOnlyOnTwoEqualValues)
{
    ECGDoc& doc = OpenAnalysed(false);
    // Starts the manager's record afresh, so that the emptiness check below concerns the unequal
    // pair alone.
    Manager() = {};
    EXPECT_EQ(data->host->RaiseEvent(hostrec::DataDocument::DocumentReadyId, {1, 2}).hr, S_OK);
    EXPECT_TRUE(Manager().calls.empty()) << "differing values: not registered";
    // These two fields imitate a loaded document. The selection is then moved to block 2, so the
    // unchanged range can have come from the stored one and not from the selection.
    doc.storedBeatCount = static_cast<int32_t>(doc.Beats().Count());
    doc.useStoredRange = true;
    data->host->SetSelection({0, 0, 2, 1000, 2});
    EXPECT_EQ(data->host->RaiseDocumentReady(4).hr, S_OK);
    ASSERT_FALSE(Manager().calls.empty());
    EXPECT_EQ(Manager().calls.front().rfind(L"client ", 0), 0u);
    EXPECT_EQ(doc.analysedRange, (AnalysedRange{500, 0, LastPosition, LastBlock})) << "the stored range ran again";
}

TEST_F(NotificationsTest, NotificationsTheDocumentDoesNotActOnChangeNothing)
{
    ECGDoc& doc = OpenAnalysed(true);
    // A question would be recorded in texts, and the manual edit made above gives the document
    // something to ask about.
    CountingResponder never(IDCANCEL);
    data->comments->log.clear();
    for (USHORT n : {0, 4, 21})
        EXPECT_EQ(data->host->RaiseDataEvent(n, {0, 0}).hr, S_OK) << n;
    EXPECT_TRUE(never.texts.empty());
    EXPECT_TRUE(data->comments->log.empty());
    EXPECT_EQ(doc.Beats().Count(), beatsBefore);
}

// A click on a beat marker in the host's own comment store reaches the document through the row that
// takes the comment word whole.
TEST_F(NotificationsTest, ClickOnABeatMarkerSelectsItsAverage)
{
    // This test builds its own document on the host's data document, because the click has to come
    // from that one's comment store and not from the fixture's recorded one.
    KVT::COMPtr<hostrec::DataDocument> host = hostrec::DataDocument::Create(GeneratedRecording({20.0}));
    ICustomDocument2* created = nullptr;
    ASSERT_EQ(documentClass->CreateInstance(0, static_cast<IPlexaDataDocument*>(host.Get()), 0, &created, 0), S_OK);
    auto* doc = static_cast<ECGDoc*>(created);
    ASSERT_EQ(doc->Subscribe(static_cast<ISubject*>(host.Get())), S_OK);
    doc->settings.wholeChannel = true;
    doc->RunAnalysis(true);
    ASSERT_GT(doc->Analyser().AverageCount(), 1u);
    // The last marker is the one most likely to belong to an average other than the first, which
    // the check further down insists on.
    const size_t last = host->Comments().Count() - 1;
    BSTR text = nullptr;
    ASSERT_EQ(host->Comments().At(last)->GetText(&text), S_OK);
    int number = 0;
    ASSERT_EQ(std::swscanf(text, L"ECG: Beat %d", &number), 1);
    SysFreeString(text);
    // The text counts beats from 1 and the analyser from 0, so a marker reading Beat 15 is looked
    // up as 14.
    const std::optional<int32_t> average = doc->Analyser().FindAverageContainingBeat(number - 1);
    ASSERT_TRUE(average.has_value());
    // The selection is set to 0 next; if the marker's average were 0 too, the click could do
    // nothing and still pass.
    ASSERT_NE(*average, 0);
    doc->SetCurrentAverage(0, false, false);
    EXPECT_EQ(host->ClickComment(last).hr, S_OK);
    EXPECT_EQ(doc->currentAverage, *average);
    // Detaching undoes the registrations while the host is still alive; the release then gives up
    // the reference that CreateInstance returned.
    EXPECT_EQ(created->Detach(), S_OK);
    created->Release();
}

} // namespace
} // namespace doctest
