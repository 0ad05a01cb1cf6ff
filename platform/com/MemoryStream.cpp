/*
 * Implements an IStream over a byte vector, with counted calls and failures injected on demand.
 * Bytes, counters and fault settings sit in one Shared block that clones hold jointly, while
 * access mode, position and reference count belong to each stream object. The ISequentialStream
 * and IStream calls pass through Enter, which counts them and may end them with a forced result,
 * before access is checked or data moves. Read and Write then trim the transfer by the per-call
 * cap first and the remaining byte budget second. CreateStreamOnHGlobal fills a stream with a copy
 * of a global block.
 */
#include "platform/com/MemoryStream.h"

#include "platform/win32/GlobalMemory.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace platform {

namespace {

constexpr ULONGLONG kMaxSize = std::numeric_limits<ULONG>::max();
constexpr DWORD kAccessMask = 0x3;

} // namespace

MemoryStream::MemoryStream(DWORD grfMode, std::vector<BYTE> bytes)
    : shared_(std::make_shared<Shared>()), mode_(grfMode)
{
    shared_->bytes = std::move(bytes);
}

MemoryStream::MemoryStream(std::shared_ptr<Shared> shared, DWORD mode, ULONGLONG position)
    : shared_(std::move(shared)), mode_(mode), position_(position)
{
}

// Callers go on only when this returns exactly S_OK, so even a success code such as S_FALSE set
// through FailCalls ends the call before it does its work.
HRESULT MemoryStream::Enter(StreamCall call)
{
    ++shared_->calls[Index(call)];
    return shared_->fail[Index(call)];
}

// Masking drops the sharing and creation flags: STGM_READWRITE | STGM_SHARE_EXCLUSIVE is 0x12, and
// 0x12 & 0x3 leaves 2, which passes both this test and CanWrite.
bool MemoryStream::CanRead() const { return (mode_ & kAccessMask) != STGM_WRITE; }

bool MemoryStream::CanWrite() const
{
    const DWORD access = mode_ & kAccessMask;
    return access == STGM_WRITE || access == STGM_READWRITE;
}

HRESULT MemoryStream::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
        *ppv = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG MemoryStream::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG MemoryStream::Release()
{
    // The new count is kept in a local because refs_ is gone once the object has deleted itself.
    const LONG refs = InterlockedDecrement(&refs_);
    if (refs == 0)
        delete this;
    return static_cast<ULONG>(refs);
}

HRESULT MemoryStream::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    if (pcbRead != nullptr)
        *pcbRead = 0;
    if (const HRESULT hr = Enter(StreamCall::Read); hr != S_OK)
        return hr;
    if (!CanRead())
        return STG_E_ACCESSDENIED;
    if (pv == nullptr && cb > 0)
        return STG_E_INVALIDPOINTER;

    const std::vector<BYTE>& bytes = shared_->bytes;
    // Both operands are unsigned, so a position past the end must be caught before subtracting or
    // the difference would wrap to a huge count.
    const ULONGLONG available = position_ < bytes.size() ? bytes.size() - position_ : 0;
    ULONG n = static_cast<ULONG>(std::min<ULONGLONG>(cb, available));
    if (shared_->shortRead)
        n = std::min(n, *shared_->shortRead);
    HRESULT result = S_OK;
    // The budget is compared with the count already cut by the end of data and shortRead. With
    // shortRead 4 and 10 bytes left, reads of 8 give 4, 4 and then 2 with limit->hr. A read that
    // needs exactly what is left still succeeds, and so does one at the end of the data, where n
    // is 0.
    if (auto& limit = shared_->readLimit) {
        if (n > limit->bytesLeft) {
            n = static_cast<ULONG>(limit->bytesLeft);
            result = limit->hr;
        }
        limit->bytesLeft -= n;
    }
    if (n > 0)
        std::memcpy(pv, bytes.data() + position_, n);
    position_ += n;
    if (pcbRead != nullptr)
        *pcbRead = n;
    return result;
}

