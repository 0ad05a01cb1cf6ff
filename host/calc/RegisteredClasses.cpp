/*
 * Finds the running framework's class registry through COM and lists the ids registered in it. Ids
 * takes a registry pointer such as Registry returns and uses it only to locate the library whose
 * export does the listing. Failures leave as CalcError with an HRESULT.
 */
#include "host/calc/RegisteredClasses.h"

#include "host/calc/CalcError.h"
#include "host/framework/ClassRegistry.h"
#include "platform/com/ClassObjects.h"
#include "platform/hostsdk/Guids.h"
#include "platform/win32/Library.h"

#include <cstdio>

namespace hostcalc {

namespace {

std::string Hex(HRESULT hr)
{
    // Ten characters and the terminator fit; the unsigned cast prints E_FAIL as 0x80004005.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
    return buffer;
}

} // namespace

KVT::COMPtr<IClassRegistry> RegisteredClasses::Registry()
{
    void* found = nullptr;
    if (FAILED(CoGetClassObject(CLSID_HFWFrameWork, CLSCTX_ALL, nullptr, IID_IClassRegistry, &found)) ||
        found == nullptr)
        throw CalcError("the host framework is not running: no class registry", E_UNEXPECTED);
    KVT::COMPtr<IClassRegistry> registry;
    registry.Attach(static_cast<IClassRegistry*>(found));
    return registry;
}

std::vector<HostId> RegisteredClasses::Ids(IClassRegistry* registry)
{
    // The registry's code lives in the framework library, so its address names the library.
    HMODULE framework = nullptr;
    const auto* code = *reinterpret_cast<void* const*>(registry);
    // The object's first word points to its virtual table, which lies inside the implementing
    // library. No library reference is taken, so the handle must not be freed.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(code), &framework))
        throw CalcError("the host framework library is not found", E_UNEXPECTED);
    auto list = reinterpret_cast<HfwClassRegistryIdsProc>(GetProcAddress(framework, HfwClassRegistryIdsName));
    if (list == nullptr)
        throw CalcError("the host framework library cannot list its class registry", E_UNEXPECTED);
    std::vector<HostId> ids(64);
    for (;;) {
        ULONG count = 0;
        const HRESULT hr = list(ids.data(), static_cast<ULONG>(ids.size()), &count);
        if (FAILED(hr))
            throw CalcError("listing the class registry failed with " + Hex(hr), hr);
        // Any other success code is taken to mean that the buffer was too small and count is the
        // size needed. The call is repeated until the list fits, as the registry may grow in
        // between.
        if (hr == S_OK) {
            ids.resize(count);
            return ids;
        }
        ids.resize(count);
    }
}

} // namespace hostcalc
