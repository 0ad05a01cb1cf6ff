// The drawer over the framework's plain scales: layout, domain and range, drawable lists, painting.
#include "graph/Annotation.h"
#include "graph/Graph2DDrawer.h"
#include "graph/Plotter.h"
#include "graph/Queen.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "tests/graph/HfwHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace MGraph1;

using graphtest::LiveScales;

// Records what the drawer tells it; HasChanged and NeedsFullRedraw answer what the test sets.
struct TestPlotter : Plotter {
    // The destructor writes through alive, so the flag must outlive the plotter. It lets a test
    // see whether the drawer deleted an object it was given.
    explicit TestPlotter(std::string* log = nullptr, bool* alive = nullptr) : log(log), alive(alive)
    {
        if (alive != nullptr)
            *alive = true;
    }
    ~TestPlotter() override
    {
        if (alive != nullptr)
            *alive = false;
    }
    void OnDraw(HDC dc, HDC, const RECT& plot, const RECT&) override
    {
        if (log != nullptr)
            *log += "draw;";
        // One pixel at a fixed offset makes the plotter easy to find: a plot starting at (65, 5)
        // has it at (75, 15).
        SetPixel(dc, plot.left + 10, plot.top + 10, colour);
    }
    bool HasChanged() override { return changed; }
    bool NeedsFullRedraw() override { return false; }
    std::string* log;
    bool* alive;
    // Starts as true, so a test that wants a paint from the cache has to set it to false first.
    bool changed = true;
};

// Turns each message into a short word, so that one string comparison checks the kinds, the number
// and the order of messages together.
struct Receiver : MessSys::MessageReceiver {
    bool Receive(const MessSys::Message* m) override
    {
        if (dynamic_cast<const MsgGraph2DDrawerOnDomainChanged*>(m))
            log += "domain;";
        else if (dynamic_cast<const MsgGraph2DDrawerOnRangeChanged*>(m))
            log += "range;";
        else if (auto* b = dynamic_cast<const MsgGraph2DDrawerNotifyBeginRedraw*>(m))
            log += "begin " + std::to_string(b->info->width) + ";";
        else if (dynamic_cast<const MsgGraph2DDrawerNotifyEndRedraw*>(m))
            log += "end;";
        return false;
    }
    std::string log;
};

TEST(Graph2DDrawer, LayoutPlacesPlotBandsAndMaps)
{
    struct Case {
        RECT rect, plot, xBand, yBand;
        double domainMin, domainMax, rangeMin, rangeMax;
        AxisTransform x, y;
    };
    // In the last case the 400 px wide plot over 0 to 10 gives 40 px per unit, and 200 px over -1
    // to 1 gives -100, negative because rows grow downwards. The third rectangle is smaller than
    // the margins of 60: the plot then keeps a size of 1 px, from 60 to 61 and from -11 to -10, so
    // the scales don't become zero.
    const Case cases[] = {
        {{0, 0, 200, 150}, {60, 0, 200, 90}, {60, 90, 200, 150}, {0, 0, 60, 90}, 0, 1, 0, 1, {140, 0}, {-90, -1}},
        {{5, 5, 95, 75}, {65, 5, 95, 15}, {65, 15, 95, 75}, {5, 5, 65, 15}, 0, 1, 0, 1, {30, 0}, {-10, -1}},
        {{0, 0, 50, 50}, {60, -11, 61, -10}, {60, -10, 61, 50}, {0, -11, 60, -10}, 0, 1, 0, 1, {1, 0}, {-1, -1}},
        {{5, 5, 465, 265}, {65, 5, 465, 205}, {65, 205, 465, 265}, {5, 5, 65, 205}, 0, 10, -1, 1, {40, 0}, {-100, -1}},
    };
    auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    for (const Case& c : cases) {
        Graph2DDrawer drawer(-1, -1);
        // Added before the domain, the range and the layout are set: the maps it was attached to
        // must show the later values.
        auto* early = new TestPlotter;
        drawer.AddPlotter(early, true);
        drawer.SetDomain(c.domainMin, c.domainMax);
        drawer.SetRange(c.rangeMin, c.rangeMax);
        drawer.Layout(c.rect, false);
        RECT plot;
        drawer.GetPlotRect(plot, c.rect);
        const std::string what = std::to_string(c.rect.right) + "x" + std::to_string(c.rect.bottom);
        EXPECT_TRUE(same(plot, c.plot)) << what;
        EXPECT_TRUE(same(*ScaleAxisRect(drawer.XScale()), c.xBand)) << what;
        EXPECT_TRUE(same(*ScaleAxisRect(drawer.YScale()), c.yBand)) << what;
        EXPECT_DOUBLE_EQ(early->xPixelMap->scale, c.x.scale) << what;
        EXPECT_DOUBLE_EQ(early->xPixelMap->offset, c.x.offset) << what;
        EXPECT_DOUBLE_EQ(early->yPixelMap->scale, c.y.scale) << what;
        EXPECT_DOUBLE_EQ(early->yPixelMap->offset, c.y.offset) << what;
        EXPECT_EQ(early->plotWidth, c.plot.right - c.plot.left) << what;
    }
}

