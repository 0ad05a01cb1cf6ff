// The graph library's access to the host's axis scales: the factory, plain scales and the calls that go
// through IAxisScaleLimits and IAxisScaleRenderer (asked for each call and released after it).
//
// Ranges are (min, max) here and cross to the host as {max, min}. A null scale makes every call a no-op.
#pragma once

#include "graph/AxisTransform.h"

#include <optional>
#include <utility>

namespace MGraph1 {

// The host's axis-scale factory, looked up by (class-set id << 16) + 9 once and kept as a bare pointer for
// the process; null while the lookup fails (the next call tries again).
IAxisScaleFactory* GetScaleFactory();

// A new plain scale (one reference for the caller), or null without a factory.
IAxisScale* CreatePlainScale(LONG axisId, LONG flags);

inline constexpr LONG PlainXScaleFlags = 67;
inline constexpr LONG PlainYScaleFlags = 64;
inline constexpr LONG AxisScaleUserFlag = 0x200;

void SetScaleRange(IAxisScale* scale, double min, double max);           // SetVisibleRange {max, min}
std::optional<std::pair<double, double>> GetScaleRange(IAxisScale* scale); // (min, max)
void SetScaleDataLimits(IAxisScale* scale, double min, double max);
void SetScaleBounds(IAxisScale* scale, double min, double max);
void SetScaleSpan(IAxisScale* scale, double span);
void SetScaleOption(IAxisScale* scale, LONG bit); // GetOptions, OR the bit, SetOptions
// A state object standing for the scale as it is (one reference for the caller), or null.
IUnknown* SaveScaleState(IAxisScale* scale);
// Both scales answer IAxisScaleLimits, both GetOptions succeed and both carry the ready bit.
bool ScalesReady(IAxisScale* x, IAxisScale* y);
// The axis band of a scale or state object through IAxisScaleRenderer; nullopt when it has none.
std::optional<RECT> ScaleAxisRect(IUnknown* scale);

} // namespace MGraph1
