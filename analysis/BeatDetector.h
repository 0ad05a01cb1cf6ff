// Finds the R waves of one recording block at a time.
//
// A host channel calculation turns the raw channel into a positive QRS energy signal (a narrow band-pass
// at the QRS frequency, rectified and smoothed); a PeakEnum walks that signal and reports QRS candidates;
// the detector refines each candidate to the largest (or smallest) raw sample within one QRS width of it
// and queues a BeatMetrics record with the R position, the RR interval and the class (FirstInBlock for the
// first beat of a block). The first candidate after Start only opens the run: it is the reference of the
// first RR interval and is never queued itself.
//
// The owner drives it per block: ParseSettings, Start, Step with growing end positions (taking the queued
// beats after each), Stop. The queue and the settings survive from block to block.
//
// Without the host's calculation class, or when it cannot make or begin a calculation, the block yields
// no beats: Step answers false and nothing is called through a missing object.
#pragma once

#include "analysis/BeatMetrics.h"
#include "analysis/DetectionPreset.h"
#include "analysis/PeakEnum.h"
#include "core/COMPtr.h"
#include "core/String.h"
#include "platform/hostsdk/Calc.h"
#include "platform/hostsdk/DataDocument.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class BeatDetector {
public:
    // Longest half-window of the R refinement (samples): settings that need more are refused.
    static constexpr int32_t MaxHalfWindow = 1 << 20;

    // document: the recording's data document; not counted, it outlives the detector.
    explicit BeatDetector(IPlexaDataDocument* document);
    ~BeatDetector();
    BeatDetector(const BeatDetector&) = delete;
    BeatDetector& operator=(const BeatDetector&) = delete;

    // Reads, in the classic locale and separated by white space, the QRS width, the minimum R-R interval,
    // the maximum PR plus pre-P and the maximum RT (seconds) and the alignment (0 maximum, 1 minimum).
    // Throws XKVT naming the text and the problem for text that does not hold exactly these values, a QRS
    // width that is not greater than 0 or another alignment; the settings are then unchanged.
    void ParseSettings(const wchar_t* text);
    void ParseSettings(const KVT::String& text) { ParseSettings(text.c_str()); }

    // Prepares block `block`: makes the host's filter calculation over reader (the block's raw samples),
    // begins it with context (the host's data object of the block) and begins the peak enumeration on its
    // output from position start. Any block still running is stopped first. Throws XKVT when the settings
    // have not been read, for a sample interval that is not a positive number and when the R refinement
    // would need more than MaxHalfWindow samples either side.
    void Start(ISampleStream* reader, IUnknown* context, int32_t start, int32_t block, double sampleInterval);
    // Queues the beats whose candidates lie before end. True when the enumeration stopped with input left
    // over; false when its input ended or failed, or when Start could not prepare the block.
    bool Step(int32_t end);
    // Releases the raw reader, ends the enumeration and ends and releases the calculation.
    void Stop();

    // The beats detected and not yet taken, oldest first.
    std::size_t QueuedCount() const noexcept { return queue_.size(); }
    const BeatMetrics& Front() const { return queue_.front(); }
    void PopFront() { queue_.pop_front(); }

    // The filter expression for a QRS width at a sample interval, classic locale, six significant digits:
    // Smooth(Abs(Narrowbandpass(Ch1,v,v)),n) with v = 1.3 / qrsWidth and n the smoothing length.
    static KVT::String FilterExpression(double qrsWidth, double sampleInterval);

    double QrsWidth() const noexcept { return qrsWidth_; }
    double MinRRInterval() const noexcept { return minRRInterval_; }
    double MaxPRPlusPreP() const noexcept { return maxPRPlusPreP_; }
    double MaxRT() const noexcept { return maxRT_; }
    Alignment GetAlignment() const noexcept { return alignment_; }
    double SampleInterval() const noexcept { return sampleInterval_; }
    // c and 2c of the current block.
    int32_t HalfWindow() const noexcept { return halfWindow_; }
    int32_t WindowLength() const noexcept { return windowLength_; }
    const CalcEnums::PeakEnum& Peaks() const noexcept { return *peaks_; }

private:
    // The host's calculation class object; null when there is none.
    static KVT::COMPtr<IHostCalcClass> FindCalcClass();
    // The R position for a candidate at p: the window [p - c, p + c) is brought up to date from the raw
    // reader, reusing what the last window holds, and searched among the samples actually delivered.
    int64_t Refine(int32_t p);

    KVT::COMPtr<CalcEnums::PeakEnum> peaks_;
    KVT::COMPtr<ISampleStream> rawReader_;
    KVT::COMPtr<IHostCalculation> calculation_;
    LONG eventBufferSize_ = 0;
    std::vector<std::byte> eventBuffer_;
    IPlexaDataDocument* document_;
    std::deque<BeatMetrics> queue_;
    std::vector<float> window_;
    double sampleInterval_ = 0.0;
    double previousR_ = 0.0;
    bool havePreviousR_ = false; // the run of this block has been opened
    bool firstInBlock_ = false;
    Alignment alignment_ = Alignment::QrsMaximum;
    double qrsWidth_ = 0.0;
    double minRRInterval_ = 0.0;
    double maxPRPlusPreP_ = 0.0;
    double maxRT_ = 0.0;
    int32_t windowLength_ = 0;
    int32_t halfWindow_ = 0;
    bool settingsRead_ = false;
    bool running_ = false; // Start prepared the enumeration
    // Block positions: the window's first sample and the samples [validBegin_, validEnd_) of this block
    // that it holds.
    int64_t windowStart_ = 0;
    int64_t validBegin_ = 0;
    int64_t validEnd_ = 0;
};
