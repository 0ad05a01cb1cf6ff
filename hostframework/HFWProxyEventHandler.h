// The COM objects through which the host calls a module-side event handler.
//
// HFWProxyEventHandlerBase is what the host holds as the handler's IHFWCommandHandler, IObserver and
// IMessageHandler (a node of the host's message tree). It keeps
// a plain pointer back to the HFWEventHandlerBase it serves; the handler may go while the host still holds
// the proxy, and from the moment the link is cleared every call is a no-op that answers 0 (Subscribe
// answers 1). The proxy detaches itself from every subject when it is destroyed.
#pragma once

#include "core/CComObjectRoot.h"
#include "hostframework/HFWEventHandlerBase.h"
#include "hostframework/HFWMessageHandler.h"

class HFWCppEventHandler;

class HFWProxyEventHandlerBase : public IHFWCommandHandler, public IObserver, public HFWMessageHandler,
                                 public KVT::CComObjectRoot {
public:
    // One reference, owned by the creator.
    HFWProxyEventHandlerBase();

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IHFWCommandHandler
    STDMETHODIMP Execute(HostId commandId) override;
    STDMETHODIMP Update(HostId commandId, ICommandUI* state) override;
    STDMETHODIMP Dispatch(HostId commandId, LONG kind, LONG_PTR value1, LONG_PTR value2) override;

    // IObserver
    STDMETHODIMP Subscribe(ISubject* subject) override;
    STDMETHODIMP Notify(ISubject* source, HostId eventId, LONG_PTR value, const HFWParameterBlock* params) override;

    // IMessageHandler: a message this proxy's handler did not send itself (flag 0x08) goes to the handler's
    // tables, then to the sub-handlers. S_OK (not taken) once the handler has gone.
    STDMETHODIMP HandleMessage(IMessage* message) override;

    // The handler served, or null once it has gone.
    HFWEventHandlerBase* Handler() const noexcept { return handler_; }
    // Links the proxy to handler; null clears the link.
    void SetHandler(HFWEventHandlerBase* handler) noexcept { handler_ = handler; }

protected:
    ~HFWProxyEventHandlerBase() override;

private:
    HFWEventHandlerBase* handler_ = nullptr;
};

// The proxy of an HFWCppEventHandler.
class HFWProxyEventHandler final : public HFWProxyEventHandlerBase {
public:
    HFWProxyEventHandler() = default;

    // Links the proxy to its handler (null: the handler has gone).
    void Connect(HFWCppEventHandler* handler);
    HFWCppEventHandler* CppHandler() const noexcept { return cppHandler_; }

private:
    HFWCppEventHandler* cppHandler_ = nullptr;
};
