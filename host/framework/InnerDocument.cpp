#include "host/framework/InnerDocument.h"

#include "platform/com/ClassObjects.h"

InnerDocument::InnerDocument(IUnknown* outer, IUnknown* hostObject, ULONG flags)
    : InnerObject(outer), hostObject_(hostObject), flags_(flags)
{
}

void* InnerDocument::Find(REFIID iid)
{
    if (iid == IID_IMessageHandler)
        return static_cast<IMessageHandler*>(this);
    if (iid == IID_IObserver)
        return static_cast<IObserver*>(this);
    if (iid == IID_IHostDocument)
        return static_cast<IHostDocument*>(this);
    if (iid == IID_IHostDocumentContent)
        return static_cast<IHostDocumentContent*>(this);
    return nullptr;
}

STDMETHODIMP InnerDocument::HandleMessage(IMessage* /*message*/)
{
    ++messages_;
    return S_OK;
}

STDMETHODIMP InnerDocument::AddHandler(IMessageHandler* /*handler*/) { return S_OK; }
STDMETHODIMP InnerDocument::RemoveHandler(IMessageHandler* /*handler*/) { return S_OK; }

STDMETHODIMP InnerDocument::SetParent(IMessageHandler* parent)
{
    parent_ = parent;
    return S_OK;
}

STDMETHODIMP InnerDocument::GetParent(IMessageHandler** parent)
{
    if (parent == nullptr)
        return E_POINTER;
    *parent = parent_;
    if (parent_ != nullptr)
        parent_->AddRef();
    return S_OK;
}

STDMETHODIMP_(VARIANT_BOOL) InnerDocument::Accepts(IMessage* /*message*/) { return VARIANT_TRUE; }

STDMETHODIMP InnerDocument::Subscribe(ISubject* /*subject*/) { return S_OK; }

STDMETHODIMP InnerDocument::Notify(ISubject* /*source*/, HostId /*eventId*/, LONG_PTR /*value*/,
                                   const HFWParameterBlock* /*params*/)
{
    ++notifications_;
    return S_OK;
}

IHostDocument* InnerDocument::HostObjectDocument() const
{
    void* found = nullptr;
    if (hostObject_ == nullptr || FAILED(hostObject_->QueryInterface(IID_IHostDocument, &found)))
        return nullptr;
    auto* document = static_cast<IHostDocument*>(found);
    document->Release(); // the host object outlives this object
    // A host object that is this document's own outer would lead back here.
    return document == static_cast<const IHostDocument*>(this) ? nullptr : document;
}

STDMETHODIMP InnerDocument::GetHostApplication(IHostApplication** application)
{
    if (application == nullptr)
        return E_POINTER;
    *application = nullptr;
    if (IHostDocument* document = HostObjectDocument())
        if (SUCCEEDED(document->GetHostApplication(application)) && *application != nullptr)
            return S_OK;
    void* found = nullptr;
    const HRESULT hr = CoGetClassObject(CLSID_HostApplication, CLSCTX_ALL, nullptr, IID_IHostApplication, &found);
    *application = SUCCEEDED(hr) ? static_cast<IHostApplication*>(found) : nullptr;
    return hr;
}

STDMETHODIMP InnerDocument::GetChildDocument(HostId classId, LONG reserved, IUnknown** document)
{
    if (document == nullptr)
        return E_POINTER;
    *document = nullptr;
    IHostDocument* host = HostObjectDocument();
    return host != nullptr ? host->GetChildDocument(classId, reserved, document) : E_NOTIMPL;
}
