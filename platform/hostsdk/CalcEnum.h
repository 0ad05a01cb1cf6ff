// Event enumerations: objects that walk a block (usually of another stream) and hand the host a list of
// events, each a sample position and a value. An enumeration has two interfaces, ICalcEnum (set-up and
// positioning) and IEnumEventEx (reading events); both lead to the same object.
//
// ICalcEnum
//   slot  operation                                        effect
//   3     GetTypeId (out id)                               type id of the enumeration's class object
//   4     GetClassObject (out object)                      the class object, one reference for the caller;
//                                                          null for enumerations that have none
//   5     ParseParameters (text, out flags)                takes the parameter text of the function call
//   6     FormatParameters (out text)                      the parameters as text (new reference)
//   7     Clone (ignored, out enumeration)                 an independent copy, one reference
//   8     Begin (block, input count, inputs, context,      starts a block; inputs are the streams the
//            sample interval, online flag)                 enumeration reads, context the host's data object
//   9     Seek (position)                                  moves to a sample position of the block
//   10    End ()                                           ends the block, releasing the inputs
//   11    GetFlags (ignored, flag, out flags)
//   12    (three values)                                   no effect
//   13    (three values)                                   no effect
//   14    GetSampleInterval (out seconds, out context)     the sample interval of Begin and the context
//                                                          (one reference, or null where it is not kept)
//   15    (out value)                                      0
//   16    GetEventClassId (out id)                         the class of the events delivered
//   17    IsComplete (out flag)                            the input's ISampleStream IsComplete, passed on
//   The objects' deleting destructor follows slot 17 in their tables; the host never calls it.
//
// IEnumEventEx
//   3     Next (buffer bytes, end, buffer, out count,      writes up to buffer bytes / event size events that
//            out last)                                     lie before end; last tells how far the events are
//                                                          complete. S_OK: more may follow; S_FALSE: the
//                                                          block's events are exhausted
//   4     Skip (mode, position, lower, upper)              moves to an event near position
//   5     GetPosition (out position)
//   6     (value, out)                                     not implemented
//   7     Clone (out enumeration)                          the IEnumEventEx of an independent copy
//   8     GetEventSize (out bytes)                         size of one event record
//   9     (out value)                                      0
//   10    (out value)
//   11    IsComplete (out flag)                            as ICalcEnum slot 17
#pragma once

#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"
#include "platform/hostsdk/Framework.h"
#include "platform/hostsdk/HostTypes.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>

namespace KVT {
struct IKVTString;
}

inline constexpr IID IID_ICalcEnum = "{532954A4-1807-428B-8A2B-8BB7282E74A6}"_guid;
inline constexpr IID IID_IEnumEventEx = "{FCC78051-74C0-4E33-BDCA-8BDC0A6FCA9A}"_guid;
// The class objects of event enumerations share their id with the host's calculation class (IHostCalcClass):
// slot 11 makes a new object on a source in both.
inline constexpr IID IID_ICalcEnumClass2 = "{48436189-60B9-47D1-A159-6BF8B43E294F}"_guid;
inline constexpr IID IID_ICalcNumericParamsFuncClass = "{58ADE1E2-5A17-41B1-95DD-A899F8805F8A}"_guid;
inline constexpr IID IID_ICalcEnumSource = "{6F0B1C52-0E7A-4C55-9E36-2C4D1B7A9E10}"_guid; // this host's
// Category of event-enumeration classes.
inline constexpr GUID CATID_CalcEnumClasses = "{8FC37F03-9357-11D4-8112-00A0C9E26433}"_guid;


// Flags of ParseParameters and GetFlags.
inline constexpr ULONG CALCENUM_PARAMETERS_PARSED = 0x20000000;
inline constexpr ULONG CALCENUM_ONLINE = 0x40000000;
// Event class of the enumerations that deliver one value per event (GetEventClassId).
inline constexpr HostId CALCENUM_VALUE_EVENTS = 0x801B0002;

// Skip modes.
inline constexpr LONG ENUMEVENT_SKIP_FORWARD = 0;
inline constexpr LONG ENUMEVENT_SKIP_BACKWARD = 1;

