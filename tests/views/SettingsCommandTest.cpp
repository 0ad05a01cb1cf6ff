// The document's "&Settings..." command over the Settings dialog: what OK and Cancel leave in the document,
// and the beat window a chosen preset gives the analysis.
#include "DialogFixture.h"

#include <algorithm>

namespace viewtest {
namespace {

using platform::DialogSession;
using doctest::Manager;
using doctest::Progress;

class SettingsCommandTest : public DialogTest {
protected:
    // Each test calls this once, straight after Open and before it takes its run count or clears
    // the call log.
    void Ready() { Notify(0x80000000u, {3, 3}); }

    // The analysis runs so far: each closes its progress indicator once.
    static long Runs() { return std::count(Progress().lines.begin(), Progress().lines.end(), L"close"); }
};

TEST_F(SettingsCommandTest, CancelLeavesTheDocumentAsItWas)
{
    ECGDoc& doc = Open();
    Ready();
    const AnalysisSettings before = doc.settings;
    // Progress() adds up over the whole session, so a test compares with a count taken beforehand,
    // not with a fixed number.
    const long runs = Runs();
    // Drops the calls logged by Open and Ready, so that the empty log expected at the end speaks
    // of the command alone.
    Manager().calls.clear();
    WithUser(
        [](DialogSession& s) {
            s.Type(1023, L"6");
            s.Click(IDCANCEL);
        },
        [&] { doc.CmSettings(); });
    EXPECT_EQ(doc.settings.averagingBeats, before.averagingBeats);
    EXPECT_FALSE(doc.dirty);
    EXPECT_EQ(Runs(), runs) << "no run";
    EXPECT_TRUE(Manager().calls.empty());
}

TEST_F(SettingsCommandTest, OkStoresTheSettingsAndRunsTheAnalysisOnce)
{
    ECGDoc& doc = Open();
    Ready();
    doc.RunAnalysis(false);
    // Moves the T end of the first averaged beat by 4 ms. With this manual edit in place OK has a
    // question to ask, and the new run has something to discard.
    const double moved = doc.Analyser().GetAverage(0).points[AveragedBeat::TEnd].time + 0.004;
    ASSERT_TRUE(doc.Analyser().EditFiducialPoint(0, BeatAnalyser::PointIdTEnd, false, moved));
    // The steps above may have marked the document, so the flag is cleared and the check below can
    // credit only the command.
    doc.dirty = false;
    const long runs = Runs();
    Manager().calls.clear();
    BoxAnswers boxes(IDOK);
    WithUser(
        [](DialogSession& s) {
            s.Type(1023, L"6");
            s.Click(IDOK);
        },
        [&] { doc.CmSettings(); });
    EXPECT_EQ(doc.settings.averagingBeats, 6);
    EXPECT_TRUE(doc.dirty);
    EXPECT_EQ(Runs(), runs + 1);
    EXPECT_NE(std::find(Manager().calls.begin(), Manager().calls.end(), L"changed 7"), Manager().calls.end());
    EXPECT_EQ(boxes.texts, std::vector<std::wstring>{ModuleText(163)}) << "the edits' question once, in the dialog";
    EXPECT_TRUE(doc.Analyser().EditMap().empty());
}

TEST_F(SettingsCommandTest, APresetSetsTheBeatWindowAt360Hz)
{
    hostrec::EcgGeneratorOptions options = hostrec::EcgGeneratorOptions::Human();
    options.blockDurations = {4.0};
    options.sampleRate = 360.0;
    ECGDoc& doc = Open(std::make_shared<hostrec::Recording>(hostrec::EcgGenerator(options).Generate().recording));
    struct Case {
        const wchar_t* preset;
        int32_t before; // floor(maxPRPlusPreP x 360)
        int32_t after;  // floor(maxRT x 360) + 1
    };
    // Mouse: 0.06 s x 360 = 21.6 gives 21 before, and 0.04 s x 360 = 14.4 gives 14 + 1 = 15 after.
    // Human: 0.36 s gives 129.6 and so 129, and 0.4 s gives 144 + 1 = 145. Both run on one
    // document, so the window must also grow again.
    const Case cases[] = {{L"Mouse", 21, 15}, {L"Human", 129, 145}};
    for (const Case& c : cases) {
        WithUser(
            [&](DialogSession& s) {
                s.Choose(1008, c.preset);
                s.Click(IDOK);
            },
            [&] { doc.CmSettings(); });
        const ECGDoc::BeatWindow window = doc.GetBeatWindow(0);
        EXPECT_EQ(window.before, c.before) << platform::WideToUtf8(c.preset);
        EXPECT_EQ(window.after, c.after) << platform::WideToUtf8(c.preset);
    }
}

} // namespace
} // namespace viewtest
