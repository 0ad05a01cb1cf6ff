#include "host/cli/HostStream.h"

namespace cli {

KVT::COMPtr<HostStream> HostStream::Create(DWORD mode, std::vector<BYTE> bytes)
{
    KVT::COMPtr<HostStream> stream;
    stream.Attach(new HostStream(mode, std::move(bytes)));
    return stream;
}

HRESULT HostStream::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    const ULONGLONG position = Position();
    ULONG got = 0;
    const HRESULT hr = MemoryStream::Read(pv, cb, &got);
    if (pcbRead != nullptr)
        *pcbRead = got;
    // A buffered reader asks for more than is left as it reaches the end; asking when nothing is left (or
    // a failed read) is reading past the end.
    if ((FAILED(hr) || (got == 0 && cb > 0)) && !shortRead_)
        shortRead_ = ShortRead{position, cb, got};
    return hr;
}

HRESULT HostStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten)
{
    ULONG written = 0;
    const HRESULT hr = MemoryStream::Write(pv, cb, &written);
    if (pcbWritten != nullptr)
        *pcbWritten = written;
    if (refusedWrite_ == S_OK && (FAILED(hr) || written < cb))
        refusedWrite_ = FAILED(hr) ? hr : STG_E_MEDIUMFULL;
    return hr;
}

HRESULT HostStream::SetSize(ULARGE_INTEGER newSize)
{
    const HRESULT hr = MemoryStream::SetSize(newSize);
    if (FAILED(hr) && refusedWrite_ == S_OK && (Mode() & 3) != STGM_READ)
        refusedWrite_ = hr;
    return hr;
}

} // namespace cli
