// The grid from listed ticks and from regular ticks.
#include "graph/GraphGraticule.h"
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace MGraph1;

// A scale object with a band and a tick list, or only regular ticks when it lists none. It may claim to
// have written more ticks than the buffer holds.
struct FakeScale : IAxisScale, IAxisScaleRenderer {
    // With an empty tick list, or with renders set to false, the grid has only last and step to go
    // by. The overclaim is added to the written count alone, not to the ticks copied.
    FakeScale(RECT band, std::vector<LONG> ticks, double last, double step, LONG overclaim = 0)
        : band(band), ticks(std::move(ticks)), last(last), step(step), overclaim(overclaim) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        // Each interface needs its own cast, as the object has two interface bases with separate
        // vtables; IUnknown is answered through the IAxisScale one.
        if (iid == IID_IUnknown || iid == IID_IAxisScale)
            *out = static_cast<IAxisScale*>(this);
        else if (iid == IID_IAxisScaleRenderer && renders)
            *out = static_cast<IAxisScaleRenderer*>(this);
        else
            *out = nullptr;
        if (*out == nullptr)
            return E_NOINTERFACE;
        ++refs;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Does not delete at zero, because the test owns the object on its stack. The count starts at
    // 0, so 0 at the end means every reference was given back.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP SetUnits(const AxisTransform*, KVT::IKVTString*) override { return S_OK; }
    STDMETHODIMP GetUnits(AxisTransform*, KVT::IKVTString**) override { return S_OK; }
    STDMETHODIMP SetVisibleRange(const double*) override { return S_OK; }
    STDMETHODIMP GetVisibleRange(double*) override { return S_OK; }
    STDMETHODIMP SetPixelRect(const RECT*) override { return S_OK; }
    STDMETHODIMP GetPixelMap(LONG*, AxisTransform*) override { return S_OK; }
    STDMETHODIMP MeasureMargin(LONG, HDC, LONG, LONG*) override { return S_OK; }
    STDMETHODIMP GetRegularTicks(double*, double* lastOffset, double* s) override
    {
        *lastOffset = last;
        *s = step;
        return S_OK;
    }
    STDMETHODIMP SetTitle(KVT::IKVTString*) override { return S_OK; }
    STDMETHODIMP Show(VARIANT_BOOL) override { return S_OK; }
    STDMETHODIMP Draw(HDC, HDC, VARIANT_BOOL) override { return S_OK; }
    STDMETHODIMP GetTickCount(LONG* count) override
    {
        *count = static_cast<LONG>(ticks.size());
        return S_OK;
    }
    STDMETHODIMP GetTickPositions(LONG count, AxisTickPosition* out, LONG* written) override
    {
        // Copies as many ticks as the caller asks for, so count must not exceed the size reported
        // by GetTickCount.
        for (LONG i = 0; i < count; ++i)
            out[i] = {ticks[static_cast<size_t>(i)], 0};
        *written = count + overclaim;
        return S_OK;
    }
    STDMETHODIMP GetAxisRect(RECT* r) override
    {
        *r = band;
        return S_OK;
    }
    RECT band;
    std::vector<LONG> ticks;
    double last, step;
    LONG overclaim;
    bool renders = true;
    ULONG refs = 0;
};

// Gives each test a 120 x 100 bitmap in a memory DC, top-down because of the negative height. It
// is filled with white, which differs from the grid colour, so GridPixels counts drawn grid pixels
// alone.
struct GridCanvas : testing::Test {
    void SetUp() override
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 120, -100, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
        const RECT all{0, 0, 120, 100};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    void TearDown() override
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    int GridPixels(int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                n += GetPixel(dc, x, y) == RGB(175, 175, 255);
        return n;
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

TEST_F(GridCanvas, DotsAtListedTickCrossingsInsideTheRectOnly)
{
    FakeScale x({10, 80, 110, 100}, {0, 50, 100}, 0, 0, 5); // claims 5 more ticks than it has
    // Offsets are added to the band's top edge: 10 + 0, 10 + 35, 10 + 70 and 10 - 3 give rows 10,
    // 45, 80 and 7.
    FakeScale y({0, 10, 10, 80}, {0, 35, 70, -3}, 0, 0);
    {
        // The grid holds references to both scales; the block ends it so that the counts below can
        // be back at 0.
        GraphGraticule grid;
        grid.displayInfo.gridDots = 1;
        grid.SetScales(static_cast<IAxisScale*>(&x), static_cast<IAxisScale*>(&y));
        grid.rect = {10, 10, 110, 80};
        grid.Draw(dc, nullptr, nullptr);
    }
    // x 10, 60 (110 is outside), y 10, 45 (80 and 7 are outside): four dots.
    EXPECT_EQ(GridPixels(0, 0, 119, 99), 4);
    for (const auto& [px, py] : {std::pair{10, 10}, {60, 10}, {10, 45}, {60, 45}})
        EXPECT_EQ(GetPixel(dc, px, py), RGB(175, 175, 255)) << px << ' ' << py;
    EXPECT_EQ(x.refs, 0u);
    EXPECT_EQ(y.refs, 0u);
}

TEST_F(GridCanvas, RegularGridWhenTheScalesListNoTicks)
{
    struct Case { const char* what; double xStep, yStep; double xLast; int dots; };
    // The lines run from the last offset down to 0 by the step: 100, 50, 0 and 70, 35, 0 give 3 x
    // 3 dots. A positive step leads away from 0, and 100 / 0.001 would be 100000 lines.
    const Case cases[] = {
        {"steps of 50 and 35", -50, -35, 100, 3 * 3},
        {"positive step: nothing", 50, -35, 100, 0},
        {"more than 10000 lines: nothing", -0.001, -35, 100, 0},
    };
    for (const Case& c : cases) {
        // SetUp already ran once for the test and TearDown runs once after it, so this order keeps
        // the pairs matched.
        TearDown(); // a fresh canvas per case
        SetUp();
        FakeScale x({10, 80, 110, 100}, {}, c.xLast, c.xStep);
        FakeScale y({0, 10, 10, 80}, {}, 70, c.yStep);
        // The x scale refuses the renderer interface while the y scale grants it with no ticks, so
        // both ways into the regular grid are taken.
        x.renders = false;
        GraphGraticule grid;
        grid.displayInfo.gridDots = 1;
        grid.SetScales(static_cast<IAxisScale*>(&x), static_cast<IAxisScale*>(&y));
        grid.rect = {10, 10, 110, 80};
        grid.Draw(dc, nullptr, nullptr);
        // x 110, 60, 10 (110 <= right is drawn); y 80, 45, 10.
        EXPECT_EQ(GridPixels(0, 0, 119, 99), c.dots) << c.what;
        const RECT away{200, 200, 300, 300};
        grid.Draw(dc, nullptr, &away);
        EXPECT_EQ(GridPixels(0, 0, 119, 99), c.dots) << c.what << ": clip misses";
    }
}

} // namespace
