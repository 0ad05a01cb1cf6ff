// A stage whose output at sample i is a fixed causal kernel's response at i + h (h, the half width, is
// the kernel's delay), so that a symmetric kernel of 2h + 1 taps comes out centred on i.
//
// Edges: the samples before the block start are taken to equal its first sample, and once the input is
// closed the samples after its end equal its last sample. So output i is delivered as soon as input
// i + h has arrived; at the end of a growing block the output lags h samples behind the input, and when the
// block closes the last h outputs follow. The kernel sees the same sample sequence however the input
// arrives in chunks, so the output does not depend on how (or while) the block is read.
#pragma once

#include "host/calc/SignalStage.h"

#include <memory>
#include <vector>

namespace hostcalc {

class CentredStage : public SignalStage {
public:
    std::size_t Produce(float* out, std::size_t count) final;
    bool Ended() const final { return ended_; }
    void Restart() final;

    std::size_t HalfWidth() const noexcept { return half_; }

protected:
    CentredStage(std::unique_ptr<SignalStage> input, std::size_t halfWidth);

    // Runs the kernel over n samples in place, each replaced by the kernel's output for it.
    virtual void Process(float* samples, std::size_t n) = 0;
    // Back to the kernel's state before its first sample.
    virtual void ResetKernel() = 0;

private:
    void Feed(float* samples, std::size_t n, float* out, std::size_t& done);
    void FeedCopies(float value, std::size_t n);

    std::unique_ptr<SignalStage> input_;
    std::size_t half_;
    std::vector<float> scratch_; // kernel outputs that are dropped (the first 2h) land here
    std::size_t drop_ = 0;       // kernel outputs still to drop
    std::size_t tailLeft_ = 0;   // copies of the last sample still to feed after the input closed
    float last_ = 0.0f;
    bool started_ = false;
    bool closing_ = false;
    bool ended_ = false;
};

} // namespace hostcalc
