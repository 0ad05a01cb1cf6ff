// The "ECGEvents" event enumeration: one event per averaged beat of the analysed recording, at the
// average's first beat, with the value of one parameter kind. The host's calculations read it block by
// block (offline, or online while a block is being recorded: an open average and all after it wait
// until it closes).
#pragma once

#include "analysis/BeatAnalyser.h"
#include "analysis/CalcEnumEventBase.h"
#include "analysis/ParameterKinds.h"
#include "core/COMPtr.h"
#include "core/String.h"
#include "hostframework/CalcClassRecord.h"

class ECGEventEnum : public CalcEnums::CalcEnumEventBase {
public:
    // The analyser is the recording's child data, reached through the source's data document.
    ECGEventEnum(IUnknown* source, IHFWClassObject* classObject);

    // ICalcEnum
    // Reads one unsigned number (classic locale) as the kind; an unreadable text gives kind 1.
    STDMETHODIMP ParseParameters(LPCOLESTR text, ULONG* flags) override;
    STDMETHODIMP FormatParameters(KVT::IKVTString** text) override;
    // E_OUTOFMEMORY (and null) when no copy can be made.
    STDMETHODIMP Clone(LONG_PTR ignored, ICalcEnum** copy) override;
    STDMETHODIMP Begin(LONG block, LONG inputCount, IUnknown* const* inputs, IUnknown* context,
                       double sampleInterval, LONG online) override;
    STDMETHODIMP Seek(LONG position) override;
    STDMETHODIMP End() override;
    STDMETHODIMP GetSampleInterval(double* sampleInterval, IUnknown** context) override;
    // E_NOTIMPL.
    STDMETHODIMP IsComplete(VARIANT_BOOL* complete) override;

    // IEnumEventEx
    // Writes nothing into a buffer smaller than one event (E_INVALIDARG).
    STDMETHODIMP Next(LONG bufferBytes, LONG end, void* buffer, LONG* count, LONG* last) override;
    STDMETHODIMP Skip(LONG mode, LONG position, LONG lower, LONG upper) override;
    STDMETHODIMP GetPosition(LONG* position) override;
    STDMETHODIMP Clone(IEnumEventEx** copy) override;
    STDMETHODIMP Reserved10(LONG* value) override;

    // Last of Next when the block's events are exhausted or cannot come.
    static constexpr LONG NoMoreEvents = 2147483647;

    uint32_t Kind() const noexcept { return kind_; }
    int32_t Current() const noexcept { return current_; }
    bool Online() const noexcept { return online_; }
    BeatAnalyser* Analyser() const noexcept { return analyser_.Get(); }

    // The class-object hooks (CalcEnumNumericParamsClass<ECGEventEnum>).
    static CalcClassRecord& ClassRecord();
    static const wchar_t* ClassName() { return L"ECGEventEnum"; }
    static const wchar_t* ClassDescription() { return L"Enumerates ECG Events eg. QT interval etc."; }
    static const wchar_t* FunctionName() { return L"ECGEvents"; }
    static const wchar_t* ParameterName() { return L"ECG Parameter"; }
    static double ParameterUpper() { return 20.0; }
    static double ParameterLower() { return 0.0; }
    static ULONG FunctionInfoFlags() { return 0x40000000; }

protected:
    ECGEventEnum(const ECGEventEnum& other) = default;
    ~ECGEventEnum() override = default;

private:
    int32_t FindAtTime(double position) const;
    void ChooseGetter();
    // The document's flags; false without an analyser or a document.
    bool DocumentAnalysesOnline() const;
    bool DocumentSampling() const;

    bool online_ = false;
    int32_t current_ = 0;
    int32_t block_ = -1;
    int32_t position_ = 0;
    double sampleInterval_ = 0.0;
    uint32_t kind_ = 1;
    ParameterKinds::Getter getter_ = &ParameterKinds::RRInterval;
    KVT::COMPtr<BeatAnalyser> analyser_; // counted: the document may drop its analyser first
};
