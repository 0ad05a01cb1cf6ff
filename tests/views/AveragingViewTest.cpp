// The Averaging View over an analysed document: its auto-scale, wheel and scroll bar, trace count, status
// line, marker drags and the Clear Edits button, and a view whose host document is no ECG document.
#include "ViewFixture.h"

#include "host/recording/WfdbRecord.h"
#include "platform/com/MemoryStream.h"
#include "platform/comdlg/FileNameDialog.h"
#include "platform/gdi/Metafile.h"
#include "platform/owl/PrintDc.h"
#include "platform/gdi/Snapshot.h"
#include "platform/win32/Input.h"
#include "platform/win32/Menu.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Profile.h"
#include "tests/common/RecordingData.h"
#include "views/ECGView.h"
#include "tests/common/RemovedAtEnd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using AveragingViewTest = viewtest::ViewTest<ECGView>;

TEST(AveragingAutoScale, WidensByATenthAndSnapsToPowersOfTwoInDisplayedUnits)
{
    // Traced through the table: 0.1 to 0.9 spans 0.8 and widens by 0.08 to 0.02 and 0.98, which
    // become 0 and 1. -2 to -1 widens to -2.1 and -0.9, which become -4 and 0. The second case is
    // the first one scaled by 1000, so its limits -0.5 and 2 come back divided by 1000.
    const struct {
        double lo, hi, unitScale;
        double low, high;
    } cases[] = {
        {-0.3, 1.2, 1.0, -0.5, 2.0},          // -0.45 and 1.35 snap outward
        {-0.0003, 0.0012, 1000.0, -0.0005, 0.002}, // the same in displayed units, limits back in raw units
        {0.1, 0.9, 1.0, 0.0, 1.0},            // a low at or above 0 snaps to 0
        {-2.0, -1.0, 1.0, -4.0, 0.0},         // a high at or below 0 snaps to 0
        {0.5, 0.5 + 1.0 / 1.2, 1.0, 0.0, 2.0}, // a high of exactly 1 becomes 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << " " << c.hi << " x" << c.unitScale);
        double low = 0.0, high = 0.0;
        ASSERT_TRUE(ECGPlot::AutoScaleLimits(c.lo, c.hi, c.unitScale, low, high));
        // The limits pass through a scaling and back, so they are compared with a small tolerance
        // instead of exactly.
        EXPECT_NEAR(low, c.low, 1e-12);
        EXPECT_NEAR(high, c.high, 1e-12);
    }
    // The two refusals: no span to widen, and a unit scale of 0, from which displayed limits could
    // not be turned back into raw ones.
    double low = 7.0, high = 8.0;
    EXPECT_FALSE(ECGPlot::AutoScaleLimits(0.0, 0.0, 1.0, low, high)) << "a flat average keeps the limits";
    EXPECT_FALSE(ECGPlot::AutoScaleLimits(0.0, 1.0, 0.0, low, high));
}

TEST_F(AveragingViewTest, TheWheelStepsThroughTheAveragesAndClampsAtTheEnds)
{
    ECGDoc& doc = Analysed();
    ECGView& v = Show(&doc);
    const int32_t count = v.AverageCount();
    // The cases start at average 1 and step to 2, so there must be at least three.
    ASSERT_GE(count, 3);
    // A delta of 120 is one notch. Down moves to the next average and up to the one before. 119
    // falls short of a notch and moves nothing, and 240 from average 1 would reach -1, so it stops
    // at 0.
    const struct {
        int32_t from;
        int delta;
        int32_t to;
    } cases[] = {
        {1, -120, 2}, {1, 120, 0}, {1, 119, 1}, {1, -119, 1}, {1, 240, 0}, {0, 120, 0}, {count - 1, -120, count - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.delta);
        doc.SetCurrentAverage(c.from, false, false);
        // The wheel counts as handled even where the clamp leaves the average unchanged.
        EXPECT_TRUE(v.EvMouseWheel(0, c.delta, owl::TPoint(10, 10)));
        EXPECT_EQ(doc.currentAverage, c.to);
    }
}

TEST_F(AveragingViewTest, TheScrollBarHasAPageOfTheViewsWidthPerAverage)
{
    ECGDoc& doc = Analysed();
    ECGView& v = Show(&doc, 600, 400);
    const int32_t count = v.AverageCount();
    ASSERT_GE(count, 3);
    EXPECT_EQ(v.PageWidth(), 600);
    int low = -1, high = -1;
    v.scrollBar->GetRange(low, high);
    EXPECT_EQ(low, 0);
    // Every average owns 600 units of the range, so a thumb position divided by 600 gives its
    // index.
    EXPECT_EQ(high, count * 600);

    doc.SetCurrentAverage(0, false, false);
    v.scrollBar->SBThumbTrack(1250);
    EXPECT_EQ(doc.currentAverage, 2) << "1250 / 600";
    EXPECT_EQ(v.scrollBar->lastAverage, 2);
    // With three averages the last page begins at 1200 and the limit is 1201, which cuts 1250 off;
    // with four or more the thumb stays at 1250.
    EXPECT_EQ(v.scrollBar->GetPosition(), std::min(1250, count * 600 - 600 + 1))
        << "the thumb follows the track, up to the last page";
    // Setting the document directly leaves the scroll bar's lastAverage at 2. The next track to
    // 1300 gives 1300 / 600 = 2 again, which equals lastAverage, so the document remains at 0.
    doc.SetCurrentAverage(0, false, false);
    v.scrollBar->SBThumbTrack(1300);
    EXPECT_EQ(doc.currentAverage, 0) << "the same average: the document is not asked again";
    // Releasing the thumb aligns it to the start of its page: 1300 lies in page 2, which starts at
    // 2 * 600 = 1200.
    v.scrollBar->SBThumbPosition(1300);
    EXPECT_EQ(v.scrollBar->GetPosition(), 1200) << "the released thumb snaps to its page";

    // From here the steps are checked at both ends: a page down at the last average and a line up
    // at the first leave the document where it is.
    v.scrollBar->SBBottom();
    EXPECT_EQ(doc.currentAverage, count - 1);
    v.scrollBar->SBPageDown();
    EXPECT_EQ(doc.currentAverage, count - 1);
    v.scrollBar->SBTop();
    v.scrollBar->SBLineUp();
    EXPECT_EQ(doc.currentAverage, 0);
    // A page down from average 0 is expected to end at 2, not at 1.
    v.scrollBar->SBPageDown();
    EXPECT_EQ(doc.currentAverage, 2);
}

TEST_F(AveragingViewTest, BeforeItsFirstSizeTheThumbChangesNothing)
{
    ECGDoc& doc = Analysed();
    // The page width is the divisor that turns a thumb position into an average. A view of size 0
    // has none yet, so a thumb message that comes before the first size must leave the document
    // alone.
    ECGView& v = Show(&doc, 0, 0);
    doc.SetCurrentAverage(1, false, false);
    v.scrollBar->SBThumbTrack(5000);
    EXPECT_EQ(doc.currentAverage, 1);
}

