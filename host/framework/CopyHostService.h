// The copy service (HostServiceId::CopyHost): told before every copy to the clipboard; it counts.
#pragma once

#include "host/framework/HostObject.h"
#include "platform/hostsdk/Services.h"

class CopyHostService final : public HostObject<ICopyHostService> {
public:
    STDMETHODIMP BeforeCopy(LONG value) override;

    // BeforeCopy calls since the last ClearCalls.
    ULONG Calls() const noexcept { return calls_; }
    void ClearCalls() noexcept { calls_ = 0; }

private:
    void* Find(REFIID iid) override;

    ULONG calls_ = 0;
};
