// The filter a channel calculation computes: the stages of an expression tree over its inputs, read as a
// stream of output samples with one sample per input sample at the same index (from 0, the block start).
//
// Design (see the stages' headers): Narrowbandpass is a slope detector for the QRS complex - a central
// difference of the signal less its local mean, under two short means, all lengths in periods of the centre
// frequency - an antisymmetric kernel whose delay is removed exactly, so a beat's energy stays at the beat's
// index (no residual shift), with an exact null at DC; Abs rectifies; Smooth is a centred moving average
// with triangular weights, by two running sums. Each costs O(1) per sample and keeps only its window, so a
// block is streamed in chunks and never held whole; invalid input samples (NaN, infinities) read as the
// last valid one.
//
// Edges: before its start the block is taken to go on with its first sample, and once it is closed, after
// its end with its last sample: extending by the edge value keeps a baseline offset from showing as a step
// at the edges. Output i is delivered once every input it depends on has arrived, so while a block grows
// the output lags by LookAhead() samples (the sum of the stages' half widths); the output is identical
// however the block is read (whole, as it grows, in any chunks).
//
// Every function takes one signal, so the stages form a chain from one input.
#pragma once

#include "host/calc/ExpressionNode.h"
#include "host/calc/SampleSource.h"
#include "host/calc/SignalStage.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace hostcalc {

// Makes the stage of an event-function node (the argument of eventinterp). Throws CalcError.
using EventStageFactory = std::function<std::unique_ptr<SignalStage>(const ExpressionNode& event)>;

class ChannelFilter {
public:
    // The stages of expression at sample interval dt (s); inputs[k] is channel k + 1 (not owned, they must
    // outlive the filter). Throws CalcError for a channel without an input, a band-pass frequency not below
    // the Nyquist frequency or a band-pass window beyond the limit, each naming its place in the text, and
    // for eventinterp without an event factory. events makes the stages of eventinterp's event calls.
    ChannelFilter(const ExpressionNode& expression, double dt, std::span<SampleSource* const> inputs,
                  EventStageFactory events = {});
    ChannelFilter(const ChannelFilter&) = delete;
    ChannelFilter& operator=(const ChannelFilter&) = delete;
    ~ChannelFilter();

    // The highest channel number the expression refers to.
    static int HighestChannel(const ExpressionNode& expression);

    // Copies up to count next output samples into out; returns how many (fewer: the rest is not computable
    // yet, or the output has ended). Small reads are served from samples computed ahead in chunks, so the
    // stages run over long stretches however the output is read. Throws CalcError when an input fails and
    // nothing could be delivered; the next read computes again from the block start up to where it was,
    // except after an input whose file changed (hostrec::kSignalFileChanged): its samples are lost, so
    // every later read throws that error again without reading.
    std::size_t Read(float* out, std::size_t count);
    // Moves forward by up to count samples, computing them; returns how many.
    std::int64_t Skip(std::int64_t count);
    // Moves to position: back by starting again from the block start, forward by computing. Returns the
    // position reached (less than asked when the output ends or has not been computable that far yet).
    std::int64_t Seek(std::int64_t position);
    // Back to the block start.
    void Restart();

    std::int64_t Position() const noexcept { return position_; }
    // True once the last output sample of a closed block has been delivered.
    bool Ended() const { return last_->Ended() && aheadBegin_ == aheadEnd_; }
    // Samples of input needed beyond an output sample before it can be delivered.
    std::size_t LookAhead() const noexcept { return lookAhead_; }

private:
    std::size_t Compute(float* out, std::size_t count);
    bool Recover();
    void RestartStages();
    std::unique_ptr<SignalStage> Build(const ExpressionNode& node, double dt,
                                       std::span<SampleSource* const> inputs);

    EventStageFactory events_;
    std::unique_ptr<SignalStage> last_;
    std::vector<float> ahead_; // computed, not yet delivered: [aheadBegin_, aheadEnd_)
    std::size_t aheadBegin_ = 0;
    std::size_t aheadEnd_ = 0;
    std::vector<float> scratch_;
    std::int64_t position_ = 0; // samples delivered
    std::int64_t computed_ = 0; // samples taken from the stages
    std::size_t lookAhead_ = 0;
    bool broken_ = false; // a stage threw: its state may be ahead of computed_
    std::exception_ptr lost_; // the failure of an input whose file changed
};

} // namespace hostcalc
