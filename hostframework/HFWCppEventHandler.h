// The module side of a window or view: an event-table owner with its own COM proxy for the host.
//
// The proxy is created with the handler and linked both ways; the handler holds the proxy's reference. When
// the handler goes it clears the link, so a host that still holds the proxy reaches nothing.
#pragma once

#include "hostframework/HFWEventHandlerBase.h"
#include "hostframework/HFWProxyEventHandler.h"

class HFWCppEventHandler : public HFWEventHandlerBase {
public:
    HFWCppEventHandler();
    ~HFWCppEventHandler() override;

    // Lookups on the handler's tables, as the host's calls on the proxy run them.
    HRESULT Execute(HostId commandId) { return ExecuteCommand(commandId); }
    HRESULT Update(HostId commandId, ICommandUI* state) { return UpdateCommand(commandId, state); }
    HRESULT Dispatch(HostId commandId, LONG kind, LONG_PTR value1, LONG_PTR value2)
    {
        return DispatchCommand(commandId, kind, value1, value2);
    }

    // The sender of the handler's messages: the proxy's, so that the proxy recognises them as the
    // handler's own. Its target is the root of the tree the proxy is in.
    HFWMessageSender& MessageSender() const noexcept { return proxy_->MessageSender(); }
    // Sends message into the proxy's tree with the handler as originator.
    HRESULT SendMessageToTree(IMessage* message) const { return proxy_->SendMessageToTree(message); }
    IMessageHandler* MessageHandler() const noexcept { return proxy_; }

    // The proxy the host is given (no new reference).
    HFWProxyEventHandler* Proxy() const noexcept { return proxy_; }
    IHFWCommandHandler* CommandHandler() const noexcept { return proxy_; }
    IObserver* Observer() const noexcept { return proxy_; }

private:
    HFWProxyEventHandler* proxy_;
};
