// The base of the module's channel calculations: it aggregates the host's channel-calculation host object,
// which does the computing and answers for the calculation everything the calculation does not answer
// itself, and keeps the computed channel's calibration.
#pragma once

#include "core/COMPtr.h"
#include "platform/hostsdk/Calc.h"
#include "platform/hostsdk/DataDocument.h"

#include <cmath>

// (host class set << 16) + 17, computed once.
HostId GetChannelCalcHostObjectId();

// Calibration of the computed channel as the host receives it: a channel value is (count + offset) x gain
// for 16-bit counts from -32000 to +32000.
using OutputCalibration = PlexaCalibrationRecord;

class ChannelCalcBase : public IChannelCalc {
public:
    ChannelCalcBase(const ChannelCalcBase&) = delete;
    ChannelCalcBase& operator=(const ChannelCalcBase&) = delete;

    // IUnknown and IChannelCalc answer the calculation; any other id goes to the host object.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // Out 0, E_NOTIMPL.
    STDMETHODIMP GetTitle(LONG_PTR ignored, KVT::IKVTString** title) override;
    // S_OK.
    STDMETHODIMP Reserved10(LONG_PTR value) override;

    // Asks the host calculation class filed under key for a new calculation on the source and hands it to
    // the host object. E_FAIL without a class object or a host object.
    HRESULT Compute(HostId key);

    // Sets the calibration so that counts +32000 and -32000 read as top and bottom and fills pair (the
    // host's mapping from values to counts). A zero or non-finite span is replaced so that the result stays
    // finite: a zero span (an uncalibrated channel) by a unit span.
    void SetOutputRange(double pair[2], float top, float bottom);

    const OutputCalibration& Calibration() const noexcept { return calibration_; }
    IUnknown* InnerObject() const noexcept { return inner_.Get(); }
    IChannelCalcHost* InnerCalculation() const noexcept { return innerCalc_; }
    LONG Channel() const noexcept { return channel_; }
    LONG CreationValue() const noexcept { return value_; }
    HostId LastKey() const noexcept { return lastKey_; }

protected:
    // context: the host's creation context (its IPlexaChannelContainer); classObject: this calculation's
    // class object. Neither is counted.
    ChannelCalcBase(IUnknown* context, IUnknown* classObject, LONG channel, LONG value);
    virtual ~ChannelCalcBase();

    IPlexaChannelContainer* Context() const noexcept { return context_; }
    IPlexaChannelSettings* SourceLink() const noexcept { return sourceLink_; }

    LONG refCount_ = 1;
    KVT::COMPtr<IUnknown> inner_;
    IChannelCalcHost* innerCalc_ = nullptr;
    KVT::COMPtr<IUnknown> source_;
    IPlexaChannelSettings* sourceLink_ = nullptr;
    IPlexaChannelContainer* context_ = nullptr;
    IUnknown* classObject_;
    LONG channel_;
    LONG value_;
    OutputCalibration calibration_{1.0, 0.0, HUGE_VALF, -HUGE_VALF, 2, 1, 0};
    KVT::COMPtr<IPlexaUnits> outputUnits_;
    HostId lastKey_ = 0;
};
