// The Beat Classifier View over an analysed document: layout, status, limit lines dragged into the
// document's limits, Accept All, beats selected by a click near their point (also after a print), the
// plots' zoom against the document's updates, the printed halves, and record 100's picture: every limit
// line where its value puts it, the points in their class colours, and the colours a drag changes.
#include "ViewFixture.h"

#include "DrawnTexts.h"

#include "host/recording/WfdbRecord.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Snapshot.h"
#include "platform/win32/Message.h"
#include "tests/common/PngPixels.h"
#include "tests/common/RecordingData.h"
#include "core/LocaleInfo.h"
#include "host/recording/EcgGenerator.h"
#include "views/ClassifierView.h"
#include "tests/common/RemovedAtEnd.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

using ClassifierViewTest = viewtest::ViewTest<ClassifierView>;

// Gives window's outer rectangle in parent's client coordinates. GetWindowRect answers in screen
// pixels, and a null source window tells MapWindowPoints that its points are in screen
// coordinates. The 2 maps both corners, since a RECT is laid out as two POINTs.
RECT RectIn(HWND window, HWND parent)
{
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The client pixel of data point (x, y) in plot's graph window.
POINT PixelOf(ClassifierPlot& plot, double x, double y)
{
    // Both coordinates go through the plot's own value-to-pixel conversion, as its limit lines use
    // it. A caller interested in one axis passes 0 for the other value and reads only x or y of
    // the result. PlotMap further down works out the same pixels by its own arithmetic.
    auto* graph = plot.Graph();
    RECT plotRect{};
    graph->GetPlotRect(plotRect, graph->rect);
    // The line serves only as the way to PixelX and PixelY, which take the plot rectangle and a
    // value. Its own limit value is not read here.
    const MGraph1::Queen& line = plot.LimitLine(ClassifierPlot::MinVertical);
    return POINT{static_cast<LONG>(std::lround(line.PixelX(plotRect, x))),
                 static_cast<LONG>(std::lround(line.PixelY(plotRect, y)))};
}

// Plays a whole left-button drag in client pixels of window. SendMessageW returns only after the
// window has handled the message, so press, moves and release arrive strictly in this order
// without real mouse input.
void Drag(HWND window, POINT from, POINT to)
{
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    // A stop halfway gives the window a move that is not yet at the target, as a real drag would.
    // From x 100 to x 300 the moves report 200 and then 300.
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from.x + to.x) / 2, (from.y + to.y) / 2));
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    // Messages that were posted during the drag, not sent, are still in the queue. They run here,
    // so callers see the state after them.
    platform::PumpMessages();
}

// Press and release at the same client pixel with no move between them, then the queue is emptied
// as in Drag.
void Click(HWND window, POINT at)
{
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    platform::PumpMessages();
}

// Checks the pure arithmetic behind the plots' automatic axes without a window. The same factors,
// 0.5 on the smallest and 1.2 on the largest value, come back in the zoom and NaN tests, which
// compare them with the graph's data limits.
TEST(ClassifierAutoScale, LimitsAreWorkedOutInDisplayedUnitsAndASingleZeroGetsASpanAroundIt)
{
    // The expected limits are raw values even where unitScale is 1000. The factor matters only for
    // a lone 0, where half a displayed unit becomes 0.5 / 1000 = 0.0005 raw. For a lone negative
    // value the factors change ends, so that low stays below high: -4 gives 1.2 * -4 = -4.8 and
    // 0.5 * -4 = -2.
    const struct {
        const char* what;
        double lo, hi, unitScale;
        double low, high;
    } cases[] = {
        {"half the smallest to 1.2 times the largest", 0.01, 0.02, 1.0, 0.005, 0.024},
        {"the same shown a thousand times larger: raw limits", 0.01, 0.02, 1000.0, 0.005, 0.024},
        {"one value: half of it to 1.2 times it", 4.0, 4.0, 1.0, 2.0, 4.8},
        {"one value shown a thousand times larger", 0.004, 0.004, 1000.0, 0.002, 0.0048},
        {"one negative value: 1.2 times it to half of it", -4.0, -4.0, 1.0, -4.8, -2.0},
        {"one value of 0: half a displayed unit either side", 0.0, 0.0, 1.0, -0.5, 0.5},
        {"0 shown a thousand times larger", 0.0, 0.0, 1000.0, -0.0005, 0.0005},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double low = 0.0, high = 0.0;
        ASSERT_TRUE(ClassifierPlot::AutoScaleLimits(c.lo, c.hi, c.unitScale, low, high));
        EXPECT_NEAR(low, c.low, 1e-12);
        EXPECT_NEAR(high, c.high, 1e-12);
    }
    // 7 and 8 are marks that no case here would compute. They must still be there after both
    // refusals, which shows that a false result leaves the caller's limits untouched.
    double low = 7.0, high = 8.0;
    EXPECT_FALSE(ClassifierPlot::AutoScaleLimits(0.0, 1.0, 0.0, low, high)) << "no factor";
    EXPECT_FALSE(ClassifierPlot::AutoScaleLimits(std::nan(""), 1.0, 1.0, low, high));
    EXPECT_EQ(std::pair(low, high), std::pair(7.0, 8.0));
}

// At 600 x 400 the bar takes the bottom 20 rows, which leaves 380 for the plots, and each plot
// takes half of the width.
TEST_F(ClassifierViewTest, LaysOutTwoPlotsOverTheBarAndCountsTheBeats)
{
    ECGDoc& doc = Analysed();
    ClassifierView& v = Show(&doc, 600, 400);
    const HWND self = v.GetHandle();
    const RECT bar = RectIn(v.gadgets->GetHandle(), self);
    const RECT noise = RectIn(v.noisePlot->GetHandle(), self);
    const RECT form = RectIn(v.formPlot->GetHandle(), self);
    // RECT has no equality operator, so the four edges go into vectors, which the test library can
    // compare and print. Right and bottom are exclusive, so the bar starts on the very row where
    // the plots end.
    EXPECT_EQ(std::vector<LONG>({bar.left, bar.top, bar.right, bar.bottom}), std::vector<LONG>({0, 380, 600, 400}));
    EXPECT_EQ(std::vector<LONG>({noise.left, noise.top, noise.right, noise.bottom}),
              std::vector<LONG>({0, 0, 300, 380}));
    EXPECT_EQ(std::vector<LONG>({form.left, form.top, form.right, form.bottom}),
              std::vector<LONG>({300, 0, 600, 380}));

    const BeatClassStore& store = doc.ClassStore();
    // More than one beat is required because the expected text below uses the plural, and a single
    // beat would be reported as "1 Beat".
    ASSERT_GT(store.TotalCount(), 1);
    const std::wstring expected = std::to_wstring(store.TotalCount()) + L" Beats (" +
                                  std::to_wstring(store.GoodCount()) + L" good, " +
                                  std::to_wstring(store.RejectedCount()) + L" rejected)";
    EXPECT_EQ(std::wstring(v.status->GetText()), expected);
    // UpdateWindow makes the pending paint happen at once. Without it the pixel could be read
    // before the window had drawn anything.
    UpdateWindow(v.noisePlot->GetHandle());
    EXPECT_EQ(platform::PixelAt(v.noisePlot->GetHandle(), 5, 5), 0xFFFFFFu) << "the hover strip is white";
}

