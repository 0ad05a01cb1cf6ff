// Every number that steers an analysis: channel, detection values, classifier limits, averaging, QTc
// correction, the Averaging View's stored ranges and the Table View's columns.
#pragma once

#include "analysis/ClassifierLimits.h"
#include "analysis/DetectionPreset.h"
#include "analysis/TableViewOptions.h"

#include <cstdint>
#include <limits>

enum class AveragingMode : int32_t {
    ByBeats = 0, // a fixed number of beats per average
    ByTime = 1,  // beats within whole multiples of the averaging time from the block start
    ByBlock = 2, // one average per block
};

// QTc correction reported for kind QTc. Any other stored value is computed as Bazett.
enum class QTcFormula : int32_t {
    Bazett = 0,
    Fridericia = 1,
    VanDeWater = 2,
    Matsunaga = 3,
    Mitchell = 4,
    Hodge = 5,
    Framingham = 6,
};

// The first rule that a settings record breaks (AnalysisSettings::Validate).
enum class SettingsFault : int32_t {
    None = 0,
    QrsWidth,                      // not within MinQrsWidth .. MaxDuration
    MinRRInterval,                 // negative or not finite
    PrePBaseline,                  // not within 0 .. MaxDuration
    MaxPR,                         // maximum PR (maxPRPlusPreP - prePBaseline) not within 0 .. MaxDuration
    MaxRT,                         // not within 0 .. MaxDuration
    StHeightOffset,                // not within -MaxDuration .. MaxDuration
    Alignment,                     // not an Alignment
    QrsWidthNotBelowMaxRT,         // QRS width >= maximum RT
    QrsWidthNotBelowMaxPRPlusPreP, // QRS width >= maximum PR plus pre-P
    ClassifierLimits,              // a limit is not finite
    AveragingBeats,                // below 1
    AveragingTime,                 // not finite, or not above 0 in mode ByTime
    AveragingMode,                 // not an AveragingMode
    AveragingRanges,               // a stored Averaging View range is not finite
    SignificantFigures,            // not within 1 .. 8
    ColumnOrder,                   // an entry that is no ParameterKind
};

struct AnalysisSettings {
    // What the settings dialog accepts (milliseconds on screen, divided by 1000 when stored).
    static constexpr double MinQrsWidth = 0.013 / 1000.0;
    static constexpr double MaxDuration = 100000.0 / 1000.0;

    int32_t channel = 0;
    bool wholeChannel = false; // false: the host selection
    DetectionPreset preset;
    ClassifierLimits limits;
    int32_t averagingBeats = 0;
    double averagingTime = 0.0; // seconds
    AveragingMode averagingMode = AveragingMode::ByBeats;
    QTcFormula qtcFormula = QTcFormula::Bazett;
    bool keepAveragingRanges = false; // the Averaging View shows the four ranges below
    double averagingXMin = 0.0;       // seconds relative to R
    double averagingXMax = 0.0;
    double averagingYMin = 0.0; // channel units
    double averagingYMax = 0.0;
    TableViewOptions tableOptions;

    // An empty record (empty preset name and column order); the owner calls SetDefaults.
    AnalysisSettings() = default;

    // The "Human" preset with QRS-maximum alignment (`preset.reserved` is kept), default limits, four beats
    // per average, Bazett, Averaging View ranges from the preset's window, default table options.
    void SetDefaults();

    // Checks the record against what the settings dialogs let a user save: records loaded from outside
    // can be refused before use. Channel, interval units and QTc formula are not checked (an unknown
    // formula is computed as Bazett).
    SettingsFault Validate() const;
};
