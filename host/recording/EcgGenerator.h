// Synthetic ECG whose fiducial points are known exactly: the host's demo recording and the tests' source of
// signals with a ground truth.
//
// Each beat is a sum of P, Q, R, S and T waves. A wave has finite support [onset, end] around its peak
// (peak - width * peakFraction to peak + width * (1 - peakFraction)), is zero outside it and equals its
// amplitude at the peak: a raised-cosine (Hann) bump or a straight-flanked triangle. Peaks are placed
// relative to the R peak, which falls on a sample. RR intervals vary from beat to beat by a fraction drawn
// from a seeded std::mt19937_64; uniform and Gaussian values are made from the engine's raw output, so the
// same seed gives the same recording with every standard library. Only beats whose whole support lies in a
// block are drawn, so a block starts and ends on the baseline.
#pragma once

#include "host/recording/Recording.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hostrec {

enum class EcgWaveShape { Hann, Triangle };
enum class RrDistribution { Uniform, Gaussian };

struct EcgWave {
    double amplitude = 0.0;    // units at the peak; negative for a downward wave
    double width = 0.0;        // seconds from onset to end; 0 leaves the wave out
    double peak = 0.0;         // seconds of the peak after the R peak (negative before it)
    double peakFraction = 0.5; // share of the width before the peak
};

// Amplitudes of one lead, in units.
struct EcgLeadAmplitudes {
    double p = 0.0, q = 0.0, r = 0.0, s = 0.0, t = 0.0;
};

struct EcgLead {
    std::wstring title;           // empty: "ECG" for a single lead, "ECG n" (from 1) otherwise
    double scale = 1.0;           // multiplies the wave amplitudes (and nothing else)
    bool ownAmplitudes = false;   // use `amplitudes` in place of the scaled wave amplitudes
    EcgLeadAmplitudes amplitudes; // this lead's amplitudes when ownAmplitudes
};

struct EcgGeneratorOptions {
    std::wstring name = L"ECG generator";
    std::wstring units = L"mV";
    double sampleRate = 500.0; // Hz
    // Blocks: `blockDurations` seconds each when given, else `blockCount` blocks of `duration` seconds.
    double duration = 10.0;
    int blockCount = 1;
    std::vector<double> blockDurations;
    double blockGap = 0.0; // seconds between the end of a block and the start of the next
    std::vector<EcgLead> leads; // empty: one lead of scale 1

    double heartRate = 70.0;   // beats per minute
    double rrVariation = 0.0;  // RR = mean RR * (1 + rrVariation * x), x uniform in [-1, 1] or standard normal
    RrDistribution rrDistribution = RrDistribution::Uniform;
    std::uint64_t seed = 1;
    double firstBeat = -1.0;   // seconds from a block's start to its first R peak; negative: half an RR
                               // interval, or later when the first beat's P wave would not fit

    EcgWaveShape shape = EcgWaveShape::Hann;
    EcgWave p, q, r, s, t;

    double baseline = 0.0;         // units
    double noiseAmplitude = 0.0;   // white noise, uniform in [-amplitude, amplitude], units
    double wanderAmplitude = 0.0;  // baseline wander, a sine of this amplitude (units)
    double wanderFrequency = 0.25; // Hz

    // A resting human ECG at 500 Hz: 70 bpm, PR 200 ms, QRS 80 ms, QT 380 ms.
    static EcgGeneratorOptions Human();
    // A mouse ECG at 5 kHz: 600 bpm, QRS 10 ms, QT about 40 ms.
    static EcgGeneratorOptions Mouse();
};

// Times of one beat in seconds from the start of its block. The P times are NaN when the beat has no P wave.
struct EcgBeatTruth {
    std::size_t block = 0;
    std::size_t rSample = 0; // index of the R peak's sample in its block
    double pOnset = 0.0, pPeak = 0.0, pEnd = 0.0;
    double qrsOnset = 0.0, rPeak = 0.0, qrsEnd = 0.0;
    double tPeak = 0.0, tEnd = 0.0;
};

struct GeneratedEcg {
    Recording recording;
    std::vector<EcgBeatTruth> beats; // in time order, block by block
};

class EcgGenerator {
public:
    // Throws std::invalid_argument naming the first option out of range.
    explicit EcgGenerator(EcgGeneratorOptions options);

    const EcgGeneratorOptions& Options() const { return options_; }

    // The recording with its samples in memory.
    GeneratedEcg Generate() const;
    // The same recording whose channels compute their samples a chunk at a time as they are read, into a
    // small cache, so that its memory does not grow with its length. A recording with noise is made in
    // memory as by Generate (its noise is drawn in one sequence over each block).
    GeneratedEcg GenerateOnDemand() const;

private:
    EcgGeneratorOptions options_;
};

} // namespace hostrec
