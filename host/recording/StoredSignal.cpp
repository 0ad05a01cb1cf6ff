/*
 * Reads the samples of signal files on demand and decodes them into floats. OnDemandSignal::Read
 * splits a request into chunks, and ChunkAt takes each from the shared SampleCache or has Make
 * produce it. For a StoredSignal, Make gets the raw bytes through Fetch and SignalFile::ReadAt,
 * then turns raw values into units with a shared table. File descriptors are kept in one
 * process-wide list under a lock, and a file found changed or unreadable stays failed. Checksums
 * goes round the cache and sums raw values straight from the files on several threads.
 */
#include "host/recording/StoredSignal.h"

#include "host/recording/RecordingError.h"
#include "host/recording/RecordingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace hostrec {

namespace {

// Calls take(i, raw) for the samples of the signal held in bytes (see DecodeWfdbSamples) and returns how
// many there were before `available`. The format is chosen once, outside the loop.
template <class Take>
std::int64_t ForEachRaw(const unsigned char* bytes, std::int64_t base, std::int64_t first, std::int64_t count,
                        std::int64_t available, const SignalLayout& layout, Take&& take)
{
    // Positions count the file's samples across its interleaved signals: stride is the distance
    // between two samples of one signal, and base is the position of the sample at bytes[0].
    const std::int64_t stride = layout.stride;
    // The division rounds up, so that a last partial stride still counts: with available 10, first
    // 1 and stride 4, the positions 1, 5 and 9 give n = 3.
    const std::int64_t n = first >= available ? 0 : std::min(count, (available - first + stride - 1) / stride);
    const std::int64_t start = first - base;
    switch (layout.format) {
    case 16:
        for (std::int64_t i = 0, at = start; i < n; ++i, at += stride) {
            const unsigned char* p = bytes + at * 2;
            // Low byte first; the cast to 16 bits signed restores the sign, so the bytes FE FF
            // give -2.
            take(i, static_cast<int>(static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)))));
        }
        break;
    // Two 12-bit samples share three bytes. The even one has its low bits in byte 0 and its high
    // bits in the lower half of byte 1; the odd one has its low bits in byte 2 and its high bits
    // in the upper half of byte 1.
    case 212: {
        // Sign-extends a 12-bit value.
        const auto signed12 = [](unsigned v) { return static_cast<int>(v << 20) >> 20; };
        if (stride % 2 == 0) {
            // Every sample sits at the same place of its byte triple: step over whole triples.
            const unsigned char* triples = bytes + (start >> 1) * 3;
            // Two samples take three bytes, so a stride of 4 moves 6 bytes.
            const std::int64_t step = stride / 2 * 3;
            // The parity of start decides the place in the triple, which holds only when base is
            // even; Fetch rounds it down for this reason.
            if (start & 1) {
                for (std::int64_t i = 0; i < n; ++i) {
                    const unsigned char* p = triples + i * step;
                    take(i, signed12(p[2] | ((p[1] & 0xF0u) << 4)));
                }
            } else {
                for (std::int64_t i = 0; i < n; ++i) {
                    const unsigned char* p = triples + i * step;
                    take(i, signed12(p[0] | ((p[1] & 0x0Fu) << 8)));
                }
            }
            break;
        }
        // An odd stride alternates between the two places, so the place is chosen anew for each
        // sample.
        for (std::int64_t i = 0, at = start; i < n; ++i, at += stride) {
            const unsigned char* p = bytes + (at >> 1) * 3;
            take(i, signed12((at & 1) ? (p[2] | ((p[1] & 0xF0u) << 4)) : (p[0] | ((p[1] & 0x0Fu) << 8))));
        }
        break;
    }
    default:
        // One byte per sample, stored with an offset of 128: byte 0 is -128 and byte 128 is 0.
        for (std::int64_t i = 0, at = start; i < n; ++i, at += stride)
            take(i, static_cast<int>(bytes[at]) - 128);
        break;
    }
    return n;
}

// The lowest raw value of a format.
int LowestRaw(int format) { return WfdbInvalidValue(format); }

// The format's invalid value becomes NaN instead of a number. Otherwise a raw value of 1224 with
// baseline 1024 and gain 200 gives 1.0.
float Units(int raw, const SignalLayout& layout)
{
    if (raw == WfdbInvalidValue(layout.format))
        return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>((raw - layout.baseline) / layout.gain);
}

// Every raw value of a format in units, from the format's lowest: decoding is then a lookup.
using UnitTable = std::shared_ptr<const std::vector<float>>;

