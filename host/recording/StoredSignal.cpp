#include "host/recording/StoredSignal.h"

#include "host/recording/RecordingError.h"
#include "host/recording/RecordingFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>

namespace hostrec {

unsigned DecodeWfdbSamples(const unsigned char* bytes, std::int64_t base, std::int64_t first, std::int64_t count,
                           std::int64_t available, const SignalLayout& layout, float* dst)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double baseline = layout.baseline;
    const double gain = layout.gain;
    const std::int64_t stride = layout.stride;
    unsigned sum = 0;
    std::int64_t s = first;
    std::int64_t i = 0;
    // The format is chosen once; the loops differ only in how a raw value is taken.
    auto run = [&](auto rawAt, int invalidValue) {
        for (; i < count && s < available; ++i, s += stride) {
            const int raw = rawAt(s - base);
            sum += static_cast<unsigned>(raw);
            dst[i] = raw == invalidValue ? nan : static_cast<float>((raw - baseline) / gain);
        }
    };
    switch (layout.format) {
    case 16:
        run([bytes](std::int64_t at) {
            const unsigned char* p = bytes + at * 2;
            return static_cast<int>(static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8))));
        }, -32768);
        break;
    case 212:
        run([bytes](std::int64_t at) {
            const unsigned char* p = bytes + (at >> 1) * 3;
            const unsigned v = (at & 1) ? (p[2] | ((p[1] & 0xF0u) << 4)) : (p[0] | ((p[1] & 0x0Fu) << 8));
            return static_cast<int>(v) - ((v & 0x800u) ? 0x1000 : 0);
        }, -2048);
        break;
    default:
        run([bytes](std::int64_t at) { return static_cast<int>(bytes[at]) - 128; }, -128);
        break;
    }
    std::fill(dst + i, dst + count, nan);
    return sum;
}

SignalFile::SignalFile(const std::filesystem::path& path) : path_(path)
{
    OpenRecordingFile(path, fd_, size_);
}

SignalFile::~SignalFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool SignalFile::ReadAt(std::int64_t offset, std::size_t size, unsigned char* out) const
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

SampleCache::Chunk SampleCache::Find(std::uint64_t signal, std::int64_t chunk)
{
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find({signal, chunk});
    if (found == entries_.end())
        return nullptr;
    uses_.splice(uses_.begin(), uses_, found->second.use);
    return found->second.samples;
}

void SampleCache::Put(std::uint64_t signal, std::int64_t chunk, Chunk samples)
{
    const std::lock_guard lock(mutex_);
    const Key key{signal, chunk};
    if (entries_.count(key) != 0)
        return; // another reader decoded it meanwhile
    while (!uses_.empty() && entries_.size() >= maxChunks_) {
        const auto last = entries_.find(uses_.back());
        bytes_ -= last->second.samples->size() * sizeof(float);
        entries_.erase(last);
        uses_.pop_back();
    }
    bytes_ += samples->size() * sizeof(float);
    uses_.push_front(key);
    entries_.emplace(key, Entry{std::move(samples), uses_.begin()});
}

std::uint64_t SampleCache::Bytes() const
{
    const std::lock_guard lock(mutex_);
    return bytes_;
}

namespace {

std::uint64_t NextSignalId()
{
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

} // namespace

StoredSignal::StoredSignal(std::shared_ptr<const SignalFile> file, const SignalLayout& layout, std::int64_t available,
                           std::int64_t length, std::shared_ptr<SampleCache> cache)
    : file_(std::move(file)), layout_(layout), available_(available), length_(length), cache_(std::move(cache)),
      id_(NextSignalId())
{
}

bool StoredSignal::Decode(std::int64_t first, std::int64_t count, float* dst, unsigned* sum) const
{
    const std::int64_t stride = layout_.stride;
    const std::int64_t lo = (first + layout_.skew) * stride + layout_.index;
    const std::int64_t last = (first + count - 1 + layout_.skew) * stride + layout_.index;
    const std::int64_t hi = std::min(last, available_ - 1);
    std::vector<unsigned char> bytes;
    std::int64_t base = lo;
    if (hi >= lo) {
        std::int64_t from = 0;
        std::int64_t to = 0;
        switch (layout_.format) {
        case 16: from = lo * 2; to = (hi + 1) * 2; break;
        case 212:
            base = lo & ~std::int64_t{1};
            from = base / 2 * 3;
            to = hi / 2 * 3 + ((hi & 1) ? 3 : 2);
            break;
        default: from = lo; to = hi + 1; break;
        }
        bytes.resize(static_cast<std::size_t>(to - from));
        if (!file_->ReadAt(layout_.byteOffset + from, bytes.size(), bytes.data()))
            return false;
    }
    const unsigned s = DecodeWfdbSamples(bytes.data(), base, lo, count, available_, layout_, dst);
    if (sum != nullptr)
        *sum += s;
    return true;
}

SampleCache::Chunk StoredSignal::ChunkAt(std::int64_t chunk) const
{
    if (SampleCache::Chunk found = cache_->Find(id_, chunk))
        return found;
    const std::int64_t first = chunk * kChunkFrames;
    auto samples = std::make_shared<std::vector<float>>(
        static_cast<std::size_t>(std::min(kChunkFrames, length_ - first)));
    if (!Decode(first, static_cast<std::int64_t>(samples->size()), samples->data(), nullptr))
        return nullptr;
    cache_->Put(id_, chunk, samples);
    return samples;
}

bool StoredSignal::Read(std::int64_t first, std::size_t count, float* out) const
{
    if (first < 0 || first > length_ || static_cast<std::int64_t>(count) > length_ - first)
        return false;
    std::int64_t at = first;
    const std::int64_t end = first + static_cast<std::int64_t>(count);
    while (at < end) {
        const std::int64_t chunk = at / kChunkFrames;
        const SampleCache::Chunk samples = ChunkAt(chunk);
        if (samples == nullptr)
            return false;
        const std::int64_t offset = at - chunk * kChunkFrames;
        const std::int64_t n = std::min(end - at, static_cast<std::int64_t>(samples->size()) - offset);
        std::copy_n(samples->data() + offset, n, out);
        out += n;
        at += n;
    }
    return true;
}

std::optional<int> StoredSignal::Checksum() const
{
    std::vector<float> scratch(static_cast<std::size_t>(std::min(kChunkFrames, length_)));
    unsigned sum = 0;
    for (std::int64_t at = 0; at < length_; at += kChunkFrames) {
        const std::int64_t n = std::min(kChunkFrames, length_ - at);
        if (!Decode(at, n, scratch.data(), &sum))
            return std::nullopt;
    }
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(sum & 0xFFFFu));
}

} // namespace hostrec
