// The document's services for the views over the stand-in host: navigation, classifier-limit and fiducial
// edits, plot data, channel units and what the document pushes into the views.
#include "DocumentHost.h"

#include <cmath>
#include <string>
#include <vector>

namespace doctest {
namespace {

// A view that records what the document pushes into it.
class RecordingView final : public ECGViewLink {
public:
    explicit RecordingView(ViewKind kind) : kind_(kind) {}
    ViewKind GetViewKind() const override { return kind_; }
    // Only counts the call. Tests read the count after AttachView and look for growth from there,
    // so an update made while attaching is not mistaken for the one under test.
    LONG UpdateFromDocument() override
    {
        ++updates;
        return 1;
    }
    void Invalidate(bool) override {}
    // Rows go into their own list, so that selections don't disturb the exact comparisons made on
    // calls.
    void SelectRow(int32_t row) override { rows.push_back(row); }
    // Each axis, unit and title setter appends one string of prefix and value to the same list.
    // Comparing the list therefore checks values, number of calls and their order together.
    void SetYTitle(const KVT::String& title) override { calls.push_back(L"title " + std::wstring(title.c_str())); }
    void SetYUnits(const KVT::String& units) override { calls.push_back(L"units " + std::wstring(units.c_str())); }
    // std::to_wstring writes six decimals, so 1.0 is logged as "scale 1.000000". Expected strings
    // have to be built with the same function, and differences below that precision don't show.
    void SetAmplitudeScale(double scale) override { calls.push_back(L"scale " + std::to_wstring(scale)); }
    void SetRange(double low, double high) override
    {
        calls.push_back(L"range " + std::to_wstring(low) + L" " + std::to_wstring(high));
    }
    void SetDomain(double low, double high) override
    {
        calls.push_back(L"domain " + std::to_wstring(low) + L" " + std::to_wstring(high));
    }
    void AutoScaleClassifierPlots(bool force) override { calls.push_back(force ? L"autoscale forced" : L"autoscale"); }
    void SetNoiseUnitScale(double scale) override { calls.push_back(L"noise scale " + std::to_wstring(scale)); }
    void SetNoiseUnits(const KVT::String& units) override
    {
        calls.push_back(L"noise units " + std::wstring(units.c_str()));
    }

    int updates = 0;
    std::vector<int32_t> rows;
    std::vector<std::wstring> calls;

private:
    ViewKind kind_;
};

// Counts the message boxes shown and answers them.
struct Questions {
    // The responder's lambda captures this, so the object has to stay where it was constructed
    // while the responder is in place.
    explicit Questions(int answer)
        : responder([this, answer](const platform::MessageBoxRequest&) {
              ++asked;
              return answer;
          })
    {
    }
    // Declared ahead of responder, so the counter is initialised before the lambda that increments
    // it is installed and outlives it on destruction.
    int asked = 0;
    platform::ScopedMessageBoxResponder responder;
};

class ServicesTest : public DocumentTest {
protected:
    // Gives a test an analysed document with nothing recorded against it. The default is a single
    // block of 12 seconds; each further element of the vector adds a block.
    ECGDoc& Analysed(std::vector<double> blockSeconds = {12.0})
    {
        ECGDoc& doc = Open(GeneratedRecording(std::move(blockSeconds)));
        Notify(0x80000000u, {3, 3}); // document ready: the analysis manager takes the client
        doc.RunAnalysis(true);
        // Both traces of a change are wiped after the run, so RecordedChange answers for what the
        // test does next and not for the set-up.
        doc.dirty = false;
        Manager().calls.clear();
        return doc;
    }
    // Linear search for the first average in state Analysed. The function returns a value, so it
    // can't use a fatal ASSERT: it records the failure and returns index 0, and the test carries
    // on.
    int32_t FirstAnalysed() const
    {
        for (size_t i = 0; i < document->Analyser().AverageCount(); ++i)
            if (document->Analyser().GetAverage(i).state == AveragedBeat::Analysed)
                return static_cast<int32_t>(i);
        ADD_FAILURE() << "no analysed average";
        return 0;
    }
    // True only if the dirty flag is set and the manager's latest call is the change notice. Tests
    // that check a second change reset only dirty, because the earlier notice may still be the
    // last entry in calls.
    bool RecordedChange() const
    {
        return document->dirty && !Manager().calls.empty() && Manager().calls.back() == L"changed 7";
    }
    // Copies the class values, so a list taken before an edit can be compared with the classes
    // after the beats were classified again.
    std::vector<int32_t> Classes() const
    {
        std::vector<int32_t> classes;
        for (const BeatMetrics& beat : document->Beats())
            classes.push_back(beat.beatClass);
        return classes;
    }
    // Sums over every average, one still being filled included, so zero means that no beat
    // contributes anywhere.
    int32_t BeatsUsed() const
    {
        int32_t used = 0;
        for (const AveragedBeat& average : document->Analyser().Averages())
            used += average.beatsUsed;
        return used;
    }
    // Moves the T end of an analysed average, so that the analysis carries a manual edit.
    void EditAverage(int32_t index)
    {
        const AveragedBeat& average = document->Analyser().GetAverage(static_cast<size_t>(index));
        // Goes straight to the analyser and not through the document, so the edit exists while
        // dirty stays false. A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(document->Analyser().EditFiducialPoint(index, BeatAnalyser::PointIdTEnd, false,
                                                           average.points[AveragedBeat::TEnd].time + 0.004));
    }
};

