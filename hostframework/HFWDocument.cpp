/*
 * Pairs a module document with an inner document that the host's document service creates, and
 * routes calls between the two. The constructor lets the service fill innerDocument_; later calls
 * reach the inner observer, message handler, content and host document through InnerInterface,
 * which looks each up on first use and keeps a borrowed pointer. Those pointers rest on the single
 * reference in innerDocument_, which the destructor releases after the class references. Without
 * an inner document, forwarding is skipped and the document's own event handling still runs.
 */
#include "hostframework/HFWDocument.h"

#include "hostframework/HostServices.h"

#include <utility>

namespace {

// iid of object without keeping a reference: the pointer stays valid while object lives. Null when object
// is null or refuses.
template <class I>
I* BorrowInterface(IUnknown* object, REFIID iid)
{
    void* found = nullptr;
    if (object == nullptr || FAILED(object->QueryInterface(iid, &found)) || found == nullptr)
        return nullptr;
    // Every COM interface begins with IUnknown's methods, so the untyped pointer can be released
    // without knowing I.
    static_cast<IUnknown*>(found)->Release();
    return static_cast<I*>(found);
}

// The service filed under serviceId, with a reference for the caller; null when the host has none.
template <class I>
I* FetchService(HostId serviceId, REFIID iid)
{
    IClassRegistry* registry = GetClassRegistry();
    void* found = nullptr;
    if (registry == nullptr || FAILED(registry->GetObject(serviceId, iid, &found)))
        return nullptr;
    return static_cast<I*>(found);
}

} // namespace

HFWDocument::HFWDocument(IUnknown* hostObject, ICustomDocClass* documentClass, ULONG flags) : flags_(flags)
{
    hostObjectLink_ = BorrowInterface<IHostDocument>(hostObject, IID_IHostDocument);

    documentClass_ = documentClass;
    if (documentClass_ != nullptr) {
        documentClass_->AddRef();
        void* link = nullptr;
        // The reference from this query is kept until the destructor releases it.
        if (SUCCEEDED(documentClass_->QueryInterface(IID_IHostDocumentClass, &link)))
            innerClassLink_ = static_cast<IUnknown*>(link);
    }

    // The hold across the hand-off to the document service; it stays as the creator's reference.
    AddRefCount();
    if (IDocumentService* service = FetchService<IDocumentService>(HostServiceId::Document, IID_IDocumentService)) {
        struct ServiceRef {
            IDocumentService* p;
            ~ServiceRef() { p->Release(); }
        } serviceRef{service};
        // Only one flag bit is passed on: flags 0x40000001 gives 0x40000000 here, while flags_
        // keeps the whole value. The result is not examined; later lookups test innerDocument_ for
        // null instead.
        service->CreateInnerDocument(documentClass, hostObject, this, flags & InnerDocumentFlag, &innerDocument_);
    }
}

HFWDocument::~HFWDocument()
{
    // Each pointer is nulled before its Release, so a call back into the document meanwhile finds
    // null.
    if (innerClassLink_ != nullptr)
        std::exchange(innerClassLink_, nullptr)->Release();
    if (documentClass_ != nullptr)
        std::exchange(documentClass_, nullptr)->Release();
    name_ = KVT::String();
    title_ = KVT::String();
    if (innerDocument_ != nullptr)
        std::exchange(innerDocument_, nullptr)->Release();
}

STDMETHODIMP HFWDocument::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    void* found = nullptr;
    // IUnknown must give the same pointer on every query, as COM compares identity by it, so one
    // base is fixed for it.
    if (iid == IID_IUnknown || iid == IID_ICustomDocument2)
        found = static_cast<ICustomDocument2*>(this);
    else
        found = QueryEventInterface(iid);
    *out = found;
    if (found == nullptr)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) HFWDocument::AddRef() { return AddRefCount(); }

STDMETHODIMP_(ULONG) HFWDocument::Release() { return ReleaseCount(); }

// An empty name succeeds with a null BSTR, which by convention means an empty string; the caller
// frees the result.
STDMETHODIMP HFWDocument::GetName(BSTR* name)
{
    if (name == nullptr)
        return E_POINTER;
    *name = name_.IsEmpty() ? nullptr : SysAllocString(name_.c_str());
    return S_OK;
}

