/*
 * Keeps COM objects in two maps keyed by id, holding one reference to each, and answers lookups by
 * querying or running the object found. Registrations can be replaced and are dropped together by
 * ReleaseRegistrations, while services stay until the destructor. A separate process-wide log of
 * registration texts is shared by the static methods and by the exported functions, which give
 * callers outside the class access to the log and the ids. Nothing here takes a lock.
 */
#include "host/framework/ClassRegistry.h"

#include "host/framework/FrameworkObject.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// A function-local static is built on first use, so a registration made during static
// initialisation elsewhere still finds a constructed log.
std::vector<std::wstring>& Log()
{
    static std::vector<std::wstring> log;
    return log;
}

} // namespace

void ClassRegistry::NoteRegistration(std::wstring entry) { Log().push_back(std::move(entry)); }

const std::vector<std::wstring>& ClassRegistry::RegistrationLog() noexcept { return Log(); }

extern "C" HRESULT HfwTestRegistrationLog(BSTR* text)
{
    if (text == nullptr)
        return E_POINTER;
    std::wstring joined;
    // Each entry gets its own line end, the last one too: two entries "class 0x00000102" and "test
    // A" give two complete lines.
    for (const std::wstring& entry : Log())
        joined += entry + L"\n";
    *text = joined.empty() ? nullptr : SysAllocStringLen(joined.data(), static_cast<UINT>(joined.size()));
    return S_OK;
}

extern "C" HRESULT HfwNoteRegistration(LPCOLESTR entry)
{
    if (entry == nullptr)
        return E_POINTER;
    ClassRegistry::NoteRegistration(entry);
    return S_OK;
}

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
    wchar_t entry[32];
    std::swprintf(entry, 32, L"class 0x%08X", static_cast<unsigned>(id));
    // Logged on each successful call, so registering an id twice leaves two log entries but only
    // one object in the map.
    NoteRegistration(entry);
    // The new reference is taken before the old one is released; registering the same object again
    // therefore cannot drop its count to zero in between.
    classObject->AddRef();
    IUnknown*& slot = registrations_[id];
    // The slot already holds the new object when the old one is released, so a destructor that
    // calls back sees the finished replacement.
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

// The pointer comes back without a reference of its own; callers use it at once and do not keep
// it. A registration hides a service filed under the same id.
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
    // The out pointer is already null here, so an unknown id leaves the caller with null and not a
    // stale value.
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
    // Whatever code the query fails with, the caller gets E_NOINTERFACE.
    if (FAILED(object->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory))))
        return E_NOINTERFACE;
    const HRESULT hr = factory->CreateInstance(outer, iid, out);
    // The factory is needed for the one call only; the new object carries its own reference in
    // out.
    factory->Release();
    return hr;
}

void ClassRegistry::ReleaseRegistrations()
{
    // Taken out first: a class object's destructor may call back into the registry.
    Log().clear();
    // A class registered from such a callback goes into the fresh map and is not released by the
    // loop below.
    auto registrations = std::exchange(registrations_, {});
    for (auto& [id, object] : registrations)
        object->Release();
}

std::vector<HostId> ClassRegistry::RegisteredIds() const
{
    std::vector<HostId> ids;
    ids.reserve(registrations_.size());
    for (const auto& [id, object] : registrations_)
        ids.push_back(id);
    // The hash map has no useful order; sorting makes the listing repeatable.
    std::sort(ids.begin(), ids.end());
    return ids;
}

extern "C" HRESULT HfwClassRegistryIds(HostId* ids, ULONG capacity, ULONG* count)
{
    if (count == nullptr || (ids == nullptr && capacity > 0))
        return E_POINTER;
    const std::vector<HostId> all = FrameworkObject::Instance().Classes().RegisteredIds();
    *count = static_cast<ULONG>(all.size());
    // With five classes and a capacity of 3, count becomes 5, the three lowest ids are copied and
    // the answer is S_FALSE. With capacity 0 nothing is copied, which is why ids may be null then.
    const std::size_t n = std::min<std::size_t>(all.size(), capacity);
    std::copy_n(all.begin(), n, ids);
    return n == all.size() ? S_OK : S_FALSE;
}
