// The drawer over the framework's plain scales: layout, domain and range, drawable lists, painting.
#include "graph/Graph2DDrawer.h"
#include "graph/Plotter.h"
#include "host/framework/HfwTestHooks.h"
#include "platform/gdi/Gdi.h"
#include "platform/win32/Library.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace MGraph1;

ULONG LiveScales()
{
    HMODULE library = GetModuleHandleW(L"Hfw.dll");
    return reinterpret_cast<HfwTestLiveAxisScaleCountProc>(GetProcAddress(library, HfwTestLiveAxisScaleCountName))();
}

// Records what the drawer tells it; HasChanged and NeedsFullRedraw answer what the test sets.
struct TestPlotter : Plotter {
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
        SetPixel(dc, plot.left + 10, plot.top + 10, colour);
    }
    bool HasChanged() override { return changed; }
    bool NeedsFullRedraw() override { return false; }
    std::string* log;
    bool* alive;
    bool changed = true;
};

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

TEST(Graph2DDrawer, DefaultsAndReferencesBalanced)
{
    const ULONG live = LiveScales();
    {
        Graph2DDrawer drawer(-1, -1);
        EXPECT_EQ(LiveScales(), live + 2);
        const GraphDisplayInfo info = drawer.GetDisplayInfo();
        EXPECT_EQ(info.value1, 1);
        EXPECT_EQ(info.value2, 175);
        EXPECT_EQ(info.gridColour, 0xFFAFAFu);
        EXPECT_EQ(info.gridDots, 0);
        EXPECT_TRUE(info.gridShown);
        EXPECT_EQ(drawer.LeftMargin(), 60);
        EXPECT_EQ(drawer.TopMargin(), 0);
        EXPECT_EQ(drawer.BottomMargin(), 60);
        EXPECT_EQ(drawer.GetXUnits(), L"Units");
        EXPECT_EQ(drawer.GetYDataLimits(), std::make_pair(-1.0, 1.0));
        drawer.SaveXScaleState();
        drawer.SaveXScaleState();
        EXPECT_EQ(LiveScales(), live + 3) << "one saved state per axis";
    }
    EXPECT_EQ(LiveScales(), live);
}

TEST(Graph2DDrawer, DomainAppliesAtOnceUnlessTheScaleDrivesOrALockHolds)
{
    Graph2DDrawer drawer(-1, -1);
    Receiver receiver;
    drawer.AddDomainRangeReceiver(&receiver);
    auto* plotter = new TestPlotter;
    drawer.AddPlotter(plotter, true);
    drawer.SetDomain(2, 5);
    EXPECT_EQ(receiver.log, "domain;");
    EXPECT_EQ(plotter->domainMin, 2);
    EXPECT_EQ(plotter->domainMax, 5);
    EXPECT_EQ(*GetScaleRange(drawer.XScale()), std::make_pair(2.0, 5.0));
    {
        Graph2DDrawer::UpdateLock lock(drawer, true);
        EXPECT_EQ(drawer.XUpdateLockCount(), 1);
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
    receiver.log.clear();
    drawer.SetDomain(7, 8);
    drawer.GetDomain(min, max);
    EXPECT_EQ(min, 2);
    EXPECT_EQ(*GetScaleRange(drawer.XScale()), std::make_pair(7.0, 8.0));
    EXPECT_EQ(receiver.log, "") << "nothing applied yet";
    drawer.RemoveDomainRangeReceiver(&receiver);
}

TEST(Graph2DDrawer, MinimumSpanWidensBoundsAndDomain)
{
    struct Case {
        const char* what;
        double boundsMin, boundsMax, domainMin, domainMax;
        double expectBoundsMin, expectBoundsMax, expectDomainMin, expectDomainMax;
    };
    const Case cases[] = {
        {"narrow bounds", -1, 1, 0, 1, -1, 9, -1, 9},
        {"wide bounds", -100, 100, 0, 1, -100, 100, 0, 10},
        {"domain near the upper bound", 0, 100, 95, 96, 0, 100, 0, 10},
    };
    for (const Case& c : cases) {
        Graph2DDrawer drawer(-1, -1);
        drawer.SetXBounds(c.boundsMin, c.boundsMax);
        drawer.SetDomain(c.domainMin, c.domainMax);
        drawer.SetMinXSpan(10);
        EXPECT_EQ(drawer.GetXBounds(), std::make_pair(c.expectBoundsMin, c.expectBoundsMax)) << c.what;
        double min = 0, max = 0;
        drawer.GetDomain(min, max);
        EXPECT_EQ(min, c.expectDomainMin) << c.what;
        EXPECT_EQ(max, c.expectDomainMax) << c.what;
    }
}

TEST(Graph2DDrawer, DrawableListsOwnershipAndSearchFromTheBack)
{
    Graph2DDrawer drawer(-1, -1);
    EXPECT_FALSE(drawer.ClearPlotters()) << "empty";
    EXPECT_TRUE(drawer.ClearOverlays()) << "empty";
    EXPECT_FALSE(drawer.AddPlotter(nullptr, false));
    bool ownedAlive = false, keptAlive = false;
    auto* owned = new TestPlotter(nullptr, &ownedAlive);
    auto kept = std::make_unique<TestPlotter>(nullptr, &keptAlive);
    drawer.AddPlotter(kept.get(), false);
    drawer.AddPlotter(owned, true);
    drawer.AddPlotter(kept.get(), false);
    EXPECT_TRUE(drawer.RemovePlotter(kept.get()));
    EXPECT_EQ(drawer.GetPlotterCount(), 2);
    EXPECT_EQ(drawer.GetPlotter(0), kept.get()) << "the last entry went";
    EXPECT_EQ(drawer.GetPlotter(2), nullptr);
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
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 470, -270, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
        const RECT all{0, 0, 470, 270};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Canvas()
    {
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
        EXPECT_TRUE(canvas.Black(464, 204));
        EXPECT_FALSE(canvas.Black(465, 204));
        // The grid: every other pixel of the tick columns and rows inside the plot, nothing between.
        const COLORREF grid = RGB(175, 175, 255);
        int onColumn = 0, onRow = 0;
        for (int row = 6; row < 204; ++row) {
            onColumn += GetPixel(canvas.dc, 105, row) == grid;
            EXPECT_TRUE(GetPixel(canvas.dc, 106, row) != grid || row == 55 || row == 105 || row == 155) << row;
        }
        for (int column = 66; column < 465; ++column)
            onRow += GetPixel(canvas.dc, column, 55) == grid;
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
    plotter->changed = false;
    drawer.AddPlotter(plotter, true);
    drawer.Draw(canvas.dc, true, drawer.rect);
    EXPECT_EQ(log, "draw;") << "first paint renders";
    EXPECT_EQ(GetPixel(canvas.dc, 75, 15), RGB(255, 0, 0));
    const RECT all{0, 0, 470, 270};
    FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    drawer.Draw(canvas.dc, true, drawer.rect);
    EXPECT_EQ(log, "draw;") << "unchanged: no plotter called";
    EXPECT_EQ(GetPixel(canvas.dc, 75, 15), RGB(255, 0, 0)) << "copied from the cache";
    plotter->changed = true;
    drawer.Draw(canvas.dc, true, drawer.rect);
    EXPECT_EQ(log, "draw;draw;");
    EXPECT_EQ(receiver.log, "begin 460;end;begin 460;end;begin 460;end;");
    drawer.RemoveRedrawReceiver(&receiver);
}

} // namespace