// A scale measures the labels of the ticks on its band, and the new margins move the bands: the labels are
// measured again on the bands they gave. Fixed font, size 9: 6 px a character, 12 px high.
TEST(Graph2DDrawer, MarginsAreMeasuredOnTheBandsTheyGive)
{
    // The switch outlasts this test unless it is turned off again, which the last line does.
    platform::UseFixedMetricFont(true);
    HDC dc = CreateCompatibleDC(nullptr);
    {
        // The inner block ends the drawer while the DC and the fixed font are still in place.
        Graph2DDrawer drawer(-1, -1);
        drawer.SetDomain(0, 10);
        drawer.SetRange(-10, 10);
        // Default margins of 60 leave a y band 40 px high: ticks 20 apart, only "0" (margin 6 + 12 + 12 = 30).
        // The x margin of 2 * 12 + 12 = 36 makes it 64 px high: ticks 10 apart, "10" and "0" (offset 64 is
        // past the band), so 12 + 12 + 12 = 36.
        drawer.Layout(RECT{0, 0, 460, 100}, false);
        drawer.LayoutForDC(dc, 9, 9, true);
        // One measuring pass would leave the left margin at 30, taken from the band 40 px high.
        // The 36 shows that the labels were measured again after the bottom margin had shrunk.
        EXPECT_EQ(drawer.BottomMargin(), 36);
        EXPECT_EQ(drawer.LeftMargin(), 36);
        RECT plot;
        drawer.GetPlotRect(plot, RECT{0, 0, 460, 100});
        EXPECT_EQ(plot.left, 36);
        EXPECT_EQ(plot.bottom, 64);
    }
    DeleteDC(dc);
    platform::UseFixedMetricFont(false);
}

TEST(Graph2DDrawer, DefaultsAndReferencesBalanced)
{
    // The baseline for both counts below: other scales may be alive already.
    const ULONG live = LiveScales();
    {
        Graph2DDrawer drawer(-1, -1);
        EXPECT_EQ(LiveScales(), live + 2);
        const GraphDisplayInfo info = drawer.GetDisplayInfo();
        EXPECT_EQ(info.value1, 1);
        EXPECT_EQ(info.value2, 175);
        // A COLORREF holds blue in its high byte, so this is red 175, green 175, blue 255, the
        // grid colour the painting tests look for.
        EXPECT_EQ(info.gridColour, 0xFFAFAFu);
        EXPECT_EQ(info.gridDots, 0);
        EXPECT_TRUE(info.gridShown);
        EXPECT_EQ(drawer.LeftMargin(), 60);
        EXPECT_EQ(drawer.TopMargin(), 0);
        EXPECT_EQ(drawer.BottomMargin(), 60);
        EXPECT_EQ(drawer.GetXUnits(), L"Units");
        EXPECT_EQ(drawer.GetYDataLimits(), std::make_pair(-1.0, 1.0));
        drawer.SaveXScaleState();
        // A second save must not leave a second state behind: two scales and one saved state make
        // live + 3.
        drawer.SaveXScaleState();
        EXPECT_EQ(LiveScales(), live + 3) << "one saved state per axis";
    }
    // The drawer's destructor has to give back the saved state as well as both scales.
    EXPECT_EQ(LiveScales(), live);
}