// The limit that each line id moves.
struct LimitLine {
    int32_t id;
    // A pointer to member lets one loop read and write the matching limit in any ClassifierLimits
    // object, both the expected copy and the document's own.
    double ClassifierLimits::*limit;
};

// Odd ids move minima and even ids maxima. Comparing the whole struct after each move also catches
// a line that shifts a neighbour's limit.
TEST_F(ServicesTest, EachLineIdMovesItsOwnLimit)
{
    ECGDoc& doc = Analysed({4.0});
    const LimitLine lines[] = {
        {1, &ClassifierLimits::rrMin},         {2, &ClassifierLimits::rrMax},
        {3, &ClassifierLimits::formFactorMin}, {4, &ClassifierLimits::formFactorMax},
        {5, &ClassifierLimits::noiseMin},      {6, &ClassifierLimits::noiseMax},
        {7, &ClassifierLimits::activityMin},   {8, &ClassifierLimits::activityMax},
    };
    for (const LimitLine& line : lines) {
        // Taken afresh in each pass, because the limits moved by earlier passes stay moved.
        ClassifierLimits expected = doc.settings.limits;
        expected.*line.limit += 0.125;
        expected.acceptAllActivityNoise = false;
        expected.acceptAllFormFactorRR = false;
        EXPECT_TRUE(doc.SetClassifierLimit(doc.settings.limits.*line.limit + 0.125, line.id));
        EXPECT_FALSE(ClassifierLimits::Differ(expected, doc.settings.limits)) << "line " << line.id;
    }
    // Ids outside 1..8 change nothing.
    const ClassifierLimits before = doc.settings.limits;
    doc.dirty = false;
    // The result is true for an unknown id as well, so callers can't tell from it whether a limit
    // changed.
    EXPECT_TRUE(doc.SetClassifierLimit(123.0, 9));
    EXPECT_TRUE(doc.SetClassifierLimit(123.0, 0));
    EXPECT_FALSE(ClassifierLimits::Differ(before, doc.settings.limits));
    EXPECT_FALSE(doc.dirty);
}

TEST_F(ServicesTest, ClassifierLimitDropReclassifiesAndReaverages)
{
    ECGDoc& doc = Analysed();
    ASSERT_TRUE(doc.settings.limits.acceptAllFormFactorRR);
    // Read before the limit drops, since re-averaging replaces the figure. The later check that it
    // was above zero gives the final zero its meaning.
    const int32_t usedBefore = BeatsUsed();
    // An RR maximum below the shortest RR rejects every beat that has one.
    Questions questions(IDOK);
    EXPECT_TRUE(doc.SetClassifierLimit(0.1, 2));
    EXPECT_EQ(questions.asked, 0); // no edits: nothing to ask
    EXPECT_EQ(doc.settings.limits.rrMax, 0.1);
    EXPECT_FALSE(doc.settings.limits.acceptAllFormFactorRR);
    EXPECT_FALSE(doc.settings.limits.acceptAllActivityNoise);
    EXPECT_TRUE(RecordedChange());
    // The first beat of a block has no preceding RR interval to hold against the limit, so it
    // keeps its own class instead of becoming RejectedFormFactorRR.
    for (const BeatMetrics& beat : doc.Beats())
        EXPECT_TRUE(beat.beatClass == BeatMetrics::FirstInBlock || beat.beatClass == BeatMetrics::RejectedFormFactorRR ||
                    beat.beatClass == 4)
            << beat.id << " class " << beat.beatClass;
    EXPECT_GT(usedBefore, 0);
    // Zero beats used shows that the averages were rebuilt from the new classes, not just that the
    // classes changed.
    EXPECT_EQ(BeatsUsed(), 0);
}

