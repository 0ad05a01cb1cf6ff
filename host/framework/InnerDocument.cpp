/*
 * Answers the interface calls a module document passes on to its host half, from the host object,
 * the view host or its own state. Each instance is entered in a process-wide set for its lifetime,
 * so that a bare pointer can be traced back to it. References taken on its interfaces count on the
 * outer. The host object, the parent and the filed objects are held without a reference; the
 * analysis manager is owned.
 */
#include "host/framework/InnerDocument.h"

#include "host/framework/FrameworkObject.h"
#include "host/framework/HostAnalysisManager.h"
#include "host/framework/ViewHost.h"
#include "core/COMPtr.h"
#include "platform/hostsdk/DataDocument.h"
#include "platform/com/ClassObjects.h"

#include <algorithm>
#include <set>

namespace {

// Holds plain pointers; the constructor enters them and the destructor removes them, so a lookup
// meets no destroyed document.
std::set<InnerDocument*>& LiveDocuments()
{
    static std::set<InnerDocument*> live;
    return live;
}

} // namespace

InnerDocument::InnerDocument(IUnknown* outer, IUnknown* hostObject, ULONG flags)
    : InnerObject(outer), hostObject_(hostObject), flags_(flags)
{
    LiveDocuments().insert(this);
}

InnerDocument::~InnerDocument()
{
    LiveDocuments().erase(this);
    // Clients of GetService may still hold the manager after this release. Detach comes first,
    // while the reference held here keeps the manager alive.
    if (manager_ != nullptr) {
        manager_->Detach();
        manager_->Release();
    }
}

InnerDocument* InnerDocument::FromInterface(IUnknown* document)
{
    // With several interface bases the object has several IUnknown addresses. Two are tested; a
    // pointer to its IObserver part, for instance, finds nothing.
    for (InnerDocument* live : LiveDocuments())
        if (static_cast<IUnknown*>(static_cast<IHostDocument*>(live)) == document || live->NonDelegating() == document)
            return live;
    return nullptr;
}

InnerDocument* InnerDocument::FromOuter(const IUnknown* outer)
{
    for (InnerDocument* live : LiveDocuments())
        if (live->Outer() == outer)
            return live;
    return nullptr;
}

STDMETHODIMP InnerDocument::GetServiceContainer(IHostServiceContainer** container)
{
    if (container == nullptr)
        return E_POINTER;
    *container = static_cast<IHostServiceContainer*>(this);
    // Counts on the outer, so a held container keeps the whole document alive.
    AddRef();
    return S_OK;
}

STDMETHODIMP InnerDocument::GetService(HostId id, ULONG flags, IUnknown** service)
{
    if (service == nullptr)
        return E_POINTER;
    *service = nullptr;
    // The manager's id: the host event set's registry id in the high half, 0 in the low half. An id
    // whose high half was never handed out cannot be it.
    const GUID* set = FrameworkObject::Instance().Ids().GuidOf(static_cast<USHORT>(id >> 16));
    // If the event set has registry id 4, only 0x00040000 with flags 0 passes.
    if (flags != 0 || (id & 0xFFFFu) != 0 || set == nullptr || *set != HostEventSetGUID)
        return E_FAIL;
    // This first reference belongs to the document and lasts until its destructor; the AddRef
    // further down is the caller's.
    if (manager_ == nullptr) {
        manager_ = new HostAnalysisManager(hostObject_);
        manager_->AddRef();
    }
    *service = static_cast<IAnalysisManager*>(manager_);
    manager_->AddRef();
    return S_OK;
}

STDMETHODIMP InnerDocument::RegisterHostObject(IUnknown* object, BSTR* name)
{
    if (object == nullptr || name == nullptr)
        return E_POINTER;
    const auto it = std::find_if(hostObjects_.begin(), hostObjects_.end(),
                                 [&](const HostObjectEntry& e) { return e.object == object; });
    // Settled before push_back, which may invalidate the iterator; it is read below only when the
    // object was known. Entries are never removed, so size + 1 is a fresh number: the third object
    // becomes "Cardivue 3", and filing it again returns that name with S_FALSE.
    const bool known = it != hostObjects_.end();
    if (!known)
        hostObjects_.push_back({object, L"Cardivue " + std::to_wstring(hostObjects_.size() + 1)});
    *name = SysAllocString((known ? *it : hostObjects_.back()).name.c_str());
    if (*name == nullptr)
        return E_OUTOFMEMORY;
    return known ? S_FALSE : S_OK;
}

