/*
 * Sets up and releases the buffer and status that the binary streams share; attaching a buffer
 * clears StatusNoBuffer but leaves StatusFailed standing.
 */
#include "core/BinStreamInterfaces.h"

namespace KVT {

BinStream::BinStream(std::streambuf* buffer, bool ownsBuffer) noexcept
    : m_pBuffer(buffer), m_status(buffer ? StatusGood : StatusNoBuffer), m_bOwnsBuffer(ownsBuffer)
{
}

BinStream::~BinStream()
{
    if (m_bOwnsBuffer)
        delete m_pBuffer;
}

void BinStream::SetBuffer(std::streambuf* buffer) noexcept
{
    m_pBuffer = buffer;
    if (buffer && m_status == StatusNoBuffer)
        m_status = StatusGood;
}

} // namespace KVT
