// The stream the host hands a module document to load from or save into: a memory stream that records what
// the module's own checks may pass over in silence, a read past the end of the stream (the stream
// is shorter than the document expects: damage) and a write the stream refused (the saved stream is
// incomplete).
#pragma once

#include "core/COMPtr.h"
#include "platform/com/MemoryStream.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace cli {

class HostStream final : public IStream {
public:
    // A new stream (one reference, the caller's) over bytes in mode (STGM_READ, STGM_READWRITE).
    static KVT::COMPtr<HostStream> Create(DWORD mode, std::vector<BYTE> bytes = {});

    // The first read that failed or found nothing left to give: where it started and how many it asked for.
    struct ShortRead {
        ULONGLONG position = 0;
        ULONG asked = 0;
        ULONG got = 0;
    };
    const std::optional<ShortRead>& FirstShortRead() const noexcept { return shortRead_; }
    // The failure of the first write the stream refused or cut short (S_OK when none was).
    HRESULT RefusedWrite() const noexcept { return refusedWrite_; }

    // The bytes and the stream beneath, for fault injection.
    platform::MemoryStream& Memory() noexcept { return *memory_; }
    const std::vector<BYTE>& Bytes() const { return memory_->Bytes(); }

    // IUnknown, ISequentialStream, IStream: as the memory stream answers them.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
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

private:
    explicit HostStream(KVT::COMPtr<platform::MemoryStream> memory) : memory_(std::move(memory)) {}
    ~HostStream() = default;

    KVT::COMPtr<platform::MemoryStream> memory_;
    std::optional<ShortRead> shortRead_;
    HRESULT refusedWrite_ = S_OK;
    LONG volatile refs_ = 1;
};

} // namespace cli