// The result travels as void*, so each cast must pick the base that matches the id; another base
// would give the caller the wrong method table.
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
    if (iid == IID_IHostServiceContainer)
        return static_cast<IHostServiceContainer*>(this);
    if (iid == IID_IHostObjectContainer)
        return static_cast<IHostObjectContainer*>(this);
    if (iid == IID_IHostDocumentTitle)
        return static_cast<IHostDocumentTitle*>(this);
    return nullptr;
}

// S_FALSE means the message was taken here. S_OK passes for everything else, including a null
// message, an unreadable id or a view that failed to open.
STDMETHODIMP InnerDocument::HandleMessage(IMessage* message)
{
    ++messages_;
    HostId id = 0;
    if (message == nullptr || FAILED(message->GetId(&id)))
        return S_OK;
    if (id == HFW_MSG_SHOW_COMMENT)
        return ShowComment(message);
    const HFWParameterBlock* params = nullptr;
    // The view type is the first word of the block, so a block without words is turned away before
    // it is read.
    if (id != HFW_MSG_OPEN_VIEW || FAILED(message->GetPayload(&params)) || params == nullptr || params->count < 1)
        return S_OK;
    const auto viewType = static_cast<HostId>(params->words[0]);
    KVT::COMPtr<ISubject> data = KVT::QueryAs<ISubject>(hostObject_, IID_ISubject);
    return SUCCEEDED(ViewHost::Instance().Open(viewType, Outer(), static_cast<IHostDocumentTitle*>(this), data.Get()))
               ? S_FALSE
               : S_OK;
}

// The host object's data view shows the comment of the message; S_FALSE (handled) when it did.
HRESULT InnerDocument::ShowComment(IMessage* message)
{
    KVT::COMPtr<IShowComment2Message> show = KVT::QueryAs<IShowComment2Message>(message, IID_IShowComment2Message);
    KVT::COMPtr<IHostCommentView> view = KVT::QueryAs<IHostCommentView>(hostObject_, IID_IHostCommentView);
    if (!show || !view)
        return S_OK;
    KVT::COMPtr<IUnknown> comment;
    LONG value = 0;
    if (FAILED(show->GetHostObject(comment.ReleaseAndGetAddressOf())) || !comment || FAILED(show->GetValue(&value)))
        return S_OK;
    return SUCCEEDED(view->ShowComment(comment.Get(), value)) ? S_FALSE : S_OK;
}

STDMETHODIMP InnerDocument::GetTitle(BSTR* title)
{
    if (title == nullptr)
        return E_POINTER;
    void* found = nullptr;
    if (hostObject_ != nullptr && SUCCEEDED(hostObject_->QueryInterface(IID_IHostDocumentTitle, &found)) &&
        found != nullptr) {
        auto* host = static_cast<IHostDocumentTitle*>(found);
        // A host object may answer with this very object, and calling it would recurse without
        // end. E_FAIL leads to the stored title instead, as does a host object that fails to give
        // one.
        const HRESULT hr = host != static_cast<IHostDocumentTitle*>(this) ? host->GetTitle(title) : E_FAIL;
        host->Release();
        if (SUCCEEDED(hr))
            return hr;
    }
    *title = SysAllocString(title_.c_str());
    return *title != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP InnerDocument::AddHandler(IMessageHandler* /*handler*/) { return S_OK; }
STDMETHODIMP InnerDocument::RemoveHandler(IMessageHandler* /*handler*/) { return S_OK; }

STDMETHODIMP InnerDocument::SetParent(IMessageHandler* parent)
{
    // No reference is taken, so the parent must outlive the link or be cleared with a null;
    // GetParent adds one for its caller only.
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
    // Success with a null pointer does not count as an answer, and the search goes on to the
    // process's class object.
    if (IHostDocument* document = HostObjectDocument())
        if (SUCCEEDED(document->GetHostApplication(application)) && *application != nullptr)
            return S_OK;
    void* found = nullptr;
    // The class object itself serves as the application; no instance is created from it.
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
    // HostObjectDocument also gives null when the host object leads back here, so this call cannot
    // end up calling itself.
    return host != nullptr ? host->GetChildDocument(classId, reserved, document) : E_NOTIMPL;
}
