// A sample source over samples in memory (not copied: the buffer must outlive the source). The samples
// present so far are those below the visible count, so a growing block can be played: Grow shows more of
// the buffer, Complete closes it.
#pragma once

#include "host/calc/SampleSource.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace hostcalc {

class BufferSource final : public SampleSource {
public:
    // A closed block of all the samples.
    explicit BufferSource(std::span<const float> samples) : samples_(samples), visible_(samples.size()) {}
    // An open block of which the first `visible` samples exist so far.
    BufferSource(std::span<const float> samples, std::size_t visible)
        : samples_(samples), visible_(std::min(visible, samples.size())), complete_(false)
    {
    }

    std::size_t Read(float* out, std::size_t count) override
    {
        const std::size_t n = std::min(count, visible_ - position_);
        if (n > 0)
            std::memcpy(out, samples_.data() + position_, n * sizeof(float));
        position_ += n;
        return n;
    }
    bool IsComplete() override { return complete_ && position_ == visible_; }
    void Rewind() override { position_ = 0; }

    // Makes `count` more samples visible (at most the whole buffer).
    void Grow(std::size_t count) { visible_ = std::min(visible_ + count, samples_.size()); }
    // Shows the whole buffer and closes the block.
    void Complete()
    {
        visible_ = samples_.size();
        complete_ = true;
    }

private:
    std::span<const float> samples_;
    std::size_t visible_;
    std::size_t position_ = 0;
    bool complete_ = true;
};

} // namespace hostcalc
