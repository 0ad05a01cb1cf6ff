// Sample streams: sequential readers of one channel's float samples in one block, and the optional
// interface that moves a stream to a 64-bit position.
//
// A stream's position is the index of the next sample it delivers, counted from the start of its block
// (not from where the stream was opened). A block may still grow while the host samples into it: a stream
// delivers what exists when it is asked and picks up samples appended later on the next call.
//
//   slot  operation                        effect
//   3     Skip (count, out skipped)        moves by count samples (back when negative), never before sample 0
//                                          nor past the current end; skipped = signed distance moved;
//                                          S_OK when it moved the whole count, S_FALSE when it stopped at an end
//   4     (not called)
//   5     GetPosition (out index)          the position
//   6     (not called)
//   7     IsComplete (out flag)            VARIANT_TRUE when the stream's end is final (its block is closed or
//                                          its length limit is reached), VARIANT_FALSE while samples may still
//                                          be appended; event enumerators pass this query on to their input
//   8     Read (count, buffer, out read)   copies min(count, available) samples and advances; S_OK when count
//                                          samples were delivered, S_FALSE when it stopped at the current end
//                                          (fewer than count, possibly 0)
//   9     Clone (out stream)               a block reader's second, independent reader of the same samples at
//                                          the same position (one reference for the caller); streams that are
//                                          not block readers answer E_NOTIMPL
//
// Errors: E_POINTER for a null out (or a null buffer with count > 0), E_INVALIDARG for a negative count.
//
// The interface ids are also declared for the COM helpers of core (KVT::InterfaceId), here once, so that
// no other header declares them again.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"
#include "platform/win32/WinTypes.h"

inline constexpr IID IID_ISampleStream = "{4236EDC0-23A0-11D3-80CA-00A0C9E26433}"_guid;
inline constexpr IID IID_ISampleSeek64 = "{A0F5004C-B4A2-4659-A2A9-AE0E7F9CBD76}"_guid;

struct ISampleStream : public IUnknown {
    STDMETHOD(Skip)(LONG count, LONG* skipped) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    STDMETHOD(GetPosition)(LONG* position) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    STDMETHOD(IsComplete)(VARIANT_BOOL* complete) PURE;
    STDMETHOD(Read)(LONG count, float* buffer, LONG* read) PURE;
    STDMETHOD(Clone)(ISampleStream** stream) PURE;
};

// Asked from a sample stream with QueryInterface; streams that cannot move freely do not answer it.
//
//   18  Seek (position)   moves to the sample index position (64 bits, from the block start); S_OK there,
//                         S_FALSE when the position lies past the current end (the stream stops at the end),
//                         E_INVALIDARG for a negative position
struct ISampleSeek64 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved7() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved8() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved9() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved10() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved11() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved12() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved13() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved14() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved15() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved16() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved17() { return E_NOTIMPL; }
    STDMETHOD(Seek)(LONGLONG position) PURE;
};

KVT_INTERFACE_ID(ISampleStream, IID_ISampleStream);
KVT_INTERFACE_ID(ISampleSeek64, IID_ISampleSeek64);
