// The absolute value of each sample.
#pragma once

#include "host/calc/SignalStage.h"

#include <cmath>
#include <memory>

namespace hostcalc {

// Rectifies samples in place: the input stage, which this one owns, writes into the caller's
// buffer and just the n samples it delivered are changed, while ending and restarting are left to
// the input.
class AbsStage final : public SignalStage {
public:
    explicit AbsStage(std::unique_ptr<SignalStage> input) : input_(std::move(input)) {}

    std::size_t Produce(float* out, std::size_t count) override
    {
        const std::size_t n = input_->Produce(out, count);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = std::fabs(out[i]);
        return n;
    }
    bool Ended() const override { return input_->Ended(); }
    void Restart() override { input_->Restart(); }

private:
    std::unique_ptr<SignalStage> input_;
};

} // namespace hostcalc
