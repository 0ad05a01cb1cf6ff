/*
 * One object answers all the framework's interfaces and forwards nearly every call to the member
 * that keeps the state for it. Find picks the base class for a requested interface id, so a client
 * reaches each part through QueryInterface on the same object. In GetObject two parts meet: a
 * class id that the class registry doesn't know is looked up again through the registry ids. The
 * last release empties the registrations but keeps the object and its ids, so a later user carries
 * on with the same ids.
 */
#include "host/framework/FrameworkObject.h"

#include "host/framework/FrameworkServices.h"
#include "platform/hostsdk/Guids.h"

#include <stdexcept>
#include <utility>

FrameworkObject& FrameworkObject::Instance()
{
    // The pointer is a function static and the object is not destroyed at exit, so its reference
    // count can fall to zero and rise again with the next user.
    static FrameworkObject* instance = new FrameworkObject;
    return *instance;
}

// Runs inside the first Instance call. AddFrameworkServices must therefore not call Instance
// itself, because re-entering the initialisation of a function static is undefined.
FrameworkObject::FrameworkObject() { AddFrameworkServices(classes_); }

void* FrameworkObject::Find(REFIID iid)
{
    // IUnknown is reachable through several bases, so one of them has to be the fixed answer: COM
    // clients compare IUnknown pointers to tell whether two interfaces belong to one object.
    if (iid == IID_IUnknown || iid == IID_IIdRegistry)
        return static_cast<IIdRegistry*>(this);
    if (iid == IID_IClassRegistry)
        return static_cast<IClassRegistry*>(this);
    if (iid == IID_ISubjectRegistry)
        return static_cast<ISubjectRegistry*>(this);
    if (iid == IID_IMessageDispatcher)
        return static_cast<IMessageDispatcher*>(this);
    if (iid == IID_IObjectTracker)
        return static_cast<IObjectTracker*>(this);
    if (iid == IID_IMessageFactory)
        return static_cast<IMessageFactory*>(this);
    if (iid == IID_IFrameworkHost)
        return static_cast<IFrameworkHost*>(this);
    return nullptr;
}

void FrameworkObject::OnFinalRelease()
{
    // The object itself stays for the next user; what the last user registered goes.
    classes_.ReleaseRegistrations();
    // ids_ and probe_ are not cleared here: registry ids must keep their meaning for modules that
    // remember them, and the lookup counts run on until they are reset.
    subjects_.Clear();
    dispatcher_.Clear();
    messageClasses_.Clear();
    tracker_.Clear();
    ClearFrameworkServiceRecords();
}

