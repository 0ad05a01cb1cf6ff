// One step of a channel filter: a stream of output samples, one per input sample at the same index,
// delivered in order in chunks. Stages pull from the stage before them and compute in place in the
// caller's buffer, so a chain costs one virtual call per stage and chunk, not per sample.
#pragma once

#include <cstddef>

namespace hostcalc {

class SignalStage {
public:
    virtual ~SignalStage() = default;

    // Writes up to count next output samples into out and returns how many. Fewer than count: the rest
    // depends on input samples that have not arrived yet, or the stage has ended.
    virtual std::size_t Produce(float* out, std::size_t count) = 0;
    // True once every output sample has been delivered and the input is closed.
    virtual bool Ended() const = 0;
    // Back to the state before the first sample of the block (the input is rewound too).
    virtual void Restart() = 0;
};

} // namespace hostcalc