// The unit tables of the formats and calibrations decoded last, shared by every signal that has one: a table
// of format 16 takes 256 kB, so a signal must not keep its own (a record of thousands of segments would take
// that much per segment). A calibration not among them is worked out again.
class UnitTables {
public:
    static constexpr std::size_t kKept = 16;

    static UnitTables& Instance()
    {
        // Allocated once and never freed, so it is still there for code that runs while static
        // objects are being destroyed.
        static auto* tables = new UnitTables;
        return *tables;
    }

    // The table is worked out without the lock, so other threads are not held up. Two threads that
    // miss the same key may both insert a table; the two are equal, and Find returns the one
    // nearer the front.
    UnitTable Get(const SignalLayout& layout)
    {
        const Key key{layout.format, layout.gain, layout.baseline};
        if (UnitTable found = Find(key))
            return found;
        const int lowest = LowestRaw(layout.format);
        // The table covers lowest up to -lowest - 1, which is 65536 entries when the lowest value
        // is -32768.
        auto table = std::make_shared<std::vector<float>>(static_cast<std::size_t>(-2 * lowest));
        for (std::size_t i = 0; i < table->size(); ++i)
            (*table)[i] = Units(static_cast<int>(i) + lowest, layout);
        const std::lock_guard lock(mutex_);
        // Drops the table unused for longest. A reader still decoding with it keeps it alive
        // through its own shared pointer.
        if (tables_.size() >= kKept)
            tables_.pop_back();
        tables_.insert(tables_.begin(), {key, table});
        return table;
    }

private:
    // Format, gain and baseline.
    using Key = std::tuple<int, double, double>;

    // The table of key, made the most recent; null when none is kept.
    UnitTable Find(const Key& key)
    {
        const std::lock_guard lock(mutex_);
        const auto found = std::find_if(tables_.begin(), tables_.end(), [&](const auto& t) { return t.first == key; });
        if (found == tables_.end())
            return nullptr;
        // Moves the found entry to the front and keeps the order of the others: A B C becomes C A
        // B when C is found.
        std::rotate(tables_.begin(), found, found + 1);
        return tables_.front().second;
    }
    std::mutex mutex_;
    std::vector<std::pair<Key, UnitTable>> tables_;
};

} // namespace

// Also returns the sum of the raw values before available, counting invalid ones as they stand.
// dst needs room for count floats; those from available on become NaN and add nothing to the sum.
unsigned DecodeWfdbSamples(const unsigned char* bytes, std::int64_t base, std::int64_t first, std::int64_t count,
                           std::int64_t available, const SignalLayout& layout, float* dst)
{
    // Unsigned, so that negative values and overflow wrap in a defined way and the low bits of the
    // sum stay right.
    unsigned sum = 0;
    const std::int64_t n = ForEachRaw(bytes, base, first, count, available, layout, [&](std::int64_t i, int raw) {
        sum += static_cast<unsigned>(raw);
        dst[i] = Units(raw, layout);
    });
    std::fill(dst + n, dst + count, std::numeric_limits<float>::quiet_NaN());
    return sum;
}

namespace {

// Device and inode tell which file it is; size and modification time stand in for its contents,
// which are never compared.
SignalFile::Identity IdentityOf(const struct stat& info)
{
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
            static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

// How the file found now differs from the one first opened, in words; empty when it does not.
std::string Difference(const SignalFile::Identity& opened, const SignalFile::Identity& now)
{
    // Tested first, because another file will often differ in size and time as well, and the
    // replacement is the better explanation.
    if (now.device != opened.device || now.inode != opened.inode)
        return "another file has taken its name";
    if (now.size != opened.size)
        return "its size changed from " + std::to_string(opened.size) + " to " + std::to_string(now.size) + " bytes";
    if (now.modifiedSeconds != opened.modifiedSeconds || now.modifiedNanoseconds != opened.modifiedNanoseconds)
        return "it was modified";
    return {};
}

std::string SystemText(int error) { return std::strerror(error); }

// The signal files open now, the one read last at the back (at most SignalFile::kOpenSignalFiles), and the
// process's first failed read.
struct OpenSignalFiles {
    // The file's address serves as the key and does not own the file. ~SignalFile removes the
    // entry, so an address used again cannot find an old descriptor.
    struct Entry {
        const SignalFile* file;
        int fd;
    };
    std::mutex lock;
    std::vector<Entry> entries;
    std::optional<std::string> failure;

    static OpenSignalFiles& Instance()
    {
        static auto* files = new OpenSignalFiles;
        return *files;
    }

    // The descriptor of file, opened (and another closed) when needed; -1 with the reason in why when it
    // cannot be opened or is no longer the file first opened. Called with the lock held.
    int Descriptor(const SignalFile& file, const SignalFile::Identity& opened, std::string& why)
    {
        const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.file == &file; });
        if (found != entries.end()) {
            // Moving the entry to the back leaves the one unused for longest at the front, where
            // the next closing takes it.
            const Entry entry = *found;
            entries.erase(found);
            entries.push_back(entry);
            return entry.fd;
        }
        // O_NONBLOCK keeps the open from hanging if the name now belongs to a pipe, and O_CLOEXEC
        // keeps the descriptor out of programs the process starts.
        const int fd = ::open(file.Path().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            why = SystemText(errno);
            return -1;
        }
        struct stat info {};
        // The opened descriptor is compared too, since the name may have passed to another file
        // after ReadAt looked at it.
        if (::fstat(fd, &info) != 0)
            why = SystemText(errno);
        else
            why = Difference(opened, IdentityOf(info));
        if (!why.empty()) {
            ::close(fd);
            return -1;
        }
        // Makes room before the new entry goes in, so the limit holds. No read can be using the
        // closed descriptor, because ReadAt reads under the same lock.
        if (entries.size() >= SignalFile::kOpenSignalFiles) {
            ::close(entries.front().fd);
            entries.erase(entries.begin());
        }
        entries.push_back({&file, fd});
        return fd;
    }