TEST_F(ClassifierViewTest, DraggedLimitLinesSetTheDocumentsLimitsAndStopAtTheirPartner)
{
    ECGDoc& doc = Analysed();
    ClassifierView& v = Show(&doc, 800, 600);
    ClassifierPlot& form = *v.formPlot;
    UpdateWindow(form.Graph()->GetHandle());
    const HWND graph = form.Graph()->GetHandle();
    // A copy, because nth_element reorders its range and the store's RR values must stay in step
    // with its beats.
    std::vector<float> rr = doc.ClassStore().RRValues();
    // A partial sort is enough: it puts the element at size / 2 where a full sort would put it.
    // For an even count that is the upper of the two middle values, index 2 of 4.
    std::nth_element(rr.begin(), rr.begin() + rr.size() / 2, rr.end());
    const double median = rr[rr.size() / 2];
    // Copied before the drag, because the drag writes into the document's own limits and the
    // starting pixel must come from the old maximum.
    const ClassifierLimits before = doc.settings.limits;
    // Inside the box: a side is grabbed between its two partners.
    const int y = PixelOf(form, 0, (before.formFactorMin + before.formFactorMax) / 2).y;
    const POINT maxAt = PixelOf(form, before.rrMax, 0);
    const POINT medianAt = PixelOf(form, median, 0);
    Drag(graph, {maxAt.x, y}, {medianAt.x, y});
    // scale is pixels per second, so its inverse is the width of one pixel; a scale of 200 would
    // give 0.005 s. A drop can land only on whole pixels, so the new limit matches the median no
    // closer than that. abs makes the tolerance positive whatever the sign of the scale.
    const double secondsPerPixel = 1.0 / form.Graph()->XPixelMap().scale;
    EXPECT_NEAR(doc.settings.limits.rrMax, median, std::abs(secondsPerPixel));
    // The drag touches only the RR maximum, yet both accept-all flags must be off afterwards,
    // including the one for the other plot.
    EXPECT_FALSE(doc.settings.limits.acceptAllFormFactorRR);
    EXPECT_FALSE(doc.settings.limits.acceptAllActivityNoise);
    EXPECT_GT(doc.ClassStore().RejectedCount(), 0) << "beats beyond the median RR are rejected now";

    // The minimum dragged past the maximum stops at it.
    const double maximum = doc.settings.limits.rrMax;
    // The start and the target are worked out again from the limits as the first drag left them.
    // The target lies 40 pixels beyond the maximum, so the line must be held back and cannot just
    // happen to land there.
    const POINT minAt = PixelOf(form, doc.settings.limits.rrMin, 0);
    const POINT past = PixelOf(form, maximum, 0);
    Drag(graph, {minAt.x, y}, {past.x + 40, y});
    // The tolerance is far finer than a pixel: a minimum that stops at its partner takes the
    // partner's value and not the value of some nearby pixel. The maximum itself must not have
    // moved at all.
    EXPECT_NEAR(doc.settings.limits.rrMin, maximum, 1e-9);
    EXPECT_EQ(doc.settings.limits.rrMax, maximum);
}

TEST_F(ClassifierViewTest, AcceptAllMakesEveryBeatGoodAndDisablesItself)
{
    ECGDoc& doc = Analysed();
    // The flag has to be off for the limits to reject anything. With the maximum set equal to the
    // minimum, only beats with exactly that RR could still pass.
    doc.settings.limits.acceptAllFormFactorRR = false;
    doc.settings.limits.rrMax = doc.settings.limits.rrMin; // rejects nearly every beat
    // Writing into the settings changes no beat's class by itself. Reclassify applies the new
    // limits to the store, and it runs before the view is shown so that the view starts out with
    // rejected beats.
    doc.Reclassify();
    ClassifierView& v = Show(&doc, 600, 400);
    ASSERT_GT(doc.ClassStore().RejectedCount(), 0);
    // The button's state is read only once waiting messages have run, both here and after the
    // click.
    platform::PumpMessages();
    ASSERT_TRUE(v.acceptAll->GetEnabled());
    // The button is a gadget drawn inside the bar, so its bounds are relative to the bar window
    // and the click goes to that window. Four pixels in from the corner keeps the click off the
    // button's edge.
    const owl::TRect button = v.acceptAll->GetBounds();
    Click(v.gadgets->GetHandle(), POINT{button.left + 4, button.top + 4});
    EXPECT_EQ(doc.ClassStore().RejectedCount(), 0);
    EXPECT_EQ(doc.ClassStore().GoodCount(), doc.ClassStore().TotalCount());
    platform::PumpMessages();
    EXPECT_FALSE(v.acceptAll->GetEnabled());
}

// The view is 800 x 600 and the print 300 x 400. If a print left its own geometry behind for the
// hit test, the click at the beat's screen pixel would miss it.
TEST_F(ClassifierViewTest, AClickNearABeatSelectsItsAverageAlsoAfterAPrint)
{
    ECGDoc& doc = Analysed();
    ClassifierView& v = Show(&doc, 800, 600);
    ClassifierPlot& form = *v.formPlot;
    const HWND graph = form.Graph()->GetHandle();
    UpdateWindow(graph);

    // A print draws the plots at another size first.
    const HDC screen = GetDC(nullptr);
    // A memory DC stands in for the printer page.
    const HDC page = CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen and not with page: a new memory DC holds a
    // one-pixel monochrome bitmap, and a bitmap compatible with that would be monochrome too.
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 400);
    const HGDIOBJ old = SelectObject(page, bitmap);
    v.RenderToDC(page, nullptr, RECT{0, 0, 300, 400});
    // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
    // into a DC.
    SelectObject(page, old);
    DeleteObject(bitmap);
    DeleteDC(page);
    ReleaseDC(nullptr, screen);
    UpdateWindow(graph);

    const BeatClassStore& store = doc.ClassStore();
    const size_t last = store.Count() - 1;
    // Starting from average 0 makes the effect of the click visible, since the last beat is
    // expected to belong to a later average.
    doc.SetCurrentAverage(0, false, false);
    const POINT at = PixelOf(form, store.RRValues()[last], store.FormFactorValues()[last]);
    Click(graph, at);
    // An average covers a run of beat ids from firstBeat to lastBeat. The checks do not ask for a
    // particular average, only that the selected one contains the id of the clicked beat.
    const AveragedBeat& current = doc.Analyser().GetAverage(static_cast<size_t>(doc.currentAverage));
    EXPECT_NE(doc.currentAverage, 0);
    EXPECT_LE(current.firstBeat, store.Beats()[last].id);
    EXPECT_GE(current.lastBeat, store.Beats()[last].id);

    // Back to 0, because the first click has moved the selection. Only then does a 0 after the
    // second click mean that nothing was selected.
    doc.SetCurrentAverage(0, false, false);
    RECT plotRect{};
    form.Graph()->GetPlotRect(plotRect, form.Graph()->rect);
    Click(graph, POINT{plotRect.left + 2, plotRect.top + 2}); // no beat within 20 pixels of the corner
    EXPECT_EQ(doc.currentAverage, 0);
}

TEST_F(ClassifierViewTest, TheStatusNamesOneBeatInTheSingular)
{
    ECGDoc& doc = Analysed();
    ClassifierView& v = Show(&doc, 600, 400);
    const struct {
        size_t beats; // classified again, from the start of the beat list
        const wchar_t* status;
    } cases[] = {{0, L"No Beats"}, {1, L"1 Beat (1 good, 0 rejected)"}, {2, L"2 Beats (2 good, 0 rejected)"}};
    for (const auto& c : cases) {
        BeatClassStore& store = doc.ClassStore();
        // The store is emptied and refilled by hand, so each case holds exactly the number of
        // beats it names, whatever the analysis found.
        store.Reset();
        // i walks the document's beats while n counts the classified ones, so beats that open a
        // block are passed over without using up the quota. The loop has no bound on i and relies
        // on the analysed recording having at least two other beats.
        for (size_t i = 0, n = 0; n < c.beats; ++i)
            if (doc.Beats()[i].beatClass != BeatMetrics::FirstInBlock) {
                store.Classify({}, doc.Beats()[i]);
                ++n;
            }
        // The store was changed directly and not through the document, so the view is told to read
        // it again.
        v.UpdateFromDocument();
        EXPECT_EQ(std::wstring(v.status->GetText()), c.status);
    }
}

