// A buffering narrow stream buffer over a COM IStream, in an input and an output form that differ only in
// how they position.
//
// Reads and writes go through one buffer of 1024 bytes (preceded by 4 bytes of put-back room), so that
// the many small values of a record cost one IStream call per 1024 bytes and positioning inside the buffer
// does not touch the IStream. Failures of the IStream become end of data, a failed sync or position -1;
// nothing is thrown.
#pragma once

#include "platform/com/Stream.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <streambuf>

namespace KVT {

class StorageStreamBuf : public std::streambuf {
public:
    static constexpr size_t BufferSize = 1024;
    static constexpr size_t PutBackSize = 4;
    // Mode bits, from the access mode of the IStream.
    static constexpr unsigned ModeRead = 1;
    static constexpr unsigned ModeWrite = 2;

    StorageStreamBuf() = default;
    // Detaches (flushing pending output, whose failure can no longer be reported).
    ~StorageStreamBuf() override;
    StorageStreamBuf(const StorageStreamBuf&) = delete;
    StorageStreamBuf& operator=(const StorageStreamBuf&) = delete;

    // Keeps the stream with a reference and starts at its current position. Fails when already attached,
    // for a null stream, or when the stream's statistics or position cannot be read.
    bool Attach(IStream* stream);
    // Flushes pending output and releases the stream; false when the flush failed.
    bool Detach();
    bool IsAttached() const noexcept { return m_bAttached; }
    unsigned Mode() const noexcept { return m_mode; }
    // The stream position at which the buffer was attached.
    uint64_t FrameStart() const noexcept { return m_frameStart; }
    // Bytes between the logical read position and the end of the stream; none when the stream cannot
    // report its size.
    std::optional<uint64_t> BytesLeft();
    // Drops all buffered data, cuts the stream at `size` and continues writing there.
    bool Truncate(uint64_t size);

protected:
    int_type underflow() override;
    int_type overflow(int_type c) override;
    int sync() override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

    // The logical read and write positions (the IStream position corrected by the bytes buffered).
    uint64_t ReadPosition() const noexcept;
    uint64_t WritePosition() const noexcept;
    // Moves the get pointer to `target` when those bytes are in the get area; false otherwise.
    bool MoveInGetArea(uint64_t target);
    // Moves the put pointer to `target` when it lies between the put start and the high-water mark.
    bool MoveInPutArea(uint64_t target);
    // Flushes, drops the buffers and seeks the IStream itself: the new position or -1.
    pos_type SeekStream(off_type off, std::ios_base::seekdir dir);
    // The absolute target of a move from the start or the current logical position, or none.
    std::optional<uint64_t> Target(off_type off, std::ios_base::seekdir dir, uint64_t current) const noexcept;

private:
    char* Data() noexcept { return m_buffer + PutBackSize; }
    void DropGetArea() noexcept { setg(nullptr, nullptr, nullptr); }
    void DropPutArea() noexcept
    {
        setp(nullptr, nullptr);
        m_highWater = 0;
    }

    IStream* m_pStream = nullptr;
    bool m_bAttached = false;
    unsigned m_mode = 0;
    // IStream position at the start of the put area, or at the end of the data in the get area.
    uint64_t m_position = 0;
    uint64_t m_frameStart = 0;
    // Bytes written into the put area, which may lie beyond the put pointer after a backward move.
    size_t m_highWater = 0;
    char m_buffer[PutBackSize + BufferSize] = {};
};

// Input form: moves that stay within the bytes read into the buffer only move the get pointer.
class StorageInStreamBuf : public StorageStreamBuf {
protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
};

// Output form: moves that stay between the put start and the high-water mark only move the put pointer.
class StorageOutStreamBuf : public StorageStreamBuf {
protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
};

} // namespace KVT
