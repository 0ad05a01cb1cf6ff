// Channel calculations: the host's class object that makes them and the calculation itself.
//
// The module finds the class object in the class registry under its channel-calculation key, makes a
// calculation for a data document, gives it an expression, begins it on a block's input streams and reads
// the result through the calculation's ISampleStream (QueryInterface).
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"
#include "platform/hostsdk/Framework.h"
#include "platform/hostsdk/HostTypes.h"
#include "platform/hostsdk/SampleStream.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>

namespace KVT {
struct IKVTString;
}

struct IHostCalculation;
struct IBinInStream;
struct IBinOutStream;
struct IPlexaUnits;

inline constexpr IID IID_IHostCalcClass = "{48436189-60B9-47D1-A159-6BF8B43E294F}"_guid;
inline constexpr IID IID_IHostCalculation = "{FF47A507-DE13-494D-A6E9-817CF4C0B3EF}"_guid;   // host's own
inline constexpr IID IID_IHostCalcErrorInfo = "{CDAF8809-8856-4BD1-8730-FB9402EE2C9B}"_guid; // host's own
inline constexpr IID IID_IChannelCalc = "{8FC37F01-9357-11D4-8112-00A0C9E26433}"_guid;
inline constexpr IID IID_IChannelCalcHolder = "{CA800C31-F889-11D3-80EE-00A0C9E26433}"_guid;
inline constexpr IID IID_ICalculationClass = "{CA800C32-F889-11D3-80EE-00A0C9E26433}"_guid;
inline constexpr IID IID_IChannelCalcHost = "{4021A447-7899-11D4-8110-00A0C9E26433}"_guid;
inline constexpr IID IID_IOffLineData = "{4021A446-7899-11D4-8110-00A0C9E26433}"_guid;
inline constexpr IID IID_IPersistObject = "{7B3091F0-7395-11D2-81F7-00C0DFE13362}"_guid;
inline constexpr IID IID_IPersistClassObject = "{3AAE4790-6DF9-11D2-81EF-00C0DFE13362}"_guid;
inline constexpr IID IID_IGenericClassObject = "{5FCB46F0-0B1D-11D2-B325-008048C36FE8}"_guid;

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

// --- Module channel calculations ---
//
// A module's channel calculation (IChannelCalc) aggregates the host's channel-calculation host object
// (class id: host class set + 17): the host object answers IChannelCalcHost to the module and the
// calculation-holder interface IChannelCalcHolder to the host; the module's calculation answers IChannelCalc
// and its own IOffLineData part, which forwards the reading slots to the host object's IOffLineData.

// What a channel's output looks like (GetOutput): four 32-bit values 1, 0, 1, 0 and a double 0.0.
struct ChannelOutputFormat {
    int32_t values[4];
    double value;
};

// Flags of channel calculations.
inline constexpr ULONG CHANNELCALC_FLAGS = 0x10000000;       // GetCalcFlags, IOffLineData::GetFlags
inline constexpr ULONG CHANNELCALC_DEPENDS = 0x40000000;     // GetDependency: the channel feeds the calculation
inline constexpr ULONG CHANNELCALC_EXPRESSION = 0x40000000;  // SetExpression, Recompute

struct IChannelCalc : public IUnknown {
    // Units (new reference) and output format of the computed channel; out flag 0.
    STDMETHOD(GetOutput)(LONG a, LONG_PTR ignored1, LONG_PTR ignored2, IPlexaUnits** units,
                         ChannelOutputFormat* format, LONG b, LONG* flag) PURE;
    // Takes a settings object of the calculation's own class. Answers 1 (S_FALSE) when nothing changed.
    STDMETHOD(ApplySettings)(IUnknown* settings, ULONG flags) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved5(LONG_PTR, LONG_PTR) { return E_NOTIMPL; }
    // A new settings object with the calculation's settings (one reference).
    STDMETHOD(GetSettings)(IUnknown** settings) PURE;
    STDMETHOD(GetCalcFlags)(ULONG* flags) PURE;
    STDMETHOD(Reserved8)(LONG_PTR value, LONG* out) PURE;
    // The channel title (new reference).
    STDMETHOD(GetTitle)(LONG_PTR ignored, KVT::IKVTString** title) PURE;
    STDMETHOD(Reserved10)(LONG_PTR value) PURE;
    // Slot 11 is the objects' deleting destructor; the host never calls it.
};

// The host object's face to the module's calculation.
struct IChannelCalcHost : public IUnknown {
    // The pair that maps channel values to the 16-bit counts of the calibration.
    STDMETHOD(SetOutputRange)(LONG value1, LONG value2, const double* pair) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    // The expression the host evaluates for the channel; flags CHANNELCALC_EXPRESSION.
    STDMETHOD(SetExpression)(KVT::IKVTString* expression, ULONG flags) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    // The host calculation (an IHostCalculation) that evaluates the expression for channel in context.
    STDMETHOD(Compute)(IUnknown* classObject, LONG channel, LONG value, IUnknown* context,
                       IUnknown* calculation) PURE;
};

