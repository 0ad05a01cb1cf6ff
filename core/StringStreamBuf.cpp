#include "core/StringStreamBuf.h"

#include <limits>

namespace KVT {

MemStreamBufBase::Block StringStreamBuf::BlockOf() const noexcept
{
    const StringRep* rep = m_string.GetRep();
    return Block{m_string.GetRep()->Text(), static_cast<int>(rep->m_nCapacity), 0};
}

MemStreamBufBase::Block StringStreamBuf::AcquireBuffer()
{
    if (m_finished)
        return Reopen();
    // First write: an unshared String at its current capacity, written from the end of its text.
    m_string.MakeUnique();
    Block block = BlockOf();
    block.position = static_cast<int>(m_string.GetRep()->m_nLength) - 1;
    return block;
}

MemStreamBufBase::Block StringStreamBuf::GrowBuffer(int n)
{
    // While writing the text has no NUL; the length tells Reserve how much to keep.
    m_string.GetRep()->m_nLength = static_cast<ULONG>(pptr() - pbase());
    m_string.Reserve(n);
    return BlockOf();
}

MemStreamBufBase::Block StringStreamBuf::Reopen()
{
    const StringRep* rep = m_string.GetRep();
    const int capacity = static_cast<int>(rep->m_nCapacity);
    const int length = static_cast<int>(rep->m_nLength);
    const int position = m_addedNul ? length - 1 : length;
    // str() may have shared the representation: it must be ours before it is written again.
    if (capacity - length < 8)
        m_string.Reserve(capacity > std::numeric_limits<int>::max() / 2 ? std::numeric_limits<int>::max()
                                                                         : capacity * 2);
    else
        m_string.MakeUnique();
    m_finished = false;
    m_addedNul = false;
    Block block = BlockOf();
    block.position = position;
    return block;
}

void StringStreamBuf::Finish()
{
    if (!IsPutAreaOpen())
        return; // never written, or finished already
    // The text ends at the furthest unit written, even when the put position was moved back.
    const int end = HighWater();
    pbump(static_cast<int>(end - (pptr() - pbase())));
    m_addedNul = false;
    if (end == 0 || pbase()[end - 1] != L'\0') {
        sputc(L'\0');
        m_addedNul = true;
    }
    m_string.GetRep()->m_nLength = static_cast<ULONG>(pptr() - pbase());
    ClosePutArea();
    m_finished = true;
}

String StringStreamBuf::str()
{
    Finish();
    return m_string;
}

} // namespace KVT