TEST(Graph2DDrawer, DomainAppliesAtOnceUnlessTheScaleDrivesOrALockHolds)
{
    Graph2DDrawer drawer(-1, -1);
    Receiver receiver;
    drawer.AddDomainRangeReceiver(&receiver);
    auto* plotter = new TestPlotter;
    drawer.AddPlotter(plotter, true);
    // No scale drives the domain yet, so one call reaches the receiver, the plotter and the x
    // scale.
    drawer.SetDomain(2, 5);
    EXPECT_EQ(receiver.log, "domain;");
    EXPECT_EQ(plotter->domainMin, 2);
    EXPECT_EQ(plotter->domainMax, 5);
    EXPECT_EQ(*GetScaleRange(drawer.XScale()), std::make_pair(2.0, 5.0));
    {
        // The lock holds for this block: the x count is 1 inside and back to 0 after it. Passing
        // true selects the x axis, so SetRange below still works.
        Graph2DDrawer::UpdateLock lock(drawer, true);
        EXPECT_EQ(drawer.XUpdateLockCount(), 1);
        // Dropped, not postponed: once the lock is gone the domain still starts at 2 and no second
        // "domain;" has been logged.
        drawer.SetDomain(3, 4);
        drawer.SetRange(-2, 2);
    }
    EXPECT_EQ(drawer.XUpdateLockCount(), 0);
    double min = 0, max = 0;
    drawer.GetDomain(min, max);
    EXPECT_EQ(min, 2) << "ignored under the x lock";
    drawer.GetRange(min, max);
    EXPECT_EQ(min, -2) << "the range is not locked";
    EXPECT_EQ(receiver.log, "domain;range;");
    // A scale that drives the domain: only the scale changes until it reports back.
    drawer.AttachScales(drawer.XScale(), drawer.YScale(), true, false);
    // Emptied after the attach, so that the check below speaks of SetDomain alone.
    receiver.log.clear();
    // The scale goes to 7 to 8 while the drawer keeps its 2, so the two differ until the scale
    // reports its new range.
    drawer.SetDomain(7, 8);
    drawer.GetDomain(min, max);
    EXPECT_EQ(min, 2);
    EXPECT_EQ(*GetScaleRange(drawer.XScale()), std::make_pair(7.0, 8.0));
    EXPECT_EQ(receiver.log, "") << "nothing applied yet";
    // The receiver is declared after the drawer and so is destroyed before it. It has to be taken
    // off while it still exists.
    drawer.RemoveDomainRangeReceiver(&receiver);
}

TEST(Graph2DDrawer, MinimumSpanWidensBoundsAndDomain)
{
    struct Case {
        const char* what;
        double boundsMin, boundsMax, domainMin, domainMax;
        double expectBoundsMin, expectBoundsMax, expectDomainMin, expectDomainMax;
    };
    // Bounds of -1 to 1 span 2, less than 10, so the upper one moves to -1 + 10 = 9. A domain
    // grows upwards from its minimum, 0 to 1 becoming 0 to 10, if that fits. From 95 it would end
    // at 105, past the bound of 100, so it restarts at the lower bound as 0 to 10. The first case
    // does the same: 0 + 10 is past 9, which gives -1 to 9.
    const Case cases[] = {
        {"narrow bounds", -1, 1, 0, 1, -1, 9, -1, 9},
        {"wide bounds", -100, 100, 0, 1, -100, 100, 0, 10},
        {"domain near the upper bound", 0, 100, 95, 96, 0, 100, 0, 10},
    };
    for (const Case& c : cases) {
        Graph2DDrawer drawer(-1, -1);
        drawer.SetXBounds(c.boundsMin, c.boundsMax);
        drawer.SetDomain(c.domainMin, c.domainMax);
        // Set last, because the test is about a new minimum span correcting bounds and a domain
        // that are already in place.
        drawer.SetMinXSpan(10);
        EXPECT_EQ(drawer.GetXBounds(), std::make_pair(c.expectBoundsMin, c.expectBoundsMax)) << c.what;
        double min = 0, max = 0;
        drawer.GetDomain(min, max);
        EXPECT_EQ(min, c.expectDomainMin) << c.what;
        EXPECT_EQ(max, c.expectDomainMax) << c.what;
    }
}

