#include "host/calc/InputStage.h"

#include <cfloat>
#include <cmath>

namespace hostcalc {

std::size_t InputStage::Produce(float* out, std::size_t count)
{
    if (ended_ || count == 0)
        return 0;
    const std::size_t n = source_.Read(out, count);
    // Most chunks have no sample to replace: one pass that the compiler vectorises tells.
    bool finite = true;
    for (std::size_t i = 0; i < n; ++i)
        finite &= std::fabs(out[i]) <= FLT_MAX;
    if (finite) {
        if (n > 0)
            lastValid_ = out[n - 1];
        if (n < count && source_.IsComplete())
            ended_ = true;
        return n;
    }
    float last = lastValid_;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::fabs(out[i]) <= FLT_MAX) // false for NaN and infinities
            last = out[i];
        else
            out[i] = last;
    }
    lastValid_ = last;
    if (n < count && source_.IsComplete())
        ended_ = true;
    return n;
}

void InputStage::Restart()
{
    source_.Rewind();
    lastValid_ = 0.0f;
    ended_ = false;
}

} // namespace hostcalc
