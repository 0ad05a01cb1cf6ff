// Where a channel filter takes its input samples from: a host sample stream, or a buffer.
#pragma once

#include <cstddef>

namespace hostcalc {

class SampleSource {
public:
    virtual ~SampleSource() = default;

    // Copies up to count next samples into out; returns how many. Fewer than count means the source is at
    // its current end. Throws CalcError when the source fails.
    virtual std::size_t Read(float* out, std::size_t count) = 0;
    // At the current end: true when no more samples will come (the block is closed), false while it grows.
    virtual bool IsComplete() = 0;
    // Moves back to the first sample of the block. Throws CalcError when the source cannot.
    virtual void Rewind() = 0;
};

} // namespace hostcalc
