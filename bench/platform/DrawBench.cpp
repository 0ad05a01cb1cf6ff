// Drawing loads of the graph views: a frame of one-pixel trace segments batched into PolyPolyline calls
// and copied to the target, single pixels, a copy into a DIB section, and lines of short text.
#include "platform/gdi/Gdi.h"
#include "platform/win32/Message.h"
#include "platform/win32/Window.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600;

// A DC over a bitmap of its own, white.
struct Canvas {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// An 800 x 600 top-level window to copy frames into.
struct TargetWindow {
    HWND window = nullptr;
    HDC dc = nullptr;
    TargetWindow()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = L"DrawBenchWindow";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, L"DrawBenchWindow", L"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                 nullptr, nullptr, nullptr);
        platform::PumpMessages();
        dc = GetDC(window);
    }
    ~TargetWindow()
    {
        ReleaseDC(window, dc);
        DestroyWindow(window);
    }
};

// A frame of the trace view: white fill, 10,000 one-pixel segments (two points a segment, 64 segments
// = 128 points a PolyPolyline call) into the back buffer, then one BitBlt into the window.
void BM_TraceFrame(benchmark::State& state)
{
    TargetWindow target;
    Canvas back;
    constexpr int kSegments = 10000, kBatch = 64;
    std::vector<POINT> points;
    for (int i = 0; i < kSegments; ++i) {
        auto at = [](int k) {
            return POINT{k * kWidth / kSegments, static_cast<LONG>(300 + 250 * std::sin(k * 0.013) * std::cos(k * 0.0021))};
        };
        points.push_back(at(i));
        points.push_back(at(i + 1));
    }
    const std::vector<DWORD> counts(kBatch, 2);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
    SelectObject(back.dc, pen);
    const RECT all{0, 0, kWidth, kHeight};
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    for (auto _ : state) {
        FillRect(back.dc, &all, white);
        for (int first = 0; first < kSegments; first += kBatch) {
            const int n = std::min(kBatch, kSegments - first);
            PolyPolyline(back.dc, &points[static_cast<std::size_t>(first) * 2], counts.data(), static_cast<DWORD>(n));
        }
        BitBlt(target.dc, 0, 0, kWidth, kHeight, back.dc, 0, 0, SRCCOPY);
        benchmark::DoNotOptimize(GetPixel(target.dc, 400, 300));
    }
    SelectObject(back.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}
BENCHMARK(BM_TraceFrame)->Unit(benchmark::kMillisecond);

// 100,000 SetPixel calls spread over the bitmap (a scatter plot's points), under a clip rectangle.
void BM_SetPixels(benchmark::State& state)
{
    Canvas canvas;
    IntersectClipRect(canvas.dc, 5, 5, kWidth - 5, kHeight - 5);
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i)
            SetPixel(canvas.dc, i * 7 % kWidth, i * 13 % kHeight, RGB(0, 200, 0));
        benchmark::DoNotOptimize(GetPixel(canvas.dc, 7, 13));
    }
}
BENCHMARK(BM_SetPixels)->Unit(benchmark::kMillisecond);

// One 800 x 600 SRCCOPY BitBlt from a bitmap into a 32-bit DIB section (a cached picture's repaint).
void BM_CopyToDibSection(benchmark::State& state)
{
    Canvas back;
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, section);
    for (auto _ : state) {
        BitBlt(dc, 0, 0, kWidth, kHeight, back.dc, 0, 0, SRCCOPY);
        benchmark::DoNotOptimize(static_cast<unsigned char*>(bits)[4 * 1000]);
    }
    SelectObject(dc, old);
    DeleteObject(section);
    DeleteDC(dc);
}
BENCHMARK(BM_CopyToDibSection)->Unit(benchmark::kMillisecond);

// 1,000 TextOutW calls of 10 characters in the UI font.
void BM_TextLines(benchmark::State& state)
{
    Canvas canvas;
    HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, L"MS Shell Dlg 2");
    HGDIOBJ old = SelectObject(canvas.dc, font);
    SetBkMode(canvas.dc, TRANSPARENT);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            TextOutW(canvas.dc, (i % 8) * 100, (i / 8) % 40 * 15, L"12.345 mV ", 10);
        benchmark::DoNotOptimize(GetPixel(canvas.dc, 1, 1));
    }
    SelectObject(canvas.dc, old);
    DeleteObject(font);
}
BENCHMARK(BM_TextLines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