TEST_F(AveragingViewTest, TraceCountIsTheAveragesBeatsEvenForAHugeSetting)
{
    ECGDoc& doc = Analysed();
    // Set after the analysis has run, so the averages keep the beats they were made of. The number
    // of traces has to come from the average: one taken from the setting would ask for INT32_MAX
    // traces, and adding one for the average would overflow.
    doc.settings.averagingBeats = INT32_MAX;
    ECGView& v = Show(&doc);
    bool started = false;
    int32_t first = 0, last = 0, used = 0;
    double time = 0.0;
    ASSERT_TRUE(doc.GetCurrentAverageInfo(started, first, last, used, time));
    EXPECT_EQ(v.plot->TraceCount(), last - first + 1);
    // One plotter for each raw beat and one more for the average: beats 4 to 7 give 4 traces and 5
    // plotters.
    EXPECT_EQ(v.plot->GetDrawer()->GetPlotterCount(), last - first + 2) << "the raw beats and the average";
}

TEST_F(AveragingViewTest, TheStatusTellsTimeBeatsAndUse)
{
    ECGDoc& doc = Analysed();
    ECGView& v = Show(&doc);
    doc.SetCurrentAverage(1, false, false);
    const AveragedBeat& average = doc.Analyser().GetAverage(1);
    std::wostringstream expected;
    // Beats are stored from 0 and shown from 1, so 1 to 4 reads "2 - 5". Both ends belong to the
    // average, hence the + 1 in the total. The time uses the stream's default six significant
    // digits, as the status line does.
    expected << L"Time " << average.time << L" s  Beats " << average.firstBeat + 1 << L" - " << average.lastBeat + 1
             << L" (using " << average.beatsUsed << L" of " << average.lastBeat - average.firstBeat + 1 << L")";
    EXPECT_EQ(std::wstring(v.status->GetText()), expected.str());
    EXPECT_FALSE(v.currentEdited);
}

TEST_F(AveragingViewTest, AForeignDocumentShowsAnEmptyViewThatIgnoresInput)
{
    // Show without a document of its own leaves the view's document null. Every call below has to
    // cope with that: wheel, scroll bar, painting and rendering into a foreign device context.
    ECGView& v = Show(nullptr);
    EXPECT_EQ(v.document, nullptr);
    EXPECT_EQ(std::wstring(v.status->GetText()), L"No Beats");
    // Reported as handled although there is no average to move to.
    EXPECT_TRUE(v.EvMouseWheel(0, -120, owl::TPoint(5, 5)));
    v.scrollBar->SBLineDown();
    v.scrollBar->SBEndScroll();
    UpdateWindow(v.GetHandle());
    const HDC screen = GetDC(nullptr);
    v.RenderToDC(screen, nullptr, RECT{0, 0, 100, 100});
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(v.plot->GetDrawer()->GetPlotterCount(), 1) << "the average's plotter alone, with no data";
}

// Pixel of x in the plot's graph window.
int PixelOf(ECGPlot& plot, double x)
{
    // The marker line merely lends its mapping: x is passed to PixelX, so where the marker itself
    // stands does not matter.
    auto* graph = plot.Graph();
    RECT plotRect{};
    graph->GetPlotRect(plotRect, graph->rect);
    // Rounded to the nearest pixel, so a drag that starts here is at most half a pixel away from
    // the point.
    return static_cast<int>(std::lround(plot.MarkerLine(ECGPlot::QRSEnd).PixelX(plotRect, x)));
}

void Drag(HWND window, int fromX, int toX, int y)
{
    // The messages are sent, so each is handled before the next; the move to the halfway point
    // gives the drag an intermediate position. With fromX equal to toX it is a press and release
    // in place. The button-up carries no MK_LBUTTON because the button is no longer down. The pump
    // at the end handles whatever the drag posted.
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(fromX, y));
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((fromX + toX) / 2, y));
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(toX, y));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(toX, y));
    platform::PumpMessages();
}

TEST_F(AveragingViewTest, DraggingAMarkerEditsThePointAndClearEditsUndoesIt)
{
    ECGDoc& doc = Analysed();
    ECGView& v = Show(&doc);
    const int32_t current = doc.currentAverage;
    // A reference into the analyser, so later reads see the edit and its undoing. The point saved
    // in before is a copy and keeps the original time.
    const AveragedBeat& average = doc.Analyser().GetAverage(static_cast<size_t>(current));
    ASSERT_EQ(average.state, AveragedBeat::Analysed);
    const FiducialPoint before = average.points[AveragedBeat::QRSEnd];
    ASSERT_TRUE(before.valid);
    ECGPlot& plot = *v.plot;
    const HWND graph = plot.Graph()->GetHandle();
    RECT plotRect{};
    plot.Graph()->GetPlotRect(plotRect, plot.Graph()->rect);
    const int y = (plotRect.top + plotRect.bottom) / 2;
    const int x = PixelOf(plot, before.time);
    // The map's scale is in pixels per second, so its inverse is the time one pixel covers.
    const double secondsPerPixel = 1.0 / plot.Graph()->XPixelMap().scale;

    Drag(graph, x, x, y);
    // Compared exactly: a press and release in place must not replace the time by that of the
    // nearest pixel.
    EXPECT_EQ(average.points[AveragedBeat::QRSEnd].time, before.time) << "a drop in place is no edit";
    EXPECT_FALSE(doc.Analyser().IsEdited(current));

    Drag(graph, x, x + 10, y);
    const double moved = average.points[AveragedBeat::QRSEnd].time - before.time;
    // Ten pixels' worth of time. Half a pixel is allowed because the drag started at a rounded
    // position.
    EXPECT_NEAR(moved, 10 * secondsPerPixel, 0.5 * secondsPerPixel);
    EXPECT_TRUE(doc.Analyser().IsEdited(current));
    const std::wstring status = v.status->GetText();
    // The suffix is eight characters long: two spaces and the six letters of "Edited".
    EXPECT_EQ(status.substr(status.size() - 8), L"  Edited");
    // A COLORREF holds red in its lowest byte, so 0x0000FF is red. The neighbouring marker must
    // stay grey, as the edit belongs to one point.
    EXPECT_EQ(plot.MarkerLine(ECGPlot::QRSEnd).colour, 0x0000FFu) << "red";
    EXPECT_EQ(plot.MarkerLine(ECGPlot::QRSStart).colour, 0x808080u);

    // The button's enabler runs at idle; its click posts the command.
    platform::PumpMessages();
    EXPECT_TRUE(v.clearEdits->GetEnabled());
    // The button is a gadget inside the bar and is clicked through the bar's window, at a spot 5
    // pixels in from its corner.
    const owl::TRect button = v.clearEdits->GetBounds();
    const HWND bar = v.gadgets->GetHandle();
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(button.left + 5, button.top + 5));
    SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(button.left + 5, button.top + 5));
    // Checked before the pump on purpose: the click has only queued the command, and the edit
    // disappears when the queue is worked off.
    EXPECT_TRUE(doc.Analyser().IsEdited(current)) << "posted, not sent";
    platform::PumpMessages();
    EXPECT_FALSE(doc.Analyser().IsEdited(current));
    EXPECT_EQ(average.points[AveragedBeat::QRSEnd].time, before.time);
    // A further idle pass lets the enabler see that no edit is left, which disables the button.
    platform::PumpMessages();
    EXPECT_FALSE(v.clearEdits->GetEnabled());
}

