// The first stage of a filter: the samples of one input. A sample that is not a finite number (the
// recordings mark invalid samples NaN) is replaced by the last valid sample before it, or 0 before the
// first, so one bad sample cannot poison the recursive stages after it.
#pragma once

#include "host/calc/SampleSource.h"
#include "host/calc/SignalStage.h"

namespace hostcalc {

class InputStage final : public SignalStage {
public:
    // source is not owned and must outlive the stage.
    explicit InputStage(SampleSource& source) : source_(source) {}

    std::size_t Produce(float* out, std::size_t count) override;
    bool Ended() const override { return ended_; }
    void Restart() override;

private:
    SampleSource& source_;
    float lastValid_ = 0.0f;
    bool ended_ = false;
};

} // namespace hostcalc
