/*
 * Builds a COM class object around an aggregated inner object: construction passes this object to
 * the view-class service as the outer, and QueryInterface falls through to the inner object for
 * ids it does not answer itself. Initialise uses that same path to reach the inner view class and
 * the command handler, which it passes to InitCommands. The open-view count is kept apart from the
 * reference count and has no say in the object's lifetime.
 */
#include "hostframework/OwlDocViewClass.h"

#include "hostframework/HostId.h"
#include "hostframework/HostServices.h"
#include "hostframework/IterEnum.h"

#include <utility>

namespace {

const GUID* const DocumentInterfaces[] = {&IID_IHostDocument, &ECGDocInterfaceGUID};

// The caller owns the returned reference and must release it; a null object or a refused interface
// gives null.
template <class I>
I* InterfaceOf(IUnknown* object, REFIID iid)
{
    void* found = nullptr;
    if (object == nullptr || FAILED(object->QueryInterface(iid, &found)))
        return nullptr;
    return static_cast<I*>(found);
}

} // namespace

OwlDocViewClassBase::OwlDocViewClassBase(const KVT::String& name, const KVT::String& defaultName,
                                         const GUID* category, LONG value, HostIdGetter typeId)
    : defaultName_(defaultName), name_(name), category_(category), value_(value),
      typeId_(typeId)
{
    // Raises the count from 0 to 1, so an AddRef and Release pair made by the host runs 1, 2, 1
    // and does not reach the delete in Release.
    HoldCount();
    auto* service = static_cast<IViewClassService*>(
        HostServices::FetchService(HostServiceId::ViewClass, IID_IViewClassService));
    void* inner = nullptr;
    // COM aggregation requires the first request to be for IUnknown. On failure inner_ stays null,
    // and ids not answered here get E_NOINTERFACE.
    if (service != nullptr && SUCCEEDED(service->CreateInstance(this, IID_IUnknown, &inner)))
        inner_ = static_cast<IUnknown*>(inner);
    DropHold();
}

OwlDocViewClassBase::~OwlDocViewClassBase()
{
    // The count is 0 on entry; without the hold, a callback during the releases below could bring
    // it back to 0 and delete the object a second time.
    HoldCount();
    if (IUnknown* owner = std::exchange(commandOwner_, nullptr))
        owner->Release();
    if (IUnknown* inner = std::exchange(inner_, nullptr))
        inner->Release();
    DropHold();
}

STDMETHODIMP OwlDocViewClassBase::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IHFWClassObject || iid == IID_IViewClass || iid == IID_IDocViewClass) {
        *out = static_cast<IDocViewClass*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    // By the aggregation rules, a reference gained through the inner object's other interfaces is
    // counted on this object.
    return inner_ != nullptr ? inner_->QueryInterface(iid, out) : E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) OwlDocViewClassBase::AddRef() { return ++refCount_; }

STDMETHODIMP_(ULONG) OwlDocViewClassBase::Release()
{
    // The local copy is needed because refCount_ no longer exists after the delete.
    const ULONG count = --refCount_;
    if (count == 0)
        delete this;
    return count;
}

STDMETHODIMP OwlDocViewClassBase::GetTypeId(HostId* typeId)
{
    if (typeId == nullptr)
        return E_POINTER;
    *typeId = typeId_ != nullptr ? typeId_() : 0;
    return S_OK;
}

STDMETHODIMP OwlDocViewClassBase::GetCategory(const GUID** category)
{
    if (category == nullptr)
        return E_POINTER;
    *category = category_;
    return S_OK;
}

STDMETHODIMP OwlDocViewClassBase::GetName(BSTR* name)
{
    if (name == nullptr)
        return E_POINTER;
    *name = SysAllocString((name_.IsEmpty() ? defaultName_ : name_).c_str());
    return S_OK;
}

STDMETHODIMP OwlDocViewClassBase::IsCategory(const GUID* category)
{
    // Compares GUID contents, not addresses. S_FALSE also passes SUCCEEDED, so callers must
    // compare with S_OK.
    return category != nullptr && category_ != nullptr && *category == *category_ ? S_OK : S_FALSE;
}

STDMETHODIMP OwlDocViewClassBase::GetDefaultName(BSTR* name)
{
    if (name == nullptr)
        return E_POINTER;
    *name = SysAllocString(defaultName_.c_str());
    return S_OK;
}

STDMETHODIMP OwlDocViewClassBase::GetModuleInstance(HINSTANCE* instance, LONG_PTR)
{
    if (instance != nullptr)
        *instance = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP OwlDocViewClassBase::GetValue(LONG* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = value_;
    return S_OK;
}

STDMETHODIMP OwlDocViewClassBase::Initialise()
{
    // Neither this id nor the handler's is answered directly, so both requests go to the inner
    // object. The caller must already hold a reference, or the Release here could take the count
    // to 0.
    if (auto* inner = InterfaceOf<IHostViewClass>(this, IID_IHostViewClass)) {
        inner->Initialise();
        inner->Release();
    }
    if (auto* handler = InterfaceOf<IHFWCommandHandler>(this, IID_IHFWCommandHandler)) {
        InitCommands(handler);
        handler->Release();
    }
    return S_OK;
}

STDMETHODIMP OwlDocViewClassBase::EnumInterfaces(IEnumInterface** ids)
{
    if (ids == nullptr)
        return E_POINTER;
    // The 2 must match the length of DocumentInterfaces.
    auto* made = new KVTCOM::IterEnum(DocumentInterfaces, 2, this);
    made->AddRef();
    *ids = made;
    return S_OK;
}

STDMETHODIMP OwlDocViewClassBase::ViewOpened()
{
    ++openViews_;
    return S_OK;
}

STDMETHODIMP OwlDocViewClassBase::ViewClosed()
{
    --openViews_;
    return S_OK;
}

STDMETHODIMP OwlDocViewClassBase::GetOpenViewCount(LONG_PTR, LONG* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = openViews_;
    return S_OK;
}

void OwlDocViewClassBase::FetchCommandOwner(IHFWCommandHandler* handler)
{
    HostId typeId = 0;
    GetTypeId(&typeId);
    const GUID* guid = nullptr;
    IIdRegistry* ids = GetIdRegistry();
    // The high half selects the registry entry: 0x00120034 >> 16 is 0x0012. A failed lookup keeps
    // the earlier owner, while a missing view service below replaces it with null.
    if (ids == nullptr || FAILED(ids->GetIdGuid(static_cast<USHORT>(typeId >> 16), &guid)) || guid == nullptr)
        return;
    IUnknown* owner = nullptr;
    if (IViewService* views = GetViewService())
        views->GetCommandOwner(*guid, handler, this, &owner);
    if (IUnknown* old = std::exchange(commandOwner_, owner))
        old->Release();
}
