/*
 * Frames binary data in a COM IStream with a header word that carries the version. Each
 * constructor attaches its buffer, hands it to the base stream and then writes or reads the
 * header, so that values begin behind it. A failed attach skips the last two steps.
 */
#include "core/StorageBinStream.h"

namespace KVT {

StorageBinOStreamLite::StorageBinOStreamLite(IStream* stream)
{
    if (m_buf.IsAttached()) {
        SetStatus(StatusFailed);
        return;
    }
    if (!m_buf.Attach(stream))
        return; // no buffer: StatusNoBuffer
    SetBuffer(&m_buf);
    WriteHeader();
}

// The buffer, a member, is destroyed (flushed and detached) before the base stream.
StorageBinOStreamLite::~StorageBinOStreamLite() = default;

void StorageBinOStreamLite::WriteHeader() { WriteValue(StorageStreamHeader::Word); }

STDMETHODIMP StorageBinOStreamLite::Restart()
{
    // FrameStart is where the IStream stood at attach, so data in front of the frame survives a
    // restart.
    if (Good()) {
        if (m_buf.Truncate(m_buf.FrameStart()))
            WriteHeader();
        else
            SetStatus(StatusFailed);
    }
    return StatusResult();
}

StorageBinIStreamLite::StorageBinIStreamLite(IStream* stream) : BinIStream(0)
{
    if (m_buf.IsAttached()) {
        SetStatus(StatusFailed);
        return;
    }
    if (!m_buf.Attach(stream))
        return; // no buffer: StatusNoBuffer, version 0
    SetBuffer(&m_buf);
    ReadHeader();
}

StorageBinIStreamLite::~StorageBinIStreamLite() = default;

void StorageBinIStreamLite::ReadHeader()
{
    if (!Good()) {
        SetVersion(0);
        return;
    }
    uint32_t word = 0;
    if (!ReadValue(word)) {
        SetVersion(StorageStreamHeader::HeaderlessVersion);
        return;
    }
    // The word 0x5514AAAA passes the mask as 0x5500AAAA, and its version byte, 0x14, gives 20.
    if ((word & StorageStreamHeader::Mask) == StorageStreamHeader::Signature) {
        SetVersion(static_cast<int32_t>((word >> 16) & 0xFF));
        return;
    }
    // No header: the data starts with its first byte.
    SetVersion(StorageStreamHeader::HeaderlessVersion);
    // Steps back over the four bytes just read, so the caller gets them as data.
    if (m_buf.pubseekoff(-static_cast<std::streamoff>(StorageStreamHeader::Size), std::ios_base::cur,
                         std::ios_base::in) == std::streampos(-1))
        SetStatus(StatusFailed);
}

std::optional<uint64_t> StorageBinIStreamLite::BytesLeft()
{
    if (!Good())
        return std::nullopt;
    return m_buf.BytesLeft();
}

} // namespace KVT
