// The Averaging View over an analysed document: its auto-scale, wheel and scroll bar, trace count, status
// line, marker drags and the Clear Edits button, and a view whose host document is no ECG document.
#include "ViewFixture.h"

#include "platform/gdi/Snapshot.h"
#include "platform/win32/Input.h"
#include "platform/win32/Message.h"
#include "views/ECGView.h"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <string>

namespace {

using AveragingViewTest = viewtest::ViewTest<ECGView>;

TEST(AveragingAutoScale, WidensByATenthAndSnapsToPowersOfTwoInDisplayedUnits)
{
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
        EXPECT_NEAR(low, c.low, 1e-12);
        EXPECT_NEAR(high, c.high, 1e-12);
    }
    double low = 7.0, high = 8.0;
    EXPECT_FALSE(ECGPlot::AutoScaleLimits(0.0, 0.0, 1.0, low, high)) << "a flat average keeps the limits";
    EXPECT_FALSE(ECGPlot::AutoScaleLimits(0.0, 1.0, 0.0, low, high));
}

TEST_F(AveragingViewTest, TheWheelStepsThroughTheAveragesAndClampsAtTheEnds)
{
    ECGDoc& doc = Analysed();
    ECGView& v = Show(&doc);
    const int32_t count = v.AverageCount();
    ASSERT_GE(count, 3);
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
    EXPECT_EQ(high, count * 600);

    doc.SetCurrentAverage(0, false, false);
    v.scrollBar->SBThumbTrack(1250);
    EXPECT_EQ(doc.currentAverage, 2) << "1250 / 600";
    EXPECT_EQ(v.scrollBar->lastAverage, 2);
    EXPECT_EQ(v.scrollBar->GetPosition(), std::min(1250, count * 600 - 600 + 1))
        << "the thumb follows the track, up to the last page";
    doc.SetCurrentAverage(0, false, false);
    v.scrollBar->SBThumbTrack(1300);
    EXPECT_EQ(doc.currentAverage, 0) << "the same average: the document is not asked again";
    v.scrollBar->SBThumbPosition(1300);
    EXPECT_EQ(v.scrollBar->GetPosition(), 1200) << "the released thumb snaps to its page";

    v.scrollBar->SBBottom();
    EXPECT_EQ(doc.currentAverage, count - 1);
    v.scrollBar->SBPageDown();
    EXPECT_EQ(doc.currentAverage, count - 1);
    v.scrollBar->SBTop();
    v.scrollBar->SBLineUp();
    EXPECT_EQ(doc.currentAverage, 0);
    v.scrollBar->SBPageDown();
    EXPECT_EQ(doc.currentAverage, 2);
}

TEST_F(AveragingViewTest, BeforeItsFirstSizeTheThumbChangesNothing)
{
    ECGDoc& doc = Analysed();
    ECGView& v = Show(&doc, 0, 0);
    doc.SetCurrentAverage(1, false, false);
    v.scrollBar->SBThumbTrack(5000);
    EXPECT_EQ(doc.currentAverage, 1);
}

TEST_F(AveragingViewTest, TraceCountIsTheAveragesBeatsEvenForAHugeSetting)
{
    ECGDoc& doc = Analysed();
    doc.settings.averagingBeats = INT32_MAX;
    ECGView& v = Show(&doc);
    bool started = false;
    int32_t first = 0, last = 0, used = 0;
    double time = 0.0;
    ASSERT_TRUE(doc.GetCurrentAverageInfo(started, first, last, used, time));
    EXPECT_EQ(v.plot->TraceCount(), last - first + 1);
    EXPECT_EQ(v.plot->GetDrawer()->GetPlotterCount(), last - first + 2) << "the raw beats and the average";
}

TEST_F(AveragingViewTest, TheStatusTellsTimeBeatsAndUse)
{
    ECGDoc& doc = Analysed();
    ECGView& v = Show(&doc);
    doc.SetCurrentAverage(1, false, false);
    const AveragedBeat& average = doc.Analyser().GetAverage(1);
    std::wostringstream expected;
    expected << L"Time " << average.time << L" s  Beats " << average.firstBeat + 1 << L" - " << average.lastBeat + 1
             << L" (using " << average.beatsUsed << L" of " << average.lastBeat - average.firstBeat + 1 << L")";
    EXPECT_EQ(std::wstring(v.status->GetText()), expected.str());
    EXPECT_FALSE(v.currentEdited);
}

