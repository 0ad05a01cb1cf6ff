#include "host/framework/ClassRegistry.h"

#include <utility>

ClassRegistry::~ClassRegistry()
{
    // Registrations left at unload belong to modules that may be gone already; only the framework's own
    // services are released here.
    for (auto& [id, service] : services_)
        service->Release();
}

HRESULT ClassRegistry::Register(IHFWClassObject* classObject)
{
    if (classObject == nullptr)
        return E_POINTER;
    HostId id = 0;
    if (const HRESULT hr = classObject->GetTypeId(&id); FAILED(hr))
        return hr;
    classObject->AddRef();
    IUnknown*& slot = registrations_[id];
    IUnknown* previous = std::exchange(slot, classObject);
    if (previous != nullptr)
        previous->Release();
    return S_OK;
}

void ClassRegistry::AddService(HostId id, IUnknown* service)
{
    service->AddRef();
    IUnknown* previous = std::exchange(services_[id], service);
    if (previous != nullptr)
        previous->Release();
}

IUnknown* ClassRegistry::Find(HostId id) const
{
    if (auto it = registrations_.find(id); it != registrations_.end())
        return it->second;
    if (auto it = services_.find(id); it != services_.end())
        return it->second;
    return nullptr;
}

HRESULT ClassRegistry::GetObject(HostId id, REFIID iid, void** out) const
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    IUnknown* object = Find(id);
    if (object == nullptr)
        return REGDB_E_CLASSNOTREG;
    return object->QueryInterface(iid, out);
}

HRESULT ClassRegistry::CreateInstance(HostId id, IUnknown* outer, REFIID iid, void** out) const
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    IUnknown* object = Find(id);
    if (object == nullptr)
        return REGDB_E_CLASSNOTREG;
    IClassFactory* factory = nullptr;
    if (FAILED(object->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory))))
        return E_NOINTERFACE;
    const HRESULT hr = factory->CreateInstance(outer, iid, out);
    factory->Release();
    return hr;
}

void ClassRegistry::ReleaseRegistrations()
{
    // Taken out first: a class object's destructor may call back into the registry.
    auto registrations = std::exchange(registrations_, {});
    for (auto& [id, object] : registrations)
        object->Release();
}
