// The channel-calculation host object: the host's part of a module's channel calculation, filed in the
// class registry under host class set + 17 (ChannelCalcHostClass) and created aggregated inside the
// module's calculation, so that one object answers the module's and the host's interfaces.
//
// To the module it is IChannelCalcHost: it takes the output range, the expression and the host
// calculation (IHostCalculation) that evaluates it. To the host it is IChannelCalcHolder (what was set)
// and IOffLineData: a block of the computed channel is evaluated at once, the calculation begun on the
// block's channels with the data document as context, and handed out as a complete sample stream.
// IHostCalcErrorInfo tells why the last operation failed.
#pragma once

#include "core/COMPtr.h"
#include "platform/hostsdk/Calc.h"
#include "platform/hostsdk/DataDocument.h"

#include <string>

namespace hostcalc {

class ChannelCalcHost final : public IChannelCalcHost,
                              public IOffLineData,
                              public IChannelCalcHolder,
                              public IHostCalcErrorInfo {
public:
    // The class's slot number in the host class set.
    static constexpr HostId ClassNumber = 17;

    // outer: the object it lives in (null: it stands alone). The non-delegating IUnknown has one
    // reference for the creator.
    explicit ChannelCalcHost(IUnknown* outer);
    ChannelCalcHost(const ChannelCalcHost&) = delete;
    ChannelCalcHost& operator=(const ChannelCalcHost&) = delete;

    IUnknown* NonDelegatingUnknown() noexcept { return &inner_; }

    // IUnknown of every interface: the outer object's.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IChannelCalcHost
    STDMETHODIMP SetOutputRange(LONG value1, LONG value2, const double* pair) override;
    // Keeps the expression and gives it to the calculation when there is one (its answer).
    STDMETHODIMP SetExpression(KVT::IKVTString* expression, ULONG flags) override;
    // Keeps calculation (an IHostCalculation, E_INVALIDARG otherwise) and the data document of context
    // (not counted: it outlives its channels); the expression known so far goes to the calculation.
    STDMETHODIMP Compute(IUnknown* classObject, LONG channel, LONG value, IUnknown* context,
                         IUnknown* calculation) override;

    // IOffLineData
    // Evaluates the block: E_UNEXPECTED before Compute, the calculation's failure (with its text) else.
    STDMETHODIMP OpenBlock(LONG block, ISampleStream** samples) override;
    STDMETHODIMP GetBlockLength(LONG block, LONG* count) override;
    // The host object has no units of its own (the module's calculation has): null, E_NOTIMPL.
    STDMETHODIMP GetUnits(LONG_PTR value1, LONG_PTR value2, LONG_PTR value3, IPlexaUnits** units) override;
    // Out 0: the host object adds no dependency.
    STDMETHODIMP GetDependency(LONG channel, ULONG kind, LONG_PTR value1, LONG_PTR value2,
                               ULONG* dependency) override;
    STDMETHODIMP GetFlags(ULONG* flags) override;
    STDMETHODIMP Reserved8(LONG_PTR value, LONG* out) override;

    // IChannelCalcHolder
    STDMETHODIMP GetExpression(KVT::IKVTString** expression) override;
    STDMETHODIMP GetOutputRange(double* pair) override;
    STDMETHODIMP GetCalculationClassId(HostId* classId) override;

    // IHostCalcErrorInfo
    STDMETHODIMP GetErrorText(KVT::IKVTString** text) override;

    LONG Channel() const noexcept { return channel_; }

private:
    // The non-delegating IUnknown: it counts the object and answers its interfaces.
    struct Inner final : public IUnknown {
        explicit Inner(ChannelCalcHost& owner) : owner(owner) {}
        STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
        STDMETHODIMP_(ULONG) AddRef() override;
        STDMETHODIMP_(ULONG) Release() override;
        ChannelCalcHost& owner;
    };

    ~ChannelCalcHost() = default;

    HRESULT Fail(HRESULT code, std::string text);
    HRESULT Succeed(HRESULT code = S_OK);
    // The calculation's own text of its last failure, else fallback.
    std::string CalculationError(const std::string& fallback) const;
    HRESULT GiveExpression();

    Inner inner_{*this};
    LONG refCount_ = 1;
    IUnknown* outer_;
    KVT::COMPtr<IHostCalculation> calculation_;
    IPlexaDataDocument* document_ = nullptr;
    LONG channel_ = -1;
    std::wstring expression_;
    double pair_[2] = {1.0, 0.0};
    HostId classId_ = 0; // the calculation class's type id, from Compute
    std::string error_;
    std::string expressionError_; // why the calculation refused the expression; empty when accepted
};

// The class object of ChannelCalcHost: IHFWClassObject (type id host class set + 17) and IClassFactory.
class ChannelCalcHostClass final : public IHFWClassObject, public IClassFactory {
public:
    // Starts with one reference for the creator.
    explicit ChannelCalcHostClass(HostId typeId) : typeId_(typeId) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetTypeId(HostId* typeId) override;
    STDMETHODIMP GetCategory(const GUID** category) override;
    STDMETHODIMP GetName(BSTR* name) override;
    STDMETHODIMP IsCategory(const GUID* category) override;

    // A new host object inside outer, asked for iid (with an outer object only IUnknown may be asked).
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    STDMETHODIMP LockServer(BOOL lock) override;

private:
    ~ChannelCalcHostClass() = default;

    LONG refCount_ = 1;
    HostId typeId_;
};

} // namespace hostcalc
