// Detection and delineation values: the part of the analysis settings that a species preset supplies.
#pragma once

#include "core/String.h"

#include <cstdint>
#include <string>

// How the detector refines a QRS candidate to the R sample.
enum class Alignment : int32_t {
    QrsMaximum = 0,
    QrsMinimum = 1,
};

// All durations are seconds; sample counts are derived per block (DerivedCounts.h).
struct DetectionPreset {
    // Durations closer than this count as equal when a preset is compared.
    static constexpr double Tolerance = 1e-7;

    KVT::String name;           // a built-in preset name or any name kept from a stored document
    double qrsWidth = 0.0;      // typical QRS width
    double minRRInterval = 0.0; // minimum spacing of detected R waves
    double maxPRPlusPreP = 0.0; // length of the beat window before R
    double maxRT = 0.0;         // length of the beat window after R
    double prePBaseline = 0.0;  // start of the window that precedes the P search
    bool rodentTWave = false;
    double stHeightOffset = 0.0; // time after R at which the ST height is read
    Alignment alignment = Alignment::QrsMaximum;
    int32_t reserved = 0; // never read, compared or stored

    // Same name (exact, case-sensitive), the six durations within Tolerance, same rodent flag and
    // alignment.
    bool operator==(const DetectionPreset& other) const;

    // Takes the ST height offset of the built-in preset of the same name; unchanged for any other name.
    // Records saved before the offset was stored get their species' value this way.
    void ApplyStOffset();

    // The detector's settings text: QRS width, minimum R-R, maximum PR + pre-P, maximum RT and the alignment,
    // tab-separated, in the classic locale with six significant digits.
    std::wstring DetectorSettingsText() const;
};
