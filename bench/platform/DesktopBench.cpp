// The desktop presenter on a private Xvfb server: from a mouse-drag event's arrival to the return of XSync
// after the repaint it caused (target: under 16 ms), median of 100 drags over an 800x600 window that
// moves a marker line and repaints its old and new columns, as a view does while a marker is dragged.
// The drags are motion events sent by a second client, so only the presenter's own path is timed.
#include "platform/Windows.h"
#include "platform/x11/X11Presenter.h"
#include "tests/common/Xvfb.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <X11/Xlib.h>

namespace {

int markerX = 100;

LRESULT CALLBACK DragProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE: {
        const int x = static_cast<short>(LOWORD(lParam));
        if ((wParam & MK_LBUTTON) != 0 && x != markerX) {
            RECT old{markerX - 1, 0, markerX + 2, 600};
            InvalidateRect(window, &old, TRUE);
            markerX = x;
            RECT now{markerX - 1, 0, markerX + 2, 600};
            InvalidateRect(window, &now, TRUE);
        }
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(window, &paint);
        FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
        const RECT line{markerX - 1, 0, markerX + 2, 600};
        FillRect(dc, &line, red);
        DeleteObject(red);
        EndPaint(window, &paint);
        return 0;
    }
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

void BM_DragToDisplay(benchmark::State& state)
{
    XvfbServer server(24, "1024x768");
    if (server.Display().empty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    auto presenter = platform::X11Presenter::Open(server.Display().c_str());
    WNDCLASSW wc{};
    wc.lpfnWndProc = DragProc;
    wc.lpszClassName = L"DragBenchWindow";
    RegisterClassW(&wc);
    const HWND window = CreateWindowExW(0, L"DragBenchWindow", L"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                        nullptr, nullptr, nullptr);
    platform::PumpMessages();
    presenter->Present();
    platform::MouseDown(platform::MouseButton::Left, POINT{100, 300});
    Display* peer = XOpenDisplay(server.Display().c_str());
    const ::Window xid = presenter->XWindowOf(window);
    std::vector<double> latencies;
    for (auto _ : state) {
        for (int drag = 0; drag < 100; ++drag) {
            XEvent motion{};
            motion.xmotion.type = MotionNotify;
            motion.xmotion.window = xid;
            motion.xmotion.x = 100 + (drag % 2 == 0 ? 10 : 0) + drag;
            motion.xmotion.y = 300;
            motion.xmotion.state = Button1Mask;
            XSendEvent(peer, xid, False, PointerMotionMask, &motion);
            XSync(peer, False);
            const long long before = presenter->LastInputLatencyMicros();
            for (int round = 0; round < 100 && presenter->LastInputLatencyMicros() == before; ++round)
                presenter->RunOnce(std::chrono::milliseconds(5));
            latencies.push_back(static_cast<double>(presenter->LastInputLatencyMicros()) / 1000.0);
        }
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_ms"] = latencies.empty() ? 0.0 : latencies[latencies.size() / 2];
    state.counters["max_ms"] = latencies.empty() ? 0.0 : latencies.back();
    platform::MouseUp(platform::MouseButton::Left, POINT{100, 300});
    DestroyWindow(window);
    presenter->Present();
    presenter.reset();
    XCloseDisplay(peer);
}
BENCHMARK(BM_DragToDisplay)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