TEST(Graph2DDrawer, UnitMapsReachTheScalesAndTheDrawables)
{
    Graph2DDrawer drawer(-1, -1);
    auto* plotter = new TestPlotter;
    // Added before any unit map is set, so the checks below show later changes arriving through
    // the pointers the plotter holds.
    drawer.AddPlotter(plotter, true);
    const AxisTransform milli{1000, 0};
    drawer.SetXUnitMap(&milli);
    AxisTransform shown;
    drawer.XScale()->GetUnits(&shown, nullptr);
    EXPECT_EQ(shown.scale, 1000);
    // The factor goes to the drawer's own map, which every drawable reads.
    drawer.SetYUnitFactor(0.5);
    drawer.YScale()->GetUnits(&shown, nullptr);
    EXPECT_EQ(shown.scale, 0.5);
    EXPECT_EQ(plotter->yUnitMap->scale, 0.5);
    // Sets factor and offset together; the plotter has to see both.
    drawer.StoreXUnitMap({2, 1});
    EXPECT_EQ(plotter->xUnitMap->scale, 2);
    EXPECT_EQ(plotter->xUnitMap->offset, 1);
}

TEST(Graph2DDrawer, DrawableListsOwnershipAndSearchFromTheBack)
{
    Graph2DDrawer drawer(-1, -1);
    // On an empty list the two clear calls answer differently, false for plotters and true for
    // overlays, so a caller can't read their results in the same way.
    EXPECT_FALSE(drawer.ClearPlotters()) << "empty";
    EXPECT_TRUE(drawer.ClearOverlays()) << "empty";
    EXPECT_FALSE(drawer.AddPlotter(nullptr, false));
    bool ownedAlive = false, keptAlive = false;
    auto* owned = new TestPlotter(nullptr, &ownedAlive);
    // The unique_ptr owns this one, so it is added with false. It is also destroyed before the
    // drawer, which is why the list has to be cleared before the test ends.
    auto kept = std::make_unique<TestPlotter>(nullptr, &keptAlive);
    drawer.AddPlotter(kept.get(), false);
    drawer.AddPlotter(owned, true);
    // The list is now kept, owned, kept. Removal searches from the back, so the first and second
    // entries stay and index 0 is still kept.
    drawer.AddPlotter(kept.get(), false);
    EXPECT_TRUE(drawer.RemovePlotter(kept.get()));
    EXPECT_EQ(drawer.GetPlotterCount(), 2);
    EXPECT_EQ(drawer.GetPlotter(0), kept.get()) << "the last entry went";
    // With two entries left, index 2 is one past the end and gives null.
    EXPECT_EQ(drawer.GetPlotter(2), nullptr);
    // Clearing deletes the entry added with true and merely forgets the one added with false, as
    // the two flags show.
    EXPECT_TRUE(drawer.ClearPlotters());
    EXPECT_FALSE(ownedAlive);
    EXPECT_TRUE(keptAlive);
    EXPECT_FALSE(drawer.RemoveOverlay(kept.get()));
}

