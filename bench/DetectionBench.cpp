// Throughput of R-peak detection over record 100 (MLII, 650,000 samples at 360 Hz) as the document runs
// it: the host's filter calculation from the class registry, the peak enumeration over its output and the
// refinement on the raw samples, stepped in 1 % of the block. A second benchmark measures the peak
// enumeration alone over the filter's output held in memory.
#include "analysis/BeatDetector.h"
#include "analysis/CalcEvent.h"
#include "analysis/PeakEnum.h"
#include "core/COMPtr.h"
#include "core/String.h"
#include "host/app/HostStartup.h"
#include "host/calc/HostCalcClass.h"
#include "host/recording/DataDocument.h"
#include "host/recording/SampleStream.h"
#include "host/recording/WfdbRecord.h"
#include "hostframework/HostId.h"
#include "hostframework/HostServices.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Tab-separated; the first four numbers are those of the Human preset: QRS width, minimum R-R,
// maximum PR plus pre-P and maximum RT.
constexpr wchar_t HumanSettings[] = L"0.08\t0.3\t0.36\t0.4\t0";

// Record 100, read once; null when the data folder is missing.
std::shared_ptr<hostrec::Recording> Record100()
{
    // The static local runs the lambda on the first call only, so both benchmarks share one
    // recording. A null result is kept as well: the folder is not looked at again in this process.
    static const std::shared_ptr<hostrec::Recording> recording = [] {
        const std::filesystem::path path = std::filesystem::path(CARDIVUE_DATA_DIR) / "100";
        if (!std::filesystem::exists(path.string() + ".hea"))
            return std::shared_ptr<hostrec::Recording>();
        return std::make_shared<hostrec::Recording>(hostrec::ReadWfdbRecord(path));
    }();
    return recording;
}

// Starts the host once; its start-up files the calculation class under the channel-calculation key.
bool HostReady()
{
    // The registry is asked for only after a successful start. The outcome is kept, so a failed
    // start is not retried by the second benchmark.
    static const bool ready = SUCCEEDED(StartHost()) && GetClassRegistry() != nullptr;
    return ready;
}

// Opens a channel from the start of block 0 without a length limit. The 64-bit address is handed
// over as two 32-bit halves, low half first, and the returned pointer owns the reader.
KVT::COMPtr<ISampleStream> OpenReader(IPlexaDataDocument* document, LONG channel)
{
    KVT::COMPtr<ISampleStream> reader;
    ULONGLONG address = 0;
    document->ResolvePosition(0, 0, &address);
    document->OpenReader(PlexaData::FormatFloatSamples, static_cast<ULONG>(address & 0xFFFFFFFFu),
                         static_cast<ULONG>(address >> 32), PlexaData::NoLengthLimit, PlexaData::DefaultReadOptions,
                         channel, 0, reader.ReleaseAndGetAddressOf());
    return reader;
}

// One iteration is a full pass over block 0. The document and the detector are made once outside
// the timed loop; each pass opens a new reader, because the previous one has been read through,
// and pairs Start with Stop.
void Detection(benchmark::State& state)
{
    const auto recording = Record100();
    if (!recording || !HostReady()) {
        state.SkipWithError(!recording ? "record 100 is not in the data folder" : "the host did not start");
        return;
    }
    KVT::COMPtr<hostrec::DataDocument> document = hostrec::DataDocument::Create(recording);
    const hostrec::Block& block = recording->blocks.at(0);
    const auto end = static_cast<int32_t>(block.SampleCount(0));
    // 650,000 samples give steps of 6,500. The lower bound of 1 matters for blocks under 100
    // samples, where the division yields 0 and the loop below would never advance.
    const int32_t step = std::max(end / 100, 1);
    BeatDetector detector(document.Get());
    detector.ParseSettings(HumanSettings);
    std::size_t beats = 0;
    for (auto _ : state) {
        KVT::COMPtr<ISampleStream> reader = OpenReader(document.Get(), 0);
        detector.Start(reader.Get(), nullptr, 0, 0, block.sampleInterval);
        for (int32_t reached = 0; reached < end;) {
            // Clipping to end lets a remainder form a last, shorter step: 650,050 samples take 100
            // steps of 6,500 and one of 50.
            reached = std::min(end, reached + step);
            detector.Step(reached);
            // Emptied after each step, so the queue does not build up over the pass.
            for (; detector.QueuedCount() > 0; detector.PopFront())
                ++beats;
        }
        detector.Stop();
    }
    benchmark::DoNotOptimize(beats);
    // The count runs on over all iterations, so it is divided to give beats per pass: 20,000 beats
    // in 10 iterations report 2,000.
    state.counters["beats"] = static_cast<double>(beats) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(end));
}
BENCHMARK(Detection)->Unit(benchmark::kMillisecond);

