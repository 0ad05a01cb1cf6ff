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

inline constexpr IID IID_ICalcEnum = "{532954A4-1807-428B-8A2B-8BB7282E74A6}"_guid;
inline constexpr IID IID_IEnumEventEx = "{FCC78051-74C0-4E33-BDCA-8BDC0A6FCA9A}"_guid;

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