TEST_F(AveragingViewTest, PEndDraggedPastQRSStartStopsThere)
{
    ECGDoc& doc = Analysed();
    ECGView& v = Show(&doc);
    const AveragedBeat& average = doc.Analyser().GetAverage(static_cast<size_t>(doc.currentAverage));
    const FiducialPoint pEnd = average.points[AveragedBeat::PEnd];
    const FiducialPoint qrsStart = average.points[AveragedBeat::QRSOnset];
    ASSERT_TRUE(pEnd.valid && qrsStart.valid);
    ECGPlot& plot = *v.plot;
    RECT plotRect{};
    plot.Graph()->GetPlotRect(plotRect, plot.Graph()->rect);
    const int from = PixelOf(plot, pEnd.time);
    // 30 pixels beyond the QRS start, clearly past it even after rounding.
    const int past = PixelOf(plot, qrsStart.time) + 30;
    Drag(plot.Graph()->GetHandle(), from, past, (plotRect.top + plotRect.bottom) / 2);
    // The dragged point ends at its neighbour's time and not at the mouse, and the neighbour is
    // not pushed along: its time is compared exactly.
    EXPECT_NEAR(average.points[AveragedBeat::PEnd].time, qrsStart.time, 1e-9);
    EXPECT_EQ(average.points[AveragedBeat::QRSOnset].time, qrsStart.time);
}

// Checks that every sample of series inside limits (domain min, max, range min, max) has a black pixel
// within a pixel of it, except where a marker column or the baseline row is drawn over it; the number
// of samples checked.
int ExpectWaveformInBlack(HWND graph, const ECGDoc::PlotSeries& series, const std::array<double, 4>& limits,
                          const std::function<int(double)>& px, const std::function<int(double)>& py,
                          const std::vector<int>& markerColumns, int baselineRow)
{
    // The count goes back to the caller because skipped samples prove nothing: a series that lay
    // wholly outside the limits would pass here with 0 checked.
    int checked = 0;
    for (int i = 0; i < series.count; ++i) {
        const double t = series.xFirst + i * series.dt;
        const double value = series.samples[i];
        // Samples beyond the domain or range are not expected in the plot, so their pixels say
        // nothing about the waveform.
        if (t < limits[0] || t > limits[1] || value < limits[2] || value > limits[3])
            continue;
        const int x = px(t), y = py(value);
        // Within one pixel of a marker's column or of the baseline's row, the other line may cover
        // the black one, so the sample is left out.
        if (std::any_of(markerColumns.begin(), markerColumns.end(), [x](int c) { return std::abs(c - x) <= 1; }) ||
            std::abs(y - baselineRow) <= 1)
            continue;
        bool black = false;
        // Searches the 3 by 3 pixels around the expected position and stops at the first black
        // one. That allows for rounding by one pixel in either direction.
        for (int dx = -1; dx <= 1 && !black; ++dx)
            for (int dy = -1; dy <= 1 && !black; ++dy)
                black = platform::PixelAt(graph, x + dx, y + dy) == 0x000000u;
        EXPECT_TRUE(black) << "sample " << i << " at (" << x << ", " << y << ")";
        ++checked;
    }
    return checked;
}

TEST_F(AveragingViewTest, TheAverageIsDrawnInBlackUnderGreyMarkersAtItsPoints)
{
    ECGDoc& doc = Analysed();
    ECGView& v = Show(&doc);
    ECGPlot& plot = *v.plot;
    const HWND graph = plot.Graph()->GetHandle();
    // Paints now whatever is still invalid, since the pixels are read straight afterwards.
    UpdateWindow(graph);
    RECT plotRect{};
    plot.Graph()->GetPlotRect(plotRect, plot.Graph()->rect);
    // Used for its pixel mapping, which serves all x and y values of this plot.
    const MGraph1::Queen& any = plot.MarkerLine(ECGPlot::QRSStart);
    auto px = [&](double x) { return static_cast<int>(std::lround(any.PixelX(plotRect, x))); };
    auto py = [&](double y) { return static_cast<int>(std::lround(any.PixelY(plotRect, y))); };

    std::vector<int> markerColumns;
    for (int m = 0; m < ECGPlot::MarkerCount; ++m) {
        const MGraph1::QueenLineV& line = plot.MarkerLine(static_cast<ECGPlot::Marker>(m));
        if (!line.visible)
            continue;
        const int x = px(line.x);
        markerColumns.push_back(x);
        bool grey = false;
        // Looks near the plot's upper edge, three pixels down, in the marker's column and the ones
        // beside it.
        for (int dx = -1; dx <= 1; ++dx)
            grey = grey || platform::PixelAt(graph, x + dx, plotRect.top + 3) == 0x808080u;
        EXPECT_TRUE(grey) << "marker " << m << " at " << x;
    }
    // Guards against a plot with its markers hidden, where the loop above would have had nothing
    // to check.
    ASSERT_GE(markerColumns.size(), 5u);

    ECGDoc::PlotSeries series;
    // Trace 0 is the average itself.
    ASSERT_TRUE(doc.GetTraceData(0, series));
    double domainMin = 0, domainMax = 0, rangeMin = 0, rangeMax = 0;
    plot.Graph()->GetDomain(domainMin, domainMax);
    plot.Graph()->GetRange(rangeMin, rangeMax);
    const int baselineRow = py(plot.BaselineLine().y);
    const int checked = ExpectWaveformInBlack(graph, series, {domainMin, domainMax, rangeMin, rangeMax}, px, py,
                                              markerColumns, baselineRow);
    EXPECT_GT(checked, series.count / 4) << "most of the waveform lies off the baseline and the markers";
}

// --- Record 100 ---

// Record 100's first average as `cardivue analyse 100.hea` writes it into results.txt (line 1): time,
// beats used, and the QRS Start, QRS Max and QRS End times relative to R.
constexpr double kFirstTime = 1.84167;
// Beats 2 to 5 are four beats and all of them were used, which is the "4 of 4" in the status text
// below.
constexpr int kFirstUsed = 4;
constexpr double kFirstQRSStart = -0.0527778;
constexpr double kFirstQRSMax = 0.0;
constexpr double kFirstQRSEnd = 0.0305556;
constexpr const wchar_t* kFirstStatus = L"Time 1.84167 s  Beats 2 - 5 (using 4 of 4)";