// The graph's plot rectangle, domain and range as they are now, and the client pixel they give a value.
struct PlotMap {
    // Takes a snapshot: the rectangle, domain and range are copied once. After a resize, a zoom or
    // an update that may move the axes, a new PlotMap has to be built.
    explicit PlotMap(ClassifierPlot& p)
    {
        MGraph1::Graph2DWindow* graph = p.Graph();
        graph->GetPlotRect(plot, graph->rect);
        graph->GetDomain(x0, x1);
        graph->GetRange(y0, y1);
    }
    // Linear from the domain onto the plot's width, and left unrounded so that callers round once
    // at the end. With the plot from 100 to 500 and the domain from 0 to 2, x = 0.5 gives 100 +
    // 0.25 * 400 = 200.
    double X(double x) const { return plot.left + (x - x0) / (x1 - x0) * (plot.right - plot.left); }
    // Pixel rows grow downwards, so the range starts at the bottom edge. With top 0, bottom 200
    // and a range from 0 to 4, y = 1 gives 200 - 0.25 * 200 = 150.
    double Y(double y) const { return plot.bottom - (y - y0) / (y1 - y0) * (plot.bottom - plot.top); }

    RECT plot{};
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
};

// The hover request for the pixel at, in plot.
MGraph1::GraphPointInfo PointInfoAt(const RECT& plot, POINT at)
{
    // The request carries the position twice: px and py in client pixels, dx and dy counted from
    // the plot's top left corner. At client x 130 with the plot starting at 100, dx is 30.
    MGraph1::GraphPointInfo info;
    info.px = at.x;
    info.py = at.y;
    info.dx = at.x - plot.left;
    info.dy = at.y - plot.top;
    info.plotRect = plot;
    return info;
}

TEST_F(ClassifierViewTest, ZoomedPlotsKeepTheirDomainUntilTheDocumentForcesARescale)
{
    ECGDoc& doc = Analysed();
    ClassifierView& v = Show(&doc, 800, 600);
    MGraph1::Graph2DWindow& graph = *v.formPlot->Graph();
    // Copied by value, so the old minimum and maximum stay available after the store has been
    // rebuilt with the longer RR.
    const ObservedRange rr = doc.ClassStore().RRRange();
    const auto limits = graph.GetXDataLimits();
    EXPECT_DOUBLE_EQ(limits.first, 0.5 * rr.min);
    EXPECT_DOUBLE_EQ(limits.second, 1.2 * rr.max);

    // The user zooms in; a longer RR then widens the data.
    graph.SetDomain(0.6 * rr.min, 0.9 * rr.max);
    // Looks for the beat with the longest RR among those that do not open a block. Raising the
    // longest one leaves the minimum alone, which is why the rescale at the end can still be
    // compared with rr.min.
    size_t longest = 0;
    for (size_t i = 0; i < doc.Beats().Count(); ++i)
        if (doc.Beats()[i].beatClass != BeatMetrics::FirstInBlock && doc.Beats()[i].rr > doc.Beats()[longest].rr)
            longest = i;
    doc.Beats()[longest].rr = 2.0 * rr.max;
    doc.Reclassify();
    // Read back from the store and not computed from 2.0 * rr.max, so any rounding on the way into
    // the store is in the expected value as well. It comes to about 2.4 times the old maximum,
    // against 1.2 times before.
    const double widened = 1.2 * doc.ClassStore().RRRange().max;
    ASSERT_GT(widened, limits.second);

    // Two things are kept apart here: the data limits must follow the new beats, while the visible
    // domain stays where the zoom put it.
    v.UpdateFromDocument();
    double d0 = 0, d1 = 0;
    graph.GetDomain(d0, d1);
    EXPECT_DOUBLE_EQ(graph.GetXDataLimits().second, widened);
    EXPECT_DOUBLE_EQ(d0, 0.6 * rr.min) << "an update keeps the zoom";
    EXPECT_DOUBLE_EQ(d1, 0.9 * rr.max);

    // With true the visible domain is set to the data limits even though the user has zoomed.
    v.AutoScaleClassifierPlots(true);
    graph.GetDomain(d0, d1);
    EXPECT_DOUBLE_EQ(d0, 0.5 * rr.min) << "the forced rescale shows the data again";
    EXPECT_DOUBLE_EQ(d1, widened);
}

