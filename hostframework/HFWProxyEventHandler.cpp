/*
 * Passes the host's command, observer and message calls on to the handler behind handler_, which
 * is not owned and may be null. Each entry point tests the link first, so a proxy that outlives
 * its handler stays callable. Messages take one step more: what the handler's tables leave goes to
 * the sub-handlers of the tree node.
 */
#include "hostframework/HFWProxyEventHandler.h"

#include "hostframework/HFWCppEventHandler.h"
#include "hostframework/HostServices.h"

HFWProxyEventHandlerBase::HFWProxyEventHandlerBase() : KVT::CComObjectRoot(1) {}

HFWProxyEventHandlerBase::~HFWProxyEventHandlerBase()
{
    // The link is cleared first, so a call that arrives while the registry detaches the proxy no
    // longer reaches the handler.
    handler_ = nullptr;
    if (ISubjectRegistry* registry = GetSubjectRegistry())
        registry->DetachObserver(static_cast<IObserver*>(this));
}

STDMETHODIMP HFWProxyEventHandlerBase::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    // Several bases bring their own IUnknown. COM identity needs the same pointer for every
    // IUnknown query, so it is always the one of IHFWCommandHandler.
    if (iid == IID_IUnknown || iid == IID_IHFWCommandHandler)
        *out = static_cast<IHFWCommandHandler*>(this);
    else if (iid == IID_IObserver)
        *out = static_cast<IObserver*>(this);
    else if (iid == IID_IMessageHandler)
        *out = static_cast<IMessageHandler*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) HFWProxyEventHandlerBase::AddRef() { return AddRefCount(); }

STDMETHODIMP_(ULONG) HFWProxyEventHandlerBase::Release() { return ReleaseCount(); }

STDMETHODIMP HFWProxyEventHandlerBase::Execute(HostId commandId)
{
    return handler_ != nullptr ? handler_->ExecuteCommand(commandId) : S_OK;
}

STDMETHODIMP HFWProxyEventHandlerBase::Update(HostId commandId, ICommandUI* state)
{
    return handler_ != nullptr ? handler_->UpdateCommand(commandId, state) : S_OK;
}

STDMETHODIMP HFWProxyEventHandlerBase::Dispatch(HostId commandId, LONG kind, LONG_PTR value1, LONG_PTR value2)
{
    return handler_ != nullptr ? handler_->DispatchCommand(commandId, kind, value1, value2) : S_OK;
}

STDMETHODIMP HFWProxyEventHandlerBase::Subscribe(ISubject* subject)
{
    if (handler_ == nullptr)
        return S_FALSE;
    // The proxy, not the handler, is registered as the observer, so events come back through
    // Notify. The destructor detaches the same IObserver pointer.
    handler_->SubscribeTo(subject, static_cast<IObserver*>(this));
    return S_OK;
}

STDMETHODIMP HFWProxyEventHandlerBase::Notify(ISubject*, HostId eventId, LONG_PTR, const HFWParameterBlock* params)
{
    if (handler_ != nullptr)
        handler_->NotifyEvent(eventId, params);
    return S_OK;
}

STDMETHODIMP HFWProxyEventHandlerBase::HandleMessage(IMessage* message)
{
    // Once the handler has gone the sub-handlers are not offered the message either.
    if (handler_ == nullptr || Accepts(message) == VARIANT_FALSE)
        return S_OK;
    // A parent node's walk stops at any result other than S_OK, so S_FALSE keeps later siblings
    // from seeing the message.
    if (handler_->DispatchMessage(message) != 0)
        return S_FALSE;
    return OfferToSubHandlers(message);
}

void HFWProxyEventHandler::Connect(HFWCppEventHandler* handler)
{
    // Both links must change together. SetHandler alone would leave CppHandler answering the
    // earlier handler.
    cppHandler_ = handler;
    SetHandler(handler);
}
