// Signals of WFDB signal files read on demand: the file stays on disk and is read with pread a chunk at a
// time; decoded chunks are kept in a small cache shared by all signals of a recording, so the memory a
// recording takes does not grow with its length.
//
// Reads are safe from several threads at once (the cache is locked; the file is only read). A file is read
// as it was when the recording was opened: a read that finds it changed or gone, or that fails, is a failed
// read (never stale or made-up samples), and so is every later read that needs the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hostrec {

// Where one signal lies in its file and how its raw values become units.
struct SignalLayout {
    int format = 16;         // 16, 212 or 80
    int stride = 1;          // signals interleaved in the file, frame by frame
    int index = 0;           // this signal's place in a frame
    int skew = 0;            // frames the signal lies ahead in the file
    std::int64_t byteOffset = 0;
    double gain = 200.0;
    double baseline = 0.0;
};

// Decodes `count` samples of a signal into units at dst, starting at interleaved sample `first` (counted
// from the signal's byte offset) and taking every `stride`th. `bytes` holds the file from interleaved
// sample `base` on (even for format 212), `available` is the number of whole samples after the byte
// offset; samples at or past it, and the format's invalid value, read as NaN. Returns the sum of the raw
// values decoded (for the header's checksum).
unsigned DecodeWfdbSamples(const unsigned char* bytes, std::int64_t base, std::int64_t first, std::int64_t count,
                           std::int64_t available, const SignalLayout& layout, float* dst);

// The raw value that marks an invalid sample in a format (16, 212 or 80): its lowest; the valid ones lie
// from one above it to its negative less one.
inline int WfdbInvalidValue(int format) { return format == 16 ? -32768 : format == 212 ? -2048 : -128; }

// A header checksum: the low 16 bits of a sum of raw values, as a signed number.
inline int WfdbChecksum(unsigned sum) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(sum & 0xFFFFu)); }

// A file read at given offsets. It is open only while it is read: the process keeps a few of the files
// read last open (kOpenSignalFiles), so that a record of many files (a multi-segment record) never holds
// one descriptor per file.
class SignalFile {
public:
    static constexpr std::size_t kOpenSignalFiles = 8;

    // Checks that path is a regular file that can be opened and takes what identifies it (device, inode,
    // size, modification time); RecordingError naming it as ReadRecordingFile does. The file is closed again.
    explicit SignalFile(const std::filesystem::path& path);
    ~SignalFile();
    SignalFile(const SignalFile&) = delete;
    SignalFile& operator=(const SignalFile&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The size when opened.
    std::int64_t Size() const { return opened_.size; }
    // Reads exactly size bytes at offset, opening the file when it is not open. False when the file at the
    // path is no longer the one first opened (gone, another file, another size or modification time), it
    // ends before the bytes or reading fails: the file has then changed for good, every later read fails
    // without touching it, and SignalFileFailure tells the first such failure of the process.
    bool ReadAt(std::int64_t offset, std::size_t size, unsigned char* out) const;

    // What identifies the file's contents: a file that differs in any of them has changed.
    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
    };

private:
    std::filesystem::path path_;
    Identity opened_;
    mutable std::string failure_; // why the file changed, once it has; under the open files' lock
};

// How many signal files are open now (for tests).
std::size_t OpenSignalFileCount();

// The first failed read of a signal file in this process, as the run that reads it reports it: "cannot
// read FILE: it changed or went away while it was read (REASON)"; nothing while every read succeeded.
std::optional<std::string> SignalFileFailure();
// Forgets it (for tests that fail reads on purpose).
void ForgetSignalFileFailure();

// A buffer whose elements are not cleared when it is made or grows: what it holds is written before it is
// read.
template <class T>
class UninitialisedBuffer {
public:
    UninitialisedBuffer() = default;
    explicit UninitialisedBuffer(std::size_t size) { Resize(size); }

    void Resize(std::size_t size)
    {
        if (size > capacity_) {
            values_ = std::make_unique_for_overwrite<T[]>(size);
            capacity_ = size;
        }
        size_ = size;
    }
    T* data() { return values_.get(); }
    const T* data() const { return values_.get(); }
    std::size_t size() const { return size_; }

private:
    std::unique_ptr<T[]> values_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Chunks a recording's cache keeps (12.6 MB): enough for the readers of an analysis at a few places of
// several channels. On long recordings the detector's beat windows are read up to about 40 chunks behind
// the filter's worker (which runs up to 8 chunks ahead of the detector's scan): with this many, a chunk is
// made once.
inline constexpr std::size_t kRecordingCacheChunks = 48;

// Chunks of the signals of a recording made on demand, the least recently used dropped first.
class SampleCache {
public:
    using Chunk = std::shared_ptr<const UninitialisedBuffer<float>>;