// A white 470 x 270 DIB section selected into a memory DC.
struct Canvas {
    Canvas()
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        // The negative height makes the bitmap top-down, with row 0 as the first row in memory.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 470, -270, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The DC's previous bitmap is kept for the destructor to put back.
        old = SelectObject(dc, bitmap);
        const RECT all{0, 0, 470, 270};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Canvas()
    {
        // The order matters: GDI does not delete a bitmap that is still selected into a DC, so the
        // old one goes back first. Deleting the DIB section also frees the memory behind bits.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    bool Black(int x, int y) const { return GetPixel(dc, x, y) == RGB(0, 0, 0); }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    void* bits = nullptr;
};

TEST(Graph2DDrawer, DrawToPutsTheAxesUnderThePlotWhereverTheDrawerSits)
{
    // The target rectangle is the same in both rounds, so the pixels must not depend on whether
    // the drawer's own rect was set before.
    for (const bool moved : {false, true}) {
        Canvas canvas;
        Graph2DDrawer drawer(-1, -1);
        if (moved)
            drawer.rect = {5, 5, 465, 265};
        drawer.SetDomain(0, 10);
        drawer.SetRange(-1, 1);
        drawer.ShowXAxis(true);
        drawer.ShowYAxis(true);
        drawer.DrawTo(canvas.dc, nullptr, {5, 5, 465, 265});
        const char* what = moved ? "rect set first" : "default rect";
        // The plot starts at column 65 and has 40 px per unit, so k = 8 is column 385. Ticks take
        // the four rows 205 to 208 just below the plot; row 209 has to be free of them.
        for (int k = 0; k <= 8; ++k) {
            const int column = 65 + 40 * k;
            for (int row = 205; row <= 208; ++row)
                EXPECT_TRUE(canvas.Black(column, row)) << what << ' ' << column << ' ' << row;
            EXPECT_FALSE(canvas.Black(column, 209)) << what << ' ' << column;
            EXPECT_FALSE(canvas.Black(column - 5, 202)) << what << ' ' << column;
        }
        // The frame: column 65 rows 5 to 203, row 204 columns 65 to 464.
        EXPECT_TRUE(canvas.Black(65, 5));
        EXPECT_TRUE(canvas.Black(65, 203));
        // The line is drawn to column 465, but GDI leaves out a line's end point, so 464 is its
        // last black pixel.
        EXPECT_TRUE(canvas.Black(464, 204));
        EXPECT_FALSE(canvas.Black(465, 204));
        // The grid: every other pixel of the tick columns and rows inside the plot, nothing between.
        const COLORREF grid = RGB(175, 175, 255);
        int onColumn = 0, onRow = 0;
        for (int row = 6; row < 204; ++row) {
            onColumn += GetPixel(canvas.dc, 105, row) == grid;
            // The column beside a grid line may show the grid colour only where a horizontal line
            // crosses it. Those are 50 px apart, at rows 55, 105 and 155.
            EXPECT_TRUE(GetPixel(canvas.dc, 106, row) != grid || row == 55 || row == 105 || row == 155) << row;
        }
        for (int column = 66; column < 465; ++column)
            onRow += GetPixel(canvas.dc, column, 55) == grid;
        // A dotted line colours about half its pixels: 198 rows give 99, and 399 columns give 199.
        // The tolerances leave room for the phase of the dots and for crossing lines that fill
        // gaps; the row crosses more lines than the column, so its tolerance is wider.
        EXPECT_NEAR(onColumn, 198 / 2, 5) << what;
        EXPECT_NEAR(onRow, 399 / 2, 12) << what;
        EXPECT_NE(GetPixel(canvas.dc, 106, 56), grid);
        // y ticks at columns 61 to 64.
        for (const int row : {5, 55, 105, 155}) {
            EXPECT_TRUE(canvas.Black(61, row)) << what << ' ' << row;
            EXPECT_TRUE(canvas.Black(64, row)) << what << ' ' << row;
            EXPECT_FALSE(canvas.Black(60, row)) << what << ' ' << row;
        }
    }
}

TEST(Graph2DDrawer, RepaintWithoutChangesCopiesTheCache)
{
    Canvas canvas;
    Graph2DDrawer drawer(-1, -1);
    drawer.rect = {5, 5, 465, 265};
    drawer.Layout(drawer.rect, false);
    Receiver receiver;
    drawer.AddRedrawReceiver(&receiver);
    std::string log;
    auto* plotter = new TestPlotter(&log);
    // Reports no change from the start, so the first paint has to render because nothing is cached
    // yet.
    plotter->changed = false;
    drawer.AddPlotter(plotter, true);
    drawer.Draw(canvas.dc, true, drawer.rect);
    EXPECT_EQ(log, "draw;") << "first paint renders";
    EXPECT_EQ(GetPixel(canvas.dc, 75, 15), RGB(255, 0, 0));
    const RECT all{0, 0, 470, 270};
    // Wipes the red pixel, so that finding it again after the next paint proves a copy from the
    // cache.
    FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    drawer.Draw(canvas.dc, true, drawer.rect);
    EXPECT_EQ(log, "draw;") << "unchanged: no plotter called";
    EXPECT_EQ(GetPixel(canvas.dc, 75, 15), RGB(255, 0, 0)) << "copied from the cache";
    plotter->changed = true;
    drawer.Draw(canvas.dc, true, drawer.rect);
    EXPECT_EQ(log, "draw;draw;");
    // The receivers hear of every paint, including the one served from the cache. The width is 465
    // - 5 = 460.
    EXPECT_EQ(receiver.log, "begin 460;end;begin 460;end;begin 460;end;");
    drawer.RemoveRedrawReceiver(&receiver);
}

// A queen that marks its ghost and itself with a pixel each; an overlay that marks itself.
struct PixelQueen : Queen {
    PixelQueen() : Queen(1) {}
    double HitDistance(double, double) override { return 0; }
    void DrawTrackGhost(HDC dc, HDC, const RECT& plot, const RECT&) override
    {
        // Ghost, queen and overlay mark offsets 20, 30 and 40, and the plotters 10, so no layer
        // hides the mark of another kind.
        SetPixel(dc, plot.left + 20, plot.top + 20, 0x010101);
    }
    void OnDraw(HDC dc, HDC, const RECT& plot, const RECT&) override
    {
        // As a COLORREF this is blue: the red byte is the lowest. The overlay's 0x00FFFF is yellow
        // for the same reason.
        SetPixel(dc, plot.left + 30, plot.top + 30, 0xFF0000);
    }
};

struct PixelOverlay : Annotation {
    void OnDraw(HDC dc, HDC, const RECT& plot, const RECT&) override
    {
        SetPixel(dc, plot.left + 40, plot.top + 40, 0x00FFFF);
    }
    // Counts the paints this overlay was told about, including those where the plot comes from the
    // cache.
    void BeginRedraw() override { ++redraws; }
    int redraws = 0;
};

// The first and last record index whose text contains what; -1 for none.
std::pair<int, int> Where(const std::vector<std::string>& records, const std::string& what)
{
    // Both ends are kept because a layer can leave several records. One layer lies wholly before
    // another when its last index is below the other's first.
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int>(records.size()); ++i)
        if (records[static_cast<size_t>(i)].find(what) != std::string::npos) {
            first = first < 0 ? i : first;
            last = i;
        }
    return {first, last};
}

