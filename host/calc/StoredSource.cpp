#include "host/calc/StoredSource.h"

#include "host/calc/StreamSource.h"
#include "host/recording/SampleStream.h"

#include <algorithm>
#include <system_error>

namespace hostcalc {

StoredSource::~StoredSource()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wanted_.notify_all();
    if (helper_.joinable())
        helper_.join();
}

std::size_t StoredSource::Read(float* out, std::size_t count)
{
    const auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(count), samples_->Length() - position_));
    if (n == 0)
        return 0;
    if (!samples_->Read(position_, n, out))
        throw InputReadError(index_, hostrec::kSignalFileChanged);
    position_ += static_cast<std::int64_t>(n);
    MakeAhead();
    return n;
}

void StoredSource::MakeAhead()
{
    if (!samples_->WorthMakingAhead())
        return;
    // Two chunks ahead: the helper has a chunk's time to spare before the reader needs what it makes.
    const std::int64_t last = (samples_->Length() - 1) / hostrec::OnDemandSignal::kChunkFrames;
    const std::int64_t reading = position_ / hostrec::OnDemandSignal::kChunkFrames;
    const std::int64_t chunk = std::min(reading + Ahead, last);
    if (chunk <= reading)
        return;
    {
        std::lock_guard lock(mutex_);
        if (next_ == chunk)
            return;
        next_ = chunk;
    }
    if (!helper_.joinable()) {
        try {
            helper_ = std::thread(&StoredSource::Run, this);
        } catch (const std::system_error&) {
            return; // no helper: the reader makes its chunks itself
        }
    }
    wanted_.notify_one();
}

void StoredSource::Run()
{
    std::int64_t made = -1;
    for (;;) {
        std::int64_t wanted = 0;
        {
            std::unique_lock lock(mutex_);
            wanted_.wait(lock, [&] { return stop_ || next_ != made; });
            if (stop_)
                return;
            wanted = next_;
        }
        // The chunks up to the one wanted that are not in the cache (a cached chunk is only looked up). A
        // chunk that cannot be made is left out: the reader's own read reports the failure.
        const std::int64_t from = std::max<std::int64_t>(wanted > made ? made + 1 : 0, wanted - Ahead + 1);
        for (std::int64_t chunk = std::max<std::int64_t>(from, 0); chunk <= wanted; ++chunk)
            samples_->MakeChunk(chunk);
        made = wanted;
    }
}

} // namespace hostcalc