struct ICalcEnum : public IUnknown {
    STDMETHOD(GetTypeId)(HostId* typeId) PURE;
    STDMETHOD(GetClassObject)(IHFWClassObject** classObject) PURE;
    STDMETHOD(ParseParameters)(LPCOLESTR text, ULONG* flags) PURE;
    STDMETHOD(FormatParameters)(KVT::IKVTString** text) PURE;
    STDMETHOD(Clone)(LONG_PTR ignored, ICalcEnum** copy) PURE;
    STDMETHOD(Begin)(LONG block, LONG inputCount, IUnknown* const* inputs, IUnknown* context,
                     double sampleInterval, LONG online) PURE;
    STDMETHOD(Seek)(LONG position) PURE;
    STDMETHOD(End)() PURE;
    STDMETHOD(GetFlags)(LONG_PTR ignored, LONG flag, ULONG* flags) PURE;
    STDMETHOD(Reserved12)(LONG_PTR value1, LONG_PTR value2, LONG_PTR value3) PURE;
    STDMETHOD(Reserved13)(LONG_PTR value1, LONG_PTR value2, LONG_PTR value3) PURE;
    STDMETHOD(GetSampleInterval)(double* sampleInterval, IUnknown** context) PURE;
    STDMETHOD(Reserved15)(LONG* value) PURE;
    STDMETHOD(GetEventClassId)(HostId* eventClass) PURE;
    STDMETHOD(IsComplete)(VARIANT_BOOL* complete) PURE;
};

struct IEnumEventEx : public IUnknown {
    STDMETHOD(Next)(LONG bufferBytes, LONG end, void* buffer, LONG* count, LONG* last) PURE;
    STDMETHOD(Skip)(LONG mode, LONG position, LONG lower, LONG upper) PURE;
    STDMETHOD(GetPosition)(LONG* position) PURE;
    STDMETHOD(Reserved6)(LONG_PTR value, LONG* out) PURE;
    STDMETHOD(Clone)(IEnumEventEx** copy) PURE;
    STDMETHOD(GetEventSize)(LONG* bytes) PURE;
    STDMETHOD(Reserved9)(LONG* value) PURE;
    STDMETHOD(Reserved10)(LONG* value) PURE;
    STDMETHOD(IsComplete)(VARIANT_BOOL* complete) PURE;
};

// The class object of event enumerations. Slots 3 to 6 are IHFWClassObject's.
struct ICalcEnumClass2 : public IHFWClassObject {
    STDMETHOD(GetNameString)(KVT::IKVTString** name) PURE;
    STDMETHOD(GetDescription)(KVT::IKVTString** description) PURE;
    STDMETHOD(GetValue)(LONG* value) PURE;
    STDMETHOD(Reserved10)(LONG_PTR v1, LONG_PTR v2, LONG_PTR v3, LONG_PTR v4, LONG_PTR v5, LONG_PTR v6,
                          LONG_PTR v7, LONG_PTR v8, LONG_PTR* out) PURE;
    // A new enumeration on source, as ICalcEnum.
    STDMETHOD(CreateEnum)(IUnknown* source, ICalcEnum** enumeration) PURE;
    // A new enumeration (its IUnknown); inside outer when outer is not null (its non-delegating IUnknown).
    STDMETHOD(CreateInstance)(IUnknown* outer, IUnknown* source, IUnknown** object) PURE;
};

// The functions a class of event enumerations offers to the calculation language, with numeric parameters.
struct ICalcNumericParamsFuncClass : public IUnknown {
    STDMETHOD(GetFunctionCount)(LONG* count) PURE;
    // The name of function index (new reference); E_INVALIDARG for an index that is no function.
    STDMETHOD(GetFunctionName)(LONG index, KVT::IKVTString** name) PURE;
    STDMETHOD(GetFunctionInfo)(LONG index, KVT::IKVTString** className, HostId* typeId, LONG* a, LONG* b,
                               LONG* c, ULONG* d) PURE;
    // Upper and lower bound, flags and name of parameter index; E_INVALIDARG for any other index.
    STDMETHOD(GetParameterInfo)(LONG index, double* upper, double* lower, ULONG* flags,
                                KVT::IKVTString** name) PURE;
    STDMETHOD(Reserved7)(LONG_PTR value1, LONG_PTR value2) PURE;
};

// The source an enumeration is created on: slot 72 hands out the data document (its IPlexaChannelContainer,
// one reference) whose child data the enumeration reads.
struct ICalcEnumSource : public IUnknown {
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
    virtual HRESULT STDMETHODCALLTYPE Reserved18() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved19() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved20() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved21() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved22() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved23() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved24() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved25() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved26() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved27() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved28() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved29() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved30() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved31() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved32() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved33() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved34() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved35() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved36() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved37() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved38() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved39() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved40() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved41() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved42() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved43() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved44() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved45() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved46() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved47() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved48() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved49() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved50() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved51() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved52() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved53() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved54() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved55() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved56() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved57() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved58() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved59() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved60() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved61() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved62() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved63() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved64() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved65() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved66() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved67() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved68() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved69() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved70() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved71() { return E_NOTIMPL; }
    STDMETHOD(GetDataDocument)(IUnknown** dataDocument) PURE;
};
