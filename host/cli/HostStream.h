// The stream the host hands a module document to load from or save into: a memory stream that records what
// the module's own checks may pass over in silence, a read past the end of the stream (the stream
// is shorter than the document expects: damage) and a write the stream refused (the saved stream is
// incomplete).
#pragma once

#include "core/COMPtr.h"
#include "platform/com/MemoryStream.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace cli {

class HostStream final : public platform::MemoryStream {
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

    // As the memory stream answers them, the failures noted.
    HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) override;

private:
    HostStream(DWORD mode, std::vector<BYTE> bytes) : MemoryStream(mode, std::move(bytes)) {}
    ~HostStream() override = default;

    std::optional<ShortRead> shortRead_;
    HRESULT refusedWrite_ = S_OK;
};

} // namespace cli
