/*
 * Builds a COM object by aggregation: the constructor asks the host's class registry for an inner
 * object with this one as its outer, and QueryInterface passes on to it the ids it does not answer
 * itself. Compute fetches a calculation class by key, has it make a calculation on the source
 * taken from the context, and gives that to the inner object. The constructor cannot report
 * failure; whatever it could not get stays null, and Compute tests for the inner interface before
 * it starts. SetOutputRange is independent of that path and changes just the calibration, the held
 * units and the caller's pair.
 */
#include "document/ChannelCalcBase.h"

#include "hostframework/HostId.h"
#include "hostframework/HostServices.h"

#include <cmath>
#include <limits>

// A host class set of 3 gives 3 x 65536 + 17 = 196625.
HostId GetChannelCalcHostObjectId()
{
    static const HostId id = (GetHostClassSetId() << 16) + 17;
    return id;
}

ChannelCalcBase::ChannelCalcBase(IUnknown* context, IUnknown* classObject, LONG channel, LONG value)
    : classObject_(classObject), channel_(channel), value_(value)
{
    if (context != nullptr) {
        void* container = nullptr;
        if (SUCCEEDED(context->QueryInterface(IID_IPlexaChannelContainer, &container)) && container != nullptr) {
            context_ = static_cast<IPlexaChannelContainer*>(container);
            context_->Release(); // the host's document outlives its calculations
            IPlexaChannelSettings* source = nullptr;
            if (SUCCEEDED(context_->GetSource(&source)) && source != nullptr) {
                source_.Attach(source);
                void* link = nullptr;
                if (SUCCEEDED(source->QueryInterface(IID_IPlexaChannelSettings, &link)) && link != nullptr) {
                    sourceLink_ = static_cast<IPlexaChannelSettings*>(link);
                    sourceLink_->Release(); // held through source_
                }
            }
        }
    }
    if (IClassRegistry* registry = GetClassRegistry()) {
        void* inner = nullptr;
        if (SUCCEEDED(registry->CreateInstance(GetChannelCalcHostObjectId(), static_cast<IChannelCalc*>(this),
                                               IID_IUnknown, &inner)) &&
            inner != nullptr) {
            inner_.Attach(static_cast<IUnknown*>(inner));
            void* calc = nullptr;
            if (SUCCEEDED(inner_->QueryInterface(IID_IChannelCalcHost, &calc)) && calc != nullptr) {
                innerCalc_ = static_cast<IChannelCalcHost*>(calc);
                // Without this release the object would hold a reference on itself and its count
                // could not reach 0.
                Release(); // an aggregated interface counts on this object
            }
        }
    }
}

ChannelCalcBase::~ChannelCalcBase()
{
    outputUnits_.Reset();
    // innerCalc_ is an uncounted pointer into the object inner_ holds, so it is cleared before
    // that object is let go.
    innerCalc_ = nullptr;
    inner_.Reset();
}

STDMETHODIMP ChannelCalcBase::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IChannelCalc) {
        *out = static_cast<IChannelCalc*>(this);
        AddRef();
        return S_OK;
    }
    // inner_ is still null while the constructor creates the host object, so a query for another
    // id at that time gets E_NOINTERFACE.
    if (inner_)
        return inner_->QueryInterface(iid, out);
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) ChannelCalcBase::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refCount_)); }

STDMETHODIMP_(ULONG) ChannelCalcBase::Release()
{
    const LONG count = InterlockedDecrement(&refCount_);
    if (count == 0) {
        refCount_ = 1; // releases made while the inner object goes must not come back here
        delete this;
    }
    // Uses the local count, since the members are gone after the delete.
    return static_cast<ULONG>(count);
}

STDMETHODIMP ChannelCalcBase::GetTitle(LONG_PTR, KVT::IKVTString** title)
{
    if (title != nullptr)
        *title = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP ChannelCalcBase::Reserved10(LONG_PTR) { return S_OK; }

HRESULT ChannelCalcBase::Compute(HostId key)
{
    // The key is kept even when the call then fails.
    lastKey_ = key;
    IClassRegistry* registry = GetClassRegistry();
    if (registry == nullptr || innerCalc_ == nullptr)
        return E_FAIL;
    void* found = nullptr;
    if (FAILED(registry->GetObject(key, IID_IHostCalcClass, &found)) || found == nullptr)
        return E_FAIL;
    KVT::COMPtr<IHostCalcClass> calcClass;
    calcClass.Attach(static_cast<IHostCalcClass*>(found));
    IHostCalculation* created = nullptr;
    const HRESULT made = calcClass->CreateCalculation(source_.Get(), &created);
    KVT::COMPtr<IHostCalculation> calculation;
    // Attached before the result is tested, so an object handed out along with a failure is still
    // released.
    calculation.Attach(created);
    if (FAILED(made))
        return made;
    return innerCalc_->Compute(classObject_, channel_, value_, context_, calculation.Get());
}

void ChannelCalcBase::SetOutputRange(double pair[2], float top, float bottom)
{
    outputUnits_.Reset();
    constexpr float limit = 1e24f;
    const auto clamp = [](float v) {
        // Written as a negated test so that NaN, which fails every comparison, also becomes the
        // limit.
        if (!(v <= limit))
            return limit;
        return v < -limit ? -limit : v;
    };
    const float a = clamp(top);
    const float b = clamp(bottom);
    float c = a - b;
    if (!std::isfinite(c))
        c = std::numeric_limits<float>::max();
    if (c == 0.0f)
        c = 1.0f; // an uncalibrated channel: a unit span rather than a division by zero
    double gain = static_cast<double>(c) / 64000.0;
    if (!std::isfinite(gain))
        gain = 3.4028234663852886e38;
    // Top 3 and bottom 1 give a span of 2, gain 0.00003125 and offset 64000, so count -32000 reads
    // (-32000 + 64000) x gain = 1 and +32000 reads 3. The pair is then 32000 and -2: count =
    // (value - 2) x 32000. With the unit span, bottom still reads as itself and top as bottom + 1.
    const double offset = 32000.0 + 64000.0 * static_cast<double>(b) / static_cast<double>(c);
    pair[0] = 1.0 / gain;
    pair[1] = -(gain * offset);
    calibration_.gain = gain;
    calibration_.offset = offset;
    calibration_.upperLimit = HUGE_VALF;
    calibration_.lowerLimit = -HUGE_VALF;
    calibration_.rangeState = 4;
    calibration_.value = 1;
    calibration_.flag = 0;
}
