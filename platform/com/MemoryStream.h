// An IStream over memory, with the access checks of a real stream and fault injection for tests.
#pragma once

#include "platform/com/Stream.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// The kinds of call a MemoryStream counts and can be made to fail.
enum class StreamCall { Read, Write, Seek, SetSize, CopyTo, Commit, Revert, LockRegion, UnlockRegion, Stat, Clone };
inline constexpr std::size_t kStreamCallKinds = 11;

// Created with one reference; deletes itself when the last one is released (so it lives on the heap only).
// Clones share the bytes and the fault settings and have their own position.
//
// Behaviour: the access mode (STGM_READ, STGM_WRITE, STGM_READWRITE) is reported by Stat; Read on a
// write-only stream and Write, SetSize on a read-only one fail with STG_E_ACCESSDENIED. Seeking past the end
// is allowed; a write there fills the gap with zeros; a negative position gives STG_E_INVALIDFUNCTION.
// Reading at or past the end gives S_OK and 0 bytes. The size is limited to 0xFFFFFFFF bytes
// (STG_E_MEDIUMFULL beyond). Region locks are not supported (STG_E_INVALIDFUNCTION); Commit and Revert do
// nothing. Stat gives no name. A stream that watches its calls derives from it.
class MemoryStream : public IStream {
public:
    explicit MemoryStream(DWORD grfMode = STGM_READWRITE, std::vector<BYTE> bytes = {});
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // IUnknown: IUnknown, ISequentialStream and IStream.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // ISequentialStream
    HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    // IStream
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                     ULARGE_INTEGER* pcbWritten) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD lockType) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD lockType) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) override;

    // Direct access to the contents (shared with clones) and the state.
    std::vector<BYTE>& Bytes() { return shared_->bytes; }
    const std::vector<BYTE>& Bytes() const { return shared_->bytes; }
    ULONGLONG Position() const { return position_; }
    DWORD Mode() const { return mode_; }
    LONG RefCount() const { return __atomic_load_n(&refs_, __ATOMIC_SEQ_CST); }

    // Fault injection, shared with clones. A forced failure is checked before anything else and does nothing
    // but return its HRESULT (out counts 0).
    // Every call of the kind fails with hr; S_OK removes the fault.
    void FailCalls(StreamCall call, HRESULT hr);
    // From now on, reads (writes) transfer at most `bytes` more bytes in all; a call that needs more than is
    // left transfers what is left, reports that count and fails with hr.
    void FailReadAfter(ULONGLONG bytes, HRESULT hr = STG_E_READFAULT);
    void FailWriteAfter(ULONGLONG bytes, HRESULT hr = STG_E_MEDIUMFULL);
    // Each read (write) transfers at most maxPerCall bytes and still answers S_OK.
    void ShortReads(ULONG maxPerCall);
    void ShortWrites(ULONG maxPerCall);
    void ClearFaults();
    // Calls of a kind made on this stream and its clones, failed ones included.
    ULONG Calls(StreamCall call) const { return shared_->calls[Index(call)]; }

protected:
    virtual ~MemoryStream() = default;

private:
    struct Limit {
        ULONGLONG bytesLeft;
        HRESULT hr;
    };
    struct Shared {
        std::vector<BYTE> bytes;
        std::array<HRESULT, kStreamCallKinds> fail{};
        std::array<ULONG, kStreamCallKinds> calls{};
        std::optional<Limit> readLimit;
        std::optional<Limit> writeLimit;
        std::optional<ULONG> shortRead;
        std::optional<ULONG> shortWrite;
        HGLOBAL ownedBlock = nullptr; // freed with the last stream (CreateStreamOnHGlobal, delete on release)
        ~Shared();
    };

    MemoryStream(std::shared_ptr<Shared> shared, DWORD mode, ULONGLONG position);
    friend HRESULT(::CreateStreamOnHGlobal)(HGLOBAL, BOOL, IStream**);

    static constexpr std::size_t Index(StreamCall call) { return static_cast<std::size_t>(call); }
    // Counts the call and answers its forced failure, or S_OK.
    HRESULT Enter(StreamCall call);
    bool CanRead() const;
    bool CanWrite() const;

    std::shared_ptr<Shared> shared_;
    DWORD mode_;
    ULONGLONG position_ = 0;
    LONG volatile refs_ = 1;
};

} // namespace platform
