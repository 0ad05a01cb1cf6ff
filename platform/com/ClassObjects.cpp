/*
 * Implements an in-process COM class table together with the COM and OLE initialisation counters.
 * Registration stores a counted reference to a class object, lookup by CLSID and context hands out
 * interfaces on it, and CoCreateInstance builds on that lookup to reach a class factory. One mutex
 * guards the table and both counters; QueryInterface, CreateInstance and the final Release of a
 * revoked object run outside it. The table functions do not consult the counters.
 */
#include "platform/com/ClassObjects.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

struct Registration {
    DWORD cookie;
    CLSID clsid;
    DWORD clsctx;
    // One reference is held from registration until revocation.
    IUnknown* object;
};

struct ClassTable {
    std::mutex mutex;
    std::vector<Registration> entries; // in registration order
    DWORD nextCookie = 1;
    // Includes the initialisations made through OleInitialize, which oleCount counts separately.
    ULONG comCount = 0;
    ULONG oleCount = 0;
};

// Never destroyed: class objects may be revoked from destructors that run at exit.
ClassTable& Table()
{
    static ClassTable* table = new ClassTable;
    return *table;
}

} // namespace

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* obj, DWORD clsctx, DWORD /*flags*/, DWORD* cookie)
{
    if (cookie != nullptr)
        *cookie = 0;
    if (obj == nullptr || cookie == nullptr)
        return E_INVALIDARG;
    // Taken before the entry becomes visible, so that a concurrent revoke cannot release a
    // reference the table does not yet hold.
    obj->AddRef();
    ClassTable& table = Table();
    std::lock_guard lock(table.mutex);
    DWORD id = table.nextCookie++;
    // 0 is what a failed registration leaves in *cookie, so it is never issued: once the counter
    // wraps to 0, this second step yields 1.
    if (id == 0) // after wrapping round
        id = table.nextCookie++;
    table.entries.push_back({id, clsid, clsctx, obj});
    *cookie = id;
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie)
{
    IUnknown* object = nullptr;
    {
        ClassTable& table = Table();
        std::lock_guard lock(table.mutex);
        for (auto it = table.entries.begin(); it != table.entries.end(); ++it) {
            if (it->cookie == cookie) {
                object = it->object;
                table.entries.erase(it);
                break;
            }
        }
    }
    if (object == nullptr)
        return CO_E_OBJNOTREG;
    // Outside the lock: the object's destructor may call back into the table.
    object->Release();
    return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsctx, void* /*serverInfo*/, REFIID riid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    IUnknown* object = nullptr;
    {
        ClassTable& table = Table();
        std::lock_guard lock(table.mutex);
        for (const Registration& r : table.entries) {
            // One shared context bit is enough, and among duplicate registrations the earliest
            // match wins.
            if (r.clsid == clsid && (r.clsctx & clsctx) != 0) {
                object = r.object;
                // Taken under the lock, so that a revoke on another thread cannot free the object
                // before QueryInterface runs.
                object->AddRef();
                break;
            }
        }
    }
    if (object == nullptr)
        return REGDB_E_CLASSNOTREG;
    const HRESULT hr = object->QueryInterface(riid, out);
    // Drops the lookup's own reference; the caller keeps only the one QueryInterface gave.
    object->Release();
    return hr;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID riid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, clsctx, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(outer, riid, out);
    factory->Release();
    return hr;
}

HRESULT CoInitializeEx(LPVOID /*reserved*/, DWORD /*coinit*/)
{
    ClassTable& table = Table();
    std::lock_guard lock(table.mutex);
    // S_FALSE is also a success, so each call needs its own CoUninitialize.
    return table.comCount++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize()
{
    ClassTable& table = Table();
    std::lock_guard lock(table.mutex);
    if (table.comCount > 0)
        --table.comCount;
}

HRESULT OleInitialize(LPVOID reserved)
{
    // Must come before the lock below, because CoInitializeEx locks the same non-recursive mutex.
    const HRESULT hr = CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
    if (FAILED(hr))
        return hr;
    ClassTable& table = Table();
    std::lock_guard lock(table.mutex);
    return table.oleCount++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize()
{
    {
        ClassTable& table = Table();
        std::lock_guard lock(table.mutex);
        // A surplus call stops here, so it cannot use up a count that belongs to a plain
        // CoInitialize.
        if (table.oleCount == 0)
            return;
        --table.oleCount;
    }
    // Runs after the block above has released the mutex, which CoUninitialize locks again.
    CoUninitialize();
}

ULONG CoInitializeCount()
{
    ClassTable& table = Table();
    std::lock_guard lock(table.mutex);
    return table.comCount;
}

ULONG OleInitializeCount()
{
    ClassTable& table = Table();
    std::lock_guard lock(table.mutex);
    return table.oleCount;
}

// malloc(0) may return null, which a caller would take for lack of memory, so zero asks for one
// byte.
LPVOID CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb == 0 ? 1 : cb); }

// A zero size keeps a one-byte block, where realloc with 0 might free it.
LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb) { return std::realloc(pv, cb == 0 ? 1 : cb); }

void CoTaskMemFree(LPVOID pv) { std::free(pv); }