    explicit SampleCache(std::size_t maxChunks) : maxChunks_(maxChunks) {}

    Chunk Find(std::uint64_t signal, std::int64_t chunk);
    void Put(std::uint64_t signal, std::int64_t chunk, Chunk samples);
    // Bytes of samples the cache holds now.
    std::uint64_t Bytes() const;

private:
    using Key = std::pair<std::uint64_t, std::int64_t>;
    struct Entry {
        Chunk samples;
        std::list<Key>::iterator use;
    };
    mutable std::mutex mutex_;
    std::size_t maxChunks_;
    std::map<Key, Entry> entries_;
    std::list<Key> uses_; // most recent first
    std::uint64_t bytes_ = 0;
};

// Samples of one channel that are not held in memory but made a chunk at a time when read (decoded from a
// file or computed) and kept in a cache shared by the channels of a recording. They never change in place,
// so they may be read from several threads at once.
class OnDemandSignal {
public:
    // Frames made at a time.
    static constexpr std::int64_t kChunkFrames = 65536;

    OnDemandSignal(std::int64_t length, std::shared_ptr<SampleCache> cache);
    OnDemandSignal(const OnDemandSignal&) = delete;
    OnDemandSignal& operator=(const OnDemandSignal&) = delete;
    virtual ~OnDemandSignal() = default;

    std::int64_t Length() const { return length_; }
    const std::shared_ptr<SampleCache>& Cache() const { return cache_; }
    // The file the samples come from; empty for computed samples.
    virtual const std::filesystem::path& Path() const = 0;
    // Whether a chunk costs enough to make that a helper thread should make it ahead of a reader:
    // computing samples does; decoding a file takes less than moving the chunk between processor caches.
    virtual bool WorthMakingAhead() const { return false; }

    // Copies samples first .. first + count (within the length) to out; false when they cannot be had.
    bool Read(std::int64_t first, std::size_t count, float* out) const;
    // Makes the chunk (its samples from chunk x kChunkFrames) into the cache unless it is there; false when
    // it cannot be had.
    bool MakeChunk(std::int64_t chunk) const { return ChunkAt(chunk) != nullptr; }

protected:
    // Makes samples first .. first + count (within the length) into dst; false when they cannot be had.
    virtual bool Make(std::int64_t first, std::int64_t count, float* dst) const = 0;

private:
    SampleCache::Chunk ChunkAt(std::int64_t chunk) const;

    std::int64_t length_;
    std::shared_ptr<SampleCache> cache_;
    std::uint64_t id_; // the signal's key in the cache
};

// One signal of a file, `length` samples long.
class StoredSignal final : public OnDemandSignal {
public:
    // `available` whole interleaved samples lie after the signal's byte offset in the file.
    StoredSignal(std::shared_ptr<const SignalFile> file, const SignalLayout& layout, std::int64_t available,
                 std::int64_t length, std::shared_ptr<SampleCache> cache);

    const std::filesystem::path& Path() const override { return file_->Path(); }

    // The sum of the raw values of samples from .. to, read without the cache; nothing when the file cannot
    // give them.
    std::optional<unsigned> RawSum(std::int64_t from, std::int64_t to) const;

private:
    // Reads the bytes that hold samples first .. first + count; base is the interleaved sample they start
    // at. False on a failed read.
    bool Fetch(std::int64_t first, std::int64_t count, UninitialisedBuffer<unsigned char>& bytes,
               std::int64_t& base) const;
    // The interleaved sample in the file of the signal's sample `first`.
    std::int64_t FirstInFile(std::int64_t first) const;
    // Decodes samples first .. first + count into dst; false on a failed read.
    bool Make(std::int64_t first, std::int64_t count, float* dst) const override;

    std::shared_ptr<const SignalFile> file_;
    SignalLayout layout_;
    std::int64_t available_;
};

// Worker threads that sum a recording's signals when it is opened.
inline constexpr std::size_t kChecksumThreads = 4;

// The 16-bit sums of the signals' raw values (the header's checksums), read in one pass over each signal,
// several signals and parts of a signal at a time on worker threads; nothing for a signal whose file
// cannot give its samples.
std::vector<std::optional<int>> Checksums(const std::vector<const StoredSignal*>& signals);

} // namespace hostrec
