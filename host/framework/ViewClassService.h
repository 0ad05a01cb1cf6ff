// The view-class service (HostServiceId::ViewClass): makes the host's inner object of each module view
// class (an InnerViewClass) and remembers every request.
#pragma once

#include "host/framework/HostObject.h"
#include "platform/hostsdk/Services.h"

#include <vector>

struct ViewClassServiceCall {
    const void* outer;
    const void* inner;
};

class ViewClassService final : public HostObject<IViewClassService> {
public:
    ViewClassService() = default;

    // *inner is the inner object's own IUnknown. An aggregating outer may ask only for IID_IUnknown
    // (CLASS_E_NOAGGREGATION otherwise); without an outer any interface of the inner object is answered.
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** inner) override;

    const std::vector<ViewClassServiceCall>& Calls() const noexcept { return calls_; }
    void ClearCalls() noexcept { calls_.clear(); }

private:
    ~ViewClassService() override = default;
    void* Find(REFIID iid) override;

    std::vector<ViewClassServiceCall> calls_;
};