// The three cases share one document and run in order: the first two must leave limits, classes
// and the edit untouched, or the last would not start from an edited analysis.
TEST_F(ServicesTest, ClassifierLimitWithEditsAsksFirst)
{
    ECGDoc& doc = Analysed();
    const int32_t edited = FirstAnalysed();
    EditAverage(edited);
    const ClassifierLimits before = doc.settings.limits;
    const std::vector<int32_t> classes = Classes();
    {
        // The limit dragged back to where it is: nothing asked, nothing done.
        Questions questions(IDOK);
        // The responder would answer OK here, so a question asked by mistake would show up in the
        // count.
        EXPECT_TRUE(doc.SetClassifierLimit(before.rrMax, 2));
        EXPECT_EQ(questions.asked, 0);
        EXPECT_TRUE(doc.Analyser().IsEdited(edited));
        EXPECT_FALSE(doc.dirty);
    }
    {
        Questions questions(IDCANCEL);
        // Cancel also returns true. That nothing happened is visible only in the unchanged limits,
        // classes and edit.
        EXPECT_TRUE(doc.SetClassifierLimit(0.1, 2));
        EXPECT_EQ(questions.asked, 1);
        EXPECT_FALSE(ClassifierLimits::Differ(before, doc.settings.limits));
        EXPECT_EQ(Classes(), classes);
        EXPECT_TRUE(doc.Analyser().IsEdited(edited));
        EXPECT_FALSE(doc.dirty);
    }
    {
        Questions questions(IDOK);
        // After OK the limit takes effect and the manual edit is gone, because the averages it
        // belonged to are built again.
        EXPECT_TRUE(doc.SetClassifierLimit(0.1, 2));
        EXPECT_EQ(questions.asked, 1);
        EXPECT_EQ(doc.settings.limits.rrMax, 0.1);
        EXPECT_FALSE(doc.settings.limits.acceptAllFormFactorRR);
        EXPECT_NE(Classes(), classes);
        EXPECT_FALSE(doc.Analyser().IsEdited(edited));
        EXPECT_TRUE(RecordedChange());
    }
}

TEST_F(ServicesTest, AcceptAllBeatsRestoresTheFlagsAndTheGoodBeats)
{
    ECGDoc& doc = Analysed();
    const std::vector<int32_t> classes = Classes();
    const int32_t used = BeatsUsed();
    doc.SetClassifierLimit(0.1, 2);
    // Guards the rest of the test: if the drop had changed no class, finding the old classes
    // afterwards would prove nothing.
    ASSERT_NE(Classes(), classes);
    doc.dirty = false;
    RecordingView averaging(AveragingViewKind);
    doc.AttachView(&averaging);
    const int updates = averaging.updates;
    doc.AcceptAllBeats();
    EXPECT_TRUE(doc.settings.limits.acceptAllFormFactorRR);
    EXPECT_TRUE(doc.settings.limits.acceptAllActivityNoise);
    // Classes and beats used must equal the values from before the drop, so the flags alone have
    // to undo the effect of the 0.1 limit.
    EXPECT_EQ(Classes(), classes);
    EXPECT_EQ(BeatsUsed(), used);
    EXPECT_GT(averaging.updates, updates);
    EXPECT_TRUE(RecordedChange());
    doc.DetachView(&averaging);
}

