// Painting a whole graph (axes, grid, frame) of 100,000 samples or points through the drawer's cache,
// and through an 800 x 600 graph window: its WM_PAINT, and a hover that moves only the point mark.
#include "graph/Annotation.h"
#include "graph/Graph2DDrawer.h"
#include "graph/GraphWindow.h"
#include "graph/XYCPlotter.h"
#include "host/app/HostStartup.h"
#include "platform/Windows.h"
#include "platform/gdi/Gdi.h"
#include "platform/win32/Input.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace MGraph1;

constexpr int Count = 100000;

struct Wave : YCPlotDataEx {
    Wave() : values(Count)
    {
        for (int i = 0; i < Count; ++i)
            values[static_cast<size_t>(i)] = static_cast<float>(0.9 * std::sin(i * 0.01));
    }
    bool GetSeriesEx(int, int& count, double& x0, double& dx, const float*& v, const COLORREF*& colours,
                     COLORREF& colour, uint32_t& flags) override
    {
        count = Count;
        x0 = 0;
        dx = 1;
        v = values.data();
        colours = nullptr;
        colour = 0xFF0000;
        flags = 0;
        return true;
    }
    std::vector<float> values;
};

struct Cloud : XYCPlotData {
    Cloud() : xs(Count), ys(Count)
    {
        for (int i = 0; i < Count; ++i) {
            xs[static_cast<size_t>(i)] = static_cast<float>(i);
            ys[static_cast<size_t>(i)] = static_cast<float>(0.9 * std::sin(i * 0.01));
        }
    }
    bool GetPoints(int, int& count, int& base, const float*& x, const float*& y, const COLORREF*& c, COLORREF& colour,
                   uint32_t& flags) override
    {
        count = Count;
        base = 0;
        x = xs.data();
        y = ys.data();
        c = nullptr;
        colour = 0x00FF00;
        flags = PointFlags::JoinLines;
        return true;
    }
    std::vector<float> xs, ys;
};

// An 800 x 600 white DIB section and a drawer at (5, 5, 795, 595) with both axes and the grid.
struct Scene {
    Scene()
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 800, -600, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
        drawer = std::make_unique<Graph2DDrawer>(-1, -1);
        drawer->rect = {5, 5, 795, 595};
        drawer->SetDomain(0, Count);
        drawer->SetRange(-1, 1);
        drawer->ShowXAxis(true);
        drawer->ShowYAxis(true);
        drawer->Layout(drawer->rect, false);
    }
    ~Scene()
    {
        drawer.reset();
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    void Paint() { drawer->Draw(dc, true, drawer->rect); }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    std::unique_ptr<Graph2DDrawer> drawer;
};

bool StartOnce()
{
    static const bool started = SUCCEEDED(StartHost());
    return started;
}

// Paints a scene with one plotter over Data; the data is marked changed before each paint unless unchanged.
template <class Data, class PlotterType>
void PaintScene(benchmark::State& state, bool unchanged)
{
    StartOnce();
    Scene scene;
    auto* data = new Data;
    auto* plotter = new PlotterType;
    plotter->SetData(data, 0, true);
    scene.drawer->AddPlotter(plotter, true);
    scene.Paint();
    for (auto _ : state) {
        if (!unchanged)
            data->SetChanged(true);
        scene.Paint();
    }
}

void BM_SeriesPaint(benchmark::State& state) { PaintScene<Wave, YCPlotterEx>(state, false); }
BENCHMARK(BM_SeriesPaint)->Unit(benchmark::kMillisecond);

void BM_PointsPaint(benchmark::State& state) { PaintScene<Cloud, XYCPlotter>(state, false); }
BENCHMARK(BM_PointsPaint)->Unit(benchmark::kMillisecond);

// The cache copy: a series would re-render at every paint, joined points unchanged do not.
void BM_PointsRepaintUnchanged(benchmark::State& state) { PaintScene<Cloud, XYCPlotter>(state, true); }
BENCHMARK(BM_PointsRepaintUnchanged)->Unit(benchmark::kMillisecond);

// An 800 x 600 top-level window holding an 800 x 600 graph window: axes, grid, domain (0, Count).
struct WindowScene {
    struct Frame : owl::TWindow {
        Frame() : TWindow(nullptr)
        {
            Attr.Style = WS_POPUP | WS_VISIBLE;
            Attr.W = 800;
            Attr.H = 600;
            graph = new MGraph1::Graph2DWindow(this);
            graph->GetWindowAttr().W = 800;
            graph->GetWindowAttr().H = 600;
        }
        MGraph1::Graph2DWindow* graph;
    };
    WindowScene()
    {
        frame.Create();
        graph = frame.graph;
        graph->ShowXAxis(true);
        graph->ShowYAxis(true);
        graph->SetXBounds(-1, Count + 1);
        graph->SetDomain(0, Count);
        graph->SetRange(-1, 1);
        platform::PumpMessages();
    }
    void Paint()
    {
        InvalidateRect(graph->GetHandle(), nullptr, FALSE);
        UpdateWindow(graph->GetHandle());
    }
    Frame frame;
    MGraph1::Graph2DWindow* graph;
};

// The window's paint: back buffer, the full render of the series (it renders at every paint), the copy.
void BM_WindowPaintSeries(benchmark::State& state)
{
    StartOnce();
    WindowScene scene;
    auto* plotter = new YCPlotterEx;
    plotter->SetData(new Wave, 0, true);
    scene.graph->AddPlotter(plotter, true);
    scene.Paint();
    for (auto _ : state)
        scene.Paint();
}
BENCHMARK(BM_WindowPaintSeries)->Unit(benchmark::kMillisecond);

// A hover over 100,000 joined points that moves only the point mark: the render cache is reused, the
// mark's overlay finds the nearest point in the hit map, and the window repaints.
void BM_WindowHoverMark(benchmark::State& state)
{
    StartOnce();
    WindowScene scene;
    auto* data = new Cloud;
    auto* plotter = new XYCPlotter;
    plotter->SetData(data, 0, true);
    scene.graph->AddPlotter(plotter, true);
    auto* mark = new BasicAnnotation;
    mark->SetSource(data, 0, false);
    scene.graph->AddOverlay(mark, true);
    scene.Paint();
    int step = 0;
    for (auto _ : state) {
        // Along the plot, over the curve (y = 0.9 sin(x / 100)).
        const int x = 100 + (step++ % 600);
        const double value = 0.9 * std::sin((x - 65) * (Count / 730.0) * 0.01);
        platform::MouseMoveTo({x, static_cast<int>(5 + (1 - value) * 265)});
    }
}
BENCHMARK(BM_WindowHoverMark)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
