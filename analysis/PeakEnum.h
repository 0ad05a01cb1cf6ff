// The R-peak candidate enumeration: an adaptive-threshold peak finder over a positive QRS energy signal
// (the band-passed, rectified and smoothed channel). It emits one event per accepted QRS candidate: the
// position of the candidate's maximum and its filtered amplitude.
//
// The scan follows a running peak: it rises with the signal and ends when the signal falls below half of
// it; a peak that ended after rising becomes the candidate unless an earlier candidate is at least as high.
// A candidate is judged once the running peak has moved more than the minimum spacing past it: above the
// threshold it is an event and updates the signal level SPK, otherwise it updates the noise level NPK.
// The threshold is NPK + 0.4 (SPK - NPK). After more than eight rejected candidates in a row the levels are
// reset to the latest candidate (SPK) and 0 (NPK), so the threshold follows a signal that has become weaker.
//
// The input is read in chunks of 32 samples; a call writes as many events as its buffer holds, and the
// events are the same whether they are taken one per call or many at once.
#pragma once

#include "analysis/CalcEnumEventBase.h"
#include "core/COMPtr.h"
#include "platform/hostsdk/SampleStream.h"

#include <array>
#include <cstdint>

namespace CalcEnums {

class PeakEnum final : public CalcEnumEventBase {
public:
    // Samples read from the input at a time.
    static constexpr LONG ChunkSize = 32;
    // A running peak ends at a sample below this fraction of it.
    static constexpr float PeakEndFraction = 0.5f;
    // Weight of the old level when SPK or NPK takes in a candidate; the candidate gets the rest.
    static constexpr double LevelWeight = 0.96;
    static constexpr double CandidateWeight = 1.0 - LevelWeight;
    // Position of the threshold between NPK and SPK.
    static constexpr double ThresholdFraction = 0.4;
    // Rejected candidates in a row that are tolerated before the levels are reset.
    static constexpr int32_t MaxMisses = 8;

    // context: what the enumeration is made for (the data document); not counted. Count 1.
    explicit PeakEnum(IUnknown* context) noexcept;

    // Reads the minimum spacing of candidates (seconds, classic locale) from text; nothing else may follow
    // but white space. Sets flags to CALCENUM_PARAMETERS_PARSED. E_INVALIDARG (spacing unchanged, flags 0)
    // for text that holds no number.
    HRESULT ParseSettings(LPCOLESTR text, ULONG* flags);
    // Scans the input from the counter up to end (exclusive) and writes the accepted candidates into
    // buffer, at most bufferBytes / 16 of them. last: the index of the current candidate, or the input's
    // position once the input has ended. S_OK while read samples wait to be scanned; otherwise the
    // answer of the last read (S_FALSE at the input's end, a failure when it failed).
    HRESULT Scan(LONG bufferBytes, LONG end, void* buffer, LONG* count, LONG* last);

    // ICalcEnum
    STDMETHODIMP ParseParameters(LPCOLESTR text, ULONG* flags) override { return ParseSettings(text, flags); }
    // The minimum spacing, classic locale, six significant digits.
    STDMETHODIMP FormatParameters(KVT::IKVTString** text) override;
    STDMETHODIMP Clone(LONG_PTR ignored, ICalcEnum** copy) override;
    // Takes the first input as the sample stream to scan and starts over at its position. E_FAIL without
    // an input that is a sample stream; E_INVALIDARG for a sample interval that is not a positive number.
    STDMETHODIMP Begin(LONG block, LONG inputCount, IUnknown* const* inputs, IUnknown* context,
                       double sampleInterval, LONG online) override;
    // Moves the counter and the input to position: through the input's 64-bit seek when it has one, else
    // its ICalcEnum Seek when it is an enumeration, else by skipping from where it is.
    STDMETHODIMP Seek(LONG position) override;
    // Releases the input and the context.
    STDMETHODIMP End() override;
    STDMETHODIMP GetSampleInterval(double* sampleInterval, IUnknown** context) override;
    STDMETHODIMP IsComplete(VARIANT_BOOL* complete) override;

    // IEnumEventEx
    STDMETHODIMP Next(LONG bufferBytes, LONG end, void* buffer, LONG* count, LONG* last) override
    {
        return Scan(bufferBytes, end, buffer, count, last);
    }
    // When position lies before the counter, moves the input back there and the counter with it. S_FALSE.
    STDMETHODIMP Skip(LONG mode, LONG position, LONG lower, LONG upper) override;
    // The index of the current candidate.
    STDMETHODIMP GetPosition(LONG* position) override;
    STDMETHODIMP Clone(IEnumEventEx** copy) override;
    // 0.
    STDMETHODIMP Reserved10(LONG* value) override;

    double MinimumSpacing() const noexcept { return minimumSpacing_; }
    // Samples by which the running peak must pass a candidate before it is judged.
    int32_t Spacing() const noexcept { return spacing_; }

private:
    PeakEnum(const PeakEnum& other) = default;

    // Moves the input to position and drops the unscanned samples; the counter follows the input.
    void MoveInput(LONG position);
    // Judges the candidate; true when it was accepted.
    bool Judge();

    double minimumSpacing_ = 0.0; // seconds
    int32_t spacing_ = 0;         // samples
    double sampleInterval_ = 0.0;
    KVT::COMPtr<ISampleStream> input_;
    KVT::COMPtr<IUnknown> context_;
    std::array<float, ChunkSize> readBuffer_{};
    LONG readPosition_ = 0; // next unscanned sample of the chunk
    LONG readEnd_ = 0;      // samples in the chunk
    int64_t totalRead_ = 0; // the input's position: where it was at Begin plus the samples read since
    HRESULT lastRead_ = E_FAIL;
    int32_t counter_ = 0; // index of the next sample to scan
    float runningPeak_ = 0.0f;
    int32_t runningPeakIndex_ = 0;
    bool rising_ = false;
    bool candidateValid_ = false;
    float candidate_ = 0.0f;
    int32_t candidateIndex_ = 0;
    bool firstSamplePending_ = true;
    double threshold_ = 0.0;
    double noiseLevel_ = 0.0;  // NPK
    double signalLevel_ = 0.0; // SPK
    int32_t misses_ = 0;
};

} // namespace CalcEnums