HRESULT MemoryStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten)
{
    if (pcbWritten != nullptr)
        *pcbWritten = 0;
    if (const HRESULT hr = Enter(StreamCall::Write); hr != S_OK)
        return hr;
    if (!CanWrite())
        return STG_E_ACCESSDENIED;
    if (pv == nullptr && cb > 0)
        return STG_E_INVALIDPOINTER;

    ULONG n = cb;
    if (shared_->shortWrite)
        n = std::min(n, *shared_->shortWrite);
    // Checked before the budget is charged, so a refused write costs nothing. At position
    // 0xFFFFFFFE one byte still fits and two are refused whole. A write of no bytes passes at any
    // position.
    if (n > 0 && position_ + n > kMaxSize)
        return STG_E_MEDIUMFULL;
    HRESULT result = S_OK;
    if (auto& limit = shared_->writeLimit) {
        if (n > limit->bytesLeft) {
            n = static_cast<ULONG>(limit->bytesLeft);
            result = limit->hr;
        }
        limit->bytesLeft -= n;
    }
    if (n > 0) {
        std::vector<BYTE>& bytes = shared_->bytes;
        try {
            if (bytes.size() < position_ + n)
                bytes.resize(position_ + n); // zero-fills a gap left by seeking past the end
        } catch (const std::bad_alloc&) {
            return STG_E_MEDIUMFULL;
        }
        // memmove: pv may point into the stream's own bytes.
        std::memmove(bytes.data() + position_, pv, n);
        position_ += n;
    }
    if (pcbWritten != nullptr)
        *pcbWritten = n;
    return result;
}

HRESULT MemoryStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition)
{
    if (const HRESULT hr = Enter(StreamCall::Seek); hr != S_OK)
        return hr;
    LONGLONG base = 0;
    switch (origin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(position_); break;
    case STREAM_SEEK_END: base = static_cast<LONGLONG>(shared_->bytes.size()); break;
    default: return STG_E_INVALIDFUNCTION;
    }
    LONGLONG target = 0;
    // Positions are computed signed so that negative moves work: with 10 bytes, STREAM_SEEK_END
    // and -3 give 7, while -11 gives -1 and is refused. On refusal both position_ and *newPosition
    // keep their old values.
    if (__builtin_add_overflow(base, move.QuadPart, &target) || target < 0)
        return STG_E_INVALIDFUNCTION;
    position_ = static_cast<ULONGLONG>(target);
    if (newPosition != nullptr)
        newPosition->QuadPart = position_;
    return S_OK;
}

HRESULT MemoryStream::SetSize(ULARGE_INTEGER newSize)
{
    if (const HRESULT hr = Enter(StreamCall::SetSize); hr != S_OK)
        return hr;
    if (!CanWrite())
        return STG_E_ACCESSDENIED;
    if (newSize.QuadPart > kMaxSize)
        return STG_E_MEDIUMFULL;
    try {
        // Growing appends zero bytes. No position is adjusted, neither here nor in clones, so
        // after a shrink a stream may stand past the end, where Read finds nothing and Write fills
        // the gap.
        shared_->bytes.resize(newSize.QuadPart);
    } catch (const std::bad_alloc&) {
        return STG_E_MEDIUMFULL;
    }
    return S_OK;
}

HRESULT MemoryStream::CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten)
{
    if (pcbRead != nullptr)
        pcbRead->QuadPart = 0;
    if (pcbWritten != nullptr)
        pcbWritten->QuadPart = 0;
    if (const HRESULT hr = Enter(StreamCall::CopyTo); hr != S_OK)
        return hr;
    if (pstm == nullptr)
        return STG_E_INVALIDPOINTER;
    if (!CanRead())
        return STG_E_ACCESSDENIED;

    const std::vector<BYTE>& bytes = shared_->bytes;
    const ULONGLONG available = position_ < bytes.size() ? bytes.size() - position_ : 0;
    const ULONG n = static_cast<ULONG>(std::min<ULONGLONG>(cb.QuadPart, available)); // the size fits a ULONG
    // A copy first: the target may be this stream or a clone that writes into the same bytes.
    const std::vector<BYTE> chunk(bytes.begin() + static_cast<std::ptrdiff_t>(position_),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(position_ + n));
    // Advanced before the write, so copying a stream onto itself appends after the source range:
    // from position 0 of 4 bytes with cb 2, bytes 0-1 land on 2-3 and the position ends at 4. It
    // stays advanced by n even if the target writes less or fails; only pcbWritten shows the
    // difference. The read cap and read budget play no part here.
    position_ += n;
    if (pcbRead != nullptr)
        pcbRead->QuadPart = n;
    ULONG written = 0;
    const HRESULT hr = n > 0 ? pstm->Write(chunk.data(), n, &written) : S_OK;
    if (pcbWritten != nullptr)
        pcbWritten->QuadPart = written;
    return hr;
}

HRESULT MemoryStream::Commit(DWORD /*grfCommitFlags*/) { return Enter(StreamCall::Commit); }