    // Takes the lock itself, so it must not be called by code that already holds it.
    void Close(const SignalFile& file)
    {
        std::lock_guard guard(lock);
        const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.file == &file; });
        if (found != entries.end()) {
            ::close(found->fd);
            entries.erase(found);
        }
    }
};

} // namespace

// Opens the file only to record its identity and closes it again. The first ReadAt opens it anew,
// so a signal file that is merely held takes up no descriptor.
SignalFile::SignalFile(const std::filesystem::path& path) : path_(path)
{
    int fd = -1;
    std::int64_t size = 0;
    OpenRecordingFile(path, fd, size);
    struct stat info {};
    const int result = ::fstat(fd, &info);
    // Saved at once, because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (result != 0)
        throw RecordingError(path, "cannot read the file: " + SystemText(error));
    opened_ = IdentityOf(info);
}

SignalFile::~SignalFile() { OpenSignalFiles::Instance().Close(*this); }

std::size_t OpenSignalFileCount()
{
    OpenSignalFiles& files = OpenSignalFiles::Instance();
    std::lock_guard guard(files.lock);
    return files.entries.size();
}

std::optional<std::string> SignalFileFailure()
{
    OpenSignalFiles& files = OpenSignalFiles::Instance();
    std::lock_guard guard(files.lock);
    return files.failure;
}

// Clears only the process's message. A file that failed keeps its own failure_, so its reads go on
// failing.
void ForgetSignalFileFailure()
{
    OpenSignalFiles& files = OpenSignalFiles::Instance();
    std::lock_guard guard(files.lock);
    files.failure.reset();
}

// Fills the whole of out or returns false, in which case out may be partly written. The lock is
// held throughout, so signal files are read by one thread at a time and failure_ is guarded as
// well.
bool SignalFile::ReadAt(std::int64_t offset, std::size_t size, unsigned char* out) const
{
    OpenSignalFiles& files = OpenSignalFiles::Instance();
    std::lock_guard guard(files.lock);
    // A failure is final for this object, even if the old file comes back.
    if (!failure_.empty())
        return false;
    // The file at the name is compared on every read, not only when it is opened again: one moved, replaced
    // or rewritten while it is open is noticed all the same.
    std::string why;
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0)
        why = SystemText(errno);
    else
        why = Difference(opened_, IdentityOf(info));
    const int fd = why.empty() ? files.Descriptor(*this, opened_, why) : -1;
    for (std::size_t done = 0; fd >= 0 && done < size;) {
        // pread may give fewer bytes than asked for, so the loop goes on from done; a result of 0
        // means the file ended before the range did.
        const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A file changed under the read says so rather than that it ended or failed.
            why = n < 0 ? SystemText(errno) : "it ended early";
            if (::stat(path_.c_str(), &info) == 0)
                if (std::string changed = Difference(opened_, IdentityOf(info)); !changed.empty())
                    why = std::move(changed);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (why.empty())
        return true;
    failure_ = why;
    // Only the first failure is kept for the process; later ones are recorded in their own files
    // alone.
    if (!files.failure)
        files.failure = "cannot read " + path_.string() + ": it changed or went away while it was read (" + why + ")";
    return false;
}

