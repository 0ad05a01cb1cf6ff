// The event-handler bundle of documents and document classes: IHFWCommandHandler, IObserver, the table
// lookup and a message-tree node (IMessageHandler) in one object. The class built on it implements IUnknown
// (QueryEventInterface answers the three interfaces of the bundle) and declares its table. Its destruction
// detaches it from every subject.
#pragma once

#include "hostframework/HFWEventHandlerBase.h"
#include "hostframework/HFWMessageHandler.h"
#include "hostframework/HostServices.h"

template <int N>
class HFWEventHandlerT : public IHFWCommandHandler, public IObserver, public HFWEventHandlerBase,
                          public HFWMessageHandler {
    static_assert(N == 1, "the bundle exists in one form");

public:
    // IHFWCommandHandler
    STDMETHODIMP Execute(HostId commandId) override { return ExecuteCommand(commandId); }
    STDMETHODIMP Update(HostId commandId, ICommandUI* state) override { return UpdateCommand(commandId, state); }
    STDMETHODIMP Dispatch(HostId commandId, LONG kind, LONG_PTR value1, LONG_PTR value2) override
    {
        return DispatchCommand(commandId, kind, value1, value2);
    }

    // IObserver
    STDMETHODIMP Subscribe(ISubject* subject) override
    {
        SubscribeTo(subject, static_cast<IObserver*>(this));
        return S_OK;
    }
    STDMETHODIMP Notify(ISubject*, HostId eventId, LONG_PTR, const HFWParameterBlock* params) override
    {
        NotifyEvent(eventId, params);
        return S_OK;
    }

    // IMessageHandler: a message the bundle did not send itself (flag 0x08) goes to the tables, then to the
    // sub-handlers, then to HandleUnclaimedMessage. S_FALSE when taken.
    STDMETHODIMP HandleMessage(IMessage* message) override
    {
        if (Accepts(message) == VARIANT_FALSE)
            return S_OK;
        if (DispatchMessage(message) != 0)
            return S_FALSE;
        if (OfferToSubHandlers(message) != S_OK)
            return S_FALSE;
        return HandleUnclaimedMessage(message);
    }

protected:
    // A message that neither the tables nor the sub-handlers took (S_OK: not taken). Documents pass it on to
    // the host's inner document.
    virtual HRESULT HandleUnclaimedMessage(IMessage*) { return S_OK; }

    ~HFWEventHandlerT() override
    {
        if (ISubjectRegistry* registry = GetSubjectRegistry())
            registry->DetachObserver(static_cast<IObserver*>(this));
    }

    // The bundle's interface for iid (no reference taken), or null.
    void* QueryEventInterface(REFIID iid) noexcept
    {
        if (iid == IID_IHFWCommandHandler)
            return static_cast<IHFWCommandHandler*>(this);
        if (iid == IID_IObserver)
            return static_cast<IObserver*>(this);
        if (iid == IID_IMessageHandler)
            return static_cast<IMessageHandler*>(this);
        return nullptr;
    }
};