HRESULT MemoryStream::Revert() { return Enter(StreamCall::Revert); }

HRESULT MemoryStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    if (const HRESULT hr = Enter(StreamCall::LockRegion); hr != S_OK)
        return hr;
    return STG_E_INVALIDFUNCTION;
}

HRESULT MemoryStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    if (const HRESULT hr = Enter(StreamCall::UnlockRegion); hr != S_OK)
        return hr;
    return STG_E_INVALIDFUNCTION;
}

HRESULT MemoryStream::Stat(STATSTG* pstatstg, DWORD grfStatFlag)
{
    if (const HRESULT hr = Enter(StreamCall::Stat); hr != S_OK)
        return hr;
    if (pstatstg == nullptr)
        return STG_E_INVALIDPOINTER;
    // Bits other than these two flags are refused before *pstatstg is touched.
    if ((grfStatFlag & ~DWORD(STATFLAG_NONAME | STATFLAG_NOOPEN)) != 0)
        return STG_E_INVALIDFLAG;
    *pstatstg = STATSTG{};
    pstatstg->pwcsName = nullptr; // a memory stream has no name
    pstatstg->type = STGTY_STREAM;
    pstatstg->cbSize.QuadPart = shared_->bytes.size();
    pstatstg->grfMode = mode_;
    pstatstg->grfLocksSupported = 0;
    return S_OK;
}

HRESULT MemoryStream::Clone(IStream** ppstm)
{
    if (ppstm != nullptr)
        *ppstm = nullptr;
    if (const HRESULT hr = Enter(StreamCall::Clone); hr != S_OK)
        return hr;
    if (ppstm == nullptr)
        return STG_E_INVALIDPOINTER;
    // The clone starts at the current position with its own reference count of 1, which passes to
    // the caller. It is a plain MemoryStream even when called on a derived class that does not
    // override Clone.
    MemoryStream* clone = new (std::nothrow) MemoryStream(shared_, mode_, position_);
    if (clone == nullptr)
        return E_OUTOFMEMORY;
    *ppstm = clone;
    return S_OK;
}

void MemoryStream::FailCalls(StreamCall call, HRESULT hr) { shared_->fail[Index(call)] = hr; }

void MemoryStream::FailReadAfter(ULONGLONG bytes, HRESULT hr) { shared_->readLimit = Limit{bytes, hr}; }

void MemoryStream::FailWriteAfter(ULONGLONG bytes, HRESULT hr) { shared_->writeLimit = Limit{bytes, hr}; }

void MemoryStream::ShortReads(ULONG maxPerCall) { shared_->shortRead = maxPerCall; }

void MemoryStream::ShortWrites(ULONG maxPerCall) { shared_->shortWrite = maxPerCall; }

// Runs when the last stream sharing this block lets go of it, so a clone that outlives the
// original keeps the global block allocated.
MemoryStream::Shared::~Shared()
{
    if (ownedBlock != nullptr)
        GlobalFree(ownedBlock);
}

// Leaves the bytes, the positions and the call counters as they are.
void MemoryStream::ClearFaults()
{
    shared_->fail.fill(S_OK);
    shared_->readLimit.reset();
    shared_->writeLimit.reset();
    shared_->shortRead.reset();
    shared_->shortWrite.reset();
}

} // namespace platform

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, IStream** ppstm)
{
    if (ppstm == nullptr)
        return E_INVALIDARG;
    *ppstm = nullptr;
    std::vector<BYTE> bytes;
    if (hGlobal != nullptr) {
        const SIZE_T size = GlobalSize(hGlobal);
        const void* data = GlobalLock(hGlobal);
        if (data == nullptr)
            return E_INVALIDARG;
        try {
            bytes.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
        } catch (const std::bad_alloc&) {
            // Balances the GlobalLock above on the failure path, so the caller's block does not
            // stay locked.
            GlobalUnlock(hGlobal);
            return E_OUTOFMEMORY;
        }
        GlobalUnlock(hGlobal);
    }
    auto* stream = new (std::nothrow) platform::MemoryStream(STGM_READWRITE, std::move(bytes));
    if (stream == nullptr)
        return E_OUTOFMEMORY;
    // Ownership is taken only once the stream exists; after any earlier error return the block is
    // still the caller's to free. A null hGlobal leaves ownedBlock null and nothing is freed.
    if (fDeleteOnRelease)
        stream->shared_->ownedBlock = hGlobal;
    *ppstm = stream;
    return S_OK;
}
