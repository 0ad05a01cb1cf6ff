/*
 * Buffers bytes over a COM IStream, with one block serving either reading or writing at a time.
 * m_position mirrors the IStream's own position: it matches the end of the get area while reading
 * and the start of the put area while writing, and the logical position is derived from it. sync
 * reconciles the two by writing pending bytes or giving back read-ahead; it runs before the block
 * changes direction, before a seek on the IStream and before detaching. Short moves stay inside
 * the buffer when MoveInGetArea or MoveInPutArea accepts them.
 */
#include "core/StorageStreamBuf.h"

#include <algorithm>
#include <cstring>

namespace KVT {

namespace {

LARGE_INTEGER Offset(int64_t value)
{
    LARGE_INTEGER move{};
    move.QuadPart = value;
    return move;
}

DWORD Origin(std::ios_base::seekdir dir)
{
    if (dir == std::ios_base::beg)
        return STREAM_SEEK_SET;
    return dir == std::ios_base::cur ? STREAM_SEEK_CUR : STREAM_SEEK_END;
}

} // namespace

// The outcome of the last flush is lost here; call Detach first to learn it.
StorageStreamBuf::~StorageStreamBuf() { Detach(); }

bool StorageStreamBuf::Attach(IStream* stream)
{
    if (m_bAttached || !stream)
        return false;
    STATSTG stat{};
    // STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed.
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)))
        return false;
    ULARGE_INTEGER position{};
    if (FAILED(stream->Seek(Offset(0), STREAM_SEEK_CUR, &position)))
        return false;
    // The low two bits of grfMode hold the access mode; anything but plain read or plain write
    // counts as both.
    switch (stat.grfMode & 3) {
    case STGM_READ: m_mode = ModeRead; break;
    case STGM_WRITE: m_mode = ModeWrite; break;
    default: m_mode = ModeRead | ModeWrite; break;
    }
    // Reached once both calls have succeeded, so a failed Attach holds no reference; Detach
    // releases this one.
    stream->AddRef();
    m_pStream = stream;
    m_bAttached = true;
    m_position = position.QuadPart;
    m_frameStart = m_position;
    DropGetArea();
    DropPutArea();
    return true;
}

bool StorageStreamBuf::Detach()
{
    if (!m_bAttached)
        return true;
    // Flushing needs the stream, so it comes before Release; a failed flush still detaches.
    const bool flushed = sync() == 0;
    m_pStream->Release();
    m_pStream = nullptr;
    m_bAttached = false;
    DropGetArea();
    DropPutArea();
    return flushed;
}

uint64_t StorageStreamBuf::ReadPosition() const noexcept
{
    if (pbase())
        return WritePosition();
    // With the IStream at 100 and 30 bytes unread, the reader is at 70.
    return m_position - static_cast<uint64_t>(egptr() - gptr());
}

uint64_t StorageStreamBuf::WritePosition() const noexcept
{
    if (!pbase())
        return m_position - static_cast<uint64_t>(egptr() - gptr());
    return m_position + static_cast<uint64_t>(pptr() - pbase());
}

std::optional<uint64_t> StorageStreamBuf::BytesLeft()
{
    if (!m_bAttached)
        return std::nullopt;
    STATSTG stat{};
    if (FAILED(m_pStream->Stat(&stat, STATFLAG_NONAME)))
        return std::nullopt;
    const uint64_t size = stat.cbSize.QuadPart;
    const uint64_t position = ReadPosition();
    // A position at or beyond the size yields 0 instead of a wrapped unsigned difference.
    return size > position ? size - position : 0;
}

bool StorageStreamBuf::Truncate(uint64_t size)
{
    if (!m_bAttached)
        return false;
    DropGetArea();
    // Pending bytes are dropped, not flushed. SetSize does not move the seek pointer, hence the
    // separate seek.
    DropPutArea();
    ULARGE_INTEGER position{};
    if (FAILED(m_pStream->Seek(Offset(static_cast<int64_t>(size)), STREAM_SEEK_SET, &position)))
        return false;
    m_position = position.QuadPart;
    ULARGE_INTEGER newSize{};
    newSize.QuadPart = size;
    return SUCCEEDED(m_pStream->SetSize(newSize));
}

StorageStreamBuf::int_type StorageStreamBuf::underflow()
{
    if (!m_bAttached || !(m_mode & ModeRead))
        return traits_type::eof();
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (pbase()) {
        if (sync() != 0)
            return traits_type::eof();
    }
    // Keep the last bytes read as put-back room, so that a short backward move stays in the buffer.
    size_t keep = 0;
    if (eback()) {
        keep = std::min(PutBackSize, static_cast<size_t>(egptr() - eback()));
        // The kept bytes go directly in front of Data(), so the storage needs PutBackSize bytes of
        // room there; source and target can overlap, hence memmove.
        std::memmove(Data() - keep, egptr() - keep, keep);
    }
    ULONG got = 0;
    const HRESULT hr = m_pStream->Read(Data(), static_cast<ULONG>(BufferSize), &got);
    got = std::min<ULONG>(got, static_cast<ULONG>(BufferSize));
    m_position += got;
    if (FAILED(hr) || got == 0) {
        DropGetArea();
        return traits_type::eof();
    }
    setg(Data() - keep, Data(), Data() + got);
    return traits_type::to_int_type(*gptr());
}