// Record 100 analysed as `cardivue analyse` analyses it (channel 0, the whole recording, the default
// settings), its Averaging View at 800 x 600, and the plot's mapping worked out from the drawer's plot
// rectangle, domain and range.
class Record100AveragingTest : public AveragingViewTest {
protected:
    // byTime: averages of the beats of every 5 s instead of every four beats.
    ECGDoc& Record100(bool byTime = false)
    {
        auto recording = std::make_shared<hostrec::Recording>(hostrec::ReadWfdbRecord(testdata::File("100")));
        ECGDoc& doc = Open(recording);
        Notify(0x80000000u, {3, 3});
        // The settings must be in place before RunAnalysis, which forms the averages from them.
        if (byTime) {
            doc.settings.averagingMode = AveragingMode::ByTime;
            doc.settings.averagingTime = 5.0;
        }
        doc.RunAnalysis(true);
        return doc;
    }
    // Takes the plot's present geometry. Px, Py, SecondsPerPixel and ColumnShare work on these
    // copies, so this must run after the view is shown and again if its size, domain or range
    // changes.
    void Map(ECGPlot& plot)
    {
        plot.Graph()->GetPlotRect(plotRect, plot.Graph()->rect);
        plot.Graph()->GetDomain(domainMin, domainMax);
        plot.Graph()->GetRange(rangeMin, rangeMax);
    }
    int Px(double t) const
    {
        // Worked out here and not asked of the graph, so a mistake in the graph's own mapping
        // cannot hide itself. With a domain of -0.36 to 0.4 and a plot from pixel 0 to 760, time 0
        // falls at 0.36 / 0.76 * 760 = 360.
        return static_cast<int>(
            std::lround(plotRect.left + (t - domainMin) / (domainMax - domainMin) * (plotRect.right - plotRect.left)));
    }
    int Py(double v) const
    {
        // Measured from the bottom because pixel rows grow downwards: in a range of -1 to 2, the
        // value 0.5 lies halfway up the plot.
        return static_cast<int>(
            std::lround(plotRect.bottom - (v - rangeMin) / (rangeMax - rangeMin) * (plotRect.bottom - plotRect.top)));
    }
    double SecondsPerPixel() const { return (domainMax - domainMin) / (plotRect.right - plotRect.left); }
    // The share of the plot's rows with a pixel of colour at most one pixel from column x.
    double ColumnShare(HWND graph, int x, COLORREF colour) const
    {
        // Each row counts once, however many of its three pixels match, so the share stays between
        // 0 and 1. The tests ask for more than 0.97 and not 1, which leaves room for rows where
        // something else is drawn across the marker.
        int rows = 0;
        for (int y = plotRect.top; y < plotRect.bottom; ++y) {
            bool found = false;
            for (int dx = -1; dx <= 1 && !found; ++dx)
                found = platform::PixelAt(graph, x + dx, y) == colour;
            rows += found ? 1 : 0;
        }
        return static_cast<double>(rows) / (plotRect.bottom - plotRect.top);
    }
    // "Save Results as Text" into a file: the fields of its first line.
    std::vector<std::string> SavedFirstLine(ECGDoc& doc)
    {
        const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "averaging-results.txt";
        // A file from an earlier save must not pass for this one. If nothing gets written, the
        // line stays empty and the result has no fields, which the callers' size checks catch.
        std::filesystem::remove(path);
        // Declared ahead of the stream, so it is destroyed after the stream has closed the file.
        // An open file could not be deleted.
        const testfiles::RemovedAtEnd removed(path);
        // Answers the save dialog with the path, so that the command runs through without a user.
        platform::ScopedFileDialogResponder dialog([&](const platform::FileDialogRequest&) {
            return std::optional<platform::FileDialogAnswer>(platform::FileDialogAnswer{path.wstring(), std::nullopt});
        });
        doc.CmSaveResultsAsText();
        std::ifstream in(path, std::ios::binary);
        std::string line;
        std::getline(in, line);
        // The file is read in binary mode, which leaves the carriage return of a CR LF line end on
        // the last field.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        std::istringstream split(line);
        // Splits at tabs. Empty fields in the middle are kept, but a tab at the very end adds
        // none: "a\tb\t" gives two fields.
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        return fields;
    }

    RECT plotRect{};
    double domainMin = 0, domainMax = 0, rangeMin = 0, rangeMax = 0;
};

TEST_F(Record100AveragingTest, TheFirstAverageIsDrawnInBlackWithGreyMarkersAtItsMeasuredPoints)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ECGDoc& doc = Record100();
    ECGView& v = Show(&doc);
    ASSERT_EQ(doc.currentAverage, 0);
    EXPECT_EQ(std::wstring(v.status->GetText()), kFirstStatus);
    bool started = false;
    int32_t first = 0, last = 0, used = 0;
    double time = 0.0;
    ASSERT_TRUE(doc.GetCurrentAverageInfo(started, first, last, used, time));
    // The document counts beats from 0, and the status line and these expectations from 1.
    EXPECT_EQ(first + 1, 2);
    EXPECT_EQ(last + 1, 5);
    EXPECT_EQ(used, kFirstUsed);
    // 1.84167 is printed with six digits, so the true time may differ by half of its last place,
    // 0.000005.
    EXPECT_NEAR(time, kFirstTime, 5e-6);

    // The Clear Edits button ends at the view's right edge with its whole double-shadow border.
    const owl::TRect button = v.clearEdits->GetBounds();
    // The right edge is exclusive: with a width of 800 the button's last column is 799, where the
    // outer shadow is expected, and the inner shadow stands at 797. The rows next to the top and
    // bottom edges are left out, as other border lines meet there.
    EXPECT_EQ(button.right, 800);
    for (int y = button.top + 1; y < button.bottom - 3; ++y) {
        EXPECT_EQ(platform::PixelAt(v.gadgets->GetHandle(), 799, y), GetSysColor(COLOR_3DDKSHADOW)) << y;
        EXPECT_EQ(platform::PixelAt(v.gadgets->GetHandle(), 797, y), GetSysColor(COLOR_3DSHADOW)) << y;
    }

    ECGPlot& plot = *v.plot;
    const HWND graph = plot.Graph()->GetHandle();
    UpdateWindow(graph);
    const std::filesystem::path png = std::filesystem::temp_directory_path() / "cardivue-100-averaging.png";
    const testfiles::RemovedAtEnd removed(png);
    platform::SaveWindowPng(v.GetHandle(), png.string());
    Map(plot);
    // These limits are the settings' own, not fitted ones, so they are expected to match as
    // doubles.
    EXPECT_DOUBLE_EQ(domainMin, -0.36);
    EXPECT_DOUBLE_EQ(domainMax, 0.4);
    EXPECT_DOUBLE_EQ(rangeMin, -1.0);
    EXPECT_DOUBLE_EQ(rangeMax, 2.0);

    // Each shown marker is a grey column at its point's time: the three of results.txt at its values.
    const AveragedBeat& average = doc.Analyser().GetAverage(0);
    std::vector<int> markerColumns;
    for (int m = 0; m < ECGPlot::MarkerCount; ++m) {
        SCOPED_TRACE(testing::Message() << "marker " << m);
        const auto marker = static_cast<ECGPlot::Marker>(m);
        // The plot's markers and the average's points are numbered separately, and PointIndices
        // leads from one to the other.
        const FiducialPoint& point = average.points[ECGPlot::PointIndices[m]];
        double t = point.time;
        if (marker == ECGPlot::QRSStart || marker == ECGPlot::QRSMax || marker == ECGPlot::QRSEnd) {
            // The three points that the results file reports are checked at the written values, so
            // the drawing is compared with the file and not with the numbers it was drawn from.
            // The other markers use the analyser's times.
            t = marker == ECGPlot::QRSStart ? kFirstQRSStart : marker == ECGPlot::QRSMax ? kFirstQRSMax : kFirstQRSEnd;
            ASSERT_TRUE(point.valid);
            // The written times have seven decimals, and 0.0000005 covers their rounding.
            EXPECT_NEAR(point.time, t, 5e-7);
        }
        // An invalid point must have no visible marker, and a valid one must have it.
        EXPECT_EQ(plot.MarkerLine(marker).visible, point.valid);
        if (!point.valid)
            continue;
        markerColumns.push_back(Px(t));
        EXPECT_GT(ColumnShare(graph, Px(t), ECGPlot::MarkerColour), 0.97) << "at x " << Px(t);
    }
    EXPECT_GE(markerColumns.size(), 5u);

    // Every sample inside the domain and range has a black pixel within a pixel of it, except where a
    // marker or the baseline is drawn over it.
    ECGDoc::PlotSeries series;
    ASSERT_TRUE(doc.GetTraceData(0, series));
    const int baselineRow = Py(average.baseline);
    // The same check as for the synthetic document, but with this fixture's mapping in place of
    // the graph's.
    const int checked = ExpectWaveformInBlack(graph, series, {domainMin, domainMax, rangeMin, rangeMax},
                                              [this](double x) { return Px(x); }, [this](double y) { return Py(y); },
                                              markerColumns, baselineRow);
    EXPECT_GT(checked, series.count / 2);
}