STDMETHODIMP FrameworkObject::GetGuidId(REFGUID guid, USHORT* id)
{
    // Counted before the injected fault and the null check, so failed lookups count too. A GUID
    // seen for the first time starts at 0 and becomes 1.
    ++probe_.total;
    ++probe_.perGuid[guid];
    // The exchange reads the fault and disarms it in one step, so it hits exactly one lookup, even
    // when that lookup leaves by the throw.
    switch (std::exchange(probe_.nextFault, IdLookupProbe::Fault::None)) {
    case IdLookupProbe::Fault::Fail:
        if (id != nullptr)
            *id = 0;
        return probe_.failure;
    case IdLookupProbe::Fault::Throw:
        throw std::runtime_error("id registry lookup failed (injected)");
    case IdLookupProbe::Fault::None:
        break;
    }
    if (id == nullptr)
        return E_POINTER;
    // Without an id the caller gets 0 together with E_OUTOFMEMORY.
    const auto found = ids_.IdOf(guid);
    *id = found.value_or(0);
    return found ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP FrameworkObject::GetIdGuid(USHORT id, const GUID** guid)
{
    if (guid == nullptr)
        return E_POINTER;
    *guid = ids_.GuidOf(id);
    return *guid != nullptr ? S_OK : E_INVALIDARG;
}

STDMETHODIMP FrameworkObject::GetIdText(LONG /*reserved*/, HostId id, BSTR* text)
{
    if (text == nullptr)
        return E_POINTER;
    *text = SysAllocString(ids_.TextOf(id).c_str());
    return *text != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP FrameworkObject::GetTextId(LONG /*reserved*/, LPCOLESTR text, HostId* id)
{
    if (id == nullptr)
        return E_POINTER;
    *id = 0;
    if (text == nullptr)
        return E_INVALIDARG;
    const auto found = ids_.IdOfText(text);
    if (!found)
        return E_INVALIDARG;
    *id = *found;
    return S_OK;
}

STDMETHODIMP FrameworkObject::CreateInstance(HostId classId, IUnknown* outer, REFIID iid, void** out)
{
    return classes_.CreateInstance(classId, outer, iid, out);
}

STDMETHODIMP FrameworkObject::GetObject(HostId classId, REFIID iid, void** out)
{
    const HRESULT hr = classes_.GetObject(classId, iid, out);
    // Success and every other failure are final; only an unregistered class goes on to the second
    // lookup. If that finds nothing as well, the first result is returned.
    if (hr != REGDB_E_CLASSNOTREG)
        return hr;
    // Services whose ids are made of registry ids are found once the module has asked for the id.
    if (IUnknown* service = RegistryIdService(ids_, classId))
        return service->QueryInterface(iid, out);
    return hr;
}

STDMETHODIMP FrameworkObject::RegisterClassObject(IHFWClassObject* classObject)
{
    return classes_.Register(classObject);
}

STDMETHODIMP FrameworkObject::SetValue1(ISubject* subject, LONG_PTR value) { return subjects_.SetValue(subject, 0, value); }

STDMETHODIMP FrameworkObject::SetValue2(ISubject* subject, LONG_PTR value) { return subjects_.SetValue(subject, 1, value); }

STDMETHODIMP FrameworkObject::Raise(ISubject* subject, HostId eventId, const HFWParameterBlock* params)
{
    return subjects_.Raise(subject, eventId, params);
}

STDMETHODIMP FrameworkObject::Attach(ISubject* subject, IObserver* observer, HostId eventId, LONG_PTR value)
{
    return subjects_.Attach(subject, observer, eventId, value);
}

STDMETHODIMP FrameworkObject::RemoveSubject(ISubject* subject) { return subjects_.RemoveSubject(subject); }

STDMETHODIMP FrameworkObject::DetachObserver(IObserver* observer) { return subjects_.DetachObserver(observer); }

STDMETHODIMP FrameworkObject::Deliver(IMessage* message, IMessageHandler* target)
{
    return dispatcher_.Deliver(message, target);
}

STDMETHODIMP FrameworkObject::TrackObject(HostId eventId, IObjInfo* object) { return tracker_.Track(eventId, object); }

STDMETHODIMP FrameworkObject::RegisterMessageClass(LONG /*reserved*/, IMsgIdMessageClassObject* classObject)
{
    return messageClasses_.Register(classObject);
}

STDMETHODIMP FrameworkObject::AddRootHandler(IMessageHandler* handler) { return dispatcher_.AddRoot(handler); }

STDMETHODIMP FrameworkObject::RemoveRootHandler(IMessageHandler* handler) { return dispatcher_.RemoveRoot(handler); }

STDMETHODIMP FrameworkObject::FindMessageClass(LPCOLESTR name, IMsgIdMessageClassObject** classObject)
{
    if (classObject == nullptr)
        return E_POINTER;
    *classObject = name != nullptr ? messageClasses_.FindByName(name) : nullptr;
    // S_FALSE passes SUCCEEDED(), so callers must test for S_OK or for a null pointer. A null name
    // ends here too. A class object that was found carries a reference that the caller releases.
    if (*classObject == nullptr)
        return S_FALSE;
    (*classObject)->AddRef();
    return S_OK;
}