TEST_F(ServicesTest, FiducialMoveMarksTheAverageAndRedoUndoesIt)
{
    ECGDoc& doc = Analysed();
    doc.currentAverage = FirstAnalysed();
    // A reference held through the whole test. The later reads see each edit because the analyser
    // changes this average in place.
    const AveragedBeat& average = doc.Analyser().GetAverage(static_cast<size_t>(doc.currentAverage));
    const double tEnd = average.points[AveragedBeat::TEnd].time;

    // A move to where the point is changes and records nothing.
    EXPECT_TRUE(doc.MoveFiducialPoint(tEnd, BeatAnalyser::PointIdTEnd));
    EXPECT_FALSE(doc.dirty);
    EXPECT_FALSE(doc.Analyser().IsEdited(doc.currentAverage));

    EXPECT_TRUE(doc.MoveFiducialPoint(tEnd + 0.01, BeatAnalyser::PointIdTEnd));
    EXPECT_TRUE(doc.Analyser().IsEdited(doc.currentAverage));
    EXPECT_EQ(average.edited, 1);
    EXPECT_DOUBLE_EQ(average.points[AveragedBeat::TEnd].time, tEnd + 0.01);
    EXPECT_TRUE(RecordedChange());

    doc.dirty = false;
    RecordingView averaging(AveragingViewKind);
    doc.AttachView(&averaging);
    const int updates = averaging.updates;
    // PointIdRedoSearch names no point: sent through the toggle, it searches the points again.
    // That drops the edit mark and brings the T end back from tEnd + 0.01 to tEnd.
    EXPECT_TRUE(doc.ToggleFiducialPoint(BeatAnalyser::PointIdRedoSearch));
    EXPECT_FALSE(doc.Analyser().IsEdited(doc.currentAverage));
    EXPECT_EQ(average.edited, 0);
    EXPECT_DOUBLE_EQ(average.points[AveragedBeat::TEnd].time, tEnd);
    EXPECT_TRUE(RecordedChange());
    EXPECT_GT(averaging.updates, updates);

    // Switching a point off keeps its time.
    const bool wasValid = average.points[AveragedBeat::PPeak].valid;
    // The toggle flips validity whichever way it stood, hence the state read beforehand, and it
    // counts as a manual edit just as a move does.
    EXPECT_TRUE(doc.ToggleFiducialPoint(BeatAnalyser::PointIdPPeak));
    EXPECT_NE(average.points[AveragedBeat::PPeak].valid, wasValid);
    EXPECT_TRUE(doc.Analyser().IsEdited(doc.currentAverage));
    doc.DetachView(&averaging);
}

TEST_F(ServicesTest, TraceDataOfTheAverageAndOfItsRawBeats)
{
    ECGDoc& doc = Analysed();
    doc.currentAverage = FirstAnalysed();
    const AveragedBeat& average = doc.Analyser().GetAverage(static_cast<size_t>(doc.currentAverage));
    const ECGDoc::BeatWindow window = doc.GetBeatWindow(average.block);

    ECGDoc::PlotSeries series;
    // Index 0 asks for the average itself, higher indices for its raw beats. The series points
    // into the average's own waveform without a copy, so it is usable only as long as that
    // waveform stays.
    ASSERT_TRUE(doc.GetTraceData(0, series));
    EXPECT_EQ(series.count, static_cast<int32_t>(average.waveform.size()));
    EXPECT_EQ(series.samples, average.waveform.data());
    // Time zero is the beat's reference position, so the first sample lies before it: with before
    // at 180 samples and dt at 0.002 s, xFirst would be -0.36.
    EXPECT_DOUBLE_EQ(series.xFirst, -window.before * window.dt);
    EXPECT_DOUBLE_EQ(series.dt, window.dt);
    EXPECT_EQ(series.colour, 0u);

    // Beat k of the average: its window of the recording, coloured by its class.
    const hostrec::Recording& recording = *data->host->GetRecording();
    const std::vector<float>& samples = recording.blocks[static_cast<size_t>(average.block)].channels[0].samples;
    // Both ends are inclusive: beats 4 to 9 make 6. Trace k counts from 1, so k = 1 is beat index
    // firstBeat.
    const int32_t beats = average.lastBeat - average.firstBeat + 1;
    for (int32_t k = 1; k <= beats; ++k) {
        const BeatMetrics& beat = doc.Beats()[static_cast<size_t>(average.firstBeat + k - 1)];
        ECGDoc::PlotSeries raw;
        // A marker colour: for a class outside 1 to 4 the document must leave the caller's colour
        // alone, and this value shows that it did.
        raw.colour = 0x123456;
        ASSERT_TRUE(doc.GetTraceData(k, raw)) << k;
        ASSERT_EQ(raw.count, window.Length());
        EXPECT_DOUBLE_EQ(raw.xFirst, -window.before * window.dt);
        // The window start is truncated, not rounded: position 1000.7 with 180 samples before
        // gives 820.7, so sample 820.
        const auto start = static_cast<size_t>(std::trunc(beat.position - window.before));
        for (int32_t i = 0; i < raw.count; i += 37)
            ASSERT_EQ(raw.samples[i], samples[start + static_cast<size_t>(i)]) << k << " sample " << i;
        // Indexed by class, with the untouched marker at 0. COLORREF holds blue in the high byte,
        // so 0xA0A0FF is a light red and 0xFFA0A0 a light blue.
        const COLORREF colours[] = {0x123456, 0xA0FFA0, 0xA0A0FF, 0xFFA0A0, 0xFFA0FF};
        EXPECT_EQ(raw.colour, colours[beat.beatClass >= 1 && beat.beatClass <= 4 ? beat.beatClass : 0]) << k;
    }
    // Past the average's last beat: nothing.
    EXPECT_FALSE(doc.GetTraceData(beats + 1, series));
    EXPECT_EQ(series.count, 0);
    EXPECT_EQ(series.samples, nullptr);
    EXPECT_DOUBLE_EQ(series.xFirst, -doc.settings.preset.maxPRPlusPreP);

    // An average still being filled has no waveform.
    doc.currentAverage = static_cast<int32_t>(doc.Analyser().AverageCount()) - 1;
    ASSERT_EQ(doc.Analyser().Averages().back().state, AveragedBeat::Open);
    EXPECT_FALSE(doc.GetTraceData(0, series));
    EXPECT_EQ(series.count, 0);
}

