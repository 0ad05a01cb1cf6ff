// The host's half of a module document, made by the document service and aggregated by the document.
//
// It is the end of the document's routing chains: messages no handler of the document took arrive here
// and stay unhandled; subscriptions and notifications are counted. It leads to the host application
// through IHostDocument. The host object (the data document the module document sits in) is kept without
// a reference: it owns the module document, which owns this object.
//
// It is also the document's service container (the analysis manager under (host event set id << 16) + 0,
// flags 0, made on first request) and its host-object container: a registered host object is filed
// under the name "Cardivue n", n counting the document's registrations from 1.
//
// It answers the document's title (IHostDocumentTitle): the host object's title when the host object has
// one, else the title the host gave it (SetTitle). It takes the open-view message (HFW_MSG_OPEN_VIEW) of
// its document: the view host opens the view for the document, and subscribes it to the host object's
// notifications. A show-comment message goes to the host object's data view (IHostCommentView).
#pragma once

#include "platform/hostsdk/AnalysisManager.h"
#include "platform/hostsdk/Guids.h"
#include "platform/hostsdk/Services.h"
#include "host/framework/InnerObject.h"
#include "platform/hostsdk/Events.h"
#include "platform/hostsdk/HostApplication.h"
#include "platform/hostsdk/Messages.h"
#include "platform/hostsdk/Views.h"

#include <string>
#include <vector>

class HostAnalysisManager;

class InnerDocument final
    : public InnerObject<IMessageHandler, IObserver, IHostDocument, IHostDocumentContent, IHostServiceContainer,
                         IHostObjectContainer, IHostDocumentTitle> {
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

    // The service container: this object, with a reference.
    STDMETHODIMP GetServiceContainer(IHostServiceContainer** container) override;

    // IHostServiceContainer: the analysis manager; E_FAIL and null for any other id or flags.
    STDMETHODIMP GetService(HostId id, ULONG flags, IUnknown** service) override;

    // IHostObjectContainer: files object (without a reference) and answers its name. An object filed
    // already gets its name again (S_FALSE). E_POINTER for null arguments.
    STDMETHODIMP RegisterHostObject(IUnknown* object, BSTR* name) override;

    // IHostDocumentTitle
    STDMETHODIMP GetTitle(BSTR* title) override;
    void SetTitle(std::wstring title) { title_ = std::move(title); }

    struct HostObjectEntry {
        const void* object;
        std::wstring name;
    };
    const std::vector<HostObjectEntry>& HostObjects() const noexcept { return hostObjects_; }
    // The manager once made (no reference), else null.
    HostAnalysisManager* AnalysisManager() const noexcept { return manager_; }
    // The live inner document whose IHostDocument (or own IUnknown) is document; null when none is.
    static InnerDocument* FromInterface(IUnknown* document);
    // The live inner document of the module document outer; null when none is.
    static InnerDocument* FromOuter(const IUnknown* outer);

    ULONG Flags() const noexcept { return flags_; }
    ULONG MessageCount() const noexcept { return messages_; }
    ULONG NotifyCount() const noexcept { return notifications_; }

private:
    ~InnerDocument() override;
    void* Find(REFIID iid) override;
    IHostDocument* HostObjectDocument() const;
    HRESULT ShowComment(IMessage* message);

    IUnknown* hostObject_;
    ULONG flags_;
    IMessageHandler* parent_ = nullptr;
    ULONG messages_ = 0;
    ULONG notifications_ = 0;
    HostAnalysisManager* manager_ = nullptr; // one reference
    std::vector<HostObjectEntry> hostObjects_;
    std::wstring title_;
};