TEST_F(ClassifierViewTest, ARenderSplitsTheRectangleBetweenTheNoisePlotAboveAndTheFormPlotBelow)
{
    ECGDoc& doc = Analysed();
    ClassifierView& v = Show(&doc, 800, 600);
    const HDC screen = GetDC(nullptr);
    // The render is recorded into a metafile, so the test can read the drawing calls and their
    // rectangles and needs no pixels.
    const HDC dc = CreateEnhMetaFileW(screen, nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    // The height is odd on purpose: 101 rows do not halve evenly, so the expected rectangles also
    // fix which plot gets the extra row.
    v.RenderToDC(dc, screen, RECT{0, 0, 100, 101});
    const HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    ReleaseDC(nullptr, screen);
    // Each plot first clears its own part in white: the upper one 50 rows, the lower one the other 51.
    std::vector<std::string> cleared;
    // Keeps the white fills only and cuts each line after the closing bracket, leaving the call
    // and its rectangle. The comparison below covers the whole list, so the order of the two plots
    // and the absence of further white fills are checked too.
    for (const std::string& line : platform::DescribeMetafile(metafile))
        if (line.rfind("FillRects ", 0) == 0 && line.find("FFFFFF") != std::string::npos)
            cleared.push_back(line.substr(0, line.find(']') + 1));
    DeleteEnhMetaFile(metafile);
    EXPECT_EQ(cleared, (std::vector<std::string>{"FillRects [0,0,100,50]", "FillRects [0,50,100,101]"}));
}

TEST_F(ClassifierViewTest, ABeatWithoutAFormFactorStaysOutOfTheRangesAndTheHitTest)
{
    ECGDoc& doc = Analysed();
    size_t flat = 0;
    // Only a beat that does not open a block gets into the store, so the first such beat is the
    // one to alter.
    while (doc.Beats()[flat].beatClass == BeatMetrics::FirstInBlock)
        ++flat;
    // The NaN goes into the document's beat, and Reclassify carries it into the store's
    // form-factor values.
    doc.Beats()[flat].formFactor = std::numeric_limits<double>::quiet_NaN();
    doc.Reclassify();
    ClassifierView& v = Show(&doc, 800, 600);
    v.AutoScaleClassifierPlots(true);
    ClassifierPlot& form = *v.formPlot;
    const HWND graph = form.Graph()->GetHandle();
    UpdateWindow(graph);

    const BeatClassStore& store = doc.ClassStore();
    size_t index = 0;
    // The store leaves out beats that open a block, so its indices run behind the document's. The
    // id is what links the two lists, and the search ends because the chosen beat is known to be
    // classified.
    while (store.Beats()[index].id != doc.Beats()[flat].id)
        ++index;
    ASSERT_TRUE(std::isnan(store.FormFactorValues()[index]));
    // The expected range is worked out here from the remaining values. Starting at plus and minus
    // infinity makes the first real value replace both ends.
    float low = INFINITY, high = -INFINITY;
    for (float ff : store.FormFactorValues())
        if (!std::isnan(ff)) {
            low = std::min(low, ff);
            high = std::max(high, ff);
        }
    const auto limits = form.Graph()->GetYDataLimits();
    EXPECT_DOUBLE_EQ(limits.first, 0.5 * low);
    EXPECT_DOUBLE_EQ(limits.second, 1.2 * high);

    // Where the beat would be hit if it had a value: its x, at the plot's top edge.
    const PlotMap map(form);
    const POINT at{static_cast<LONG>(std::lround(map.X(store.RRValues()[index]))), map.plot.top + 1};
    // Rows grow downwards, so a larger Y is lower in the plot. The highest beat with a value must
    // lie more than 20 pixels below the click, or a hit on it would be confused with a hit on the
    // beat under test.
    ASSERT_GT(map.Y(high), at.y + 20) << "no other beat within reach";
    doc.SetCurrentAverage(0, false, false);
    Click(graph, at);
    EXPECT_EQ(doc.currentAverage, 0);
    MGraph1::GraphPointInfo info = PointInfoAt(map.plot, at);
    // The hover request is still answered with true where no beat is near; the empty text is what
    // says that nothing was found.
    EXPECT_TRUE(form.GetPointInfo(0, &info));
    EXPECT_EQ(info.text, L"") << "the hover names no beat";
}

TEST_F(ClassifierViewTest, TheHorizontalLinesValueLabelsShowWholeRightOfThePlot)
{
    ECGDoc& doc = Analysed();
    ClassifierView& v = Show(&doc, 600, 400);
    // The casts give both pointers the same type, which a braced list in a range-based for needs.
    // The plots then go through identical checks.
    for (ClassifierPlot* plot : {static_cast<ClassifierPlot*>(v.noisePlot), static_cast<ClassifierPlot*>(v.formPlot)}) {
        SCOPED_TRACE(plot->Kind().graphTitle);
        const HWND graph = plot->Graph()->GetHandle();
        UpdateWindow(graph);
        RECT client{};
        GetClientRect(graph, &client);
        const PlotMap map(*plot);
        for (ClassifierPlot::Line line : {ClassifierPlot::MaxHorizontal, ClassifierPlot::MinHorizontal}) {
            // LimitLine returns the base type, while the text measurements belong to the labelled
            // horizontal line. The cast is not checked at run time and holds only for the two
            // horizontal lines named in this loop.
            auto& queen = static_cast<MGraph1::QueenLineHLabelled&>(plot->LimitLine(line));
            const double value = plot->LimitValue(doc.settings.limits, line);
            // Formatted with the same 4 as the other label lookups in these tests, so that the
            // measured width belongs to the text on the screen.
            const std::wstring label = MGraph1::FormatAxisNumber(value, 4);
            // The label starts 2 pixels right of the plot. With the plot ending at 250 and a label
            // 40 wide, the window must reach at least 292.
            EXPECT_LE(map.plot.right + 2 + queen.TextWidth(label), client.right) << "room for the label";
            // The label's red pixels: some right of the plot, none in the window's last column.
            const int row = static_cast<int>(std::lround(map.Y(value)));
            // Stays at -1 if no red pixel is found, and then the first check below fails.
            int rightmost = -1;
            // Searches one text height above and below the line's row, from just right of the plot
            // to the window's edge. A COLORREF holds red in its lowest byte, so 0x0000FF is pure
            // red.
            for (int y = row - queen.TextHeight(); y <= row + queen.TextHeight(); ++y)
                for (int x = map.plot.right + 1; x < client.right; ++x)
                    if (platform::PixelAt(graph, x, y) == 0x0000FFu)
                        rightmost = std::max(rightmost, x);
            EXPECT_GT(rightmost, map.plot.right + 2) << "the label shows";
            EXPECT_LT(rightmost, client.right - 1) << "and ends inside the window";
        }
    }
}

// Every text a plot draws (axes, titles and limit labels), from a recording of its drawer's picture.
std::vector<viewtest::DrawnText> PlotTexts(ClassifierPlot& plot)
{
    MGraph1::Graph2DWindow& graph = *plot.Graph();
    const HDC recording = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    // Draws with the window's own rectangle, so the recorded texts have the positions they have on
    // the screen.
    graph.DrawTo(recording, nullptr, graph.rect);
    const HENHMETAFILE metafile = CloseEnhMetaFile(recording);
    std::vector<viewtest::DrawnText> texts = viewtest::TextsOf(metafile);
    DeleteEnhMetaFile(metafile);
    return texts;
}

// The boxes of every text a plot draws on the screen.
std::vector<std::pair<std::string, RECT>> ScreenTextBoxes(ClassifierPlot& plot)
{
    const std::vector<viewtest::DrawnText> texts = PlotTexts(plot);
    // A text's box depends on the font as the device renders it, so the recorded texts are
    // measured against a screen DC. It is held for the whole loop and released after the last
    // measurement.
    const HDC screen = GetDC(nullptr);
    std::vector<std::pair<std::string, RECT>> boxes;
    for (const viewtest::DrawnText& t : texts)
        boxes.emplace_back(t.text, viewtest::BoxOf(t, screen));
    ReleaseDC(nullptr, screen);
    return boxes;
}

// Both plots keep a data area of 40 pixels, draw no text over another and none past their window's sides.
void ExpectReadablePlots(ClassifierView& v)
{
    for (ClassifierPlot* plot : {static_cast<ClassifierPlot*>(v.noisePlot), static_cast<ClassifierPlot*>(v.formPlot)}) {
        SCOPED_TRACE(plot->Kind().graphTitle);
        const PlotMap map(*plot);
        EXPECT_GE(map.plot.right - map.plot.left, ECGGraphCore::MinDataSize);
        EXPECT_GE(map.plot.bottom - map.plot.top, ECGGraphCore::MinDataSize);
        RECT client{};
        GetClientRect(plot->Graph()->GetHandle(), &client);
        const auto boxes = ScreenTextBoxes(*plot);
        EXPECT_GE(boxes.size(), 4u) << "tick labels, titles and limit labels";
        // The inner loop starts at i + 1, so each pair is compared once and no box with itself: 5
        // texts give 10 comparisons.
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_GE(boxes[i].second.left, client.left) << boxes[i].first;
            EXPECT_LE(boxes[i].second.right, client.right) << boxes[i].first;
            for (size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(viewtest::Overlap(boxes[i].second, boxes[j].second))
                    << '"' << boxes[i].first << "\" and \"" << boxes[j].first << '"';
        }
    }
}

TEST_F(ClassifierViewTest, AtTheSmallestSizeEveryTextKeepsApartAndEveryPlotKeepsItsDataArea)
{
    ECGDoc& doc = Analysed();
    ClassifierView& v = Show(&doc, 320, 240);
    ExpectReadablePlots(v);
    // The noise plot's x title is wider than its band: it ends in an ellipsis.
    const auto boxes = ScreenTextBoxes(*v.noisePlot);
    // The ellipsis is a single character but three bytes in UTF-8, so the last three bytes are
    // compared. The rfind with position 0 is a prefix test, which picks out the title although its
    // end has been cut.
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const auto& b) {
        return b.first.rfind("Isoelectric", 0) == 0 && b.first.size() > 3 &&
               b.first.compare(b.first.size() - 3, 3, "\xE2\x80\xA6") == 0;
    }));
}

