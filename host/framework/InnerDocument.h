// The host's half of a module document, made by the document service and aggregated by the document.
//
// It is the end of the document's routing chains: messages no handler of the document took arrive here
// and stay unhandled; subscriptions and notifications are counted. It leads to the host application
// through IHostDocument. The host object (the data document the module document sits in) is kept without
// a reference: it owns the module document, which owns this object.
#pragma once

#include "platform/hostsdk/Guids.h"
#include "platform/hostsdk/Services.h"
#include "host/framework/InnerObject.h"
#include "platform/hostsdk/Events.h"
#include "platform/hostsdk/HostApplication.h"
#include "platform/hostsdk/Messages.h"

class InnerDocument final
    : public InnerObject<IMessageHandler, IObserver, IHostDocument, IHostDocumentContent> {
public:
    InnerDocument(IUnknown* outer, IUnknown* hostObject, ULONG flags);

    // IMessageHandler: nothing is handled here (S_OK); the tree links are kept without references.
    STDMETHODIMP HandleMessage(IMessage* message) override;
    STDMETHODIMP AddHandler(IMessageHandler* handler) override;
    STDMETHODIMP RemoveHandler(IMessageHandler* handler) override;
    STDMETHODIMP SetParent(IMessageHandler* parent) override;
    STDMETHODIMP GetParent(IMessageHandler** parent) override;
    STDMETHODIMP_(VARIANT_BOOL) Accepts(IMessage* message) override;

    // IObserver
    STDMETHODIMP Subscribe(ISubject* subject) override;
    STDMETHODIMP Notify(ISubject* source, HostId eventId, LONG_PTR value, const HFWParameterBlock* params) override;

    // IHostDocument: the host object's application when it has one, else the process's application object.
    STDMETHODIMP GetHostApplication(IHostApplication** application) override;
    // Passed to the host object; E_NOTIMPL when it is no host document.
    STDMETHODIMP GetChildDocument(HostId classId, LONG reserved, IUnknown** document) override;

    ULONG Flags() const noexcept { return flags_; }
    ULONG MessageCount() const noexcept { return messages_; }
    ULONG NotifyCount() const noexcept { return notifications_; }

private:
    ~InnerDocument() override = default;
    void* Find(REFIID iid) override;
    IHostDocument* HostObjectDocument() const;

    IUnknown* hostObject_;
    ULONG flags_;
    IMessageHandler* parent_ = nullptr;
    ULONG messages_ = 0;
    ULONG notifications_ = 0;
};