// The filter runs once, untimed, and its output is copied into a recording in memory. The timed
// loop then opens a stream on that copy and enumerates its peaks, so filter cost stays out of the
// result.
void PeakScan(benchmark::State& state)
{
    const auto recording = Record100();
    if (!recording || !HostReady()) {
        state.SkipWithError(!recording ? "record 100 is not in the data folder" : "the host did not start");
        return;
    }
    // The filter's output once, as a channel of a recording of its own.
    const hostrec::Block& block = recording->blocks.at(0);
    KVT::COMPtr<hostrec::DataDocument> source = hostrec::DataDocument::Create(recording);
    KVT::COMPtr<IHostCalcClass> calcClass;
    calcClass.Attach(new hostcalc::HostCalcClass(0));
    KVT::COMPtr<IHostCalculation> calculation;
    calcClass->CreateCalculation(static_cast<IPlexaDataDocument*>(source.Get()), calculation.ReleaseAndGetAddressOf());
    // 0.08 is the QRS width from HumanSettings, so the peaks are sought in the signal that those
    // settings lead to.
    calculation->SetParameters(BeatDetector::FilterExpression(0.08, block.sampleInterval).GetInterface(), nullptr);
    KVT::COMPtr<ISampleStream> raw = OpenReader(source.Get(), 0);
    IUnknown* inputs[] = {raw.Get()};
    calculation->Begin(0, 1, inputs, nullptr, block.sampleInterval, 0);
    KVT::COMPtr<ISampleStream> filtered;
    // The calculation is its own output: after Begin, the filtered samples are read through its
    // stream interface.
    calculation->QueryInterface(IID_ISampleStream, reinterpret_cast<void**>(filtered.ReleaseAndGetAddressOf()));
    auto energy = std::make_shared<hostrec::Recording>();
    energy->blocks.resize(1);
    energy->blocks[0].sampleInterval = block.sampleInterval;
    energy->blocks[0].channels.resize(1);
    std::vector<float>& samples = energy->blocks[0].channels[0].samples;
    float chunk[1024];
    LONG read = 0;
    // Stops on an empty read and not on the result code, so a short last chunk is still appended.
    // Full reads of 650,000 samples would be 634 chunks of 1,024 and one of 784.
    do {
        filtered->Read(1024, chunk, &read);
        samples.insert(samples.end(), chunk, chunk + read);
    } while (read > 0);
    calculation->End();

    const auto end = static_cast<LONG>(samples.size());
    CalcEvent event{};
    std::size_t events = 0;
    for (auto _ : state) {
        KVT::COMPtr<ISampleStream> input;
        hostrec::SampleStream::Open(energy, 0, 0, 0, -1, input.ReleaseAndGetAddressOf());
        KVT::COMPtr<CalcEnums::PeakEnum> peaks;
        // The constructor leaves the count at 1, and Attach takes over that reference without
        // adding another.
        peaks.Attach(new CalcEnums::PeakEnum(nullptr));
        // The same minimum spacing as the R-R interval in HumanSettings; at 360 Hz it spans 108
        // samples.
        peaks->ParseSettings(L"0.3", nullptr);
        IUnknown* in[] = {input.Get()};
        peaks->Begin(0, 1, in, nullptr, block.sampleInterval, 0);
        LONG count = 0;
        LONG last = 0;
        // The buffer holds a single event, so each call returns at most one. Scan has to run
        // before count is tested: the call that meets the end of the input can return S_FALSE and
        // still deliver an event, which must be counted before the loop ends.
        while (peaks->Scan(sizeof event, end, &event, &count, &last) == S_OK || count > 0)
            events += static_cast<std::size_t>(count);
        peaks->End();
    }
    benchmark::DoNotOptimize(events);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(end));
}
BENCHMARK(PeakScan)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Comes after the last benchmark because they share one host. HostReady starts it on demand,
    // so a run whose filter selects no benchmark gets here without a start.
    StopHost();
    return 0;
}
