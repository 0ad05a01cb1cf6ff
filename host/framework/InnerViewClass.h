// The host's half of a module view class, made by the view-class service and aggregated by the class.
//
// It answers the view-class link (IHostViewClass) and a command handler that takes no command (commands
// routed to it first come back unhandled, S_FALSE). It counts Initialise calls, activations and commands.
#pragma once

#include "host/framework/InnerObject.h"
#include "platform/hostsdk/Events.h"
#include "platform/hostsdk/Views.h"

class InnerViewClass final : public InnerObject<IHostViewClass, IHFWCommandHandler> {
public:
    explicit InnerViewClass(IUnknown* outer);

    // IHostViewClass
    STDMETHODIMP ViewActivated(IUnknown* view) override;
    STDMETHODIMP Initialise() override;

    // IHFWCommandHandler
    STDMETHODIMP Execute(HostId commandId) override;
    STDMETHODIMP Update(HostId commandId, ICommandUI* state) override;
    STDMETHODIMP Dispatch(HostId commandId, LONG kind, LONG_PTR value1, LONG_PTR value2) override;

    ULONG InitialiseCount() const noexcept { return initialised_; }
    ULONG ActivationCount() const noexcept { return activations_; }
    ULONG CommandCount() const noexcept { return commands_; }
    // The live inner view class whose own IUnknown or outer is object; null when none is.
    static InnerViewClass* FromObject(const void* object);

private:
    ~InnerViewClass() override;
    void* Find(REFIID iid) override;

    ULONG initialised_ = 0;
    ULONG activations_ = 0;
    ULONG commands_ = 0;
};
