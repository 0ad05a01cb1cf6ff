/*
 * Turns an expression tree into a chain of signal stages and reads the computed channel from it as
 * a stream. Build makes the stages from the innermost signal outwards, and the outermost one,
 * last_, pulls samples through the rest. Read serves small requests from a buffer, so computed_,
 * the samples taken from the stages, can be ahead of position_, the samples delivered. The stages
 * only run forwards: seeking back restarts them, and after a failure Recover replays them.
 */
#include "host/calc/ChannelFilter.h"

#include "host/calc/AbsStage.h"
#include "host/calc/CalcError.h"
#include "host/calc/InputStage.h"
#include "host/calc/NarrowBandPassStage.h"
#include "host/calc/SmoothStage.h"
#include "host/recording/SampleStream.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace hostcalc {

namespace {

// Samples computed at a time for reads smaller than this.
constexpr std::size_t Chunk = 1024;

std::string FormatNumber(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace

ChannelFilter::ChannelFilter(const ExpressionNode& expression, double dt, std::span<SampleSource* const> inputs,
                             EventStageFactory events)
    : events_(std::move(events))
{
    // Written as a negation so that NaN is refused along with zero and negative values; infinity
    // passes that test and needs the second.
    if (!(dt > 0.0) || !std::isfinite(dt))
        throw CalcError("the sample interval must be a positive number of seconds, got " + FormatNumber(dt));
    last_ = Build(expression, dt, inputs);
}

ChannelFilter::~ChannelFilter() = default;

int ChannelFilter::HighestChannel(const ExpressionNode& expression)
{
    int highest = expression.kind == ExpressionNode::Kind::Channel ? expression.channel : 0;
    for (const ExpressionNode& argument : expression.arguments)
        highest = std::max(highest, HighestChannel(argument));
    return highest;
}

std::unique_ptr<SignalStage> ChannelFilter::Build(const ExpressionNode& node, double dt,
                                                  std::span<SampleSource* const> inputs)
{
    const std::string at = " at " + FormatPosition(node.position);
    if (node.kind == ExpressionNode::Kind::Channel) {
        const std::size_t index = std::size_t(node.channel) - 1;
        if (index >= inputs.size() || inputs[index] == nullptr)
            throw CalcError("channel " + platform::WideToUtf8(node.name) + at + " has no input (the calculation has " +
                            std::to_string(inputs.size()) + (inputs.size() == 1 ? " input)" : " inputs)"));
        return std::make_unique<InputStage>(*inputs[index]);
    }
    // Handled before the argument is built, because the event factory takes the argument node
    // itself rather than a stage.
    if (node.function == CalcFunction::EventInterp) {
        if (!events_)
            throw CalcError(platform::WideToUtf8(node.name) + at + ": this calculation has no event functions");
        return events_(node.arguments.at(0));
    }
    // The parser admits numbers only as arguments after the signal.
    std::unique_ptr<SignalStage> input = Build(node.arguments.at(0), dt, inputs);
    switch (node.function) {
    case CalcFunction::Abs:
        return std::make_unique<AbsStage>(std::move(input));
    case CalcFunction::Smooth: {
        const auto length = static_cast<std::size_t>(node.arguments[1].number);
        auto stage = std::make_unique<SmoothStage>(std::move(input), length);
        // Half widths add up along the chain: an outer stage with 2 needs sample i + 2 of an inner
        // one with 10, which in turn needs its input up to i + 12.
        lookAhead_ += stage->HalfWidth();
        return stage;
    }
    case CalcFunction::EventInterp:
    case CalcFunction::EventCall:
        break; // above; an event call stands only inside eventinterp
    case CalcFunction::Narrowbandpass: {
        const double f1 = node.arguments[1].number;
        const double f2 = node.arguments[2].number;
        // With dt = 0.001 s the limit is 500 Hz, and an upper frequency of exactly 500 Hz is
        // refused too.
        const double nyquist = 0.5 / dt;
        if (!(f2 < nyquist))
            throw CalcError(platform::WideToUtf8(node.name) + at + ": the upper frequency " + FormatNumber(f2) +
                            " Hz is not below the Nyquist frequency " + FormatNumber(nyquist) + " Hz");
        const auto design = NarrowBandPassStage::MakeDesign(f1, f2, dt);
        if (design.baseline > NarrowBandPassStage::MaxWindow)
            throw CalcError(platform::WideToUtf8(node.name) + at + ": the band around " +
                            FormatNumber(0.5 * (f1 + f2)) + " Hz needs a window of more than " +
                            std::to_string(NarrowBandPassStage::MaxWindow) + " samples");
        auto stage = std::make_unique<NarrowBandPassStage>(std::move(input), design);
        lookAhead_ += stage->HalfWidth();
        return stage;
    }
    }
    throw CalcError("unsupported function" + at);
}

bool ChannelFilter::Recover()
{
    // A failed computation may have advanced some stages: compute again up to the samples already taken.
    const std::int64_t target = computed_;
    RestartStages();
    // RestartStages has just set computed_ to 0, hence the copy in target, and cleared broken_.
    // The flag is set again so that a short or throwing replay below leaves the filter marked as
    // broken.
    broken_ = true;
    if (scratch_.empty())
        scratch_.resize(Chunk);
    while (computed_ < target) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(target - computed_, Chunk));
        if (Compute(scratch_.data(), want) < want)
            return false; // the input no longer reaches that far
    }
    broken_ = false;
    return true;
}

