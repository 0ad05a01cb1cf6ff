// The host's command owner of one document or view class: the host runs the class's commands through it.
// Commands go to the class's command handler; without one they come back unhandled (S_FALSE).
// The handler and class object are kept without references: the class owns this object.
#pragma once

#include "host/framework/HostObject.h"
#include "platform/hostsdk/Events.h"

class CommandOwner final : public HostObject<IHFWCommandHandler> {
public:
    explicit CommandOwner(const GUID& classGuid) : classGuid_(classGuid) {}

    STDMETHODIMP Execute(HostId commandId) override;
    STDMETHODIMP Update(HostId commandId, ICommandUI* state) override;
    STDMETHODIMP Dispatch(HostId commandId, LONG kind, LONG_PTR value1, LONG_PTR value2) override;

    void Bind(IHFWCommandHandler* handler, IUnknown* classObject) noexcept
    {
        handler_ = handler;
        classObject_ = classObject;
    }
    const GUID& ClassGuid() const noexcept { return classGuid_; }
    IHFWCommandHandler* Handler() const noexcept { return handler_; }
    IUnknown* ClassObject() const noexcept { return classObject_; }

private:
    ~CommandOwner() override = default;
    void* Find(REFIID iid) override;

    GUID classGuid_;
    IHFWCommandHandler* handler_ = nullptr;
    IUnknown* classObject_ = nullptr;
};
