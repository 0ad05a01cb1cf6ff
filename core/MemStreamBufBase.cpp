/*
 * Reads and writes wide text in one memory block that a derived class supplies through
 * AcquireBuffer and GrowBuffer. The block is acquired by the first write or positioning, and again
 * after ClosePutArea; overflow has it enlarged when it is full. The put and get areas share the
 * block, and m_highWater remembers how far it has been filled when the put pointer moves back or
 * the area closes. The get area lags behind the writes until underflow or a seek stretches it.
 */
#include "core/MemStreamBufBase.h"

#include <algorithm>
#include <limits>

namespace KVT {

int MemStreamBufBase::HighWater() noexcept
{
    if (pbase() != nullptr)
        m_highWater = std::max(m_highWater, static_cast<int>(pptr() - pbase()));
    return m_highWater;
}

void MemStreamBufBase::SetBlock(const Block& block, int putPos) noexcept
{
    // Taken as an offset before the pointers change, since the new block may lie elsewhere.
    const int getPos = eback() != nullptr ? static_cast<int>(gptr() - eback()) : 0;
    setp(block.data, block.data + block.capacity);
    pbump(putPos);
    m_highWater = std::min(std::max(m_highWater, putPos), block.capacity);
    const int getEnd = std::max(std::min(getPos, block.capacity), m_highWater);
    setg(block.data, block.data + std::min(getPos, block.capacity), block.data + getEnd);
}

bool MemStreamBufBase::OpenPutArea()
{
    const Block block = AcquireBuffer();
    if (block.data == nullptr || block.capacity <= 0)
        return false;
    // Units before the position are the block's existing contents.
    const int position = std::clamp(block.position, 0, block.capacity);
    // The mark starts afresh with the acquired block: a position of 5 makes the first 5 units
    // readable and puts the next write at unit 5.
    m_highWater = position;
    SetBlock(block, position);
    return true;
}

void MemStreamBufBase::ClosePutArea() noexcept
{
    // Must run before setp clears pbase, because HighWater cannot see the put pointer afterwards.
    HighWater();
    setp(nullptr, nullptr);
}

MemStreamBufBase::int_type MemStreamBufBase::overflow(int_type c)
{
    if ((m_mode & ModeWrite) == 0)
        return traits_type::eof();
    if (!IsPutAreaOpen() && !OpenPutArea())
        return traits_type::eof();
    // An eof argument just asks for an open put area, so success is reported without storing
    // anything.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    if (pptr() == epptr()) {
        const int capacity = static_cast<int>(epptr() - pbase());
        if (capacity == std::numeric_limits<int>::max())
            return traits_type::eof();
        const int used = static_cast<int>(pptr() - pbase());
        // Capacity doubles, say 16 to 32, and past half the int range it jumps to the maximum
        // instead of overflowing.
        const int wanted = capacity > std::numeric_limits<int>::max() / 2 ? std::numeric_limits<int>::max()
                                                                          : capacity * 2;
        HighWater();
        const Block grown = GrowBuffer(wanted);
        if (grown.data == nullptr || grown.capacity <= used)
            return traits_type::eof();
        SetBlock(grown, used);
    }
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

MemStreamBufBase::int_type MemStreamBufBase::underflow()
{
    if ((m_mode & ModeRead) == 0 || eback() == nullptr)
        return traits_type::eof();
    const int end = HighWater();
    if (gptr() >= eback() + end)
        return traits_type::eof();
    setg(eback(), gptr(), eback() + end);
    return traits_type::to_int_type(*gptr());
}

MemStreamBufBase::pos_type MemStreamBufBase::seekoff(off_type off, std::ios_base::seekdir dir,
                                                     std::ios_base::openmode which)
{
    const pos_type fail(off_type(-1));
    const bool in = (which & std::ios_base::in) != 0;
    const bool out = (which & std::ios_base::out) != 0;
    if (!in && !out)
        return fail;
    if (!IsPutAreaOpen() && !OpenPutArea())
        return fail;
    const off_type capacity = epptr() - pbase();
    // This call also stores the mark, so the written length survives when the put pointer moves
    // back below.
    const off_type end = HighWater();
    // The new position for a sequence whose current position is `current`, or -1 outside the block.
    auto target = [&](off_type current) -> off_type {
        const off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? current : end;
        const off_type pos = base + off;
        return pos < 0 || pos > capacity ? -1 : pos;
    };
    off_type result = -1;
    if (out) {
        const off_type current = pptr() - pbase();
        if ((m_mode & ModeAppend) != 0) {
            result = current;
        } else {
            result = target(current);
            if (result < 0)
                return fail;
            // Units skipped beyond what was written become NULs, never left undefined.
            if (result > end)
                std::fill(pbase() + end, pbase() + result, L'\0');
            // setp resets the put pointer to the start, so pbump can count from 0 for moves in
            // either direction.
            setp(pbase(), epptr());
            pbump(static_cast<int>(result));
        }
    }
    if (in) {
        const off_type pos = target(gptr() - eback());
        if (pos < 0)
            return fail;
        // A position past the mark leaves an empty get area, and underflow reports the end until
        // writing passes it.
        const off_type getEnd = std::max(pos, off_type(HighWater()));
        setg(eback(), eback() + pos, eback() + getEnd);
        if (!out)
            result = pos;
    }
    return pos_type(result);
}

MemStreamBufBase::pos_type MemStreamBufBase::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

} // namespace KVT