TEST_F(ServicesTest, CurrentAverageInfoAndNavigation)
{
    ECGDoc& doc = Analysed();
    RecordingView table(TableViewKind);
    doc.AttachView(&table);
    bool started = false;
    int32_t first = -1;
    int32_t last = -1;
    int32_t used = -1;
    double time = -1.0;

    EXPECT_TRUE(doc.SetCurrentAverage(1, false, false));
    EXPECT_EQ(doc.currentAverage, 1);
    EXPECT_EQ(table.rows, std::vector<int32_t>{1});
    ASSERT_TRUE(doc.GetCurrentAverageInfo(started, first, last, used, time));
    const AveragedBeat& average = doc.Analyser().GetAverage(1);
    EXPECT_TRUE(started);
    EXPECT_EQ(first, average.firstBeat);
    EXPECT_EQ(last, average.lastBeat);
    EXPECT_EQ(used, average.beatsUsed);
    EXPECT_EQ(time, average.time);

    // Beyond the averages: still current, selected at (0, 0), no info.
    EXPECT_TRUE(doc.SetCurrentAverage(99, true, true));
    EXPECT_EQ(doc.currentAverage, 99);
    EXPECT_FALSE(doc.GetCurrentAverageInfo(started, first, last, used, time));

    // A beat of the classifier plots selects its average.
    size_t index = 0;
    // SelectBeat takes an index into the class store, not a beat id, so the store is searched for
    // the first beat whose id reaches the average's first beat.
    while (index < doc.ClassStore().Count() && doc.ClassStore().GetBeat(index).id < average.firstBeat)
        ++index;
    ASSERT_LT(index, doc.ClassStore().Count());
    // The current average is 99 at this point, so arriving at 1 can only come from this selection.
    doc.SelectBeat(index);
    EXPECT_EQ(doc.currentAverage, 1);
    EXPECT_EQ(table.rows.back(), 1);
    // And so does a beat id.
    doc.SelectAverageContainingBeat(doc.Analyser().GetAverage(0).firstBeat);
    EXPECT_EQ(doc.currentAverage, 0);
    doc.DetachView(&table);
}