TEST_F(ClassifierViewTest, LimitsLyingCloseShowOneLabelOfEachPairAndKeepTheirLines)
{
    ECGDoc& doc = Analysed();
    ClassifierView& v = Show(&doc, 800, 600);
    // Each pair of limits a hundredth of the visible span apart: their labels would overprint.
    ClassifierLimits& limits = doc.settings.limits;
    // The kind holds pointers to members of ClassifierLimits, so the same four assignments set one
    // group of limits for the noise plot and another for the form plot.
    for (ClassifierPlot* plot : {static_cast<ClassifierPlot*>(v.noisePlot), static_cast<ClassifierPlot*>(v.formPlot)}) {
        const PlotMap map(*plot);
        const ClassifierPlotKind& kind = plot->Kind();
        limits.*kind.xMin = map.x0 + 0.40 * (map.x1 - map.x0);
        limits.*kind.xMax = map.x0 + 0.41 * (map.x1 - map.x0);
        limits.*kind.yMin = map.y0 + 0.40 * (map.y1 - map.y0);
        limits.*kind.yMax = map.y0 + 0.41 * (map.y1 - map.y0);
    }
    // The limits were written straight into the settings, so the view has to be told. The pump
    // then lets waiting messages run before anything is measured.
    v.UpdateFromDocument();
    platform::PumpMessages();
    ExpectReadablePlots(v);
    for (ClassifierPlot* plot : {static_cast<ClassifierPlot*>(v.noisePlot), static_cast<ClassifierPlot*>(v.formPlot)}) {
        SCOPED_TRACE(plot->Kind().graphTitle);
        const auto boxes = ScreenTextBoxes(*plot);
        for (ClassifierPlot::Line line : {ClassifierPlot::MinVertical, ClassifierPlot::MaxHorizontal}) {
            // The drawn texts are held as UTF-8, so the formatted number is converted before the
            // comparison.
            const std::string label =
                platform::WideToUtf8(MGraph1::FormatAxisNumber(plot->LimitValue(limits, line), 4));
            EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const auto& b) { return b.first == label; }))
                << "the first of the pair keeps its label " << label;
        }
        // Every line still runs through its column or row in the picture.
        const HWND graph = plot->Graph()->GetHandle();
        UpdateWindow(graph);
        // Built again after the update, so the pixels below do not depend on the axes having
        // stayed as they were when the limits were chosen.
        const PlotMap map(*plot);
        // The lines checked are the partners of the two whose labels were just looked for. A label
        // that gives way must not take its line with it.
        const int column = static_cast<int>(std::lround(map.X(plot->LimitValue(limits, ClassifierPlot::MaxVertical))));
        const int row = static_cast<int>(std::lround(map.Y(plot->LimitValue(limits, ClassifierPlot::MinHorizontal))));
        // A vertical line is drawn only between the two horizontal ones, so it is sampled halfway
        // between their rows. The horizontal line is sampled halfway between the two vertical ones
        // in the same way.
        const int middleY = (static_cast<int>(map.Y(limits.*plot->Kind().yMin)) + static_cast<int>(map.Y(limits.*plot->Kind().yMax))) / 2;
        const int middleX = (static_cast<int>(map.X(limits.*plot->Kind().xMin)) + static_cast<int>(map.X(limits.*plot->Kind().xMax))) / 2;
        bool vertical = false, horizontal = false;
        // One pixel either side allows for a difference in rounding between PlotMap and the
        // drawing.
        for (int k = -1; k <= 1; ++k) {
            vertical = vertical || platform::PixelAt(graph, column + k, middleY) == 0x0000FFu;
            horizontal = horizontal || platform::PixelAt(graph, middleX, row + k) == 0x0000FFu;
        }
        EXPECT_TRUE(vertical) << "the maximum's vertical line";
        EXPECT_TRUE(horizontal) << "the minimum's horizontal line";
    }
}

// The limit labels of a plot as drawn, with their boxes and the width of a space in their font.
struct LimitLabel {
    RECT box{};
    int space = 0;
};
// Finds a label by its exact text among all the texts the plot draws and gives no value if it was
// left out. Should several texts match, the last one drawn counts.
std::optional<LimitLabel> DrawnLimitLabel(ClassifierPlot& plot, const std::string& text)
{
    const std::vector<viewtest::DrawnText> texts = PlotTexts(plot);
    const HDC screen = GetDC(nullptr);
    std::optional<LimitLabel> found;
    for (const viewtest::DrawnText& t : texts)
        if (t.text == text) {
            // A copy of the label with its text replaced by a space keeps the font, so the
            // measured width is that of a space in the label's own font.
            viewtest::DrawnText blank = t;
            blank.text = " ";
            const RECT space = viewtest::BoxOf(blank, screen);
            found = LimitLabel{viewtest::BoxOf(t, screen), static_cast<int>(space.right - space.left)};
        }
    ReleaseDC(nullptr, screen);
    return found;
}

// The maximum's limit moved away from the minimum's a pixel at a time: its label shows only once it keeps a
// space's width from the minimum's, along x for the vertical lines and along y for the horizontal ones.
TEST_F(ClassifierViewTest, ALimitLabelWithinASpaceOfItsPartnersIsLeftOut)
{
    ECGDoc& doc = Analysed();
    ClassifierView& v = Show(&doc, 800, 600);
    ClassifierPlot& plot = *v.noisePlot;
    ClassifierLimits& limits = doc.settings.limits;
    const ClassifierPlotKind& kind = plot.Kind();
    const PlotMap map(plot);
    // The value that corresponds to one pixel, used as the step of the loop below. A domain from 0
    // to 2 over 400 pixels gives 0.005.
    const double perPixelX = (map.x1 - map.x0) / (map.plot.right - map.plot.left);
    const double perPixelY = (map.y1 - map.y0) / (map.plot.bottom - map.plot.top);
    // The fixed limits leave room for their partners to move away: the vertical line at 0.3 has 70
    // percent of the width to its right, and the horizontal one at 0.7 has 70 percent of the
    // height below it.
    limits.*kind.xMin = map.x0 + 0.3 * (map.x1 - map.x0);
    limits.*kind.yMax = map.y0 + 0.7 * (map.y1 - map.y0);
    // Each entry names the limit that moves, the line whose label stays and the line whose label
    // may be missing. The horizontal step is negative because the minimum moves away from the
    // maximum towards smaller values.
    const struct {
        const char* what;
        double ClassifierLimits::*moved;
        ClassifierPlot::Line kept, leaving;
        double step;
    } pairs[] = {
        {"vertical lines", kind.xMax, ClassifierPlot::MinVertical, ClassifierPlot::MaxVertical, perPixelX},
        {"horizontal lines", kind.yMin, ClassifierPlot::MaxHorizontal, ClassifierPlot::MinHorizontal, -perPixelY},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.what);
        const bool across = pair.kept == ClassifierPlot::MinVertical;
        // Both limits start at the same value, and the step comes before the first measurement, so
        // the first distance tried is one pixel.
        limits.*pair.moved = plot.LimitValue(limits, pair.kept);
        bool shown = false;
        // A start value far above any real gap, so the closing comparison fails as well if the
        // second label never appears.
        int closest = 1 << 20;
        int space = 0;
        for (int pixels = 0; pixels < 120 && !shown; ++pixels) {
            limits.*pair.moved += pair.step;
            v.UpdateFromDocument();
            platform::PumpMessages();
            const auto text = [&](ClassifierPlot::Line line) {
                return platform::WideToUtf8(MGraph1::FormatAxisNumber(plot.LimitValue(limits, line), 4));
            };
            // While both values format to the same text, a search by text cannot tell the two
            // labels apart, so this distance is skipped.
            if (text(pair.kept) == text(pair.leaving))
                continue;
            const std::optional<LimitLabel> kept = DrawnLimitLabel(plot, text(pair.kept));
            ASSERT_TRUE(kept) << "the first of the pair always keeps its label";
            const std::optional<LimitLabel> leaving = DrawnLimitLabel(plot, text(pair.leaving));
            // No second label yet means that the limits are still too close, so the loop moves on
            // by another pixel.
            if (!leaving)
                continue;
            shown = true;
            space = kept->space;
            // The gap between facing edges: right edge to left edge for the vertical lines, bottom
            // to top for the horizontal ones, where the minimum's label lies lower. If the kept
            // box ends at 120 and the other begins at 126, the gap is 6.
            closest = across ? leaving->box.left - kept->box.right : leaving->box.top - kept->box.bottom;
            EXPECT_GE(closest, kept->space) << text(pair.kept) << " and " << text(pair.leaving);
        }
        EXPECT_TRUE(shown) << "apart, both labels show";
        // The upper bound keeps the rule from being stricter than needed. The limits part by one
        // pixel per round, so with a space of 4 the first gap to show both labels must lie between
        // 4 and 7.
        EXPECT_LE(closest, space + 3) << "the label shows as soon as it keeps its space";
    }
}