STDMETHODIMP HFWDocument::IsDocumentAlive(VARIANT_BOOL* alive)
{
    if (alive == nullptr)
        return E_POINTER;
    *alive = VARIANT_TRUE;
    return S_OK;
}

STDMETHODIMP HFWDocument::Detach()
{
    // Only the message target is cleared; the inner document and the class references stay until
    // the destructor.
    MessageSender().SetTarget(nullptr, false);
    return S_OK;
}

STDMETHODIMP HFWDocument::GetValue6(LONG* value)
{
    if (value != nullptr)
        *value = 0;
    return E_NOTIMPL;
}

STDMETHODIMP HFWDocument::GetFlags(ULONG* flags)
{
    if (flags == nullptr)
        return E_POINTER;
    *flags = flags_;
    return S_OK;
}

STDMETHODIMP HFWDocument::GetContent(IUnknown** content)
{
    if (content == nullptr)
        return E_POINTER;
    *content = InnerInterface(innerContent_, IID_IHostDocumentContent);
    // The cached pointer carries no reference, so the caller's is added here. Missing content is
    // still S_OK, with a null pointer.
    if (*content != nullptr)
        (*content)->AddRef();
    return S_OK;
}

STDMETHODIMP HFWDocument::GetPersistObject(LONG, LONG, LONG* value, IUnknown** object)
{
    if (value != nullptr)
        *value = 0;
    if (object != nullptr)
        *object = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP HFWDocument::SetTitle(LONG_PTR, KVT::IKVTString* title)
{
    title_.Assign(title);
    return S_OK;
}

STDMETHODIMP HFWDocument::GetTitle(LONG_PTR, KVT::IKVTString** title)
{
    if (title == nullptr)
        return E_POINTER;
    *title = title_.NewReference();
    return S_OK;
}

STDMETHODIMP HFWDocument::GetValue(LONG* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = value_;
    return S_OK;
}

STDMETHODIMP HFWDocument::SetValue(LONG value)
{
    value_ = value;
    return S_OK;
}

STDMETHODIMP HFWDocument::Subscribe(ISubject* subject)
{
    // The inner observer's result is dropped; the caller sees only that of the document's own
    // subscription.
    if (IObserver* inner = InnerInterface(innerObserver_, IID_IObserver))
        inner->Subscribe(subject);
    return HFWEventHandlerT<1>::Subscribe(subject);
}

STDMETHODIMP HFWDocument::Notify(ISubject* source, HostId eventId, LONG_PTR value, const HFWParameterBlock* params)
{
    if (IObserver* inner = InnerInterface(innerObserver_, IID_IObserver))
        inner->Notify(source, eventId, value, params);
    return HFWEventHandlerT<1>::Notify(source, eventId, value, params);
}

HRESULT HFWDocument::ForwardMessageToInner(IMessage* message)
{
    IMessageHandler* inner = InnerInterface(innerMessageHandler_, IID_IMessageHandler);
    return inner != nullptr ? inner->HandleMessage(message) : S_OK;
}

IHostApplication* HFWDocument::GetHostApplication()
{
    // The application comes from the inner document's IHostDocument, not from hostObjectLink_.
    // Only a successful answer is cached, so a failed lookup is tried again on the next call.
    if (hostApplication_ == nullptr) {
        if (IHostDocument* hostDocument = InnerInterface(innerHostDocument_, IID_IHostDocument)) {
            IHostApplication* application = nullptr;
            if (SUCCEEDED(hostDocument->GetHostApplication(&application)) && application != nullptr) {
                application->Release(); // the host keeps its application for the process
                hostApplication_ = application;
            }
        }
    }
    return hostApplication_;
}

template <class I>
I* HFWDocument::InnerInterface(I*& cache, REFIID iid)
{
    // Only a non-null answer is remembered: a refused interface, or one rejected below as the
    // document's own, is asked for again on each call.
    if (cache == nullptr) {
        cache = BorrowInterface<I>(innerDocument_, iid);
        // An inner object that hands back the document's own interface would route the call in a circle.
        if (cache != nullptr && static_cast<void*>(cache) == QueryEventInterface(iid))
            cache = nullptr;
    }
    return cache;
}