// Every sample of the current average maps inside the plot rectangle.
void ExpectAverageInside(ECGDoc& doc, ECGPlot& plot)
{
    RECT plotRect{};
    plot.Graph()->GetPlotRect(plotRect, plot.Graph()->rect);
    double low = 0.0, high = 0.0;
    plot.Graph()->GetRange(low, high);
    ECGDoc::PlotSeries series;
    ASSERT_TRUE(doc.GetTraceData(0, series));
    // Too short a series would make the loop below prove little.
    ASSERT_GT(series.count, 100);
    int outside = 0;
    for (int i = 0; i < series.count; ++i) {
        // Left unrounded, so a sample just beyond the edge is not rounded back in. Values exactly
        // on the edge count as inside.
        const double y = plotRect.bottom - (series.samples[i] - low) / (high - low) * (plotRect.bottom - plotRect.top);
        outside += y >= plotRect.top && y <= plotRect.bottom ? 0 : 1;
    }
    EXPECT_EQ(outside, 0) << "of " << series.count << " samples, range " << low << " to " << high;
}

TEST_F(Record100AveragingTest, AnAverageOutsideTheStoredRangeIsShownFittedWhileTheSettingsKeepTheirRange)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    // Record 100 with its ADC zero at 64 instead of 1024: every sample 960 counts, 4.8 mV, higher.
    hostrec::WfdbReadOptions options;
    // Replaces the reader's file access. The header is changed on its way in, the signal file
    // passes through untouched, and the files on disk stay as they are.
    options.readFile = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (file.extension() == ".hea") {
            // The trailing space takes in the whole ADC zero field. At 200 counts per mV, the 960
            // counts between 1024 and 64 make the 4.8 mV.
            const std::string from = "100.dat 212 200 11 1024 ", to = "100.dat 212 200 11 64 ";
            const size_t at = bytes.find(from);
            // An EXPECT, because an ASSERT cannot return from a lambda that has a result. The test
            // on at below then keeps replace from throwing when the text is not found.
            EXPECT_NE(at, std::string::npos);
            if (at != std::string::npos)
                bytes.replace(at, from.size(), to);
        }
        return bytes;
    };
    ECGDoc& doc = Open(std::make_shared<hostrec::Recording>(hostrec::ReadWfdbRecord(testdata::File("100"), options)));
    Notify(0x80000000u, {3, 3});
    doc.RunAnalysis(true);
    // With the flag off the view is free to fit what it shows; the last part of the test has it
    // on.
    ASSERT_FALSE(doc.settings.keepAveragingRanges);
    // Reads the settings anew at each call, so every comparison sees their present state.
    const auto storedRange = [&] { return std::pair{doc.settings.averagingYMin, doc.settings.averagingYMax}; };
    const std::pair<double, double> stored{-1.0, 2.0};
    ASSERT_EQ(storedRange(), stored);

    Show(&doc);
    ExpectAverageInside(doc, *view->plot);
    EXPECT_EQ(storedRange(), stored) << "after the view opened";
    // Closed and opened again, the view shows the average fitted again.
    const auto reopen = [&] {
        // The view is destroyed and a new one created on the same host and document, so whatever
        // range the new one shows comes from the document's settings or from a fresh fit.
        delete view;
        view = new ECGView(&frame, &module, nullptr, nullptr, &host);
        view->GetWindowAttr().W = 800;
        view->GetWindowAttr().H = 600;
        ASSERT_TRUE(view->Create());
        platform::PumpMessages();
    };
    reopen();
    ExpectAverageInside(doc, *view->plot);
    EXPECT_EQ(storedRange(), stored) << "after reopening";

    // The save writes the stored range: loading it back brings -1 to 2 again, now kept as the saved
    // file's ranges are, and shown as stored.
    auto* stream = new platform::MemoryStream();
    // Writes through a stream that starts with one reference, which is released once the state has
    // been loaded again.
    ASSERT_EQ(doc.SaveState(stream, true), S_OK);
    EXPECT_EQ(storedRange(), stored) << "after a save";
    // Different values, so that a load that restored nothing could not pass for one that worked.
    doc.settings.averagingYMin = 5.0;
    doc.settings.averagingYMax = 6.0;
    // Saving leaves the stream's position at its end, and loading has to begin at the start.
    ASSERT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(doc.LoadState(stream), S_OK);
    stream->Release();
    EXPECT_EQ(storedRange(), stored) << "as saved";
    ASSERT_TRUE(doc.settings.keepAveragingRanges);
    reopen();
    double low = 0.0, high = 0.0;
    view->plot->Graph()->GetRange(low, high);
    // The average still lies 4.8 mV too high, but the loaded range has priority over fitting, so
    // the graph shows -1 to 2 as it is.
    EXPECT_EQ(std::pair(low, high), stored) << "a loaded range is shown as stored";
}

TEST_F(Record100AveragingTest, DraggingQRSEndEditsTheSavedResultAndClearEditsRestoresIt)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ECGDoc& doc = Record100();
    ECGView& v = Show(&doc);
    ASSERT_EQ(doc.currentAverage, 0);
    // Taken before the edit and compared as a whole line after Clear Edits. Fields 3 and 5 are the
    // QRS start and end.
    const std::vector<std::string> before = SavedFirstLine(doc);
    ASSERT_EQ(before.size(), 6u);
    EXPECT_EQ(before[3], "-0.0527778");
    EXPECT_EQ(before[5], "0.0305556");

    ECGPlot& plot = *v.plot;
    const HWND graph = plot.Graph()->GetHandle();
    Map(plot);
    const int x = Px(kFirstQRSEnd);
    Drag(graph, x, x + 10, (plotRect.top + plotRect.bottom) / 2);
    const AveragedBeat& average = doc.Analyser().GetAverage(0);
    // The expected shift is ten pixels' worth of time, with half a pixel for the rounded start.
    EXPECT_NEAR(average.points[AveragedBeat::QRSEnd].time - kFirstQRSEnd, 10 * SecondsPerPixel(),
                0.5 * SecondsPerPixel());
    const std::vector<std::string> edited = SavedFirstLine(doc);
    ASSERT_EQ(edited.size(), 6u);
    // Compared as text, since the point of interest is what the user finds in the saved file: the
    // dragged value differs and the QRS start is unchanged.
    EXPECT_NE(edited[5], before[5]) << "QRS End";
    EXPECT_EQ(edited[3], before[3]) << "QRS Start";
    EXPECT_EQ(std::wstring(v.status->GetText()), std::wstring(kFirstStatus) + L"  Edited");

    // The edited marker is red where it now is; the others stay grey.
    UpdateWindow(graph);
    // The marker has moved, so its column is worked out again from the edited time.
    const int moved = Px(average.points[AveragedBeat::QRSEnd].time);
    EXPECT_EQ(plot.MarkerLine(ECGPlot::QRSEnd).colour, 0x0000FFu);
    EXPECT_GT(ColumnShare(graph, moved, 0x0000FFu), 0.97) << "at x " << moved;
    EXPECT_GT(ColumnShare(graph, Px(kFirstQRSStart), ECGPlot::MarkerColour), 0.97);

    platform::PumpMessages(); // command enabling at idle
    ASSERT_TRUE(v.clearEdits->GetEnabled());
    const owl::TRect button = v.clearEdits->GetBounds();
    const HWND bar = v.gadgets->GetHandle();
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(button.left + 5, button.top + 5));
    SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(button.left + 5, button.top + 5));
    platform::PumpMessages(); // the posted command
    // The entire first line is back, not just the QRS end.
    EXPECT_EQ(SavedFirstLine(doc), before);
    EXPECT_EQ(std::wstring(v.status->GetText()), kFirstStatus);
    EXPECT_EQ(plot.MarkerLine(ECGPlot::QRSEnd).colour, ECGPlot::MarkerColour);
}

