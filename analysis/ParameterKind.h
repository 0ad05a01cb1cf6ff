// The twenty result parameters of an averaged beat, in their fixed order. The numbers are stored (column
// order, channel calculation and event settings) and must not change.
#pragma once

#include <cstdint>

enum class ParameterKind : int32_t {
    TimeDate = 0,
    RRInterval = 1,
    PRInterval = 2,
    QRSInterval = 3,
    QTInterval = 4,
    PAmplitude = 5,
    RAmplitude = 6,
    TAmplitude = 7,
    FirstBeat = 8,
    LastBeat = 9,
    Used = 10,
    HeartRate = 11,
    STHeight = 12,
    JTInterval = 13,
    PDuration = 14,
    QTc = 15,
    QAmplitude = 16,
    SAmplitude = 17,
    Edited = 18,
    TpeakTendInterval = 19,
};

inline constexpr int32_t ParameterKindCount = 20;
