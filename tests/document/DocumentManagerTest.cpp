// The analysis-manager client: registration on document ready, notices, requests and the range report.
#include "DocumentHost.h"

namespace doctest {
namespace {

using Calls = std::vector<std::wstring>;

class ManagerTest : public DocumentTest {
protected:
    // Two equal values are what make the document take this notice as ready; the first test sends
    // 3 and 4 and gets no registration.
    void Ready() { Notify(0x80000000u, {3, 3}); }
};

TEST_F(ManagerTest, DocumentReadyRegistersTheClientAndItsPersistenceObject)
{
    ECGDoc& doc = Open();
    Notify(0x80000000u, {3, 4}); // differing values: nothing
    EXPECT_TRUE(Manager().calls.empty());
    EXPECT_EQ(doc.Manager(), nullptr);
    Ready();
    // The client is registered first because the persistence object is then handed over under the
    // id that came back, here 7.
    EXPECT_EQ(Manager().calls, (Calls{L"client Cardivue Cardivue", L"persist 7 0 object new"}));
    EXPECT_EQ(doc.ClientId(), 7);
    EXPECT_TRUE(doc.Beats().IsEmpty()); // nothing stored: no run
}

TEST_F(ManagerTest, ALoadedDocumentReRunsItsStoredRangeAndReappliesItsEdits)
{
    ECGDoc& doc = Open(GeneratedRecording({8.0, 6.0}));
    doc.RunAnalysis(true);
    const AveragedBeat& average = doc.Analyser().GetAverage(0);
    const double moved = average.points[AveragedBeat::TEnd].time + 0.004;
    // This edit is made so that there is something to record. The record has to be taken before
    // ClearAnalysis, which drops the results it is read from.
    ASSERT_TRUE(doc.Analyser().EditFiducialPoint(0, BeatAnalyser::PointIdTEnd, false, moved));
    // What a load leaves behind.
    doc.manualEdits = {ManualEditRecord::FromAverage(0, doc.Analyser().GetAverage(0))};
    const AnalysedRange stored{500, 0, 2500, 1};
    doc.ClearAnalysis();
    doc.analysedRange = stored;
    doc.useStoredRange = true;
    doc.storedBeatCount = 12;
    doc.settingsLoaded = true;
    // The flag is cleared last, so the final check sees just what the ready notice does to it.
    doc.dirty = false;

    Ready();
    EXPECT_EQ(Manager().calls, (Calls{L"client Cardivue Cardivue", L"persist 7 0 object loaded"}));
    EXPECT_EQ(doc.analysedRange, stored);
    EXPECT_FALSE(doc.Beats().IsEmpty());
    // The records are used up once reapplied; from then on the edit lives in the analyser, as the
    // next check shows.
    EXPECT_TRUE(doc.manualEdits.empty());
    EXPECT_TRUE(doc.Analyser().IsEdited(0));
    EXPECT_FALSE(doc.dirty); // a reload is no change
}

TEST_F(ManagerTest, NoticesReachOnlyARegisteredManagerThatHasTheClientInUse)
{
    ECGDoc& doc = Open();
    doc.CmAnalyzeWhileSampling(); // before registration: no manager, nothing told
    EXPECT_TRUE(Manager().calls.empty());
    Ready();
    // The registration's own calls are dropped so that the comparisons below see the notice alone.
    Manager().calls.clear();
    doc.CmAnalyzeWhileSampling();
    EXPECT_EQ(Manager().calls, (Calls{L"in use? 7", L"changed 7"}));
    Manager().calls.clear();
    Manager().inUse = false;
    doc.CmAnalyzeWhileSampling();
    // The manager is still asked whether the client is in use, but after a no it is not told of
    // the change.
    EXPECT_EQ(Manager().calls, (Calls{L"in use? 7"}));
}

TEST_F(ManagerTest, RequestsAreObeyedOnlyOnceAttachedAndInUse)
{
    ECGDoc& doc = Open();
    Ready();
    doc.RunAnalysis(false); // a run of its own does not attach the document
    ASSERT_FALSE(doc.attachedToHost);
    // A value other than 0 makes the reset at the end of the test visible, because clearing sets
    // the current average back to 0.
    doc.currentAverage = 2;
    Notify(ManagerEvent(5)); // not attached: ignored
    EXPECT_FALSE(doc.Beats().IsEmpty());
    Notify(ManagerEvent(7), {9});
    // The last call is still the registration's, so the range request went unanswered while the
    // document was not attached.
    EXPECT_EQ(Manager().calls.back(), L"persist 7 0 object new");

    doc.AttachToHost();
    Manager().inUse = false;
    Notify(ManagerEvent(5));
    EXPECT_FALSE(doc.Beats().IsEmpty());

    Notify(ManagerEvent(7), {9});
    // The range report needs the attachment but not the in-use answer: it arrives here with inUse
    // false, while the clear request just above was ignored. In the text, 7 is the client id, 9
    // the value sent with the request, and the last four numbers are the range.
    EXPECT_EQ(Manager().calls.back(), L"range 7 9 0 0 4000 0");
    Manager().inUse = true;
    Notify(ManagerEvent(5));
    EXPECT_TRUE(doc.Beats().IsEmpty());
    EXPECT_EQ(doc.currentAverage, 0);
}

TEST_F(ManagerTest, AnAnalyseRequestReRunsTheStoredRangeAndKeepsTheManualEdits)
{
    ECGDoc& doc = Open(GeneratedRecording({8.0, 6.0}));
    Ready();
    doc.AttachToHost();
    // With wholeChannel off the run takes the selection, which gives a range that differs from the
    // full recording and can be recognised later.
    doc.settings.wholeChannel = false;
    data->host->SetSelection({-1, 0, 0, 2500, 1});
    doc.RunAnalysis(true);
    // Range, beat count and moved time are copied now, because the request replaces the results
    // they are read from.
    const AnalysedRange range = doc.analysedRange;
    const size_t beats = doc.Beats().Count();
    const double moved = doc.Analyser().GetAverage(0).points[AveragedBeat::TEnd].time + 0.004;
    ASSERT_TRUE(doc.Analyser().EditFiducialPoint(0, BeatAnalyser::PointIdTEnd, false, moved));
    data->host->SetSelection({-1, 100, 0, 900, 0}); // the request ignores the selection

    // Any message box fails the test. The edits survive this re-run, so there is nothing to warn
    // the user about.
    platform::ScopedMessageBoxResponder never([](const platform::MessageBoxRequest&) -> int {
        ADD_FAILURE() << "the manager's request asks nothing";
        return IDCANCEL;
    });
    Notify(ManagerEvent(6));
    EXPECT_EQ(doc.analysedRange, range);
    EXPECT_EQ(doc.Beats().Count(), beats);
    EXPECT_TRUE(doc.Analyser().IsEdited(0));
    EXPECT_DOUBLE_EQ(doc.Analyser().GetAverage(0).points[AveragedBeat::TEnd].time, moved);
    EXPECT_TRUE(doc.manualEdits.empty());

    // Without an analysis the request clears.
    doc.ClearAnalysis();
    // The short selection set above is still in place, so an empty beat list also shows that the
    // request did not start a first run over it.
    Notify(ManagerEvent(6));
    EXPECT_TRUE(doc.Beats().IsEmpty());
}

} // namespace
} // namespace doctest