TEST_F(AveragingViewTest, AForeignDocumentShowsAnEmptyViewThatIgnoresInput)
{
    ECGView& v = Show(nullptr);
    EXPECT_EQ(v.document, nullptr);
    EXPECT_EQ(std::wstring(v.status->GetText()), L"No Beats");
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
    auto* graph = plot.Graph();
    RECT plotRect{};
    graph->GetPlotRect(plotRect, graph->rect);
    return static_cast<int>(std::lround(plot.MarkerLine(ECGPlot::QRSEnd).PixelX(plotRect, x)));
}

void Drag(HWND window, int fromX, int toX, int y)
{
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
    const double secondsPerPixel = 1.0 / plot.Graph()->XPixelMap().scale;

    Drag(graph, x, x, y);
    EXPECT_EQ(average.points[AveragedBeat::QRSEnd].time, before.time) << "a drop in place is no edit";
    EXPECT_FALSE(doc.Analyser().IsEdited(current));

    Drag(graph, x, x + 10, y);
    const double moved = average.points[AveragedBeat::QRSEnd].time - before.time;
    EXPECT_NEAR(moved, 10 * secondsPerPixel, 0.5 * secondsPerPixel);
    EXPECT_TRUE(doc.Analyser().IsEdited(current));
    const std::wstring status = v.status->GetText();
    EXPECT_EQ(status.substr(status.size() - 8), L"  Edited");
    EXPECT_EQ(plot.MarkerLine(ECGPlot::QRSEnd).colour, 0x0000FFu) << "red";
    EXPECT_EQ(plot.MarkerLine(ECGPlot::QRSStart).colour, 0x808080u);

    // The button's enabler runs at idle; its click posts the command.
    platform::PumpMessages();
    EXPECT_TRUE(v.clearEdits->GetEnabled());
    const owl::TRect button = v.clearEdits->GetBounds();
    const HWND bar = v.gadgets->GetHandle();
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(button.left + 5, button.top + 5));
    SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(button.left + 5, button.top + 5));
    EXPECT_TRUE(doc.Analyser().IsEdited(current)) << "posted, not sent";
    platform::PumpMessages();
    EXPECT_FALSE(doc.Analyser().IsEdited(current));
    EXPECT_EQ(average.points[AveragedBeat::QRSEnd].time, before.time);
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
    const int past = PixelOf(plot, qrsStart.time) + 30;
    Drag(plot.Graph()->GetHandle(), from, past, (plotRect.top + plotRect.bottom) / 2);
    EXPECT_NEAR(average.points[AveragedBeat::PEnd].time, qrsStart.time, 1e-9);
    EXPECT_EQ(average.points[AveragedBeat::QRSOnset].time, qrsStart.time);
}

TEST_F(AveragingViewTest, TheAverageIsDrawnInBlackUnderGreyMarkersAtItsPoints)
{
    ECGDoc& doc = Analysed();
    ECGView& v = Show(&doc);
    ECGPlot& plot = *v.plot;
    const HWND graph = plot.Graph()->GetHandle();
    UpdateWindow(graph);
    RECT plotRect{};
    plot.Graph()->GetPlotRect(plotRect, plot.Graph()->rect);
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
        for (int dx = -1; dx <= 1; ++dx)
            grey = grey || platform::PixelAt(graph, x + dx, plotRect.top + 3) == 0x808080u;
        EXPECT_TRUE(grey) << "marker " << m << " at " << x;
    }
    ASSERT_GE(markerColumns.size(), 5u);

    ECGDoc::PlotSeries series;
    ASSERT_TRUE(doc.GetTraceData(0, series));
    double domainMin = 0, domainMax = 0, rangeMin = 0, rangeMax = 0;
    plot.Graph()->GetDomain(domainMin, domainMax);
    plot.Graph()->GetRange(rangeMin, rangeMax);
    const int baselineRow = py(plot.BaselineLine().y);
    int checked = 0;
    for (int i = 0; i < series.count; ++i) {
        const double t = series.xFirst + i * series.dt;
        const double value = series.samples[i];
        if (t < domainMin || t > domainMax || value < rangeMin || value > rangeMax)
            continue;
        const int x = px(t), y = py(value);
        // The markers and the baseline are drawn over the waveform.
        if (std::any_of(markerColumns.begin(), markerColumns.end(), [x](int c) { return std::abs(c - x) <= 1; }) ||
            std::abs(y - baselineRow) <= 1)
            continue;
        bool black = false;
        for (int dx = -1; dx <= 1 && !black; ++dx)
            for (int dy = -1; dy <= 1 && !black; ++dy)
                black = platform::PixelAt(graph, x + dx, y + dy) == 0x000000u;
        EXPECT_TRUE(black) << "sample " << i << " at (" << x << ", " << y << ")";
        ++checked;
    }
    EXPECT_GT(checked, series.count / 4) << "most of the waveform lies off the baseline and the markers";
}

} // namespace
