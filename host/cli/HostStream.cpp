#include "host/cli/HostStream.h"

namespace cli {

KVT::COMPtr<HostStream> HostStream::Create(DWORD mode, std::vector<BYTE> bytes)
{
    KVT::COMPtr<platform::MemoryStream> memory;
    memory.Attach(new platform::MemoryStream(mode, std::move(bytes)));
    KVT::COMPtr<HostStream> stream;
    stream.Attach(new HostStream(std::move(memory)));
    return stream;
}

HRESULT HostStream::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream ? this : nullptr;
    if (*ppv == nullptr)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG HostStream::AddRef() { return static_cast<ULONG>(__atomic_add_fetch(&refs_, 1, __ATOMIC_SEQ_CST)); }

ULONG HostStream::Release()
{
    const LONG left = __atomic_sub_fetch(&refs_, 1, __ATOMIC_SEQ_CST);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

HRESULT HostStream::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    const ULONGLONG position = memory_->Position();
    ULONG got = 0;
    const HRESULT hr = memory_->Read(pv, cb, &got);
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
    const HRESULT hr = memory_->Write(pv, cb, &written);
    if (pcbWritten != nullptr)
        *pcbWritten = written;
    if (refusedWrite_ == S_OK && (FAILED(hr) || written < cb))
        refusedWrite_ = FAILED(hr) ? hr : STG_E_MEDIUMFULL;
    return hr;
}

HRESULT HostStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition)
{
    return memory_->Seek(move, origin, newPosition);
}

HRESULT HostStream::SetSize(ULARGE_INTEGER newSize)
{
    const HRESULT hr = memory_->SetSize(newSize);
    if (FAILED(hr) && refusedWrite_ == S_OK && (memory_->Mode() & 3) != STGM_READ)
        refusedWrite_ = hr;
    return hr;
}

HRESULT HostStream::CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten)
{
    return memory_->CopyTo(pstm, cb, pcbRead, pcbWritten);
}

HRESULT HostStream::Commit(DWORD grfCommitFlags) { return memory_->Commit(grfCommitFlags); }
HRESULT HostStream::Revert() { return memory_->Revert(); }

HRESULT HostStream::LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD lockType)
{
    return memory_->LockRegion(offset, cb, lockType);
}

HRESULT HostStream::UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD lockType)
{
    return memory_->UnlockRegion(offset, cb, lockType);
}

HRESULT HostStream::Stat(STATSTG* pstatstg, DWORD grfStatFlag) { return memory_->Stat(pstatstg, grfStatFlag); }
HRESULT HostStream::Clone(IStream** ppstm) { return memory_->Clone(ppstm); }

} // namespace cli
