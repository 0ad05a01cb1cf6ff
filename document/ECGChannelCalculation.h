// The module's channel calculation: a computed channel that plots one ECG parameter of the analysed
// recording. It computes nothing itself: the host object it aggregates evaluates the expression
// "eventinterp(ECGEvents(<kind>))" over the module's "ECGEvents" enumeration.
#pragma once

#include "analysis/BeatAnalyser.h"
#include "core/COMPtr.h"
#include "core/String.h"
#include "document/ChannelCalcBase.h"
#include "hostframework/CalcClassRecord.h"
#include "platform/hostsdk/CalcEnum.h"

class ECGChannelCalculation final : public ChannelCalcBase, public IOffLineData {
public:
    // The persisted settings: the channel (not stored) and the parameter kind.
    class Settings final : public IPersistObject {
    public:
        Settings(int32_t channel, int32_t type) noexcept : channel(channel), type(type) {}
        virtual ~Settings() = default;

        STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
        STDMETHODIMP_(ULONG) AddRef() override;
        STDMETHODIMP_(ULONG) Release() override;
        // Version (int32, 1) and type (int32). A version of 2 or more answers 0xA0048205 and leaves the
        // settings unchanged; otherwise the read's result.
        STDMETHODIMP Load(IBinInStream* stream) override;
        STDMETHODIMP Save(IBinOutStream* stream) override;
        // The settings class's type id.
        STDMETHODIMP GetClassId(HostId* classId) override;

        LONG refCount = 1;
        int32_t channel;
        int32_t type;
    };

    // The answer of Settings::Load for a stream of a newer version.
    static constexpr HRESULT NewerVersion = static_cast<HRESULT>(0xA0048205);

    ECGChannelCalculation(IUnknown* classObject, IUnknown* context, LONG channel, LONG value);

    // IUnknown of both parts: IOffLineData answers this calculation's own part.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ChannelCalcBase::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return ChannelCalcBase::Release(); }

    // IChannelCalc
    STDMETHODIMP GetOutput(LONG a, LONG_PTR, LONG_PTR, IPlexaUnits** units, ChannelOutputFormat* format, LONG b,
                           LONG* flag) override;
    // E_INVALIDARG for a settings object of another class; S_FALSE when nothing changed.
    STDMETHODIMP ApplySettings(IUnknown* settings, ULONG flags) override;
    STDMETHODIMP GetSettings(IUnknown** settings) override;
    STDMETHODIMP GetCalcFlags(ULONG* flags) override;
    STDMETHODIMP Reserved8(LONG_PTR value, LONG* out) override;
    STDMETHODIMP GetTitle(LONG_PTR ignored, KVT::IKVTString** title) override;

    // IOffLineData: the reading slots go to the host object.
    STDMETHODIMP OpenBlock(LONG block, ISampleStream** samples) override;
    STDMETHODIMP GetBlockLength(LONG block, LONG* count) override;
    STDMETHODIMP GetUnits(LONG_PTR, LONG_PTR, LONG_PTR, IPlexaUnits** units) override;
    STDMETHODIMP GetDependency(LONG channel, ULONG kind, LONG_PTR, LONG_PTR, ULONG* dependency) override;
    STDMETHODIMP GetFlags(ULONG* flags) override;
    STDMETHODIMP OffLineReserved9(LONG_PTR a, LONG_PTR b, LONG_PTR c, LONG_PTR d) override;
    STDMETHODIMP OffLineReserved10(LONG_PTR a, LONG_PTR b, LONG_PTR c, LONG_PTR d) override;
    STDMETHODIMP OffLineReserved11(LONG_PTR a, LONG_PTR b, LONG_PTR c, LONG_PTR d) override;
    STDMETHODIMP OffLineReserved12(LONG_PTR a, LONG_PTR b, LONG_PTR c, LONG_PTR d) override;

    // "Cardivue, <parameter name>".
    static KVT::String GetParameterName(const Settings& settings);
    // "eventinterp(ECGEvents(<type as unsigned>))".
    static KVT::String GetExpression(const Settings& settings);
    // The name of a parameter kind code; "Unknown parameter" for a code without one.
    static KVT::String ParameterKindName(int32_t type);

    // The settings dialog over a copy of oldSettings (a new record of channel and RR interval when it is
    // none): S_OK with the edited copy in newSettings (one reference), S_FALSE with null when cancelled or
    // when channel is the one the recording's ECG document analyses (refused in a message box).
    static HRESULT ShowSettingsDialog(IUnknown* oldSettings, IUnknown* application, IUnknown* dataDocument,
                                      IUnknown** newSettings, LONG channel);

    // The class-object hooks (CalcClass<ECGChannelCalculation>).
    static CalcClassRecord& ClassRecord();
    // The host type id of the calculation class, cached.
    static HostId GetChannelCalcTypeId();
    static CalcClassRecord& SettingsRecord();
    static KVT::String ClassName();

    const Settings& CurrentSettings() const noexcept { return settings_; }
    BeatAnalyser* Analyser() const noexcept { return analyser_.Get(); }

private:
    ~ECGChannelCalculation() override = default;
    IOffLineData* InnerOffLine() const noexcept { return innerOffline_; }

    Settings settings_;
    IPlexaDataDocument* dataDocument_ = nullptr;
    IOffLineData* innerOffline_ = nullptr;
    KVT::COMPtr<BeatAnalyser> analyser_; // counted: the document may drop its analyser first
};

// The static class objects (document/CalcClassObjects.cpp).
ICalculationClass* GetECGChannelCalculationClass();
IPersistClassObject* GetECGChannelCalculationSettingsClass();
ICalcEnumClass2* GetECGEventEnumClass();