TEST_F(Record100AveragingTest, AnIncompleteAverageHidesItsMarkersAndDisablesTheWholeMenu)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ECGDoc& doc = Record100();
    ECGView& v = Show(&doc);
    // 2271 beats in groups of four: the last three beats' group is still open.
    const auto& averages = doc.Analyser().Averages();
    // The state comes first: everything below holds for an average whose group has not been
    // filled.
    ASSERT_EQ(averages.back().state, AveragedBeat::Open);
    doc.SetCurrentAverage(static_cast<int32_t>(averages.size() - 1), false, false);
    const std::wstring status = v.status->GetText();
    EXPECT_NE(status.find(L" (averaging incomplete)"), std::wstring::npos) << std::string(status.begin(), status.end());
    // No points have been measured yet, so no marker and no baseline may be shown.
    for (int m = 0; m < ECGPlot::MarkerCount; ++m)
        EXPECT_FALSE(v.plot->MarkerLine(static_cast<ECGPlot::Marker>(m)).visible) << "marker " << m;
    EXPECT_FALSE(v.plot->BaselineLine().visible);

    // Declared before the responder that writes to it, so it outlives it.
    std::vector<platform::PopupMenuRequest> shown;
    platform::ScopedPopupMenuResponder responder([&](const platform::PopupMenuRequest& request) {
        shown.push_back(request);
        // 0 means that no command was chosen, as when the user closes the menu.
        return 0u;
    });
    RECT client{};
    GetClientRect(v.plot->Graph()->GetHandle(), &client);
    // The middle of the graph in client coordinates, turned into screen coordinates for the click.
    POINT at{client.right / 2, client.bottom / 2};
    ClientToScreen(v.plot->Graph()->GetHandle(), &at);
    platform::Click(at, platform::MouseButton::Right);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0].items.size(), 10u) << "eight points, a separator and Clear manual edits";
    // A separator has no grey state of its own, so it is let through by its kind; the other items
    // must be grey.
    for (const platform::PopupMenuItem& item : shown[0].items)
        EXPECT_TRUE(item.kind == MF_SEPARATOR || item.grayed) << std::string(item.text.begin(), item.text.end());

    // A complete average's menu has its points enabled again.
    shown.clear();
    doc.SetCurrentAverage(0, false, false);
    platform::ResetInputState();
    platform::Click(at, platform::MouseButton::Right);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown[0].items[0].grayed);
}

TEST_F(Record100AveragingTest, ByTimeTheTracesAreRebuiltOnlyWhenTheirNumberChanges)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ECGDoc& doc = Record100(true);
    ECGView& v = Show(&doc);
    // Two averages of as many beats (the first of the record is cut short by its start), and one of
    // another number.
    const auto& averages = doc.Analyser().Averages();
    // The beats of an average, both ends included.
    auto span = [&](size_t i) { return averages[i].lastBeat - averages[i].firstBeat + 1; };
    // Average 0 is the one cut short by the start of the record, so the comparison starts from the
    // next.
    const size_t base = 1;
    // 0 stands for "not found". The search begins at index 2, so 0 cannot be an index it found.
    size_t same = 0, other = 0;
    for (size_t i = base + 1; i < averages.size() && (same == 0 || other == 0); ++i) {
        if (averages[i].state != AveragedBeat::Analysed)
            continue;
        if (same == 0 && span(i) == span(base))
            same = i;
        if (other == 0 && span(i) != span(base))
            other = i;
    }
    ASSERT_NE(same, 0u);
    ASSERT_NE(other, 0u);
    MGraph1::Graph2DDrawer& drawer = *v.plot->GetDrawer();
    // Reads the line widths of the plotters as they are now. The widths serve as marks that tell
    // old plotters from new ones.
    auto widths = [&] {
        std::vector<float> w;
        for (int k = 0; k < drawer.GetPlotterCount(); ++k)
            w.push_back(dynamic_cast<MGraph1::Plotter&>(*drawer.GetPlotter(k)).lineWidth);
        return w;
    };

    doc.SetCurrentAverage(static_cast<int32_t>(base), false, false);
    // One plotter per beat of the average and one for the average itself.
    ASSERT_EQ(drawer.GetPlotterCount(), span(base) + 1);
    // Marks on the plotters there are: a rebuilt set has none.
    for (int k = 0; k < drawer.GetPlotterCount(); ++k)
        dynamic_cast<MGraph1::Plotter&>(*drawer.GetPlotter(k)).lineWidth = 3.0f;
    // As many beats as before: the same plotters must still be there, all with the width 3 set
    // above.
    doc.SetCurrentAverage(static_cast<int32_t>(same), false, false);
    EXPECT_EQ(widths(), std::vector<float>(static_cast<size_t>(span(base) + 1), 3.0f)) << "kept for as many beats";
    // Another number of beats: the plotters are new, so every one has the default width of 1 and
    // no mark is left.
    doc.SetCurrentAverage(static_cast<int32_t>(other), false, false);
    EXPECT_EQ(widths(), std::vector<float>(static_cast<size_t>(span(other) + 1), 1.0f)) << "rebuilt for another number";
}

// A plot whose plotters run out of memory from the given one on (counted from 1; 0: never).
class StarvedPlot final : public ECGPlot {
public:
    using ECGPlot::ECGPlot;
    // With 3, the first two requests succeed, and the third and all later ones fail, because made
    // goes on counting.
    int failFrom = 0;
    int made = 0;

protected:
    MGraph1::YCPlotterEx* NewPlotter() override
    {
        // The test on failFrom comes first, so requests are not counted while it is 0.
        if (failFrom > 0 && ++made >= failFrom)
            throw std::bad_alloc();
        return ECGPlot::NewPlotter();
    }
};

