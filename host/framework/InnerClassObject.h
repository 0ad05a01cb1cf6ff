// The host's half of a module document class or view class, aggregated by the module's class object.
//
// It answers the class link interface and takes no command: commands routed to it first come back
// unhandled (S_FALSE), so they reach the class's own table. Commands asked of it are counted.
#pragma once

#include "platform/hostsdk/Guids.h"
#include "platform/hostsdk/Services.h"
#include "host/framework/InnerObject.h"
#include "platform/hostsdk/Events.h"

class InnerClassObject final : public InnerObject<IHostDocumentClass, IHFWCommandHandler> {
public:
    InnerClassObject(IUnknown* outer, LONG innerFlag) : InnerObject(outer), innerFlag_(innerFlag) {}

    STDMETHODIMP Execute(HostId commandId) override;
    STDMETHODIMP Update(HostId commandId, ICommandUI* state) override;
    STDMETHODIMP Dispatch(HostId commandId, LONG kind, LONG_PTR value1, LONG_PTR value2) override;

    LONG InnerFlag() const noexcept { return innerFlag_; }
    ULONG CommandCount() const noexcept { return commands_; }

private:
    ~InnerClassObject() override = default;
    void* Find(REFIID iid) override;

    LONG innerFlag_;
    ULONG commands_ = 0;
};