std::size_t ChannelFilter::Compute(float* out, std::size_t count)
{
    std::size_t n = 0;
    try {
        n = last_->Produce(out, count);
    } catch (const CalcError& error) {
        // The stages may have stopped halfway while computed_ has not moved, so the next Read
        // first replays up to the end of the last complete call.
        broken_ = true;
        // A changed signal file is not retried: the exception is kept and Read throws it again
        // from then on, even after Restart.
        if (error.Code() == hostrec::kSignalFileChanged)
            lost_ = std::current_exception();
        throw;
    } catch (...) {
        broken_ = true;
        throw;
    }
    computed_ += static_cast<std::int64_t>(n);
    return n;
}

std::size_t ChannelFilter::Read(float* out, std::size_t count)
{
    if (lost_)
        std::rethrow_exception(lost_);
    if (broken_ && !Recover())
        return 0;
    if (ahead_.empty())
        ahead_.resize(Chunk);
    std::size_t total = 0;
    try {
        while (total < count) {
            // Buffered samples go first to keep the order. With 100 of them, a read of 1100 copies
            // those, computes a chunk of 1024 into ahead_, copies 1000 of it and leaves 24 for the
            // next read.
            if (aheadBegin_ < aheadEnd_) {
                const std::size_t k = std::min(count - total, aheadEnd_ - aheadBegin_);
                std::memcpy(out + total, ahead_.data() + aheadBegin_, k * sizeof(float));
                aheadBegin_ += k;
                total += k;
                continue;
            }
            const std::size_t rest = count - total;
            if (rest >= Chunk) { // large reads are computed in place
                const std::size_t n = Compute(out + total, rest);
                total += n;
                if (n < rest)
                    break;
                continue;
            }
            aheadBegin_ = aheadEnd_ = 0;
            aheadEnd_ = Compute(ahead_.data(), Chunk);
            // A short chunk does not end the loop by itself: if only 3 of 10 samples can be had,
            // they are copied first, and the next Compute, returning 0, stops it.
            if (aheadEnd_ == 0)
                break;
        }
    } catch (...) {
        // What was delivered before the failure stays delivered; the next read reports it.
        if (total == 0)
            throw;
    }
    position_ += static_cast<std::int64_t>(total);
    return total;
}

std::int64_t ChannelFilter::Skip(std::int64_t count)
{
    if (scratch_.empty())
        scratch_.resize(Chunk);
    std::int64_t skipped = 0;
    while (skipped < count) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count - skipped, Chunk));
        // Read may run Recover, which uses scratch_ too, but that is over before Read writes its
        // samples here.
        const std::size_t n = Read(scratch_.data(), want);
        skipped += static_cast<std::int64_t>(n);
        if (n < want)
            break;
    }
    return skipped;
}

std::int64_t ChannelFilter::Seek(std::int64_t position)
{
    // From position 500 a seek to 200 restarts and computes 200 samples again. A position past the
    // available samples stops where they end, and a negative one ends at 0, so callers must look
    // at the returned position.
    if (position < position_)
        Restart();
    Skip(position - position_);
    return position_;
}

void ChannelFilter::Restart()
{
    position_ = 0;
    aheadBegin_ = aheadEnd_ = 0;
    RestartStages();
}

void ChannelFilter::RestartStages()
{
    computed_ = 0;
    broken_ = false;
    try {
        last_->Restart();
    } catch (...) {
        // With computed_ already 0, a later Recover has nothing to replay and only restarts the
        // stages again.
        broken_ = true;
        throw;
    }
}

} // namespace hostcalc
