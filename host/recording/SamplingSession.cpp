/*
 * Plays a source recording into the document's recording, calling the registered sinks at each
 * stage. Run goes through Start, PlayBlock until no source block is left, and Stop; PlayBlock goes
 * through BeginBlock, DeliverBatch until the block is full, and EndBlock. A caller with its own
 * loop can take the same steps itself, with DeliverDue in place of DeliverBatch. The steps share
 * nextBlock_, which already points one past the open block's source, and delivered_, the progress
 * within that block. Samples are appended to the document before DataAdded is sent, so a sink
 * finds them there when it is called.
 */
#include "host/recording/SamplingSession.h"

#include "core/COMPtr.h"
#include "core/String.h"
#include "host/recording/RecordingError.h"
#include "host/recording/StoredSignal.h"
#include "platform/win32/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace hostrec {

namespace {

constexpr LONG DefaultUpdateInterval = 200;  // milliseconds
// The top bit of a channel mask. It matches a channel of any number, and it is the mask assumed
// for a sink that gives none.
constexpr LONG AnyChannel = static_cast<LONG>(0x80000000u);
constexpr wchar_t RefusalCaption[] = L"Sampling";
// The longest wait for a batch, in seconds (about 31 years): any later due time waits this long, since
// the clock's nanoseconds cannot hold it.
constexpr double LongestWait = 1e9;

// The registered sinks, each held for the duration of a round of calls: a sink may unregister itself.
std::vector<KVT::COMPtr<IOnlineDataSink>> Sinks(const DataDocument& document)
{
    // The list is built anew for each round, so a sink registered during a round is first called
    // in the next one.
    std::vector<KVT::COMPtr<IOnlineDataSink>> sinks;
    for (IOnlineDataSink* sink : document.OnlineSinks())
        sinks.emplace_back(sink);
    return sinks;
}

// A call into a sink, guarded as the host guards module calls: an exception is a failed call.
template <class Call>
HRESULT Guarded(Call&& call) noexcept
{
    try {
        return call();
    } catch (...) {
        return E_FAIL;
    }
}

// Channels of a block may differ in length; the longest one decides when the block is full. A
// block without channels has length 0.
std::size_t LongestChannel(const Block& block)
{
    std::size_t longest = 0;
    for (const Channel& channel : block.channels)
        longest = std::max(longest, channel.SampleCount());
    return longest;
}

} // namespace

SamplingSession::SamplingSession(DataDocument& target, std::shared_ptr<const Recording> source,
                                 SamplingOptions options)
    : target_(target), source_(std::move(source)), options_(options)
{
    if (!source_)
        throw std::invalid_argument("sampling: no recording to play");
    const Recording& recording = *target_.GetRecording();
    // A target that has no channels yet takes the source's number; otherwise the target's own
    // number is binding for each source block.
    const std::size_t channels = recording.ChannelCount() > 0 ? recording.ChannelCount() : source_->ChannelCount();
    for (std::size_t b = 0; b < source_->blocks.size(); ++b) {
        const Block& block = source_->blocks[b];
        if (block.channels.size() != channels)
            throw std::invalid_argument("sampling: block " + std::to_string(b) + " of the recording has " +
                                        std::to_string(block.channels.size()) + " channels, the document " +
                                        std::to_string(channels));
        // The negated comparison also catches NaN, which a plain "<= 0" would let through.
        // BeginBlock and DeliverDue divide by this interval.
        if (!(block.sampleInterval > 0.0) || !std::isfinite(block.sampleInterval))
            throw std::invalid_argument("sampling: block " + std::to_string(b) +
                                        " of the recording has no valid sample interval");
    }
    // Deliver and EndBlock work on the last block only, so a block left open earlier would never
    // be closed by this session.
    for (const Block& block : recording.blocks)
        if (block.open)
            throw std::invalid_argument("sampling: the document's recording has an open block already");
}

SamplingSession::~SamplingSession()
{
    // Stop ends the open block itself. The other branch is for a block begun without Start: its
    // sinks get BlockEnded but no SamplingStopped.
    if (started_)
        Stop();
    else if (blockOpen_)
        EndBlock();
}

LONG SamplingSession::UpdateInterval() const
{
    if (options_.updateInterval > 0)
        return options_.updateInterval;
    LONG interval = 0;
    // A sink that answers anything but S_OK, or an interval of 0 or less, is passed over: answers
    // of 500, 0 and 100 give 100.
    for (const auto& sink : Sinks(target_)) {
        LONG asked = 0;
        if (Guarded([&] { return sink->GetUpdateInterval(&asked); }) == S_OK && asked > 0)
            interval = interval > 0 ? std::min(interval, asked) : asked;
    }
    return interval > 0 ? interval : DefaultUpdateInterval;
}

