// Injected mouse input over many windows: 1,000 moves over a top-level window holding 200 children
// (target: 20 ms). Each move hit-tests, sends WM_SETCURSOR (child, then parent) and pumps WM_MOUSEMOVE.
#include "platform/Windows.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kColumns = 20;
constexpr int kRows = 10; // 200 children
constexpr int kCell = 40;
constexpr int kMoves = 1000;

LRESULT CALLBACK MoveCountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    static std::size_t moves = 0;
    if (message == WM_MOUSEMOVE) {
        ++moves;
        benchmark::DoNotOptimize(moves);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND InputBenchWindows()
{
    static const HWND top = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &MoveCountingProc;
        wc.lpszClassName = L"InputBenchWindow";
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        RegisterClassW(&wc);
        const HWND window = CreateWindowExW(0, L"InputBenchWindow", L"", WS_POPUP | WS_VISIBLE, 0, 0, kColumns * kCell,
                                            kRows * kCell, nullptr, nullptr, nullptr, nullptr);
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                CreateWindowExW(0, L"InputBenchWindow", L"", WS_CHILD | WS_VISIBLE, column * kCell, row * kCell, kCell,
                                kCell, window, nullptr, nullptr, nullptr);
        platform::PumpMessages();
        return window;
    }();
    return top;
}

void InjectedMovesOver200Windows(benchmark::State& state)
{
    InputBenchWindows();
    for (auto _ : state) {
        for (int i = 0; i < kMoves; ++i) {
            // A walk that visits every child in turn, at a different spot inside it each time.
            const int cell = i % (kColumns * kRows);
            const int offset = 5 + (i / (kColumns * kRows)) * 7;
            platform::MouseMoveTo({(cell % kColumns) * kCell + offset, (cell / kColumns) * kCell + offset});
        }
    }
    state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(InjectedMovesOver200Windows)->Unit(benchmark::kMillisecond);

} // namespace