// The classifier over the generator's demo recording, analysed.
class DemoClassifierTest : public ClassifierViewTest {
protected:
    // Builds a recording of one block with the given length in seconds and opens it. The
    // notification has to come between opening the document and running the analysis, as in the
    // other tests that open a recording themselves.
    ECGDoc& AnalysedDemo(double seconds)
    {
        hostrec::EcgGeneratorOptions options = hostrec::EcgGeneratorOptions::Human();
        options.blockDurations = {seconds};
        ECGDoc& doc = Open(std::make_shared<hostrec::Recording>(hostrec::EcgGenerator(options).Generate().recording));
        Notify(0x80000000u, {3, 3});
        doc.RunAnalysis(true);
        return doc;
    }
};

TEST_F(DemoClassifierTest, BeatsOfOneNoiseValueShowOffTheAxisLine)
{
    // The demo recording: no noise on the isoelectric segments, so every beat's noise is 0.
    ECGDoc& doc = AnalysedDemo(30.0);
    const BeatClassStore& store = doc.ClassStore();
    ASSERT_TRUE(store.RangesValid());
    ASSERT_EQ(store.NoiseRange().min, 0.0);
    ASSERT_EQ(store.NoiseRange().max, 0.0);
    ClassifierView& v = Show(&doc, 800, 600);
    const HWND graph = v.noisePlot->Graph()->GetHandle();
    UpdateWindow(graph);
    const PlotMap map(*v.noisePlot);
    // The first beat stands for the rest on the x axis, since they share the noise value 0.
    const POINT at = PixelOf(*v.noisePlot, 0.0, store.ActivityValues()[0]);
    // A lone 0 gets a span of equal size on either side, so the points belong near the middle of
    // the plot. The check asks only for 20 pixels of distance from each side.
    EXPECT_GT(at.x, map.plot.left + 20) << "the points stand off the y axis";
    EXPECT_LT(at.x, map.plot.right - 20);
    int coloured = 0;
    // Counts the class colour in the 7 x 7 pixels around the point. More than 2 of the 49 must
    // have it, which proves a mark without fixing its shape.
    for (int dx = -3; dx <= 3; ++dx)
        for (int dy = -3; dy <= 3; ++dy)
            coloured += platform::PixelAt(graph, at.x + dx, at.y + dy) == store.Colours()[0] ? 1 : 0;
    EXPECT_GT(coloured, 2) << "the beat's mark in its class colour";
}

// The demo recording gives every beat one activity value: half of it to 1.2 times it leaves room for both
// activity limits inside the Noise Plot, and the form-factor limits lie inside the FF/RR Plot, each line
// drawn in the picture.
TEST_F(DemoClassifierTest, TheDemosLimitLinesLieInsideBothPlots)
{
    ECGDoc& doc = AnalysedDemo(60.0);
    const BeatClassStore& store = doc.ClassStore();
    ASSERT_TRUE(store.RangesValid());
    // The two ends are compared exactly. With a spread of values the axis would be wider, and the
    // test would no longer cover the narrow span from 0.5 to 1.2 times a single value.
    ASSERT_EQ(store.ActivityRange().min, store.ActivityRange().max) << "one activity value";
    ClassifierView& v = Show(&doc, 800, 600);
    const ClassifierLimits& limits = doc.settings.limits;
    for (ClassifierPlot* plot : {static_cast<ClassifierPlot*>(v.noisePlot), static_cast<ClassifierPlot*>(v.formPlot)}) {
        SCOPED_TRACE(plot->Kind().graphTitle);
        const HWND graph = plot->Graph()->GetHandle();
        UpdateWindow(graph);
        const PlotMap map(*plot);
        // The horizontal lines run between the vertical ones (one column where those coincide).
        const double left = map.X(plot->LimitValue(limits, ClassifierPlot::MinVertical));
        const double right = map.X(plot->LimitValue(limits, ClassifierPlot::MaxVertical));
        // The middle between the vertical lines lies on the horizontal lines in either case, even
        // when left and right are equal.
        const int column = static_cast<int>(std::lround((left + right) / 2));
        for (ClassifierPlot::Line line : {ClassifierPlot::MaxHorizontal, ClassifierPlot::MinHorizontal}) {
            const int row = static_cast<int>(std::lround(map.Y(plot->LimitValue(limits, line))));
            // Both comparisons are strict and the lower one stops a row early, so a line lying on
            // the plot's border does not count as inside.
            EXPECT_GT(row, map.plot.top) << "line " << line;
            EXPECT_LT(row, map.plot.bottom - 1) << "line " << line;
            bool drawn = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    drawn = drawn || platform::PixelAt(graph, column + dx, row + dy) == 0x0000FFu;
            EXPECT_TRUE(drawn) << "line " << line << " at row " << row;
        }
    }
}

