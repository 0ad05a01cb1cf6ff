#include "host/calc/CentredStage.h"

#include <algorithm>
#include <cstring>

namespace hostcalc {

namespace {
constexpr std::size_t ScratchSize = 1024;
}

CentredStage::CentredStage(std::unique_ptr<SignalStage> input, std::size_t halfWidth)
    : input_(std::move(input)), half_(halfWidth), drop_(2 * halfWidth)
{
}

void CentredStage::Restart()
{
    input_->Restart();
    ResetKernel();
    drop_ = 2 * half_;
    tailLeft_ = 0;
    last_ = 0.0f;
    started_ = false;
    closing_ = false;
    ended_ = false;
}

// The kernel's outputs for the n samples at out + done replace them; the first of them are dropped while
// the kernel is still on the lead-in, the rest are kept and counted in done.
void CentredStage::Feed(float* samples, std::size_t n, float* out, std::size_t& done)
{
    Process(samples, n);
    const std::size_t dropped = std::min(drop_, n);
    drop_ -= dropped;
    if (dropped > 0 && dropped < n)
        std::memmove(out + done, samples + dropped, (n - dropped) * sizeof(float));
    done += n - dropped;
}

// Lead-in: n copies of value go through the kernel and all their outputs are dropped.
void CentredStage::FeedCopies(float value, std::size_t n)
{
    if (scratch_.empty())
        scratch_.resize(std::min(n, ScratchSize));
    while (n > 0) {
        const std::size_t k = std::min(n, scratch_.size());
        std::fill_n(scratch_.data(), k, value);
        Process(scratch_.data(), k);
        drop_ -= k;
        n -= k;
    }
}

std::size_t CentredStage::Produce(float* out, std::size_t count)
{
    std::size_t done = 0;
    while (done < count && !ended_) {
        float* at = out + done;
        const std::size_t want = count - done;
        if (!closing_) {
            const std::size_t got = input_->Produce(at, want);
            if (got > 0) {
                if (!started_) {
                    started_ = true;
                    FeedCopies(at[0], half_);
                }
                last_ = at[got - 1];
                Feed(at, got, out, done);
            }
            if (got < want) {
                if (!input_->Ended())
                    break; // the rest has not arrived yet
                closing_ = true;
                tailLeft_ = started_ ? half_ : 0;
                ended_ = tailLeft_ == 0;
            }
        } else {
            const std::size_t n = std::min(want, tailLeft_);
            std::fill_n(at, n, last_);
            tailLeft_ -= n;
            Feed(at, n, out, done);
            ended_ = tailLeft_ == 0;
        }
    }
    return done;
}

} // namespace hostcalc
