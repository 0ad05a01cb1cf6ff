// The eight built-in species presets, in the order the settings dialog lists them.
#pragma once

#include "analysis/DetectionPreset.h"

#include <cstdint>

class SpeciesPresets {
public:
    static constexpr int32_t Count = 8;

    // The preset at index 0..Count-1; null for any other index.
    static const DetectionPreset* Get(int32_t index);
    // The preset of that exact (case-sensitive) name; null when there is none.
    static const DetectionPreset* Find(const KVT::String& name);

    SpeciesPresets() = delete;
};
