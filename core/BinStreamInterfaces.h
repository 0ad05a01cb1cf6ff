// The binary stream interfaces IBinInStream and IBinOutStream, and KVT::BinStream, the state that the
// binary input and output streams share.
//
// Values travel in a fixed little-endian form through a narrow stream buffer. Both interfaces are
// implemented by stream objects that their owner creates and destroys: they are not reference counted.
#pragma once

#include "core/String.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <streambuf>

// Reading side. Every operation returns S_OK, or E_FAIL when the stream's status is bad after it; the
// reserved slots answer E_NOTIMPL.
struct IBinInStream : public IUnknown {
    STDMETHOD(GetStatus)() PURE;
    // The current read position in bytes.
    STDMETHOD(GetPosition)(LONG* out) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
    // One byte; at the end of the data the status turns bad and *out is 0.
    STDMETHOD(ReadByte)(BYTE* out) PURE;
    STDMETHOD(Read2)(void* out) PURE;
    STDMETHOD(Read4)(void* out) PURE;
    STDMETHOD(ReadLong)(LONG* out) PURE;
    STDMETHOD(ReadDouble)(double* out) PURE;
    STDMETHOD(ReadBytes)(void* buffer, LONG n) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved13() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved14() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved15() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved16() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved17() { return E_NOTIMPL; }
    // A stored string record as a new string representation with one reference for the caller.
    STDMETHOD(ReadString)(KVT::IKVTString** out) PURE;
    STDMETHOD(GetVersion)(LONG* out) PURE;
    // Second slots of Read2 and Read4, and the two slots of Read8: the same behaviour.
    STDMETHOD(Read2Alt)(void* out) PURE;
    STDMETHOD(Read4Alt)(void* out) PURE;
    STDMETHOD(Read8)(void* out) PURE;
    STDMETHOD(Read8Alt)(void* out) PURE;
};

// Writing side, with the same result rule.
struct IBinOutStream : public IUnknown {
    STDMETHOD(GetStatus)() PURE;
    // The current write position in bytes.
    STDMETHOD(GetPosition)(LONG* out) PURE;
    // Moves the write position to pos bytes from the start.
    STDMETHOD(Seek)(LONG pos) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    STDMETHOD(WriteByte)(BYTE value) PURE;
    STDMETHOD(WriteShort)(SHORT value) PURE;
    STDMETHOD(WriteLong)(LONG value) PURE;
    STDMETHOD(WriteFloat)(float value) PURE;
    STDMETHOD(WriteDouble)(double value) PURE;
    STDMETHOD(WriteBytes)(const void* buffer, LONG n) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved14() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved15() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved16() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved17() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved18() { return E_NOTIMPL; }
    // The text as a string record; null writes the empty string.
    STDMETHOD(WriteString)(KVT::IKVTString* text) PURE;
    // 8 bytes, the low word first.
    STDMETHOD(WriteInt64)(ULONG low, LONG high) PURE;
    // Flushes the stream buffer; a failure turns the status to StatusNoBuffer.
    STDMETHOD(Flush)() PURE;
    // Positions the output at its start.
    STDMETHOD(Restart)() PURE;
};

namespace KVT {

// The stream buffer and the sticky status shared by BinIStream and BinOStream. Once the status is not
// StatusGood every further read or write does nothing and reports failure.
class BinStream {
public:
    static constexpr int32_t StatusGood = 0;
    static constexpr int32_t StatusFailed = 2;   // a read, write or positioning failed
    static constexpr int32_t StatusNoBuffer = 4; // no stream buffer, or a flush failed

    BinStream(const BinStream&) = delete;
    BinStream& operator=(const BinStream&) = delete;

    int32_t Status() const noexcept { return m_status; }
    bool Good() const noexcept { return m_status == StatusGood; }
    // Turns the status bad; a bad status stays as it is.
    void SetStatus(int32_t status) noexcept
    {
        if (m_status == StatusGood)
            m_status = status;
    }
    // S_OK while the status is good, else E_FAIL.
    HRESULT StatusResult() const noexcept { return m_status == StatusGood ? S_OK : E_FAIL; }
    std::streambuf* Buffer() const noexcept { return m_pBuffer; }

protected:
    // Without a buffer the status is StatusNoBuffer. An owned buffer is deleted with the stream.
    BinStream(std::streambuf* buffer, bool ownsBuffer) noexcept;
    ~BinStream();

    // Attaches a buffer later (for streams that embed theirs); the status is good again only if it was
    // bad for want of a buffer.
    void SetBuffer(std::streambuf* buffer) noexcept;

private:
    std::streambuf* m_pBuffer;
    int32_t m_status;
    bool m_bOwnsBuffer;
};

} // namespace KVT