// Reading a computed channel offline.
struct IOffLineData : public IUnknown {
    // A new stream of the channel's samples in the block (float channel values, one per sample).
    STDMETHOD(OpenBlock)(LONG block, ISampleStream** samples) PURE;
    // Samples of the block.
    STDMETHOD(GetBlockLength)(LONG block, LONG* count) PURE;
    // The output units object (new reference).
    STDMETHOD(GetUnits)(LONG_PTR value1, LONG_PTR value2, LONG_PTR value3, IPlexaUnits** units) PURE;
    // CHANNELCALC_DEPENDS when the calculation depends on channel for kind.
    STDMETHOD(GetDependency)(LONG channel, ULONG kind, LONG_PTR value1, LONG_PTR value2, ULONG* dependency) PURE;
    STDMETHOD(GetFlags)(ULONG* flags) PURE;
    STDMETHOD(Reserved8)(LONG_PTR value, LONG* out) PURE;
    virtual HRESULT STDMETHODCALLTYPE OffLineReserved9(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE OffLineReserved10(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE OffLineReserved11(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE OffLineReserved12(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) { return E_NOTIMPL; }
};

// The host's hold on a computed channel (answered by the host object inside a module's calculation).
struct IChannelCalcHolder : public IUnknown {
    // The expression last set (new reference; empty before the first).
    STDMETHOD(GetExpression)(KVT::IKVTString** expression) PURE;
    // The output-range pair last set (two doubles).
    STDMETHOD(GetOutputRange)(double* pair) PURE;
    // The type id of the calculation class the computed channel was made by (this host's slot); S_FALSE and 0
    // before the calculation computed.
    STDMETHOD(GetCalculationClassId)(HostId* classId) PURE;
};

// A persisted settings object.
struct IPersistObject : public IUnknown {
    STDMETHOD(Load)(IBinInStream* stream) PURE;
    STDMETHOD(Save)(IBinOutStream* stream) PURE;
    STDMETHOD(GetClassId)(HostId* classId) PURE;
    // Slot 6 is the deleting destructor.
};

// The class object of a module's channel calculations. Slots 3 to 6 are IHFWClassObject's.
struct ICalculationClass : public IHFWClassObject {
    STDMETHOD(GetNameString)(KVT::IKVTString** name) PURE;
    STDMETHOD(GetDescription)(KVT::IKVTString** description) PURE;
    STDMETHOD(GetValue)(LONG* value) PURE;
    // Shows the settings dialog; 0 with new settings, 1 when cancelled or refused.
    STDMETHOD(ShowSettingsDialog)(IUnknown* oldSettings, IUnknown* application, IUnknown* dataDocument,
                                  IUnknown** newSettings, LONG channel) PURE;
    // A new calculation for channel in context (IChannelCalcHolder); E_FAIL without a context.
    STDMETHOD(CreateInstance)(LONG channel, LONG value, IUnknown* context, IUnknown** calculation) PURE;
};

// The class object of persisted objects. Slots 3 to 6 are IHFWClassObject's.
struct IGenericClassObject : public IHFWClassObject {
    STDMETHOD(CreateInstance)(LONG_PTR ignored, REFIID iid, void** object) PURE;
};

struct IPersistClassObject : public IGenericClassObject {
    // A new object read from stream (answered even when the read fails).
    STDMETHOD(Load)(LONG_PTR ignored, IBinInStream* stream, IPersistObject** object) PURE;
};

// Interface ids for the COM helper templates of the core.
KVT_INTERFACE_ID(IHostCalcClass, IID_IHostCalcClass);
KVT_INTERFACE_ID(IHostCalculation, IID_IHostCalculation);
KVT_INTERFACE_ID(IHostCalcErrorInfo, IID_IHostCalcErrorInfo);
KVT_INTERFACE_ID(IChannelCalc, IID_IChannelCalc);
KVT_INTERFACE_ID(IChannelCalcHost, IID_IChannelCalcHost);
KVT_INTERFACE_ID(IOffLineData, IID_IOffLineData);
KVT_INTERFACE_ID(IChannelCalcHolder, IID_IChannelCalcHolder);
KVT_INTERFACE_ID(IPersistObject, IID_IPersistObject);
KVT_INTERFACE_ID(ICalculationClass, IID_ICalculationClass);
KVT_INTERFACE_ID(IPersistClassObject, IID_IPersistClassObject);
KVT_INTERFACE_ID(IGenericClassObject, IID_IGenericClassObject);
