/*
 * Compares presets with a tolerance on durations, refreshes the ST offset by name lookup, and
 * formats the detector values as text.
 */
#include "analysis/DetectionPreset.h"

#include "analysis/SpeciesPresets.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace {

// The comparison is strict and false for NaN, so a preset holding a NaN duration does not even
// equal itself.
bool Near(double a, double b) { return std::fabs(a - b) < DetectionPreset::Tolerance; }

} // namespace

bool DetectionPreset::operator==(const DetectionPreset& other) const
{
    return name == other.name && Near(qrsWidth, other.qrsWidth) && Near(minRRInterval, other.minRRInterval) &&
           Near(maxPRPlusPreP, other.maxPRPlusPreP) && Near(maxRT, other.maxRT) &&
           Near(prePBaseline, other.prePBaseline) && Near(stHeightOffset, other.stHeightOffset) &&
           rodentTWave == other.rodentTWave && alignment == other.alignment;
}

void DetectionPreset::ApplyStOffset()
{
    if (const DetectionPreset* builtIn = SpeciesPresets::Find(name))
        stHeightOffset = builtIn->stHeightOffset;
}

std::wstring DetectionPreset::DetectorSettingsText() const
{
    std::wostringstream text;
    // Must precede the output: the stream starts with the global locale, which could write a
    // decimal comma or group digits.
    text.imbue(std::locale::classic());
    text << qrsWidth << L'\t' << minRRInterval << L'\t' << maxPRPlusPreP << L'\t' << maxRT << L'\t'
         << static_cast<int32_t>(alignment);
    return text.str();
}
