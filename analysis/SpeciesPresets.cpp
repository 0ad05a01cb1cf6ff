#include "analysis/SpeciesPresets.h"

#include <array>

namespace {

using PresetTable = std::array<DetectionPreset, SpeciesPresets::Count>;

DetectionPreset Make(const wchar_t* name, double qrsWidth, double minRRInterval, double maxPRPlusPreP,
                     double maxRT, double prePBaseline, bool rodentTWave, double stHeightOffset)
{
    DetectionPreset p;
    p.name = name;
    p.qrsWidth = qrsWidth;
    p.minRRInterval = minRRInterval;
    p.maxPRPlusPreP = maxPRPlusPreP;
    p.maxRT = maxRT;
    p.prePBaseline = prePBaseline;
    p.rodentTWave = rodentTWave;
    p.stHeightOffset = stHeightOffset;
    return p;
}

// Built on first use; `g_loaded` below makes that first use happen while the module loads, and a static
// initialiser elsewhere that needs a preset earlier still finds the table complete.
const PresetTable& Table()
{
    static const PresetTable table{
        // name, QRS width, min R-R, max PR + pre-P, max RT, pre-P baseline, rodent T wave, ST offset
        Make(L"Dog (large)", 0.06, 0.18, 0.2, 0.35, 0.05, false, 0.09),
        Make(L"Dog (small)", 0.04, 0.15, 0.15, 0.25, 0.05, false, 0.06),
        Make(L"Guinea pig", 0.035, 0.15, 0.1, 0.2, 0.02, false, 0.05),
        Make(L"Human", 0.08, 0.3, 0.36, 0.4, 0.12, false, 0.12),
        Make(L"Mouse", 0.01, 0.06, 0.06, 0.04, 0.01, true, 0.01),
        Make(L"Pig", 0.04, 0.2, 0.19, 0.4, 0.05, false, 0.06),
        Make(L"Rabbit", 0.035, 0.1, 0.12, 0.22, 0.02, false, 0.05),
        Make(L"Rat", 0.012, 0.1, 0.08, 0.09, 0.01, true, 0.012),
    };
    return table;
}

[[maybe_unused]] const PresetTable& g_loaded = Table();

} // namespace

const DetectionPreset* SpeciesPresets::Get(int32_t index)
{
    if (index < 0 || index >= Count)
        return nullptr;
    return &Table()[static_cast<size_t>(index)];
}

const DetectionPreset* SpeciesPresets::Find(const KVT::String& name)
{
    for (const DetectionPreset& p : Table())
        if (p.name == name)
            return &p;
    return nullptr;
}