// The Noise Plot of a channel whose values show a thousand times larger: every beat inside the plot, the
// axes and the hover text in the displayed unit.
TEST_F(ClassifierViewTest, AChannelUnitFactorScalesTheNoisePlotsAxesAndHoverTextOnce)
{
    auto recording = doctest::GeneratedRecording({30.0});
    // Only the channel's display factor changes; the samples stay as generated. The store
    // therefore keeps raw values, and whatever is shown must carry the factor.
    recording->blocks[0].channels[0].unitScale = 1000.0;
    const std::wstring units = recording->blocks[0].channels[0].units;
    ECGDoc& doc = Open(recording);
    Notify(0x80000000u, {3, 3});
    doc.RunAnalysis(true);
    ClassifierView& v = Show(&doc, 800, 600);
    ClassifierPlot& noise = *v.noisePlot;
    ASSERT_EQ(noise.unitScale, 1000.0);
    const BeatClassStore& store = doc.ClassStore();
    // A spread in the noise values is required, or the axis would come from the rule for a single
    // value and say nothing about the usual scaling.
    ASSERT_GT(store.NoiseRange().max, store.NoiseRange().min);
    const PlotMap map(noise);
    for (size_t i = 0; i < store.Count(); ++i) {
        // The raw values go in without the factor. If positions and axes disagreed about the unit,
        // the points would land far outside the plot.
        const POINT at = PixelOf(noise, store.NoiseValues()[i], store.ActivityValues()[i]);
        EXPECT_TRUE(at.x >= map.plot.left && at.x < map.plot.right && at.y >= map.plot.top && at.y < map.plot.bottom)
            << "beat " << i << " at " << at.x << ", " << at.y;
    }
    const HWND graph = noise.Graph()->GetHandle();
    UpdateWindow(graph);
    const POINT at = PixelOf(noise, store.NoiseValues()[0], store.ActivityValues()[0]);
    MGraph1::GraphPointInfo info = PointInfoAt(map.plot, at);
    ASSERT_TRUE(noise.GetPointInfo(0, &info));
    const std::string text = platform::WideToUtf8(info.text);
    const std::string unit = platform::WideToUtf8(units);
    // The separator between the two readings follows the user's locale, so the pattern takes it
    // from the same settings and does not assume a comma.
    const std::string separator = platform::WideToUtf8(LocaleInfo::Get().m_szList);
    const std::regex form("Activity = (\\S+) " + unit + separator + " Isoelectric Noise = (\\S+) " + unit);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, form)) << text;
    const double activity = std::stod(m[1]), noiseValue = std::stod(m[2]);
    // Both values are some beat's, times the factor.
    bool found = false;
    // The hover may name another beat that shares the pixel, so a match with any beat will do,
    // provided both values belong to the same one. A raw 0.8 must read 800; a factor applied twice
    // would read 800000. The relative tolerance covers the digits lost in the text, and 1e-9
    // covers a noise of 0, where a relative tolerance would vanish.
    for (size_t i = 0; i < store.Count() && !found; ++i)
        found = std::fabs(activity - 1000.0 * store.ActivityValues()[i]) <= 1e-5 * std::fabs(activity) &&
                std::fabs(noiseValue - 1000.0 * store.NoiseValues()[i]) <= 1e-5 * std::fabs(noiseValue) + 1e-9;
    EXPECT_TRUE(found) << text;
}

// Record 100 in an 800 x 600 view, and its picture.
class Record100ClassifierTest : public ClassifierViewTest {
protected:
    void SetUp() override
    {
        ClassifierViewTest::SetUp();
        CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
        // Static, so the files are read once and shared by the tests of this class. The check for
        // the files comes first, because reading depends on them.
        static const auto recording =
            std::make_shared<const hostrec::Recording>(hostrec::ReadWfdbRecord(testdata::File("100")));
        // Each test gets its own copy, so nothing a document does to its recording can reach the
        // next test.
        record = std::make_shared<hostrec::Recording>(*recording);
    }
    ECGDoc& Analyse()
    {
        ECGDoc& doc = Open(record);
        Notify(0x80000000u, {3, 3});
        doc.RunAnalysis(true);
        return doc;
    }
    // The view's picture saved as name in the test's folder and read back, with the view's client
    // origin of each graph window in it.
    testpng::PngPixels Picture(const std::string& name)
    {
        const std::filesystem::path file = std::filesystem::path(testing::TempDir()) / name;
        // The guard is a local object, so it is destroyed only after the returned PngPixels has
        // been built from the file.
        const testfiles::RemovedAtEnd removed(file);
        EXPECT_TRUE(platform::SaveWindowPng(view->GetHandle(), file.string()));
        return testpng::PngPixels(file);
    }
    // The picture starts at the corner of the view's window, so that corner is taken off the
    // graph's screen position. A graph at (410, 120) in a view at (100, 100) has its origin at
    // (310, 20) in the picture.
    POINT Origin(ClassifierPlot& plot) const
    {
        POINT at{0, 0};
        ClientToScreen(plot.Graph()->GetHandle(), &at);
        RECT frame{};
        GetWindowRect(view->GetHandle(), &frame);
        return POINT{at.x - frame.left, at.y - frame.top};
    }

    std::shared_ptr<hostrec::Recording> record;
};

// Accepts the colour anywhere in the 3 x 3 pixels around the point, which allows for one pixel of
// rounding in each direction.
bool Near(const testpng::PngPixels& png, POINT at, COLORREF colour)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (png.At(at.x + dx, at.y + dy) == colour)
                return true;
    return false;
}

struct PlotPoint {
    POINT at; // in the picture
    COLORREF colour;
};

// Every beat's point of plot in the picture, in drawing order.
std::vector<PlotPoint> PointsOf(const BeatClassStore& store, ClassifierPlot& plot, POINT origin)
{
    const PlotMap map(plot);
    // The kind names its two value lists by pointers to member functions of the store, so this
    // serves both plots. Index i refers to the same beat in xs, ys and the colours.
    const std::vector<float>& xs = (store.*plot.Kind().xs)();
    const std::vector<float>& ys = (store.*plot.Kind().ys)();
    std::vector<PlotPoint> points;
    for (size_t i = 0; i < store.Count(); ++i)
        points.push_back({POINT{origin.x + static_cast<LONG>(std::lround(map.X(xs[i]))),
                                origin.y + static_cast<LONG>(std::lround(map.Y(ys[i])))},
                          store.Colours()[i]});
    return points;
}

