/*
 * Presents a document type to the host and shares the work with an inner class object made by the
 * host's document class service. Interface queries try the class first and then the inner object,
 * while commands run the other way round, inner object first and own table second. Registration
 * starts in RegisterObjectCommands, which finds an object's command handler and passes it to the
 * derived class's RegisterCommands; that stores the command owner and lets the document type add
 * its commands. The class owns references to the inner object and the command owner, but only
 * borrows innerClassLink_.
 */
#include "hostframework/HFWDocumentClass.h"

#include "hostframework/HostServices.h"

#include <utility>

// The two GUID pointers are stored, not the values, and the getters hand the same pointers out, so
// callers must not free them.
HFWDocumentClassBase::HFWDocumentClassBase(const KVT::String& name, const GUID* documentGuid, const GUID* category,
                                           HostId typeId, ULONG flags, LONG innerFlag)
    : name_(name), documentGuid_(documentGuid), category_(category), typeId_(typeId), flags_(flags)
{
    commands_.SetCapacity(8);

    // The hold across the hand-off to the document class service; it stays as the creator's reference.
    AddRefCount();
    IClassRegistry* registry = GetClassRegistry();
    void* found = nullptr;
    if (registry != nullptr && SUCCEEDED(registry->GetObject(HostServiceId::DocumentClass,
                                                             IID_IDocumentClassService, &found)) &&
        found != nullptr) {
        auto* service = static_cast<IDocumentClassService*>(found);
        struct ServiceRef {
            IDocumentClassService* p;
            ~ServiceRef() { p->Release(); }
        } serviceRef{service};
        service->CreateInnerClass(&innerObject_, this, innerFlag);
    }
    // The link stays null when there is no inner object or it lacks this interface.
    void* link = nullptr;
    if (innerObject_ != nullptr && SUCCEEDED(innerObject_->QueryInterface(IID_IHostDocumentClass, &link)) &&
        link != nullptr) {
        static_cast<IUnknown*>(link)->Release(); // the inner object lives as long as the class
        innerClassLink_ = static_cast<IUnknown*>(link);
    }
}

HFWDocumentClassBase::~HFWDocumentClassBase()
{
    name_ = KVT::String();
    commands_.RemoveAll();
    SetCommandOwner(nullptr);
    // Cleared first because it is borrowed from the inner object released next.
    innerClassLink_ = nullptr;
    if (innerObject_ != nullptr)
        std::exchange(innerObject_, nullptr)->Release();
}

STDMETHODIMP HFWDocumentClassBase::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    void* found = nullptr;
    // One pointer answers all three ids, which keeps the IUnknown identity constant.
    if (iid == IID_IUnknown || iid == IID_ICustomDocClass || iid == IID_IHFWClassObject)
        found = static_cast<ICustomDocClass*>(this);
    else
        found = QueryEventInterface(iid);
    if (found == nullptr) {
        *out = nullptr;
        // No AddRef on this path: the inner object counts the reference it hands out itself.
        // Without one, the caller gets E_NOINTERFACE and a null pointer.
        return innerObject_ != nullptr ? innerObject_->QueryInterface(iid, out) : E_NOINTERFACE;
    }
    *out = found;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) HFWDocumentClassBase::AddRef() { return AddRefCount(); }

STDMETHODIMP_(ULONG) HFWDocumentClassBase::Release() { return ReleaseCount(); }

STDMETHODIMP HFWDocumentClassBase::GetTypeId(HostId* typeId)
{
    if (typeId == nullptr)
        return E_POINTER;
    *typeId = typeId_;
    return S_OK;
}

STDMETHODIMP HFWDocumentClassBase::GetCategory(const GUID** category)
{
    if (category == nullptr)
        return E_POINTER;
    *category = category_;
    return S_OK;
}

STDMETHODIMP HFWDocumentClassBase::GetName(BSTR* name)
{
    return GetDocumentName(name);
}

