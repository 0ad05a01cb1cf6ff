/*
 * Plots one parameter of an ECG analysis as a channel, leaving the arithmetic to an aggregated
 * host calculation. ShowSettingsDialog edits a copy of the settings; ApplySettings takes such an
 * object, sets units and range, stores the values, passes the matching expression to the inner
 * calculation and asks the context to recompute. Block reads then go through innerOffline_, which
 * the constructor looks up once, so they fail when that lookup found nothing. The analyser found
 * there too supplies the amplitude units and the channel that GetDependency compares with.
 */
#include "document/ECGChannelCalculation.h"

#include "core/BinStreamInterfaces.h"
#include "core/OFormatStream.h"
#include "document/ECGDoc.h"
#include "hostframework/HostId.h"
#include "hostframework/HostServices.h"
#include "platform/win32/Library.h"
#include "platform/win32/MessageBox.h"
#include "views/ECGChannelCalculationDialog.h"

#include <new>
#include <string>

namespace {

// The GUID the calculation and its settings class make their type ids from.
constexpr GUID ECGChannelCalculationGUID = "{021FD5CB-630C-4205-9931-F0639D9283D5}"_guid;
constexpr GUID CalculationCategory = "{5388E470-F2ED-11D2-809C-00A0C9E26433}"_guid;
constexpr GUID SettingsCategory = "{E058F3B0-DCE3-11D3-80E8-00A0C9E26433}"_guid;

// Save writes this first, and it is the highest version Load accepts, so a changed stream layout
// needs a higher number here.
constexpr int32_t SettingsVersion = 1;

KVT::String ModuleString(UINT id) { return KVT::String(platform::ThisModuleHandle(), id, true); }

// Kinds that take units and range from the analysed channel in ApplySettings. A new kind measured
// in channel units must be listed here, or it would be shown in seconds on a scale of 0 to 1.
bool IsAmplitude(int32_t type)
{
    switch (type) {
    case 5: case 6: case 7: case 12: case 16: case 17:
        return true;
    default:
        return false;
    }
}

} // namespace

// --- Settings ---

STDMETHODIMP ECGChannelCalculation::Settings::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    // Both ids get the same pointer, which keeps the COM rule that IUnknown queries on one object
    // give one identity.
    if (iid == IID_IUnknown || iid == IID_IPersistObject) {
        *out = static_cast<IPersistObject*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) ECGChannelCalculation::Settings::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&refCount));
}