// The scales' Draw calls since the last clear of the log: "<axis id> Draw <0|1>;" each.
std::string DrawCalls()
{
    std::string draws;
    std::istringstream lines(graphtest::ScaleLog());
    for (std::string line; std::getline(lines, line);)
        if (line.find(" Draw ") != std::string::npos)
            draws += line + ";";
    return draws;
}

TEST(Graph2DDrawer, DrawToRecordsEveryLayerInOrder)
{
    graphtest::ClearScaleLog();
    // Scale ids 7 (x) and 8 (y) tell the two scales apart in the log.
    Graph2DDrawer drawer(7, 8);
    drawer.SetDomain(0, 10);
    drawer.SetRange(-1, 1);
    drawer.ShowXAxis(true);
    drawer.ShowYAxis(true);
    auto* first = new TestPlotter;
    // Both plotters mark the same pixel, so their colours have to tell the records apart. The
    // metafile text puts red first: 0x0000FF appears there as #FF0000.
    first->colour = 0x0000FF;
    auto* second = new TestPlotter;
    second->colour = 0x00FF00;
    drawer.AddPlotter(first, true);
    drawer.AddPlotter(second, true);
    drawer.AddQueen(new PixelQueen, true);
    drawer.AddOverlay(new PixelOverlay, true);
    // Cleared again, so that calls made while the drawer was set up don't mix with those of
    // DrawTo.
    graphtest::ClearScaleLog();
    // A metafile keeps the drawing calls in their order, including those painted over later. A
    // bitmap would show just the final pixels.
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    drawer.DrawTo(dc, nullptr, {5, 5, 465, 265});
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    const std::vector<std::string> records = platform::DescribeMetafile(metafile);
    // The records have been turned into strings, so the metafile itself is no longer needed.
    DeleteEnhMetaFile(metafile);
    std::string all;
    for (const std::string& r : records)
        all += r + "\n";
    // Plot {65, 5, 465, 205}; grid pen 0xFFAFAF (dotted, style 2); texts below the plot belong to the x
    // band, the others to the y band.
    std::pair<int, int> xText{-1, -1}, yText{-1, -1};
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        int x = 0, y = 0;
        // Two numbers are read only from a text record; for other records the count differs and
        // the loop goes on.
        if (std::sscanf(records[static_cast<size_t>(i)].c_str(), "Text (%d,%d)", &x, &y) != 2)
            continue;
        // Row 205 is the plot's bottom, so a text starting below it is an x label. First and last
        // index are tracked as in Where, but by position instead of content.
        auto& band = y > 205 ? xText : yText;
        band.first = band.first < 0 ? i : band.first;
        band.second = i;
    }
    const auto fill = Where(records, "FillRects [5,5,465,265] #FFFFFF");
    const auto grid = Where(records, "#AFAFFF");
    // The vertical line at value 9 is in column 65 + 9 * 40 = 425, and the horizontal one at value
    // 1 is in row 5, the plot's top.
    const auto gridX = Where(records, "Polyline (425,5) (425,205) pen 2");
    const auto gridY = Where(records, "Polyline (65,5) (465,5) pen 2");
    const auto frameUp = Where(records, "Polyline (65,5) (65,204) pen 0");
    const auto frameAcross = Where(records, "Polyline (65,204) (465,204) pen 0");
    const auto plotter1 = Where(records, "SetPixel (75,15) #FF0000");
    const auto plotter2 = Where(records, "SetPixel (75,15) #00FF00");
    const auto ghost = Where(records, "SetPixel (85,25) #010101");
    const auto queen = Where(records, "SetPixel (95,35) #0000FF");
    const auto overlay = Where(records, "SetPixel (105,45) #FFFF00");
    const std::pair<int, int> order[] = {fill,        xText,    yText,    gridX, gridY, frameUp,
                                         frameAcross, plotter1, plotter2, ghost, queen, overlay};
    // A layer that was not found has index -1, which could pass the order check below, so presence
    // is asserted first.
    for (const auto& layer : order)
        ASSERT_GE(layer.first, 0) << all;
    EXPECT_EQ(fill.first, 0) << all;
    // Compares the last record of a layer with the first of the next, so neighbouring layers may
    // not interleave.
    for (std::size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(order[i - 1].second, order[i].first) << "layer " << i << "\n" << all;
    // The table holds just two of the grid lines. This covers every record in the grid colour: the
    // last one must come before the frame.
    EXPECT_LT(grid.second, frameUp.first);
    // The axes are told before and after: Draw(false) for x and y, the paints between.
    EXPECT_EQ(DrawCalls(), "7 Draw 0;8 Draw 0;7 Draw 1;8 Draw 1;7 Draw 0;8 Draw 0;");
}