STDMETHODIMP HFWDocumentClassBase::IsCategory(const GUID* category)
{
    // Comparing pointers first makes two null categories match; one null and one set gives
    // S_FALSE. S_FALSE passes SUCCEEDED, so callers must compare with S_OK.
    if (category == category_ || (category != nullptr && category_ != nullptr && *category == *category_))
        return S_OK;
    return S_FALSE;
}

STDMETHODIMP HFWDocumentClassBase::GetDocumentName(BSTR* name)
{
    if (name == nullptr)
        return E_POINTER;
    *name = name_.IsEmpty() ? nullptr : SysAllocString(name_.c_str());
    return S_OK;
}

STDMETHODIMP HFWDocumentClassBase::GetFlags(ULONG* flags)
{
    if (flags == nullptr)
        return E_POINTER;
    *flags = flags_;
    return S_OK;
}

STDMETHODIMP HFWDocumentClassBase::RegisterObjectCommands(IUnknown* object, IUnknown* classObject)
{
    void* found = nullptr;
    // An object that takes no commands is not an error; there is simply nothing to register.
    if (object == nullptr || FAILED(object->QueryInterface(IID_IHFWCommandHandler, &found)) || found == nullptr)
        return S_OK;
    auto* handler = static_cast<IHFWCommandHandler*>(found);
    struct HandlerRef {
        IHFWCommandHandler* p;
        ~HandlerRef() { p->Release(); }
    } handlerRef{handler};
    // The handler's reference is held until RegisterCommands has returned, then dropped by
    // handlerRef.
    return RegisterCommands(handler, classObject);
}

STDMETHODIMP HFWDocumentClassBase::GetDocumentGUID(const GUID** guid)
{
    if (guid == nullptr)
        return E_POINTER;
    *guid = documentGuid_;
    return S_OK;
}

STDMETHODIMP HFWDocumentClassBase::Execute(HostId commandId)
{
    // Only S_OK stops here; S_FALSE and failure codes alike fall through to the class's own table.
    if (IHFWCommandHandler* inner = InnerCommandHandler(); inner != nullptr && inner->Execute(commandId) == S_OK)
        return S_OK;
    return HFWEventHandlerT<1>::Execute(commandId);
}

STDMETHODIMP HFWDocumentClassBase::Update(HostId commandId, ICommandUI* state)
{
    if (IHFWCommandHandler* inner = InnerCommandHandler(); inner != nullptr && inner->Update(commandId, state) == S_OK)
        return S_OK;
    return HFWEventHandlerT<1>::Update(commandId, state);
}

STDMETHODIMP HFWDocumentClassBase::Dispatch(HostId commandId, LONG kind, LONG_PTR value1, LONG_PTR value2)
{
    if (IHFWCommandHandler* inner = InnerCommandHandler()) {
        // Any other result, even a different success code, is discarded and the own table's result
        // is returned.
        const HRESULT result = inner->Dispatch(commandId, kind, value1, value2);
        if (result == S_OK)
            return result;
    }
    return HFWEventHandlerT<1>::Dispatch(commandId, kind, value1, value2);
}

void HFWDocumentClassBase::AddCommand(IHFWCommand* command)
{
    if (command != nullptr)
        commands_.Add(command);
}

void HFWDocumentClassBase::SetCommandOwner(IUnknown* owner) noexcept
{
    // The new owner is stored before the old one is released, so a call back during Release sees
    // the new one. Passing the current owner again also works: the caller's extra reference makes
    // two, and this Release leaves one.
    if (IUnknown* old = std::exchange(commandOwner_, owner))
        old->Release();
}

IHFWCommandHandler* HFWDocumentClassBase::InnerCommandHandler()
{
    void* found = nullptr;
    if (innerObject_ == nullptr || FAILED(innerObject_->QueryInterface(IID_IHFWCommandHandler, &found)) ||
        found == nullptr)
        return nullptr;
    auto* handler = static_cast<IHFWCommandHandler*>(found);
    handler->Release(); // the inner object lives as long as the class
    // An inner object that delegates back to the class would route the call in a circle.
    return handler == static_cast<IHFWCommandHandler*>(this) ? nullptr : handler;
}