STDMETHODIMP_(ULONG) ECGChannelCalculation::Settings::Release()
{
    // The count is kept in a local because refCount is gone after the delete. The settings_ member
    // of the calculation is held by value, so it must not be handed out as an interface: a final
    // Release would delete part of another object.
    const LONG count = InterlockedDecrement(&refCount);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

STDMETHODIMP ECGChannelCalculation::Settings::Load(IBinInStream* stream)
{
    if (stream == nullptr)
        return E_POINTER;
    LONG version = 0;
    if (const HRESULT hr = stream->ReadLong(&version); FAILED(hr))
        return hr;
    // Compared as unsigned, so a negative version is refused too: -1 becomes 4294967295, which is
    // above 1. Versions 0 and 1 both go on to the type.
    if (static_cast<ULONG>(version) > static_cast<ULONG>(SettingsVersion))
        return NewerVersion;
    LONG read = 0;
    const HRESULT hr = stream->ReadLong(&read);
    // A failed read keeps the former type, and the channel stays as the constructor set it.
    if (SUCCEEDED(hr))
        type = static_cast<int32_t>(read);
    return hr;
}

STDMETHODIMP ECGChannelCalculation::Settings::Save(IBinOutStream* stream)
{
    if (stream == nullptr)
        return E_POINTER;
    if (const HRESULT hr = stream->WriteLong(SettingsVersion); FAILED(hr))
        return hr;
    return stream->WriteLong(type);
}

STDMETHODIMP ECGChannelCalculation::Settings::GetClassId(HostId* classId)
{
    if (classId == nullptr)
        return E_POINTER;
    *classId = SettingsRecord().TypeId();
    // An id of 0 means failure, though the 0 has already been written to classId.
    return *classId != 0 ? S_OK : E_FAIL;
}

// --- Class hooks ---

CalcClassRecord& ECGChannelCalculation::ClassRecord()
{
    // Both records share one GUID; the third value, 0 here and 1 in SettingsRecord, keeps the
    // calculation's type id apart from that of its settings.
    static CalcClassRecord record{0, &ECGChannelCalculationGUID, 0, &CalculationCategory};
    return record;
}

CalcClassRecord& ECGChannelCalculation::SettingsRecord()
{
    static CalcClassRecord record{0, &ECGChannelCalculationGUID, 1, &SettingsCategory};
    return record;
}

KVT::String ECGChannelCalculation::ClassName()
{
    // Loaded on first use: resources are not for static initialisers.
    static const KVT::String name = ModuleString(158);
    return name;
}

HostId ECGChannelCalculation::GetChannelCalcTypeId() { return ClassRecord().TypeId(); }

HRESULT ECGChannelCalculation::ShowSettingsDialog(IUnknown* oldSettings, IUnknown* application,
                                                  IUnknown* dataDocument, IUnknown** newSettings, LONG channel)
{
    if (newSettings == nullptr)
        return E_POINTER;
    *newSettings = nullptr;
    // The dialog works on a fresh object, so cancelling leaves oldSettings untouched. Attach takes
    // over the count of 1 that a new Settings starts with. Null or an object of another class
    // gives kind 1 on the given channel.
    KVT::COMPtr<Settings> working;
    if (const auto* old = dynamic_cast<const Settings*>(oldSettings))
        working.Attach(new Settings(old->channel, old->type));
    else
        working.Attach(new Settings(channel, 1));

    KVT::COMPtr<IHostApplication> host = KVT::QueryAs<IHostApplication>(application, IID_IHostApplication);
    HWND mainWindow = nullptr;
    if (host)
        host->GetMainWindow(&mainWindow);

    // The analysed channel itself cannot be computed from its own analysis.
    if (auto document = KVT::QueryAs<IHostDocument>(dataDocument, IID_IHostDocument)) {
        KVT::COMPtr<IUnknown> child;
        if (SUCCEEDED(document->GetChildDocument(GetECGDocTypeId() << 16, 0, child.ReleaseAndGetAddressOf())) &&
            child) {
            // The child arrives as a plain IUnknown, so it is asked for the document interface and
            // then cast to ECGDoc. If either step gives null, the check is passed over and the
            // dialog opens.
            auto identity = KVT::QueryAs<IECGDocInterface>(child.Get(), IID_IECGDocInterface);
            const auto* ecg = dynamic_cast<const ECGDoc*>(identity.Get());
            if (ecg != nullptr && ecg->AnalysisChannel() == channel) {
                MessageBoxW(mainWindow, ModuleString(173).c_str(), ModuleString(141).c_str(), MB_OK | MB_ICONERROR);
                return S_FALSE;
            }
        }
    }

    // Cancelling leaves newSettings null. Otherwise Detach moves the reference held by working to
    // the caller, where a plain Get would let it be released on return.
    if (!ECGChannelCalculationDialog::Run(mainWindow, channel, dataDocument, *working))
        return S_FALSE;
    *newSettings = working.Detach();
    return S_OK;
}

// --- Names and expression ---

KVT::String ECGChannelCalculation::ParameterKindName(int32_t type)
{
    struct Name {
        int32_t type;
        UINT id;
    };
    // The codes have gaps, so a position is not a code: kind 11 sits at index 7 with string 178.
    // The texts are loaded in this order, which lets one index serve both arrays. Kind 8 has no
    // entry and reaches the final return.
    static constexpr Name names[] = {{1, 130},  {2, 131},  {3, 132},  {4, 129},  {5, 133},
                                     {6, 134},  {7, 135},  {11, 178}, {12, 179}, {13, 181},
                                     {14, 182}, {15, 175}, {16, 190}, {17, 191}, {19, 202}};
    // Loaded once, on first use, for the life of the module.
    static const std::vector<KVT::String> texts = [] {
        std::vector<KVT::String> loaded;
        for (const Name& n : names)
            loaded.push_back(ModuleString(n.id));
        return loaded;
    }();
    for (size_t i = 0; i < std::size(names); ++i)
        if (names[i].type == type)
            return texts[i];
    return KVT::String(L"Unknown parameter");
}

KVT::String ECGChannelCalculation::GetParameterName(const Settings& settings)
{
    static const KVT::String format = ModuleString(169);
    KVT::OFormatStringStream stream(format);
    stream << ParameterKindName(settings.type);
    return stream.str();
}

KVT::String ECGChannelCalculation::GetExpression(const Settings& settings)
{
    // Kind 11 gives "eventinterp(ECGEvents(11))". The cast keeps a minus sign out of the
    // expression: -1 would be written as 4294967295.
    const std::wstring text =
        L"eventinterp(ECGEvents(" + std::to_wstring(static_cast<uint32_t>(settings.type)) + L"))";
    return KVT::String(text.c_str());
}

// --- The calculation ---

ECGChannelCalculation::ECGChannelCalculation(IUnknown* classObject, IUnknown* context, LONG channel, LONG value)
    : ChannelCalcBase(context, classObject, channel, value), settings_(channel, 1)
{
    if (context != nullptr) {
        void* document = nullptr;
        if (SUCCEEDED(context->QueryInterface(IID_IPlexaDataDocument, &document)) && document != nullptr) {
            dataDocument_ = static_cast<IPlexaDataDocument*>(document);
            dataDocument_->Release(); // not counted: the document outlives its calculations
        }
    }
    if (IPlexaChannelContainer* container = Context()) {
        IPlexaDataChildData* child = nullptr;
        // Only S_OK counts as found. A child of another class makes the cast give null and leaves
        // analyser_ empty, which its users test for. The Release drops the reference the lookup
        // returned.
        if (container->FindChildData(0, GetAnalyserChildDataKey(), &child) == S_OK && child != nullptr) {
            analyser_ = KVT::COMPtr<BeatAnalyser>(dynamic_cast<BeatAnalyser*>(child));
            child->Release();
        }
    }
    // The inner object is asked directly, because this class's own QueryInterface answers
    // IOffLineData with itself. The stored pointer is uncounted after the Release and must not be
    // released again.
    if (inner_) {
        void* offline = nullptr;
        if (SUCCEEDED(inner_->QueryInterface(IID_IOffLineData, &offline)) && offline != nullptr) {
            innerOffline_ = static_cast<IOffLineData*>(offline);
            ChannelCalcBase::Release(); // an aggregated interface counts on this object
        }
    }
}

STDMETHODIMP ECGChannelCalculation::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    if (iid == IID_IOffLineData) {
        *out = static_cast<IOffLineData*>(this);
        AddRef();
        return S_OK;
    }
    return ChannelCalcBase::QueryInterface(iid, out);
}

