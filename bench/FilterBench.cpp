// Throughput of the host's channel calculation over record 100 (MLII, 650,000 samples at 360 Hz) with the
// detector's expression: through the calculation's output stream in chunks of 32, as the R-peak detector
// reads it, and the bare filter over the samples in memory in chunks of various sizes.
#include "core/COMPtr.h"
#include "core/String.h"
#include "host/calc/BufferSource.h"
#include "host/calc/ChannelFilter.h"
#include "host/calc/ExpressionParser.h"
#include "host/calc/HostCalcClass.h"
#include "host/calc/HostCalculation.h"
#include "host/recording/SampleStream.h"
#include "host/recording/WfdbRecord.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Worked from the inside out: channel 1 is band-passed, rectified, then smoothed. Both benchmarks
// use this one string, so their times can be compared.
const wchar_t* const expression = L"Smooth(Abs(Narrowbandpass(Ch1,16.25,16.25)),37)";

// Record 100, read once; null when the data folder is missing.
std::shared_ptr<hostrec::Recording> Record100()
{
    static const std::shared_ptr<hostrec::Recording> recording = [] {
        const std::filesystem::path path = std::filesystem::path(CARDIVUE_DATA_DIR) / "100";
        if (!std::filesystem::exists(path.string() + ".hea"))
            return std::shared_ptr<hostrec::Recording>();
        return std::make_shared<hostrec::Recording>(hostrec::ReadWfdbRecord(path));
    }();
    return recording;
}

// Times Begin, the reads and End, with a new input reader for each pass. The calculation object is
// reused, and the loop relies on its parameters, set once beforehand, lasting through repeated
// Begin and End calls.
void CalculationStream(benchmark::State& state)
{
    const auto recording = Record100();
    if (!recording) {
        state.SkipWithError("record 100 is not in the data folder");
        return;
    }
    const hostrec::Block& block = recording->blocks.at(0);
    KVT::COMPtr<IHostCalcClass> classObject;
    classObject.Attach(new hostcalc::HostCalcClass(0));
    KVT::COMPtr<IHostCalculation> calculation;
    classObject->CreateCalculation(nullptr, calculation.ReleaseAndGetAddressOf());
    calculation->SetParameters(KVT::String(expression).GetInterface(), nullptr);
    // 32 samples, the same as PeakEnum::ChunkSize.
    float chunk[32];
    for (auto _ : state) {
        KVT::COMPtr<ISampleStream> reader;
        hostrec::SampleStream::Open(recording, 0, 0, 0, -1, reader.ReleaseAndGetAddressOf());
        IUnknown* inputs[] = {reader.Get()};
        if (FAILED(calculation->Begin(0, 1, inputs, nullptr, block.sampleInterval, 0))) {
            state.SkipWithError("Begin failed");
            return;
        }
        KVT::COMPtr<ISampleStream> output;
        calculation->QueryInterface(IID_ISampleStream, reinterpret_cast<void**>(output.ReleaseAndGetAddressOf()));
        LONG read = 0;
        // Any result but S_OK ends the pass. The number of samples read is not looked at, since
        // the rate below is worked out from the input's length.
        while (output->Read(32, chunk, &read) == S_OK)
            benchmark::DoNotOptimize(chunk);
        calculation->End();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(block.SampleCount(0)));
}
BENCHMARK(CalculationStream)->Unit(benchmark::kMillisecond);

// Runs the filter without the calculation object or its stream interface. The expression is parsed
// once, untimed, while source and filter are built anew in each pass so that it starts at the
// first sample.
void BareFilter(benchmark::State& state)
{
    const auto recording = Record100();
    if (!recording) {
        state.SkipWithError("record 100 is not in the data folder");
        return;
    }
    const hostrec::Block& block = recording->blocks.at(0);
    const std::vector<float>& samples = block.channels.at(0).samples;
    const auto tree = hostcalc::ExpressionParser::Parse(expression);
    std::vector<float> out(std::size_t(state.range(0)));
    for (auto _ : state) {
        hostcalc::BufferSource source(samples);
        hostcalc::SampleSource* inputs[] = {&source};
        hostcalc::ChannelFilter filter(tree, block.sampleInterval, inputs);
        // A short read marks the end. With chunks of 1,024, 650,000 samples take 634 full reads
        // and one of 784; a length that divides evenly takes one more read, which returns 0.
        while (filter.Read(out.data(), out.size()) == out.size())
            benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(samples.size()));
}
// The argument is the chunk size in samples; 32 matches CalculationStream, so that pair shows what
// the calculation object and its stream add.
BENCHMARK(BareFilter)->Arg(32)->Arg(1024)->Arg(65536)->Unit(benchmark::kMillisecond);

} // namespace

// The library's own main is enough here, as the calculation class is created directly and no host
// has to be started or stopped.
BENCHMARK_MAIN();