SampleCache::Chunk SampleCache::Find(std::uint64_t signal, std::int64_t chunk)
{
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find({signal, chunk});
    if (found == entries_.end())
        return nullptr;
    // splice moves the list node without invalidating iterators, so the one stored in the entry
    // stays good.
    uses_.splice(uses_.begin(), uses_, found->second.use);
    return found->second.samples;
}

void SampleCache::Put(std::uint64_t signal, std::int64_t chunk, Chunk samples)
{
    const std::lock_guard lock(mutex_);
    const Key key{signal, chunk};
    if (entries_.count(key) != 0)
        return; // another reader decoded it meanwhile
    // Drops the chunks unused for longest until there is room for one more. A reader that still
    // holds a dropped chunk keeps it alive through its shared pointer.
    while (!uses_.empty() && entries_.size() >= maxChunks_) {
        const auto last = entries_.find(uses_.back());
        // Counted off before the erase, because the size is read from the entry itself.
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

// Numbers are not handed out again when a signal is destroyed, as an address could be, so a new
// signal cannot find an old one's chunks in the cache.
std::uint64_t NextSignalId()
{
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

} // namespace

OnDemandSignal::OnDemandSignal(std::int64_t length, std::shared_ptr<SampleCache> cache)
    : length_(length), cache_(std::move(cache)), id_(NextSignalId())
{
}

StoredSignal::StoredSignal(std::shared_ptr<const SignalFile> file, const SignalLayout& layout, std::int64_t available,
                           std::int64_t length, std::shared_ptr<SampleCache> cache)
    : OnDemandSignal(length, std::move(cache)), file_(std::move(file)), layout_(layout), available_(available)
{
}

// Reads the one byte range that spans the frames first to first + count - 1, other signals'
// samples included, and sets base to the position of the first byte's sample.
bool StoredSignal::Fetch(std::int64_t first, std::int64_t count, UninitialisedBuffer<unsigned char>& bytes,
                         std::int64_t& base) const
{
    const std::int64_t lo = FirstInFile(first);
    const std::int64_t hi = std::min(FirstInFile(first + count - 1), available_ - 1);
    base = lo;
    bytes.Resize(0);
    // The whole range lies past the file's samples: no bytes are needed and this is not a failure.
    // Make then fills its output with NaN.
    if (hi < lo)
        return true;
    std::int64_t from = 0;
    std::int64_t to = 0;
    switch (layout_.format) {
    case 16: from = lo * 2; to = (hi + 1) * 2; break;
    case 212:
        // Starts at a whole triple. For lo = 5 and hi = 8, base is 4 and the bytes are 6 up to 14:
        // an even last sample needs only two bytes of its triple, so a file that ends there is not
        // read past its end.
        base = lo & ~std::int64_t{1};
        from = base / 2 * 3;
        to = hi / 2 * 3 + ((hi & 1) ? 3 : 2);
        break;
    default: from = lo; to = hi + 1; break;
    }
    bytes.Resize(static_cast<std::size_t>(to - from));
    return file_->ReadAt(layout_.byteOffset + from, bytes.size(), bytes.data());
}

// Turns a frame of this signal into a position among the file's samples: frame 10 with skew 2,
// stride 4 and index 1 is at (10 + 2) * 4 + 1 = 49.
std::int64_t StoredSignal::FirstInFile(std::int64_t first) const
{
    return (first + layout_.skew) * layout_.stride + layout_.index;
}

bool StoredSignal::Make(std::int64_t first, std::int64_t count, float* dst) const
{
    UninitialisedBuffer<unsigned char> bytes;
    std::int64_t base = 0;
    if (!Fetch(first, count, bytes, base))
        return false;
    const UnitTable table = UnitTables::Instance().Get(layout_);
    // Shifted so that a raw value is itself the index: the lowest raw value, which is negative,
    // reaches entry 0.
    const float* units = table->data() - LowestRaw(layout_.format);
    const std::int64_t n = ForEachRaw(bytes.data(), base, FirstInFile(first), count, available_, layout_,
                                      [dst, units](std::int64_t i, int raw) { dst[i] = units[raw]; });
    std::fill(dst + n, dst + count, std::numeric_limits<float>::quiet_NaN());
    return true;
}

// A chunk that cannot be made is not cached. When two threads make the same chunk, the cache keeps
// the first and each thread returns its own.
SampleCache::Chunk OnDemandSignal::ChunkAt(std::int64_t chunk) const
{
    if (SampleCache::Chunk found = cache_->Find(id_, chunk))
        return found;
    const std::int64_t first = chunk * kChunkFrames;
    // The last chunk holds only the frames left before length_.
    auto samples = std::make_shared<UninitialisedBuffer<float>>(
        static_cast<std::size_t>(std::min(kChunkFrames, length_ - first)));
    if (!Make(first, static_cast<std::int64_t>(samples->size()), samples->data()))
        return nullptr;
    cache_->Put(id_, chunk, samples);
    return samples;
}

bool OnDemandSignal::Read(std::int64_t first, std::size_t count, float* out) const
{
    // Compared by subtraction, so that first + count cannot overflow. Reading 0 samples at the
    // very end succeeds.
    if (first < 0 || first > length_ || static_cast<std::int64_t>(count) > length_ - first)
        return false;
    std::int64_t at = first;
    const std::int64_t end = first + static_cast<std::int64_t>(count);
    while (at < end) {
        const std::int64_t chunk = at / kChunkFrames;
        const SampleCache::Chunk samples = ChunkAt(chunk);
        // Samples of earlier chunks may already be in out when this fails.
        if (samples == nullptr)
            return false;
        const std::int64_t offset = at - chunk * kChunkFrames;
        // If a chunk held 1000 frames, reading 300 from frame 900 would copy 100 from chunk 0 and
        // then 200 from chunk 1.
        const std::int64_t n = std::min(end - at, static_cast<std::int64_t>(samples->size()) - offset);
        std::copy_n(samples->data() + offset, n, out);
        out += n;
        at += n;
    }
    return true;
}

// Reads past the cache, so summing a whole signal does not push out chunks in use. Frames beyond
// the file's samples add nothing, and one failed read leaves no sum.
std::optional<unsigned> StoredSignal::RawSum(std::int64_t from, std::int64_t to) const
{
    UninitialisedBuffer<unsigned char> bytes;
    unsigned sum = 0;
    for (std::int64_t at = from; at < to; at += kChunkFrames) {
        const std::int64_t n = std::min(kChunkFrames, to - at);
        std::int64_t base = 0;
        if (!Fetch(at, n, bytes, base))
            return std::nullopt;
        ForEachRaw(bytes.data(), base, FirstInFile(at), n, available_, layout_,
                   [&sum](std::int64_t, int raw) { sum += static_cast<unsigned>(raw); });
    }
    return sum;
}

std::vector<std::optional<int>> Checksums(const std::vector<const StoredSignal*>& signals)
{
    // Sums of 16-bit values add up in any order: every signal is cut into pieces of whole chunks, summed
    // on a few worker threads that only read the files.
    constexpr std::int64_t kPieceFrames = 2 * StoredSignal::kChunkFrames;
    // Each piece is written by the one thread that took it, so sum needs no lock. It stays empty
    // when the read failed.
    struct Piece {
        std::size_t signal;
        std::int64_t from, to;
        std::optional<unsigned> sum;
    };
    std::vector<Piece> pieces;
    // A signal of length 0 gets no piece; its sum stays 0 and it counts as read.
    for (std::size_t s = 0; s < signals.size(); ++s)
        for (std::int64_t at = 0; at < signals[s]->Length(); at += kPieceFrames)
            pieces.push_back({s, at, std::min(at + kPieceFrames, signals[s]->Length()), std::nullopt});
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // next++ gives each index to one thread only; a thread ends when its index is past the
        // last piece.
        for (std::size_t i = next++; i < pieces.size(); i = next++)
            pieces[i].sum = signals[pieces[i].signal]->RawSum(pieces[i].from, pieces[i].to);
    };
    // hardware_concurrency may answer 0, hence the 1. The calling thread works too, so one thread
    // fewer is started, and none when there are no pieces.
    const std::size_t threads =
        std::min<std::size_t>({pieces.size(), std::max(1u, std::thread::hardware_concurrency()), kChecksumThreads});
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    // The sums may be read only after every worker has been joined.
    for (std::thread& worker : workers)
        worker.join();

    std::vector<unsigned> sums(signals.size(), 0);
    std::vector<bool> read(signals.size(), true);
    for (const Piece& piece : pieces) {
        // One unreadable piece leaves its whole signal without a checksum, while the other signals
        // keep theirs.
        if (piece.sum)
            sums[piece.signal] += *piece.sum;
        else
            read[piece.signal] = false;
    }
    std::vector<std::optional<int>> result(signals.size());
    for (std::size_t s = 0; s < signals.size(); ++s)
        if (read[s])
            result[s] = WfdbChecksum(sums[s]);
    return result;
}

} // namespace hostrec
