// The calculation over a real recording, as the R-peak detector uses it: record 100 (MLII) through the
// host's block reader, read in chunks of 32. The peaks of its output must lie near the reference beats.
#include "core/COMPtr.h"
#include "core/String.h"
#include "host/calc/HostCalcClass.h"
#include "host/calc/HostCalculation.h"
#include "host/recording/SampleStream.h"
#include "host/recording/WfdbAnnotations.h"
#include "host/recording/WfdbRecord.h"
#include "tests/common/RecordingData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class Record100 : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Without the files each test's SetUp skips or fails.
        for (const char* name : {"100.hea", "100.dat", "100.atr"})
            if (!std::filesystem::is_regular_file(testdata::File(name)))
                return;
        recording = std::make_shared<hostrec::Recording>(hostrec::ReadWfdbRecord(testdata::File("100")));
        for (const auto& a : hostrec::ReadWfdbAnnotations(testdata::File("100.atr")))
            if (hostrec::IsBeatCode(a.code))
                beats.push_back(a.sample);
    }
    static void TearDownTestSuite() { recording.reset(); }

    void SetUp() override
    {
        CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat", "100.atr");
    }

    // The detector's expression for a QRS width of 80 ms at the record's rate, run through the host's
    // calculation and read in chunks of 32.
    // edit, when given, runs once the first chunk has been read.
    static std::vector<float> Calculate(const wchar_t* expression,
                                        const std::shared_ptr<hostrec::Recording>& from = recording,
                                        const std::function<void()>& edit = {})
    {
        const hostrec::Block& block = from->blocks.at(0);
        KVT::COMPtr<ISampleStream> reader;
        EXPECT_EQ(hostrec::SampleStream::Open(from, 0, 0, 0, -1, reader.ReleaseAndGetAddressOf()), S_OK);
        KVT::COMPtr<IHostCalcClass> classObject;
        classObject.Attach(new hostcalc::HostCalcClass(0));
        KVT::COMPtr<IHostCalculation> calculation;
        EXPECT_EQ(classObject->CreateCalculation(nullptr, calculation.ReleaseAndGetAddressOf()), S_OK);
        ULONG flags = 1;
        EXPECT_EQ(calculation->SetParameters(KVT::String(expression).GetInterface(), &flags), S_OK);
        IUnknown* inputs[] = {reader.Get()};
        EXPECT_EQ(calculation->Begin(0, 1, inputs, nullptr, block.sampleInterval, 0), S_OK);
        KVT::COMPtr<ISampleStream> output;
        EXPECT_EQ(calculation->QueryInterface(IID_ISampleStream, reinterpret_cast<void**>(output.ReleaseAndGetAddressOf())),
                  S_OK);
        std::vector<float> out;
        out.reserve(block.SampleCount(0));
        float chunk[32];
        LONG read = 0;
        HRESULT hr = S_OK;
        while ((hr = output->Read(32, chunk, &read)) == S_OK) {
            out.insert(out.end(), chunk, chunk + read);
            if (edit && out.size() == 32)
                edit();
        }
        EXPECT_EQ(hr, S_FALSE);
        out.insert(out.end(), chunk, chunk + read);
        calculation->End();
        return out;
    }

    static inline std::shared_ptr<hostrec::Recording> recording;
    static inline std::vector<std::int64_t> beats;
};

// Local maxima above an adaptive threshold (0.3 of the running level of accepted peaks), at most one per
// refractory time: a later higher peak within it replaces the earlier one.
std::vector<std::int64_t> PickPeaks(const std::vector<float>& y, double dt)
{
    const auto refractory = std::int64_t(std::lround(0.2 / dt));
    const auto start = std::size_t(std::lround(2.0 / dt));
    double level = *std::max_element(y.begin(), y.begin() + std::min(start, y.size()));
    std::vector<std::int64_t> peaks;
    for (std::size_t i = 1; i + 1 < y.size(); ++i) {
        if (!(y[i] > y[i - 1] && y[i] >= y[i + 1]) || y[i] <= 0.3 * level)
            continue;
        const auto at = std::int64_t(i);
        if (!peaks.empty() && at - peaks.back() <= refractory) {
            if (y[i] > y[std::size_t(peaks.back())])
                peaks.back() = at;
            continue;
        }
        peaks.push_back(at);
        level = 0.875 * level + 0.125 * y[i];
    }
    return peaks;
}