STDMETHODIMP ECGChannelCalculation::GetOutput(LONG a, LONG_PTR, LONG_PTR, IPlexaUnits** units,
                                              ChannelOutputFormat* format, LONG b, LONG* flag)
{
    // Each output is optional, and those given are filled even when the call ends in E_FAIL for
    // want of a source link. The units carry a reference for the caller but can be null, for
    // instance after a failed CreateUnits.
    if (units != nullptr) {
        *units = outputUnits_.Get();
        if (*units != nullptr)
            (*units)->AddRef();
    }
    if (format != nullptr)
        *format = ChannelOutputFormat{{1, 0, 1, 0}, 0.0};
    if (flag != nullptr)
        *flag = 0;
    return SourceLink() != nullptr ? SourceLink()->QueryOutput(0, a, b) : E_FAIL;
}

STDMETHODIMP ECGChannelCalculation::ApplySettings(IUnknown* settingsObject, ULONG flags)
{
    auto* settings = dynamic_cast<Settings*>(settingsObject);
    if (settings == nullptr)
        return E_INVALIDARG;
    // With a nonzero low 16 bits the call computes and carries on even if the settings are equal.
    // With those bits clear, as in 0x10000, equal settings return S_FALSE before anything changes.
    if ((flags & 0xFFFF) != 0)
        static_cast<void>(Compute(GetChannelCalcInterfaceKey()));
    else if (settings->channel == settings_.channel && settings->type == settings_.type)
        return S_FALSE;

    // The default is seconds from 0 to 1. For an amplitude kind, a channel range of -5 to 5 mV
    // gives top 5, bottom -5 and the unit mV. Kind 11 replaces only the unit.
    KVT::String unitText(L"s");
    float top = 1.0f;
    float bottom = 0.0f;
    if (IsAmplitude(settings->type) && analyser_) {
        const ChannelInfo info = analyser_->GetChannelInfo();
        unitText = info.units;
        top = static_cast<float>(info.rangeMax);
        bottom = static_cast<float>(info.rangeMin);
    } else if (settings->type == 11) {
        unitText = L"BPM";
    }
    double pair[2] = {0.0, 0.0};
    SetOutputRange(pair, top, bottom);
    // The old units go first, so a failed CreateUnits leaves none rather than those of the
    // previous kind.
    outputUnits_.Reset();
    if (IPlexaChannelContainer* context = Context()) {
        IPlexaUnits* units = nullptr;
        if (SUCCEEDED(context->CreateUnits(&calibration_, unitText.c_str(), 0, 0, &units)))
            outputUnits_.Attach(units);
    }
    if (innerCalc_ != nullptr)
        innerCalc_->SetOutputRange(0, 0, pair);
    // The fields are copied singly because assigning the whole object would overwrite refCount as
    // well. They must be set before GetExpression reads them, and Recompute comes last so that it
    // runs with the new expression.
    settings_.channel = settings->channel;
    settings_.type = settings->type;
    if (innerCalc_ != nullptr)
        innerCalc_->SetExpression(GetExpression(settings_).GetInterface(), CHANNELCALC_EXPRESSION);
    // Without a context the new settings stay stored, although the call reports failure.
    if (Context() == nullptr)
        return E_FAIL;
    return Context()->Recompute(channel_, value_, CHANNELCALC_EXPRESSION, innerOffline_);
}