TEST(Graph2DDrawer, UnderAnXTokenAPaintRenewsOnlyTheXBand)
{
    Canvas canvas;
    Graph2DDrawer drawer(7, 8);
    drawer.rect = {5, 5, 465, 265};
    drawer.SetDomain(0, 10);
    drawer.SetRange(-1, 1);
    drawer.ShowXAxis(true);
    drawer.ShowYAxis(true);
    drawer.Layout(drawer.rect, false);
    std::string log;
    auto* plotter = new TestPlotter(&log);
    // With no change reported, a later paint has no reason to render the plot again.
    plotter->changed = false;
    drawer.AddPlotter(plotter, true);
    auto* overlay = new PixelOverlay;
    drawer.AddOverlay(overlay, true);
    drawer.AddQueen(new PixelQueen, true);
    // Fills the cache that the second paint takes the plot and the y band from.
    drawer.Draw(canvas.dc, true, drawer.rect);
    ASSERT_EQ(log, "draw;");
    // Paint again under an x token with the scale scrolled: only the x scale paints, the rest comes
    // from the cache.
    drawer.SaveXScaleState();
    Graph2DDrawer::UpdateLock lock(drawer, true);
    // Shifts the scale by 5 while the drawer's domain stays as it was under the lock, so the x
    // band has something new to show.
    SetScaleRange(drawer.XScale(), 5, 15);
    const RECT all{0, 0, 470, 270};
    // Black rather than white, so that the white pixel checked in the x band can't be left over
    // from this fill.
    FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    graphtest::ClearScaleLog();
    drawer.Draw(canvas.dc, true, drawer.rect);
    EXPECT_EQ(DrawCalls(), "7 Draw 1;");
    EXPECT_EQ(log, "draw;") << "the plot is not rendered again";
    EXPECT_EQ(GetPixel(canvas.dc, 75, 15), RGB(255, 0, 0)) << "the cached plotter pixel";
    EXPECT_EQ(GetPixel(canvas.dc, 95, 35), RGB(0, 0, 255)) << "the queen drawn";
    EXPECT_EQ(GetPixel(canvas.dc, 105, 45), RGB(255, 255, 0)) << "the overlay drawn";
    // The overlay is told of both paints, although the plotter drew in just the first.
    EXPECT_EQ(overlay->redraws, 2);
    // The x band was filled white before the scale drew on it; the y band is as cached.
    EXPECT_EQ(GetPixel(canvas.dc, 85, 206), RGB(255, 255, 255));
    EXPECT_TRUE(canvas.Black(65, 206));
    EXPECT_TRUE(canvas.Black(62, 55));
}