// How many of `points` have one of the sorted `others` within `tolerance`.
std::size_t CountMatched(const std::vector<std::int64_t>& points, const std::vector<std::int64_t>& others,
                         std::int64_t tolerance)
{
    std::size_t matched = 0;
    for (std::int64_t p : points) {
        const auto it = std::lower_bound(others.begin(), others.end(), p - tolerance);
        if (it != others.end() && *it <= p + tolerance)
            ++matched;
    }
    return matched;
}

} // namespace

TEST_F(Record100, OutputPeaksFindTheReferenceBeats)
{
    const hostrec::Block& block = recording->blocks.at(0);
    const double dt = block.sampleInterval;
    ASSERT_NEAR(1.0 / dt, 360.0, 1e-9);
    const std::vector<float> y = Calculate(L"Smooth(Abs(Narrowbandpass(Ch1,16.25,16.25)),37)");
    ASSERT_EQ(y.size(), block.SampleCount(0));

    const std::vector<std::int64_t> peaks = PickPeaks(y, dt);
    const auto tolerance = std::int64_t(std::lround(0.1 / dt));
    const std::size_t found = CountMatched(beats, peaks, tolerance);
    const std::size_t true_peaks = CountMatched(peaks, beats, tolerance);
    // How far the peaks sit from the reference beat positions.
    double offsetSum = 0.0, offsetMax = 0.0;
    for (std::int64_t b : beats) {
        const auto it = std::lower_bound(peaks.begin(), peaks.end(), b - tolerance);
        if (it != peaks.end() && *it <= b + tolerance) {
            offsetSum += double(*it - b);
            offsetMax = std::max(offsetMax, std::fabs(double(*it - b)));
        }
    }
    const double sensitivity = double(found) / double(beats.size());
    const double precision = double(true_peaks) / double(peaks.size());
    std::printf("record 100: %zu reference beats, %zu peaks; within 100 ms: %zu beats (%.2f %%), %zu peaks "
                "(%.2f %%); peak - beat: mean %.1f ms, largest %.1f ms\n",
                beats.size(), peaks.size(), found, 100.0 * sensitivity, true_peaks, 100.0 * precision,
                1000.0 * dt * offsetSum / double(found), 1000.0 * dt * offsetMax);
    ASSERT_EQ(beats.size(), 2273u);
    EXPECT_GE(sensitivity, 0.99);
    EXPECT_GE(precision, 0.99);
}

// Read on demand from the file, the calculation runs ahead of its reader on a worker thread and gives the
// same samples; an edit of the recording while it runs does not reach the samples the worker reads (the
// edit replaces the channel's samples with a copy in memory).
TEST_F(Record100, OnDemandTheSameOutputAsInMemoryWhileTheRecordingIsEdited)
{
    const wchar_t* expression = L"Smooth(Abs(Narrowbandpass(Ch1,16.25,16.25)),37)";
    const std::vector<float> expected = Calculate(expression);
    hostrec::WfdbReadOptions options;
    options.samplesOnDemand = true;
    auto onDemand = std::make_shared<hostrec::Recording>(hostrec::ReadWfdbRecord(testdata::File("100"), options));
    ASSERT_TRUE(onDemand->blocks.at(0).channels.at(0).stored);
    EXPECT_EQ(Calculate(expression, onDemand), expected);
    hostrec::Channel& channel = onDemand->blocks.at(0).channels.at(0);
    EXPECT_EQ(Calculate(expression, onDemand, [&] { channel.EditSamples().assign(channel.SampleCount(), 0.0f); }),
              expected);
    EXPECT_FALSE(channel.stored);
}