STDMETHODIMP ECGChannelCalculation::GetSettings(IUnknown** settings)
{
    if (settings == nullptr)
        return E_POINTER;
    // The caller owns this copy, so edits to it reach the calculation only through ApplySettings.
    // The nothrow form turns a failed allocation into a null pointer and E_OUTOFMEMORY instead of
    // an exception crossing the COM boundary.
    auto* copy = new (std::nothrow) Settings(settings_.channel, settings_.type);
    *settings = static_cast<IPersistObject*>(copy);
    return copy != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP ECGChannelCalculation::GetCalcFlags(ULONG* flags)
{
    if (flags == nullptr)
        return E_POINTER;
    *flags = CHANNELCALC_FLAGS;
    return S_OK;
}

STDMETHODIMP ECGChannelCalculation::Reserved8(LONG_PTR, LONG* out)
{
    if (out != nullptr)
        *out = 0;
    return E_NOTIMPL;
}

STDMETHODIMP ECGChannelCalculation::GetTitle(LONG_PTR, KVT::IKVTString** title)
{
    if (title == nullptr)
        return E_POINTER;
    *title = GetParameterName(settings_).NewReference();
    return S_OK;
}

STDMETHODIMP ECGChannelCalculation::OpenBlock(LONG block, ISampleStream** samples)
{
    // The output is cleared before failing, so the caller is not left with a stale pointer;
    // GetBlockLength does the same with a count of 0.
    if (innerOffline_ == nullptr) {
        if (samples != nullptr)
            *samples = nullptr;
        return E_FAIL;
    }
    return innerOffline_->OpenBlock(block, samples);
}

STDMETHODIMP ECGChannelCalculation::GetBlockLength(LONG block, LONG* count)
{
    if (innerOffline_ == nullptr) {
        if (count != nullptr)
            *count = 0;
        return E_FAIL;
    }
    return innerOffline_->GetBlockLength(block, count);
}

// The four slots differ only in name: arguments pass through unchanged and the inner result comes
// back, or E_FAIL without inner data.
#define ECGCALC_FORWARD(slot)                                                                               \
    STDMETHODIMP ECGChannelCalculation::slot(LONG_PTR a, LONG_PTR b, LONG_PTR c, LONG_PTR d)              \
    {                                                                                                       \
        return innerOffline_ != nullptr ? innerOffline_->slot(a, b, c, d) : E_FAIL;                         \
    }
ECGCALC_FORWARD(OffLineReserved9)
ECGCALC_FORWARD(OffLineReserved10)
ECGCALC_FORWARD(OffLineReserved11)
ECGCALC_FORWARD(OffLineReserved12)
#undef ECGCALC_FORWARD

STDMETHODIMP ECGChannelCalculation::GetUnits(LONG_PTR, LONG_PTR, LONG_PTR, IPlexaUnits** units)
{
    if (units == nullptr)
        return E_POINTER;
    *units = outputUnits_.Get();
    // No units is still S_OK, so a caller has to test the pointer.
    if (*units != nullptr)
        (*units)->AddRef();
    return S_OK;
}

STDMETHODIMP ECGChannelCalculation::GetDependency(LONG channel, ULONG kind, LONG_PTR, LONG_PTR, ULONG* dependency)
{
    if (dependency == nullptr)
        return E_POINTER;
    *dependency = 0;
    // Only the low byte of kind matters, so 0x102 counts as 2. This object can hold the analyser
    // longer than the document lives, and ECGDoc then passes null to SetDocument; a null document
    // leaves the answer at 0.
    if (analyser_ && (kind & 0xFF) == 2) {
        const auto* document = dynamic_cast<const ECGDoc*>(analyser_->Document());
        if (document != nullptr && channel == document->AnalysisChannel())
            *dependency = CHANNELCALC_DEPENDS;
    }
    return S_OK;
}

STDMETHODIMP ECGChannelCalculation::GetFlags(ULONG* flags) { return GetCalcFlags(flags); }
