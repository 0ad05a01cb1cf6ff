/*
 * A COM reader over one channel of a shared recording, holding indices and a position instead of
 * pointers to samples. Each call looks the channel up again and recomputes the end, so a stream on
 * an open block sees samples appended since the last call. Skip, Read and Seek clamp to that end
 * and return S_FALSE when they fall short of the request.
 */
#include "host/recording/SampleStream.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace hostrec {

namespace {

constexpr std::size_t NoLimit = std::numeric_limits<std::size_t>::max();

} // namespace

HRESULT SampleStream::Open(std::shared_ptr<const Recording> recording, LONG block, LONG channel,
                           LONG position, LONG length, ISampleStream** reader)
{
    if (reader == nullptr)
        return E_POINTER;
    *reader = nullptr;
    if (recording == nullptr || block < 0 || channel < 0 || position < 0 || length < -1)
        return E_INVALIDARG;
    const auto b = static_cast<std::size_t>(block);
    const auto c = static_cast<std::size_t>(channel);
    if (b >= recording->blocks.size() || c >= recording->blocks[b].channels.size())
        return E_INVALIDARG;
    const auto p = static_cast<std::size_t>(position);
    if (p > recording->blocks[b].channels[c].SampleCount())
        return E_INVALIDARG;
    // The limit is an absolute position: position 100 with length 50 stops at 150. Length -1 sets
    // no limit, so the stream follows a growing block.
    const std::size_t limit = length < 0 ? NoLimit : p + static_cast<std::size_t>(length);
    auto* stream = new SampleStream(std::move(recording), b, c, p, limit);
    stream->AddRef();
    *reader = stream;
    return S_OK;
}

SampleStream::SampleStream(std::shared_ptr<const Recording> recording, std::size_t block, std::size_t channel,
                           std::size_t position, std::size_t limit)
    : recording_(std::move(recording)), block_(block), channel_(channel), position_(position), limit_(limit)
{
}

// Null when the block or channel no longer exists; callers treat that as an empty, finished
// channel.
const Channel* SampleStream::Samples() const
{
    if (block_ >= recording_->blocks.size())
        return nullptr;
    const Block& block = recording_->blocks[block_];
    if (channel_ >= block.channels.size())
        return nullptr;
    return &block.channels[channel_];
}

// Hands out the stored signal only when its length is settled and the limit cuts nothing off: the
// block must be closed and the limit at or beyond the last sample. The signal is the whole
// channel, regardless of the current position.
std::shared_ptr<const OnDemandSignal> SampleStream::FixedSamples() const
{
    const Channel* samples = Samples();
    if (samples == nullptr || !samples->stored || recording_->blocks[block_].open || limit_ < samples->SampleCount())
        return nullptr;
    return samples->stored;
}

std::size_t SampleStream::End() const
{
    const Channel* samples = Samples();
    return samples == nullptr ? 0 : std::min(samples->SampleCount(), limit_);
}

STDMETHODIMP SampleStream::Skip(LONG count, LONG* skipped)
{
    if (skipped == nullptr)
        return E_POINTER;
    // A position past the end (a block that shrank) counts from the end.
    const std::size_t from = std::min(position_, End());
    std::size_t to;
    if (count >= 0)
        to = std::min(from + static_cast<std::size_t>(count), End());
    else
        to = from - std::min(from, static_cast<std::size_t>(-static_cast<int64_t>(count)));
    position_ = to;
    *skipped = static_cast<LONG>(static_cast<int64_t>(to) - static_cast<int64_t>(from));
    return *skipped == count ? S_OK : S_FALSE;
}

// Reports the position unclamped, so it can lie past the end after a block has shrunk.
STDMETHODIMP SampleStream::GetPosition(LONG* position)
{
    if (position == nullptr)
        return E_POINTER;
    *position = static_cast<LONG>(position_);
    return S_OK;
}

STDMETHODIMP SampleStream::IsComplete(VARIANT_BOOL* complete)
{
    if (complete == nullptr)
        return E_POINTER;
    const Channel* samples = Samples();
    // Complete means that no further samples can come, not that the reader has reached the end. An
    // open block is complete once it has filled the stream's limit.
    const bool final = samples == nullptr || !recording_->blocks[block_].open || limit_ <= samples->SampleCount();
    *complete = final ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP SampleStream::Read(LONG count, float* buffer, LONG* read)
{
    if (read == nullptr)
        return E_POINTER;
    *read = 0;
    if (count < 0)
        return E_INVALIDARG;
    if (buffer == nullptr && count > 0)
        return E_POINTER;
    const std::size_t end = End();
    // The comparison keeps the unsigned subtraction from wrapping when the position lies past the
    // end.
    const std::size_t available = position_ < end ? end - position_ : 0;
    // A nonzero n means End() found the channel, which is why Samples() is used below without a
    // null test.
    const std::size_t n = std::min(static_cast<std::size_t>(count), available);
    // A file that cannot give the samples fails the read: nothing is delivered and the position stays.
    if (n > 0 && !Samples()->ReadSamples(position_, n, buffer))
        return kSignalFileChanged;
    position_ += n;
    *read = static_cast<LONG>(n);
    return n == static_cast<std::size_t>(count) ? S_OK : S_FALSE;
}

STDMETHODIMP SampleStream::Clone(ISampleStream** stream)
{
    if (stream == nullptr)
        return E_POINTER;
    // The copy shares the recording and starts at the current position with the same limit;
    // afterwards the two move independently.
    auto* copy = new SampleStream(recording_, block_, channel_, position_, limit_);
    copy->AddRef();
    *stream = copy;
    return S_OK;
}

STDMETHODIMP SampleStream::Seek(LONGLONG position)
{
    if (position < 0)
        return E_INVALIDARG;
    const std::size_t end = End();
    // The end itself is a valid target: with 1000 samples, 1000 returns S_OK, while 1001 stops at
    // 1000 with S_FALSE.
    if (static_cast<ULONGLONG>(position) > end) {
        position_ = end;
        return S_FALSE;
    }
    position_ = static_cast<std::size_t>(position);
    return S_OK;
}

} // namespace hostrec
