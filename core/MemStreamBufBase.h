// A wide stream buffer over a memory block that a derived class owns and grows.
#pragma once

#include <streambuf>

namespace KVT {

class MemStreamBufBase : public std::wstreambuf {
public:
    // Mode bits.
    static constexpr unsigned ModeRead = 1;
    static constexpr unsigned ModeWrite = 2;
    static constexpr unsigned ModeAppend = 8; // positioning reports the put position but never moves it

    // A memory block: its first unit, its capacity in units, and (from AcquireBuffer) where writing starts.
    struct Block {
        wchar_t* data = nullptr;
        int capacity = 0;
        int position = 0;
    };

    unsigned GetMode() const noexcept { return m_mode; }

protected:
    explicit MemStreamBufBase(unsigned mode) noexcept : m_mode(mode) {}

    // The block to write into, asked for whenever the put area is closed and a write or a positioning needs it.
    virtual Block AcquireBuffer() = 0;
    // Grows the block to n units keeping what was written; returns the new block and capacity.
    virtual Block GrowBuffer(int n) = 0;
    // Hook kept for derived buffers; does nothing here.
    virtual void ReleaseBlock() {}

    int_type overflow(int_type c) override;
    int_type underflow() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

    bool IsPutAreaOpen() const noexcept { return pbase() != nullptr; }
    // Closes the put area (the get area stays on the block); the next write or positioning acquires again.
    void ClosePutArea() noexcept;
    // Units up to the furthest position written so far.
    int HighWater() noexcept;

private:
    bool OpenPutArea();
    // Points the put area at `block` with the put position `putPos`, keeping the get position.
    void SetBlock(const Block& block, int putPos) noexcept;

    unsigned m_mode;
    int m_highWater = 0;
};

} // namespace KVT