TEST(Graph2DDrawer, WithoutTheFactoryTheScalesAreNullAndTheNextDrawerTriesAgain)
{
    // A fresh process again: a factory found by an earlier test would still be kept, and
    // withholding it would change nothing.
    graphtest::InAFreshProcess([] {
        graphtest::WithholdScaleFactory(true);
        {
            Canvas canvas;
            Graph2DDrawer drawer(-1, -1);
            EXPECT_EQ(drawer.XScale(), nullptr);
            EXPECT_EQ(drawer.YScale(), nullptr);
            auto* plotter = new TestPlotter;
            drawer.AddPlotter(plotter, true);
            // With no scale to wait for, the drawer has to take the new domain itself.
            drawer.SetDomain(2, 5);
            double min = 0, max = 0;
            drawer.GetDomain(min, max);
            EXPECT_EQ(min, 2) << "applied at once";
            drawer.ShowXAxis(true);
            drawer.SetXBounds(-5, 5);
            // The calls above and this paint must get through with both scales null: the plot is
            // still drawn, just without ticks.
            drawer.DrawTo(canvas.dc, nullptr, {5, 5, 465, 265});
            EXPECT_EQ(GetPixel(canvas.dc, 75, 15), RGB(255, 0, 0)) << "plotters drawn without axes";
            // The canvas starts white, so a pixel that isn't black here means that no tick was
            // painted.
            EXPECT_FALSE(canvas.Black(65, 206)) << "no x ticks";
        }
        graphtest::WithholdScaleFactory(false);
        // The first drawer is gone by now. This one asks for its own scales, and the earlier
        // failure must not have been remembered.
        Graph2DDrawer drawer(-1, -1);
        EXPECT_NE(drawer.XScale(), nullptr);
        EXPECT_NE(drawer.YScale(), nullptr);
    });
}

} // namespace