TEST_F(Record100ClassifierTest, EveryLimitLineLiesAtItsValueAndEveryPointShowsItsClass)
{
    ECGDoc& doc = Analyse();
    const BeatClassStore& store = doc.ClassStore();
    // `cardivue analyse` finds 2271 beats; the first opens the detector's run and is not classified.
    EXPECT_EQ(doc.Beats().Count(), 2271u);
    EXPECT_EQ(store.TotalCount(), 2270);
    ClassifierView& v = Show(&doc, 800, 600);
    EXPECT_EQ(std::wstring(v.status->GetText()), std::to_wstring(store.TotalCount()) + L" Beats (" +
                                                    std::to_wstring(store.GoodCount()) + L" good, " +
                                                    std::to_wstring(store.RejectedCount()) + L" rejected)");
    const testpng::PngPixels png = Picture("classifier-100.png");
    // The picture must have the view's exact size. The positions below are window pixels used
    // directly as picture pixels, so a scaled picture would shift all of them.
    ASSERT_EQ(png.Width(), 800);
    ASSERT_EQ(png.Height(), 600);

    const ClassifierLimits& limits = doc.settings.limits;
    for (ClassifierPlot* plot : {static_cast<ClassifierPlot*>(v.noisePlot), static_cast<ClassifierPlot*>(v.formPlot)}) {
        SCOPED_TRACE(plot->Kind().graphTitle);
        const PlotMap map(*plot);
        const POINT o = Origin(*plot);
        const double left = map.X(plot->LimitValue(limits, ClassifierPlot::MinVertical));
        const double right = map.X(plot->LimitValue(limits, ClassifierPlot::MaxVertical));
        const double top = map.Y(plot->LimitValue(limits, ClassifierPlot::MaxHorizontal));
        const double bottom = map.Y(plot->LimitValue(limits, ClassifierPlot::MinHorizontal));
        // A limit line does not cross the whole plot but ends at its two partners, so each entry
        // also holds the span to check. Top comes before bottom because the maximum has the
        // smaller row.
        const struct {
            ClassifierPlot::Line line;
            bool vertical;
            double at, from, to; // the line's pixel and the span between its partners
        } lines[] = {
            {ClassifierPlot::MinVertical, true, left, top, bottom},
            {ClassifierPlot::MaxVertical, true, right, top, bottom},
            {ClassifierPlot::MaxHorizontal, false, top, left, right},
            {ClassifierPlot::MinHorizontal, false, bottom, left, right},
        };
        for (const auto& line : lines) {
            SCOPED_TRACE(plot->LineId(line.line));
            // A line outside the plot could not be found in the picture, so this stops with a
            // clear message before the pixels are searched.
            ASSERT_GT(line.at, line.vertical ? map.plot.left : map.plot.top);
            ASSERT_LT(line.at, line.vertical ? map.plot.right : map.plot.bottom);
            const int pixel = static_cast<int>(std::lround(line.at));
            int shown = 0, length = 0;
            // Leaves out about two pixels at each end, where the line meets its partners. A span
            // from 100.3 to 200.8 is checked from 103 to 198, which makes a length of 96.
            for (int t = static_cast<int>(std::ceil(line.from)) + 2; t <= static_cast<int>(line.to) - 2; ++t, ++length) {
                // p walks along the line while step points across it, so the inner loop looks one
                // pixel to either side. The break counts each position at most once, which lets
                // shown be compared with length.
                const POINT p = line.vertical ? POINT{o.x + pixel, o.y + t} : POINT{o.x + t, o.y + pixel};
                const POINT step = line.vertical ? POINT{1, 0} : POINT{0, 1};
                for (int k = -1; k <= 1; ++k)
                    if (png.At(p.x + k * step.x, p.y + k * step.y) == 0x0000FFu) {
                        ++shown;
                        break;
                    }
            }
            // With an empty span, shown and length would both be 0 and the comparison below would
            // pass without having looked at anything.
            ASSERT_GT(length, 20);
            EXPECT_EQ(shown, length) << "the line runs within a pixel of " << pixel;
        }

        // A point drawn last in its neighbourhood shows its class colour, away from the lines.
        const std::vector<PlotPoint> points = PointsOf(store, *plot, o);
        // Points are in picture pixels and the lines in the graph's client pixels, so the graph's
        // origin is subtracted first. Anything closer than 3 pixels to a line is left out, as red
        // may cover the mark.
        const auto onLine = [&](POINT p) {
            return std::abs(p.x - o.x - left) < 3 || std::abs(p.x - o.x - right) < 3 ||
                   std::abs(p.y - o.y - top) < 3 || std::abs(p.y - o.y - bottom) < 3;
        };
        size_t checked = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            bool covered = onLine(points[i].at);
            // Only later beats can be drawn over this one, so the search starts at i + 1. A
            // neighbour of the same colour does no harm; one of another colour within 6 pixels in
            // both directions may hide the mark.
            for (size_t j = i + 1; j < points.size() && !covered; ++j)
                covered = points[j].colour != points[i].colour && std::abs(points[j].at.x - points[i].at.x) <= 6 &&
                          std::abs(points[j].at.y - points[i].at.y) <= 6;
            if (covered)
                continue;
            ++checked;
            EXPECT_TRUE(Near(png, points[i].at, points[i].colour)) << "beat " << i;
        }
        // Skipped points are not failures, so this makes sure that more than half of the beats
        // were really looked at.
        EXPECT_GT(checked, points.size() / 2);
    }
}

TEST_F(Record100ClassifierTest, DraggingRRMaximumToTheMedianRejectsWhatASecondDocumentRejects)
{
    ECGDoc& doc = Analyse();
    ClassifierView& v = Show(&doc, 800, 600);
    ClassifierPlot& form = *v.formPlot;
    const HWND graph = form.Graph()->GetHandle();
    const testpng::PngPixels before = Picture("classifier-100-before.png");
    // At least one accept-all flag must be on at the start, so that finding both off after the
    // drag shows a change.
    ASSERT_TRUE(doc.settings.limits.acceptAllFormFactorRR || doc.settings.limits.acceptAllActivityNoise);
    std::vector<float> rr = doc.ClassStore().RRValues();
    std::nth_element(rr.begin(), rr.begin() + rr.size() / 2, rr.end());
    const double median = rr[rr.size() / 2];
    // Copied before the drag, because the drag reclassifies the same store.
    const std::vector<int32_t> classesBefore = doc.ClassStore().Classes();

    const ClassifierLimits start = doc.settings.limits;
    const int y = PixelOf(form, 0, (start.formFactorMin + start.formFactorMax) / 2).y;
    Drag(graph, {PixelOf(form, start.rrMax, 0).x, y}, {PixelOf(form, median, 0).x, y});
    EXPECT_NEAR(doc.settings.limits.rrMax, median, 1.0 / std::abs(form.Graph()->XPixelMap().scale));
    EXPECT_FALSE(doc.settings.limits.acceptAllFormFactorRR);
    EXPECT_FALSE(doc.settings.limits.acceptAllActivityNoise);

    // A second document of the recording given the dropped value through the document's service.
    auto* data2 = new doctest::TestDataDocument(record);
    ICustomDocument2* created = nullptr;
    ASSERT_EQ(documentClass->CreateInstance(0, static_cast<IPlexaDataDocument*>(data2), 0, &created, 0), S_OK);
    auto* second = static_cast<ECGDoc*>(created);
    // The second document is set up by hand, outside the fixture's Open, and needs its settings
    // and the notification before the analysis runs. The block of two words, both 3, matches the
    // {3, 3} used for the first document.
    second->settings.wholeChannel = true;
    HFWParameterBlock ready;
    ready.count = 2;
    ready.words[0] = ready.words[1] = 3;
    EXPECT_EQ(second->Notify(nullptr, 0x80000000u, 0, &ready), S_OK);
    second->RunAnalysis(true);
    // The second document gets the limit the drag really produced and not the median. The drop may
    // be up to a pixel off, and a beat between the two values would then be classed differently.
    EXPECT_TRUE(second->SetClassifierLimit(doc.settings.limits.rrMax, 2));
    const BeatClassStore& a = doc.ClassStore();
    const BeatClassStore& b = second->ClassStore();
    // Dragging and setting the limit directly must lead to the same result beat for beat, in
    // classes, colours and totals.
    EXPECT_EQ(a.Classes(), b.Classes());
    EXPECT_EQ(a.Colours(), b.Colours());
    EXPECT_EQ(std::vector<int32_t>({a.TotalCount(), a.GoodCount(), a.RejectedCount()}),
              std::vector<int32_t>({b.TotalCount(), b.GoodCount(), b.RejectedCount()}));
    // The test holds one reference to each object and gives back both, the document before the
    // data it was created on.
    created->Release();
    data2->Release();

    // Some beat that was good and is rejected now changed colour in the picture.
    const testpng::PngPixels after = Picture("classifier-100-after.png");
    // The positions come from the plot after the drag but are used in both pictures, which
    // requires that the drag moved a limit and left the axes alone.
    const std::vector<PlotPoint> points = PointsOf(a, form, Origin(form));
    size_t turned = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        // Class 1 is good, so what remains are the beats that were good before the drag and are
        // not any more.
        if (classesBefore[i] != 1 || a.Classes()[i] == 1)
            continue;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // The same pixel must have gone from green to blue or magenta, the colours written
                // here in COLORREF order with blue in the high byte. The count is of pixels and
                // not of beats, and one is enough because neighbouring marks may cover many of the
                // others.
                const COLORREF now = after.At(points[i].at.x + dx, points[i].at.y + dy);
                if (before.At(points[i].at.x + dx, points[i].at.y + dy) == 0x00BF00u &&
                    (now == 0xD50000u || now == 0xD500D5u))
                    ++turned;
            }
    }
    EXPECT_GT(turned, 0u);
}

} // namespace