TEST_F(ServicesTest, ChannelUnitsWithAndWithoutAUnitObject)
{
    std::shared_ptr<hostrec::Recording> recording = GeneratedRecording({4.0});
    // Set before the document opens the recording. The gain and offset expected below are read
    // back through the unit object, so the test doesn't depend on how this pair is converted.
    recording->blocks[0].channels[0].calibration = {200.0, 10.0};
    recording->blocks[0].channels[0].units = L"mV";
    ECGDoc& doc = Open(recording);
    IPlexaUnits* units = nullptr;
    ASSERT_EQ(data->GetUnits(PlexaData::UnitsOfChannel, 0, 0, &units), S_OK);
    double gain = 0.0;
    double offset = 0.0;
    ASSERT_EQ(units->GetCalibration(&gain, &offset), S_OK);
    units->Release();

    double scale = 0.0;
    double top = 0.0;
    double bottom = 0.0;
    KVT::String unit;
    doc.GetChannelUnits(0, scale, top, bottom, unit);
    // The limits are raw values of plus and minus 32000 put through the calibration. With a gain
    // of 0.005 and an offset of 10 they would be 160.05 and -159.95, so they need not be
    // symmetric.
    EXPECT_DOUBLE_EQ(top, (32000.0 + offset) * gain);
    EXPECT_DOUBLE_EQ(bottom, (-32000.0 + offset) * gain);
    EXPECT_DOUBLE_EQ(scale, 1.0);
    EXPECT_STREQ(unit.c_str(), L"mV");
    doc.GetChannelUnits(AnalysisContext::AnyBlock, scale, top, bottom, unit); // block 0
    EXPECT_DOUBLE_EQ(top, (32000.0 + offset) * gain);

    // A channel the recording does not have: no unit object.
    doc.settings.channel = 5;
    doc.GetChannelUnits(0, scale, top, bottom, unit);
    EXPECT_EQ(scale, 1.0);
    EXPECT_EQ(top, 1.0);
    EXPECT_EQ(bottom, -1.0);
    EXPECT_STREQ(unit.c_str(), L"V");
}

TEST_F(ServicesTest, AxesAndUnitsArePushedIntoTheAttachedViews)
{
    ECGDoc& doc = Analysed({4.0});
    RecordingView averaging(AveragingViewKind);
    RecordingView classifier(ClassifierViewKind);
    doc.AttachView(&averaging);
    doc.AttachView(&classifier);
    // These ranges differ from the preset's window, so the domain pushed shows which source was
    // used.
    doc.settings.averagingYMin = -0.5;
    doc.settings.averagingYMax = 1.5;
    doc.settings.averagingXMin = -0.2;
    doc.settings.averagingXMax = 0.4;
    doc.settings.keepAveragingRanges = false;
    averaging.calls.clear();
    classifier.calls.clear();
    doc.UpdateAveragingAxes();
    const DetectionPreset& preset = doc.settings.preset;
    const ChannelUnits units = doc.Analyser().GetChannelUnits();
    EXPECT_EQ(averaging.calls,
              (std::vector<std::wstring>{L"scale " + std::to_wstring(1.0), L"units " + std::wstring(units.units.c_str()),
                                         L"range " + std::to_wstring(-0.5) + L" " + std::to_wstring(1.5),
                                         L"domain " + std::to_wstring(-preset.maxPRPlusPreP) + L" " +
                                             std::to_wstring(preset.maxRT)}));
    averaging.calls.clear();
    doc.settings.keepAveragingRanges = true;
    doc.UpdateAveragingAxes();
    // With the ranges kept, the domain comes from the settings instead of the preset. The y range
    // came from the settings even with the flag off.
    EXPECT_EQ(averaging.calls.back(), L"domain " + std::to_wstring(-0.2) + L" " + std::to_wstring(0.4));

    doc.UpdateClassifierView();
    EXPECT_EQ(classifier.calls,
              (std::vector<std::wstring>{L"autoscale forced", L"noise scale " + std::to_wstring(units.scale),
                                         L"noise units " + std::wstring(units.units.c_str())}));
    averaging.calls.clear();
    doc.UpdateAveragingTitle();
    const KVT::String title = doc.GetChannelTitle(0);
    // An empty title would make the comparison below pass with nothing but the prefix.
    ASSERT_FALSE(title.IsEmpty());
    EXPECT_EQ(averaging.calls, std::vector<std::wstring>{L"title " + std::wstring(title.c_str())});
    doc.DetachView(&averaging);
    doc.DetachView(&classifier);
}

TEST_F(ServicesTest, RangeCommentsNeedBeats)
{
    ECGDoc& doc = Open();
    // Starts at -1 so that the zero expected after the refused call must have been written by it.
    int32_t count = -1;
    const PlotComment* first = nullptr;
    COLORREF colour = 0;
    EXPECT_FALSE(doc.GetRangeComments(count, first, colour));
    EXPECT_EQ(count, 0);
    doc.RunAnalysis(true);
    EXPECT_TRUE(doc.GetRangeComments(count, first, colour));
    EXPECT_EQ(colour, 0xFFFFFFu);
    EXPECT_TRUE(doc.rangeCommentsValid);
}

} // namespace
} // namespace doctest