TEST_F(AveragingViewTest, RunningOutOfMemoryForTheTracesSaysSoOnceAndLeavesNone)
{
    ECGDoc& doc = Analysed();
    ASSERT_TRUE(frame.Create());
    // The plot stands alone in the frame, without a view, so the starved class can take the place
    // of the one a view would create.
    auto plot = std::make_unique<StarvedPlot>(&frame, &module);
    // Set before Create, so that the plot has its document from the start.
    plot->document = &doc;
    ASSERT_TRUE(plot->Create());
    std::vector<platform::MessageBoxRequest> boxes;
    platform::ScopedMessageBoxResponder responder([&](const platform::MessageBoxRequest& box) {
        boxes.push_back(box);
        return IDOK;
    });
    MGraph1::Graph2DDrawer& drawer = *plot->GetDrawer();
    plot->failFrom = 3;
    // Six traces need seven plotters with the average's. The third request throws, so two have
    // been made by then and must go again.
    plot->SetTraceCount(drawer, 6);
    ASSERT_EQ(boxes.size(), 1u) << "one message for the whole set";
    EXPECT_EQ(boxes[0].text, L"Out of Memory");
    EXPECT_EQ(boxes[0].caption, L"Cardivue");
    EXPECT_EQ(boxes[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_EQ(drawer.GetPlotterCount(), 0) << "no traces";
    // With memory available again, the same request succeeds in full and brings up no further
    // message, so the failure has left the plot usable.
    plot->failFrom = 0;
    plot->SetTraceCount(drawer, 6);
    EXPECT_EQ(drawer.GetPlotterCount(), 7);
    EXPECT_EQ(boxes.size(), 1u);
    // Destroys the plot while its parent frame still exists. The drawer reference is dead from
    // here on.
    plot.reset();
}

// The points of a metafile's description line "PolyPolyline {(x,y) (x,y)} {(x,y) (x,y)} ... pen ...", in
// order.
std::vector<POINT> PolyPolylinePoints(const std::string& line)
{
    std::vector<POINT> points;
    // Cut off before the pen's description, so that a parenthesis there is not read as a point. A
    // line without " pen " is used whole.
    const std::string list = line.substr(0, line.find(" pen "));
    // Goes from one opening parenthesis to the next, whatever braces and spaces lie between.
    // "(12,-7)" is read as 12, the comma and -7; a group that does not parse is left out.
    for (size_t at = list.find('('); at != std::string::npos; at = list.find('(', at + 1)) {
        POINT p{};
        char comma = 0;
        std::istringstream in(list.substr(at + 1));
        if (in >> p.x >> comma >> p.y)
            points.push_back(p);
    }
    return points;
}

// A text of a metafile's description: "Text (x,y) "text" font "face" height weight [escapement e] ...".
struct TextCall {
    POINT at{}; // the baseline's start
    std::string text;
    std::wstring face;
    int height = 0;
    int weight = 0;
    // In tenths of a degree, so 900 is text read upwards. Stays 0 when the description names none.
    int escapement = 0;
};

std::vector<TextCall> TextCalls(const std::vector<std::string>& calls)
{
    std::vector<TextCall> texts;
    for (const std::string& call : calls) {
        // True for lines that begin with "Text (": a search limited to position 0 compares the
        // start alone.
        if (call.rfind("Text (", 0) != 0)
            continue;
        TextCall t;
        char comma = 0;
        // Skips the six characters of "Text (", which leaves the coordinates at the front.
        std::istringstream in(call.substr(6));
        in >> t.at.x >> comma >> t.at.y;
        const size_t open = call.find('"'), close = call.find('"', open + 1);
        t.text = call.substr(open + 1, close - open - 1);
        // The search starts behind the text's closing quote, so the word "font" inside the text
        // itself cannot mislead it.
        const size_t faceOpen = call.find('"', call.find(" font ", close)), faceClose = call.find('"', faceOpen + 1);
        const std::string face = call.substr(faceOpen + 1, faceClose - faceOpen - 1);
        t.face.assign(face.begin(), face.end());
        std::istringstream rest(call.substr(faceClose + 1));
        std::string word;
        // Height and weight come right after the face. The word after them is optional, and
        // anything other than "escapement" leaves the angle at 0.
        rest >> t.height >> t.weight >> word;
        if (word == "escapement")
            rest >> t.escapement;
        texts.push_back(t);
    }
    return texts;
}

bool IsNumber(const std::string& text)
{
    // The whole text has to be a number: "0.5" uses all 3 characters, while "0.5 s" uses 3 of 5
    // and fails. An empty text or plain words make stod throw, and so does a number too large for
    // a double; each gives false.
    size_t used = 0;
    try {
        std::stod(text, &used);
    } catch (const std::exception&) {
        return false;
    }
    return used == text.size();
}

// A window that shows a metafile over its client area.
class MetafilePicture final : public owl::TWindow {
public:
    // Borrows the handle. The metafile belongs to the clipboard, so the picture must be gone
    // before the clipboard is closed.
    explicit MetafilePicture(HENHMETAFILE metafile) : owl::TWindow(nullptr, L"Copy"), metafile_(metafile)
    {
        Attr.Style = WS_POPUP | WS_VISIBLE;
        Attr.W = 800;
        Attr.H = 600;
    }
    void Paint(owl::TDC& dc, bool, owl::TRect&) override
    {
        const RECT all{0, 0, Attr.W, Attr.H};
        FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
        // Stretches the drawing to the client area, whatever its own proportions are.
        PlayEnhMetaFile(dc, metafile_, &all);
    }

private:
    HENHMETAFILE metafile_;
};

TEST_F(AveragingViewTest, ACopyIsDrawnForTheDefaultPrinterElseTheScreenWithTheAverageWhereItsSamplesMap)
{
    ECGDoc& doc = Analysed();
    ECGView& v = Show(&doc);
    ECGDoc::PlotSeries series;
    ASSERT_TRUE(doc.GetTraceData(0, series));
    ASSERT_GT(series.count, 50);
    // A device context for the same printer that the first case names as the default. It supplies
    // the figures that the copy is compared with.
    owl::TPrintDC printer(L"pdf", L"PDF Printer", nullptr, nullptr);
    const HDC screen = GetDC(nullptr);
    const struct {
        const wchar_t* device; // the profile's default printer
        HDC reference;
        const char* name;
    } cases[] = {
        {L"PDF Printer,pdf,FILE:", printer, "printer"},
        {L"", screen, "screen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Decides which device the copy is made for; the empty name of the second case leaves the
        // screen.
        platform::SetProfileString(L"windows", L"device", c.device);
        v.CmCopy();
        ASSERT_TRUE(OpenClipboard(nullptr));
        // The handle stays the clipboard's and is not deleted here. Everything needed from it, the
        // header, the description and the picture, is taken before CloseClipboard.
        const auto metafile = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
        ASSERT_NE(metafile, nullptr);
        ENHMETAHEADER header{};
        ASSERT_NE(GetEnhMetaFileHeader(metafile, sizeof(header), &header), 0u);
        const std::vector<std::string> calls = platform::DescribeMetafile(metafile);
        EXPECT_NE(GetClipboardData(CF_METAFILEPICT), nullptr);
        {
            // The replay, to be looked at.
            MetafilePicture picture(metafile);
            ASSERT_TRUE(picture.Create());
            UpdateWindow(picture.GetHandle());
            const std::filesystem::path png =
                std::filesystem::temp_directory_path() / (std::string("cardivue-averaging-copy-") + c.name + ".png");
            const testfiles::RemovedAtEnd removed(png);
            EXPECT_TRUE(platform::SaveWindowPng(picture.GetHandle(), png.string()));
            picture.Destroy();
        }
        CloseClipboard();

        // Recorded against the reference: its pixels and millimetres, and a drawing as wide as the frame
        // in its pixels.
        EXPECT_EQ(header.szlDevice.cx, GetDeviceCaps(c.reference, HORZRES));
        EXPECT_EQ(header.szlDevice.cy, GetDeviceCaps(c.reference, VERTRES));
        EXPECT_EQ(header.szlMillimeters.cx, GetDeviceCaps(c.reference, HORZSIZE));
        // The frame is in hundredths of a millimetre, hence the 100. A frame 10000 wide on a
        // device of 1000 pixels and 200 mm gives 10000 * 1000 / 20000 = 500 pixels.
        const long width = header.rclFrame.right * GetDeviceCaps(c.reference, HORZRES) /
                           (GetDeviceCaps(c.reference, HORZSIZE) * 100);

        // The axes' labels clear of the y title and of one another, measured in the recorded fonts on the
        // reference. A text is recorded at its baseline's start: the y title, read upwards, reaches its
        // descent to the right of it.
        const auto measure = [&](const TextCall& t, SIZE& size, TEXTMETRICW& metrics) {
            // Made without escapement, so the extent is the length along the text. The old font is
            // selected back before the new one is deleted, since a font still selected in a device
            // context must not be deleted.
            const HFONT font = CreateFontW(t.height, 0, 0, 0, t.weight, 0, 0, 0, 0, 0, 0, 0, 0, t.face.c_str());
            const HGDIOBJ old = SelectObject(c.reference, font);
            const std::wstring wide(t.text.begin(), t.text.end());
            GetTextExtentPoint32W(c.reference, wide.c_str(), static_cast<int>(wide.size()), &size);
            GetTextMetricsW(c.reference, &metrics);
            SelectObject(c.reference, old);
            DeleteObject(font);
        };
        const std::vector<TextCall> texts = TextCalls(calls);
        // The y title is the upward text that names its unit; the other upward texts are the
        // markers' labels.
        const auto title = std::find_if(texts.begin(), texts.end(), [](const TextCall& t) {
            return t.escapement == 900 && t.text.find("(mV)") != std::string::npos;
        });
        ASSERT_NE(title, texts.end());
        // The markers' labels as large on paper as on the screen: their 8 points at the reference's
        // resolution.
        const int labelHeight = MulDiv(8, GetDeviceCaps(c.reference, LOGPIXELSY), 72);
        int markerLabels = 0;
        for (const TextCall& t : texts) {
            // Compared by address, so that just this one text is left out and not another with the
            // same content.
            if (t.escapement != 900 || &t == &*title)
                continue;
            // GDI uses a negative height for the character height without its internal leading, so
            // the sign is dropped.
            EXPECT_EQ(std::abs(t.height), labelHeight) << t.text;
            ++markerLabels;
        }
        EXPECT_GE(markerLabels, 5);
        SIZE size{};
        TEXTMETRICW metrics{};
        measure(*title, size, metrics);
        // Turned upwards, the text has its baseline as a vertical line, and the descent that would
        // lie below it lies to its right.
        const LONG titleRight = title->at.x + metrics.tmDescent;
        std::vector<TextCall> xLabels;
        LONG bottom = 0;
        for (const TextCall& t : texts) {
            // Upright numbers are the labels of the two axes.
            if (t.escapement != 0 || !IsNumber(t.text))
                continue;
            EXPECT_GT(t.at.x, titleRight) << t.text << " clear of the y title";
            // The x axis has the lowest labels, that is, those with the largest y. The row is
            // known once all texts have been seen, so a second pass collects it.
            bottom = std::max(bottom, t.at.y);
        }
        for (const TextCall& t : texts)
            if (t.escapement == 0 && IsNumber(t.text) && t.at.y == bottom)
                xLabels.push_back(t);
        ASSERT_GE(xLabels.size(), 4u);
        std::sort(xLabels.begin(), xLabels.end(), [](const TextCall& a, const TextCall& b) { return a.at.x < b.at.x; });
        // Sorted from left to right, each label must end before the next one starts. Written as i
        // + 1 < size so that an empty list cannot wrap around.
        for (size_t i = 0; i + 1 < xLabels.size(); ++i) {
            measure(xLabels[i], size, metrics);
            EXPECT_LT(xLabels[i].at.x + size.cx, xLabels[i + 1].at.x)
                << xLabels[i].text << " before " << xLabels[i + 1].text;
        }

        // The average: the black line, its segments joined end to start, one vertex per sample, every
        // vertex within a pixel of one affine map of its sample's time and value (fitted through the
        // first, the last and the highest vertex).
        std::vector<POINT> points;
        for (const std::string& call : calls) {
            // The average is told from the other lines by its pen: solid, 1 wide and black.
            if (call.rfind("PolyPolyline ", 0) != 0 || call.find(" pen 0 1 #000000") == std::string::npos)
                continue;
            const std::vector<POINT> segments = PolyPolylinePoints(call);
            ASSERT_EQ(segments.size() % 2, 0u);
            for (size_t k = 0; k < segments.size(); k += 2) {
                // The first segment gives both of its ends, every later one its end alone, after
                // its start has been found to match the last vertex. Thus n segments give n + 1
                // vertices, across several records too.
                if (points.empty())
                    points.push_back(segments[k]);
                ASSERT_EQ(segments[k].x, points.back().x) << "segments join";
                ASSERT_EQ(segments[k].y, points.back().y) << "segments join";
                points.push_back(segments[k + 1]);
            }
        }
        ASSERT_EQ(points.size(), static_cast<size_t>(series.count));
        EXPECT_LE(points.back().x, width);
        // The line must fill more than half of the drawing's width, so a copy squeezed into a
        // corner fails.
        EXPECT_GT(points.back().x - points.front().x, width / 2);
        const float* const samples = series.samples;
        const int top = static_cast<int>(std::max_element(samples, samples + series.count) - samples);
        // The vertical scale is taken between the first and the highest sample. If they were the
        // same one, it would be divided by 0.
        ASSERT_NE(top, 0);
        // Pixels per sample, with one interval fewer than there are samples.
        const double ax = static_cast<double>(points.back().x - points.front().x) / (series.count - 1);
        // Comes out negative, as larger values are drawn at smaller y.
        const double ay = (points[top].y - points[0].y) / (series.samples[top] - series.samples[0]);
        for (int i = 0; i < series.count; ++i) {
            const double x = points[0].x + ax * i;
            const double y = points[0].y + ay * (series.samples[i] - series.samples[0]);
            // One pixel is allowed because the recorded vertices are whole numbers, and so are the
            // ones the map was fitted through.
            EXPECT_NEAR(points[i].x, x, 1.0) << "vertex " << i;
            EXPECT_NEAR(points[i].y, y, 1.0) << "vertex " << i;
        }
    }
    // Both cases have used the screen's device context by now. The profile is reset so that later
    // tests do not find this default printer setting.
    ReleaseDC(nullptr, screen);
    platform::ResetProfile();
}

} // namespace
