// The per-beat noise estimate: the scaled median absolute deviation about the median of a baseline
// segment (about 101 samples at 360 Hz), by the classifier's selection and by the std::nth_element
// composition it replaced, on noisy samples.
#include "analysis/Statistics.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<std::vector<float>> Segments(std::size_t length)
{
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    std::vector<std::vector<float>> segments(256, std::vector<float>(length));
    for (auto& segment : segments)
        for (float& v : segment)
            v = -0.3f + noise(random);
    return segments;
}

void BM_NoiseBySelection(benchmark::State& state)
{
    const auto segments = Segments(static_cast<std::size_t>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(MedianAbsoluteDeviationAboutMedian(segments[i++ % segments.size()]));
}
BENCHMARK(BM_NoiseBySelection)->Arg(101)->Arg(281);

void BM_NoiseByNthElement(benchmark::State& state)
{
    const auto segments = Segments(static_cast<std::size_t>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        const std::vector<float>& segment = segments[i++ % segments.size()];
        std::vector<float> copy(segment.begin(), segment.end());
        benchmark::DoNotOptimize(MedianAbsoluteDeviation(Median(copy), segment));
    }
}
BENCHMARK(BM_NoiseByNthElement)->Arg(101)->Arg(281);

} // namespace

BENCHMARK_MAIN();
