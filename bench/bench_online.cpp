// Online analysis while the host samples at 1 kHz: the time of one DataAdded batch (200 ms of samples,
// the document's update interval) through the module as the cardivue program loads it, the host's append
// of the batch included. Reports the mean and the worst batch (counters mean_ms, worst_ms); the worst case
// should stay under 1 ms.
#include "host/cli/CardivueSession.h"
#include "host/recording/EcgGenerator.h"
#include "host/recording/SamplingSession.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr wchar_t kAnalyzeWhileSampling[] = L"Cardivue|Analy&ze while sampling";

// A generated human ECG at 1 kHz: an hour in blocks of ten minutes.
std::shared_ptr<hostrec::Recording> Source()
{
    static const std::shared_ptr<hostrec::Recording> recording = [] {
        hostrec::EcgGeneratorOptions options = hostrec::EcgGeneratorOptions::Human();
        options.sampleRate = 1000.0;
        options.blockDurations = std::vector<double>(6, 600.0);
        return std::make_shared<hostrec::Recording>(hostrec::EcgGenerator(options).Generate().recording);
    }();
    return recording;
}

void OnlineDataAdded(benchmark::State& state)
{
    const auto source = Source();
    cli::CardivueSession session;
    session.LoadModule(cli::ProgramFolder() / "Cardivue.zfwext");
    auto empty = std::make_shared<hostrec::Recording>();
    empty->name = source->name;
    hostrec::DataDocument& data = session.OpenRecording(empty);
    session.OpenEcgDocument();
    session.RunMenuCommand(kAnalyzeWhileSampling);

    hostrec::SamplingSession player(data, source);
    if (!player.Start() || !player.BeginBlock()) {
        state.SkipWithError("sampling did not start");
        return;
    }
    double worst = 0.0;
    double total = 0.0;
    int64_t batches = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::size_t delivered = player.DeliverBatch() ? 1 : 0;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (delivered == 0) {
            // The block is full: the next one, untimed (its end and start are no DataAdded batch).
            player.EndBlock();
            if (!player.BeginBlock()) {
                state.SkipWithError("the recording ran out before the measurement ended");
                break;
            }
            state.SetIterationTime(0.0);
            continue;
        }
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
        total += seconds;
        ++batches;
    }
    player.Stop();
    state.counters["batch_samples"] = static_cast<double>(player.BatchSamples());
    state.counters["mean_ms"] = batches > 0 ? total / static_cast<double>(batches) * 1e3 : 0.0;
    state.counters["worst_ms"] = worst * 1e3;
    state.counters["beat_markers"] = static_cast<double>(data.Comments().List().size());
}

BENCHMARK(OnlineDataAdded)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10000);

} // namespace

BENCHMARK_MAIN();