StorageStreamBuf::int_type StorageStreamBuf::overflow(int_type c)
{
    // sync empties a full put area, or moves the IStream back to the logical read position so that
    // writing starts there.
    if (!m_bAttached || !(m_mode & ModeWrite) || sync() != 0)
        return traits_type::eof();
    DropGetArea();
    setp(Data(), Data() + BufferSize);
    m_highWater = 0;
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int StorageStreamBuf::sync()
{
    if (!m_bAttached)
        return -1;
    if (pbase()) {
        const size_t logical = static_cast<size_t>(pptr() - pbase());
        // After 10 bytes and a move back to 4, all 10 are written and the seek below returns by 6.
        const size_t bytes = std::max(logical, m_highWater);
        bool ok = true;
        if (bytes > 0) {
            ULONG written = 0;
            const HRESULT hr = m_pStream->Write(pbase(), static_cast<ULONG>(bytes), &written);
            written = std::min<ULONG>(written, static_cast<ULONG>(bytes));
            m_position += written;
            ok = SUCCEEDED(hr) && written == bytes;
            // After a backward move the stream continues at the logical position, not past the mark.
            if (ok && logical < bytes) {
                ULARGE_INTEGER position{};
                ok = SUCCEEDED(m_pStream->Seek(Offset(-static_cast<int64_t>(bytes - logical)), STREAM_SEEK_CUR,
                                               &position));
                if (ok)
                    m_position = position.QuadPart;
            }
        }
        DropPutArea();
        return ok ? 0 : -1;
    }
    if (gptr() < egptr()) {
        // Give the stream back the bytes read ahead, so that its position is the logical read position.
        const int64_t unread = egptr() - gptr();
        ULARGE_INTEGER position{};
        if (FAILED(m_pStream->Seek(Offset(-unread), STREAM_SEEK_CUR, &position)))
            return -1;
        m_position = position.QuadPart;
        DropGetArea();
    }
    return 0;
}

StorageStreamBuf::pos_type StorageStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

std::optional<uint64_t> StorageStreamBuf::Target(off_type off, std::ios_base::seekdir dir,
                                                 uint64_t current) const noexcept
{
    // A move from the end has no target here, so the caller falls through to SeekStream and the
    // IStream works it out.
    int64_t target;
    if (dir == std::ios_base::beg)
        target = off;
    else if (dir == std::ios_base::cur)
        target = static_cast<int64_t>(current) + off;
    else
        return std::nullopt;
    if (target < 0)
        return std::nullopt;
    return static_cast<uint64_t>(target);
}

bool StorageStreamBuf::MoveInGetArea(uint64_t target)
{
    if (!eback() || pbase())
        return false;
    // The start includes the put-back bytes: with 40 bytes in the area and the IStream at 100,
    // targets 60 to 99 are accepted and 100 is not.
    const uint64_t start = m_position - static_cast<uint64_t>(egptr() - eback());
    if (target < start || target >= m_position)
        return false;
    setg(eback(), eback() + (target - start), egptr());
    return true;
}

bool StorageStreamBuf::MoveInPutArea(uint64_t target)
{
    if (!pbase())
        return false;
    const size_t current = static_cast<size_t>(pptr() - pbase());
    const size_t mark = std::max(m_highWater, current);
    if (target < m_position || target > m_position + mark)
        return false;
    // Saved before the pointer moves back, so sync still writes the bytes beyond it; at 100 with
    // 10 bytes buffered, target 104 moves the pointer by -6.
    m_highWater = mark;
    pbump(static_cast<int>(static_cast<int64_t>(target - m_position) - static_cast<int64_t>(current)));
    return true;
}

StorageStreamBuf::pos_type StorageStreamBuf::SeekStream(off_type off, std::ios_base::seekdir dir)
{
    // After sync the IStream stands at the logical position, which makes a relative offset correct
    // as passed.
    if (sync() != 0)
        return pos_type(off_type(-1));
    DropGetArea();
    DropPutArea();
    ULARGE_INTEGER position{};
    if (FAILED(m_pStream->Seek(Offset(off), Origin(dir), &position)))
        return pos_type(off_type(-1));
    m_position = position.QuadPart;
    return pos_type(off_type(m_position));
}

StorageInStreamBuf::pos_type StorageInStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                         std::ios_base::openmode)
{
    if (!IsAttached())
        return pos_type(off_type(-1));
    const uint64_t current = ReadPosition();
    // Asking for the position neither flushes nor drops the buffer.
    if (dir == std::ios_base::cur && off == 0)
        return pos_type(off_type(current));
    if (const auto target = Target(off, dir, current); target && MoveInGetArea(*target))
        return pos_type(off_type(*target));
    return SeekStream(off, dir);
}

StorageOutStreamBuf::pos_type StorageOutStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                           std::ios_base::openmode)
{
    if (!IsAttached())
        return pos_type(off_type(-1));
    const uint64_t current = WritePosition();
    if (dir == std::ios_base::cur && off == 0)
        return pos_type(off_type(current));
    // A target beyond the bytes buffered so far is left to SeekStream, which flushes first.
    if (const auto target = Target(off, dir, current); target && MoveInPutArea(*target))
        return pos_type(off_type(*target));
    return SeekStream(off, dir);
}

} // namespace KVT
