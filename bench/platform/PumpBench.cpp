// The platform's message pump: 100,000 messages posted to one window, then pumped (target: 50 ms).
#include "platform/Windows.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kMessages = 100000;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    static std::size_t count = 0;
    // Answered here without DefWindowProcW, which keeps the handler's share of the measured time
    // small.
    if (message == WM_USER) {
        ++count;
        benchmark::DoNotOptimize(count);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND BenchWindow()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = &CountingProc;
    wc.lpszClassName = L"PumpBenchWindow";
    RegisterClassW(&wc);
    // Created on the first call and shared by both benchmarks. The class is registered again on a
    // later call; that attempt fails on the existing name, and its result is not read.
    static const HWND window =
        CreateWindowExW(0, L"PumpBenchWindow", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    return window;
}

// The pump alone.
void PumpPostedMessages(benchmark::State& state)
{
    const HWND window = BenchWindow();
    for (auto _ : state) {
        // Posting runs with the clock stopped, so the time covers only the pump call.
        state.PauseTiming();
        for (int i = 0; i < kMessages; ++i)
            PostMessageW(window, WM_USER, static_cast<WPARAM>(i), 0);
        state.ResumeTiming();
        platform::PumpMessages();
    }
    // Counts messages rather than iterations, which makes the reported rate messages per second.
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(PumpPostedMessages)->Unit(benchmark::kMillisecond);

// Posting and pumping.
void PostAndPumpMessages(benchmark::State& state)
{
    const HWND window = BenchWindow();
    for (auto _ : state) {
        // Posting is timed here, so the difference from PumpPostedMessages is roughly the cost of
        // 100,000 posts.
        for (int i = 0; i < kMessages; ++i)
            PostMessageW(window, WM_USER, static_cast<WPARAM>(i), 0);
        platform::PumpMessages();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(PostAndPumpMessages)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