bool SamplingSession::ChannelInBlock(const Block& block, LONG mask)
{
    for (std::size_t c = 0; c < block.channels.size(); ++c) {
        // Bits 0 to 30 each select one channel, so mask 5 selects channels 0 and 2. Channels from
        // 31 on match only through the top bit, and the test of c keeps the shift within the width
        // of LONG.
        const bool wanted = (mask & AnyChannel) != 0 || (c < 31 && (mask & (LONG{1} << c)) != 0);
        if (wanted && block.channels[c].SampleCount() != 0)
            return true;
    }
    return false;
}

bool SamplingSession::Start()
{
    if (started_)
        return true;
    refusal_.clear();
    for (const auto& sink : Sinks(target_)) {
        KVT::String message;
        VARIANT_BOOL mayStart = VARIANT_TRUE;
        KVT::IKVTString* text = nullptr;
        const HRESULT hr = Guarded([&] { return sink->QueryStartSampling(&text, &mayStart); });
        // The text is handed over before the result is looked at, so it is also taken over from a
        // sink that fails or refuses.
        message.Adopt(text);
        if (FAILED(hr) || mayStart == VARIANT_FALSE) {
            refusal_ = message.IsEmpty() ? L"Sampling cannot start." : message.c_str();
            MessageBoxW(nullptr, refusal_.c_str(), RefusalCaption, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    // Set before the sinks are told, since a Stop made during that round would otherwise return
    // without telling them that sampling stopped.
    started_ = true;
    // The host's channel set-up describes the channels before the first block arrives.
    Recording& recording = *target_.GetRecording();
    // A set-up that is already there is kept. The entries copied here carry title, units and
    // calibration but no samples.
    if (recording.channelSetup.empty() && !source_->blocks.empty())
        for (const Channel& channel : source_->blocks.front().channels)
            recording.channelSetup.push_back(Channel{channel.title, channel.units, channel.calibration, {}});
    for (const auto& sink : Sinks(target_))
        Guarded([&] { return sink->SamplingStarted(0); });
    return true;
}

bool SamplingSession::Run()
{
    if (!Start())
        return false;
    while (PlayBlock()) {
    }
    Stop();
    return true;
}

bool SamplingSession::PlayBlock()
{
    if (!BeginBlock())
        return false;
    // A block of length 0 is still begun and ended, with no DataAdded between.
    while (DeliverBatch()) {
    }
    EndBlock();
    return true;
}

bool SamplingSession::BeginBlock()
{
    // A block ended here before it was full stays short: nextBlock_ has already moved past its
    // source.
    if (blockOpen_)
        EndBlock();
    if (nextBlock_ >= source_->blocks.size())
        return false;
    const Block& from = source_->blocks[nextBlock_++];
    Block block;
    block.sampleInterval = from.sampleInterval;
    block.startTime = from.startTime;
    block.open = true;
    for (const Channel& channel : from.channels) {
        Channel empty{channel.title, channel.units, channel.calibration, {}};
        // Reserving the full length now keeps the later batches from reallocating the channel's
        // samples.
        empty.samples.reserve(channel.SampleCount());
        block.channels.push_back(std::move(empty));
    }
    Recording& recording = *target_.GetRecording();
    recording.blocks.push_back(std::move(block));
    blockOpen_ = true;
    delivered_ = 0;
    blockLength_ = LongestChannel(from);
    const double seconds = static_cast<double>(UpdateInterval()) / 1000.0;
    // An interval of 200 ms at 0.001 s per sample gives 200 samples. At 0.5 s per sample it rounds
    // to 0 and is raised to 1, since a batch of 0 would make DeliverBatch report a full block.
    batch_ = static_cast<std::size_t>(std::max(1.0, std::round(seconds / from.sampleInterval)));
    // The clock starts before the announcements, so time the sinks spend in BlockStarted counts as
    // playing time.
    blockClock_ = std::chrono::steady_clock::now();

    target_.SetLastBlockAnnounced(true);
    for (const auto& sink : Sinks(target_)) {
        LONG mask = AnyChannel;
        if (Guarded([&] { return sink->GetSinkChannelMask(0, 0, 0, &mask); }) != S_OK)
            mask = AnyChannel;
        // Judged by the source block, because the target's new block is still empty and would give
        // VARIANT_FALSE for any mask.
        const SHORT inBlock = ChannelInBlock(from, mask) ? VARIANT_TRUE : VARIANT_FALSE;
        Guarded([&] { return sink->BlockStarted(0, 0, from.sampleInterval, 0, 0, 0, 0, 0, 0, 0, inBlock); });
    }
    target_.SetLastBlockAnnounced(false);
    return true;
}

std::size_t SamplingSession::Deliver(std::size_t count)
{
    if (!blockOpen_ || delivered_ >= blockLength_)
        return 0;
    const Block& from = source_->blocks[nextBlock_ - 1];
    const std::size_t n = std::min(count, blockLength_ - delivered_);
    if (options_.realtime) {
        // The due time is counted from the block's start, not from the previous batch, so delays
        // do not add up.
        const double seconds = static_cast<double>(delivered_ + n) * from.sampleInterval;
        const auto due = std::chrono::duration<double>(std::min(seconds, LongestWait));
        std::this_thread::sleep_until(blockClock_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(due));
    }
    Block& block = target_.GetRecording()->blocks.back();
    for (std::size_t c = 0; c < from.channels.size(); ++c) {
        const Channel& source = from.channels[c];
        // A shorter channel runs out on its own: with 900 delivered, n = 100 and a channel of 950
        // samples, first is 900 and last is 950, so 50 are appended. After that both ends are 950
        // and nothing is added.
        const std::size_t first = std::min(delivered_, source.SampleCount());
        const std::size_t last = std::min(delivered_ + n, source.SampleCount());
        std::vector<float>& samples = block.channels[c].samples;
        const std::size_t at = samples.size();
        samples.resize(at + (last - first));
        if (!source.ReadSamples(first, last - first, samples.data() + at)) {
            // A file that changed under the read is told so, in the words of the other commands.
            if (const std::optional<std::string> changed = SignalFileFailure())
                throw std::runtime_error(*changed);
            throw RecordingError(source.stored->Path(), "cannot read the file's samples");
        }
    }
    // Moved on before the sinks are called, so BlockComplete already counts this batch during
    // DataAdded.
    delivered_ += n;
    for (const auto& sink : Sinks(target_))
        Guarded([&] { return sink->DataAdded(static_cast<LONG>(n)); });
    return n;
}

bool SamplingSession::DeliverBatch() { return Deliver(batch_) > 0; }

std::size_t SamplingSession::DeliverDue()
{
    if (!blockOpen_ || delivered_ >= blockLength_)
        return 0;
    const double interval = source_->blocks[nextBlock_ - 1].sampleInterval;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - blockClock_).count();
    // Capped at the block's length before the conversion, so a long pause cannot give a number too
    // large for the integer.
    const auto due = static_cast<std::size_t>(std::min(elapsed / interval, static_cast<double>(blockLength_)));
    std::size_t appended = 0;
    // With batches of 200 and 450 samples due, two batches go out and the third waits until 600
    // are due. Once the whole block is due, the rest goes out, including a short last batch.
    while (delivered_ < blockLength_ && (delivered_ + batch_ <= due || due >= blockLength_)) {
        const std::size_t n = Deliver(batch_);
        // Deliver also gives 0 when the block was ended during a DataAdded call; delivered_ would
        // then stand still and the loop would not end.
        if (n == 0)
            break;
        appended += n;
    }
    return appended;
}

void SamplingSession::EndBlock()
{
    if (!blockOpen_)
        return;
    // Cleared before the sinks are called, so a nested EndBlock does nothing and BlockEnded is
    // sent once per block.
    blockOpen_ = false;
    target_.GetRecording()->blocks.back().open = false;
    for (const auto& sink : Sinks(target_))
        Guarded([&] { return sink->BlockEnded(0, 0); });
}

void SamplingSession::SendStatus(HRESULT status)
{
    for (const auto& sink : Sinks(target_))
        Guarded([&] { return sink->SamplingStatus(status); });
}

void SamplingSession::Stop()
{
    // Comes before the test of started_, so a block begun without Start is closed too, and sinks
    // get BlockEnded ahead of SamplingStopped.
    EndBlock();
    if (!started_)
        return;
    started_ = false;
    for (const auto& sink : Sinks(target_))
        Guarded([&] { return sink->SamplingStopped(0); });
}

} // namespace hostrec
