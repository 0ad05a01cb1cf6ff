/*
 * Fills a settings record with its starting values and checks a record rule by rule. The check
 * walks through the detection preset, the classifier limits, the averaging values and the table
 * options in that order and returns at the first broken rule, so a record with several faults
 * reports only the earliest. Later tests can rely on earlier ones: the comparisons between
 * durations run only once each duration is known to be finite and in range.
 */
#include "analysis/AnalysisSettings.h"

#include "analysis/SpeciesPresets.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// Written so that NaN fails.
bool Within(double value, double low, double high) { return value >= low && value <= high; }

bool AllFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

} // namespace

void AnalysisSettings::SetDefaults()
{
    channel = 0;
    wholeChannel = true;

    // Copying the whole preset overwrites this field, so it is taken aside first and put back
    // afterwards.
    const int32_t reserved = preset.reserved;
    // The result is dereferenced untested, so the preset table must keep an entry of this name.
    preset = *SpeciesPresets::Find(L"Human");
    preset.alignment = Alignment::QrsMaximum;
    preset.reserved = reserved;

    limits.SetDefaults();
    averagingBeats = 4;
    averagingTime = 10.0;
    averagingMode = AveragingMode::ByBeats;
    qtcFormula = QTcFormula::Bazett;
    keepAveragingRanges = false;
    // Read from the preset, so these two lines must stay below the preset copy. R is at 0, hence
    // the minus sign.
    averagingXMin = -preset.maxPRPlusPreP;
    averagingXMax = preset.maxRT;
    averagingYMin = -1.0;
    averagingYMax = 2.0;
    tableOptions.SetDefaults();
}

SettingsFault AnalysisSettings::Validate() const
{
    const DetectionPreset& p = preset;
    if (!Within(p.qrsWidth, MinQrsWidth, MaxDuration))
        return SettingsFault::QrsWidth;
    // No upper limit, but infinity and NaN are refused.
    if (!(p.minRRInterval >= 0.0 && std::isfinite(p.minRRInterval)))
        return SettingsFault::MinRRInterval;
    if (!Within(p.prePBaseline, 0.0, MaxDuration))
        return SettingsFault::PrePBaseline;
    // The dialog stores maximum PR plus pre-P as the sum of the two edits; bounding the sum by the stored
    // pre-P, rather than testing the difference, accepts every sum the dialog rounds.
    if (!Within(p.maxPRPlusPreP, p.prePBaseline, p.prePBaseline + MaxDuration))
        return SettingsFault::MaxPR;
    if (!Within(p.maxRT, 0.0, MaxDuration))
        return SettingsFault::MaxRT;
    if (!Within(p.stHeightOffset, -MaxDuration, MaxDuration))
        return SettingsFault::StHeightOffset;
    if (p.alignment != Alignment::QrsMaximum && p.alignment != Alignment::QrsMinimum)
        return SettingsFault::Alignment;
    // Equality fails too: 0.1 against 0.1 is refused. A maximum RT of 0 passes its own range test
    // and is stopped here.
    if (!(p.qrsWidth < p.maxRT))
        return SettingsFault::QrsWidthNotBelowMaxRT;
    if (!(p.qrsWidth < p.maxPRPlusPreP))
        return SettingsFault::QrsWidthNotBelowMaxPRPlusPreP;

    const ClassifierLimits& l = limits;
    if (!AllFinite({l.activityMin, l.activityMax, l.noiseMin, l.noiseMax, l.formFactorMin, l.formFactorMax,
                    l.rrMin, l.rrMax}))
        return SettingsFault::ClassifierLimits;

    if (averagingBeats < 1)
        return SettingsFault::AveragingBeats;
    // The time must be finite in every mode, but 0 is refused only when the mode uses it.
    if (!std::isfinite(averagingTime) || (averagingMode == AveragingMode::ByTime && !(averagingTime > 0.0)))
        return SettingsFault::AveragingTime;
    const auto mode = static_cast<int32_t>(averagingMode);
    if (mode < static_cast<int32_t>(AveragingMode::ByBeats) || mode > static_cast<int32_t>(AveragingMode::ByBlock))
        return SettingsFault::AveragingMode;
    if (!AllFinite({averagingXMin, averagingXMax, averagingYMin, averagingYMax}))
        return SettingsFault::AveragingRanges;

    const TableViewOptions& t = tableOptions;
    if (t.significantFigures < TableViewOptions::MinSignificantFigures ||
        t.significantFigures > TableViewOptions::MaxSignificantFigures)
        return SettingsFault::SignificantFigures;
    // Only the range of each entry is tested; an empty order or a repeated kind passes.
    for (ParameterKind kind : t.columnOrder) {
        const auto k = static_cast<int32_t>(kind);
        if (k < 0 || k >= ParameterKindCount)
            return SettingsFault::ColumnOrder;
    }
    return SettingsFault::None;
}
