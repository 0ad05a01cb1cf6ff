// Channel calculations: the host's class object that makes them and the calculation itself.
//
// The module finds the class object in the class registry under its channel-calculation key, makes a
// calculation for a data document, gives it an expression, begins it on a block's input streams and reads
// the result through the calculation's ISampleStream (QueryInterface).
#pragma once

#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

namespace KVT {
struct IKVTString;
}

struct IHostCalculation;

inline constexpr IID IID_IHostCalcClass = "{48436189-60B9-47D1-A159-6BF8B43E294F}"_guid;
inline constexpr IID IID_IHostCalculation = "{FF47A507-DE13-494D-A6E9-817CF4C0B3EF}"_guid;   // host's own
inline constexpr IID IID_IHostCalcErrorInfo = "{CDAF8809-8856-4BD1-8730-FB9402EE2C9B}"_guid; // host's own

// The class object of the host's channel calculations.
struct IHostCalcClass : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved7() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved8() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved9() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved10() { return E_NOTIMPL; }
    // A new calculation over the data document's channels (one reference for the caller).
    STDMETHOD(CreateCalculation)(IUnknown* dataDocument, IHostCalculation** calculation) PURE;
};

// One channel calculation. Its output is the ISampleStream it answers to QueryInterface: one sample per
// input sample, at the same sample indices.
struct IHostCalculation : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    // Parses the expression, e.g. "Smooth(Abs(Narrowbandpass(Ch1,16.25,16.25)),101)". flags (may be null)
    // receives 0. E_INVALIDARG for an expression that is not accepted; IHostCalcErrorInfo tells why.
    STDMETHOD(SetParameters)(KVT::IKVTString* expression, ULONG* flags) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved7() { return E_NOTIMPL; }
    // Starts the calculation on a block: inputs[k] is the sample stream of channel k + 1 (kept with a
    // reference until End) and sampleInterval the block's dt in seconds; flag is 0. The output starts at
    // sample 0 of the block. E_INVALIDARG when an input is missing or not a sample stream, or the expression
    // cannot be computed at this sample interval; E_UNEXPECTED before SetParameters.
    STDMETHOD(Begin)(LONG block, LONG inputCount, IUnknown** inputs, IUnknown* context, double sampleInterval,
                     LONG flag) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved9() { return E_NOTIMPL; }
    // Releases the inputs; the output has no samples until the next Begin.
    STDMETHOD(End)() PURE;
};

// The host's own access to why a calculation refused its expression or its inputs.
struct IHostCalcErrorInfo : public IUnknown {
    // The text of the last failure (a new reference for the caller); S_FALSE and an empty text when the
    // last operation succeeded.
    STDMETHOD(GetErrorText)(KVT::IKVTString** text) PURE;
};

// Interface ids for the COM helper templates of the core.
namespace KVT {
template <class I>
struct InterfaceId;
} // namespace KVT

template <>
struct KVT::InterfaceId<IHostCalcClass> {
    static constexpr const IID& value = IID_IHostCalcClass;
};
template <>
struct KVT::InterfaceId<IHostCalculation> {
    static constexpr const IID& value = IID_IHostCalculation;
};
template <>
struct KVT::InterfaceId<IHostCalcErrorInfo> {
    static constexpr const IID& value = IID_IHostCalcErrorInfo;
};
