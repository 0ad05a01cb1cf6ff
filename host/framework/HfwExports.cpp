// The exports of Hfw.dll: the library entry, the class-object entry and the test hooks.
#include "host/framework/FrameworkObject.h"
#include "host/framework/HfwTestHooks.h"
#include "platform/hostsdk/Guids.h"
#include "platform/win32/Library.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD reason, LPVOID /*reserved*/)
{
    if (reason == DLL_PROCESS_ATTACH) {
        // Registry ids hold for the whole run of the host, and modules keep them in statics: the library
        // stays loaded once loaded, so a later load finds the same registry.
        HMODULE self = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(&DllMain), &self);
    }
    return TRUE;
}

// The framework class object for CLSID_HFWFrameWork, asked for iid.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (clsid != CLSID_HFWFrameWork)
        return CLASS_E_CLASSNOTAVAILABLE;
    return FrameworkObject::Instance().QueryInterface(iid, out);
}

extern "C" ULONG HfwTestGetIdCallCount(const GUID* guid)
{
    const IdLookupProbe& probe = FrameworkObject::Instance().Probe();
    if (guid == nullptr)
        return probe.total;
    const auto it = probe.perGuid.find(*guid);
    return it == probe.perGuid.end() ? 0 : it->second;
}

extern "C" void HfwTestResetIdCallCounts()
{
    IdLookupProbe& probe = FrameworkObject::Instance().Probe();
    probe.total = 0;
    probe.perGuid.clear();
}

extern "C" void HfwTestFailNextGetId(HRESULT failure)
{
    IdLookupProbe& probe = FrameworkObject::Instance().Probe();
    probe.nextFault = IdLookupProbe::Fault::Fail;
    probe.failure = failure;
}

extern "C" void HfwTestThrowNextGetId() { FrameworkObject::Instance().Probe().nextFault = IdLookupProbe::Fault::Throw; }

extern "C" ULONG HfwTestRegistrationCount()
{
    return static_cast<ULONG>(FrameworkObject::Instance().Classes().RegistrationCount());
}

extern "C" ULONG HfwTestReferenceCount() { return FrameworkObject::Instance().RefCount(); }

extern "C" ULONG HfwTestTrackedEventCount()
{
    return static_cast<ULONG>(FrameworkObject::Instance().Tracker().Events().size());
}

extern "C" HRESULT HfwTestTrackedEvent(ULONG index, uint32_t* eventId, const void** object, BSTR* name)
{
    const auto& events = FrameworkObject::Instance().Tracker().Events();
    if (index >= events.size())
        return E_INVALIDARG;
    const TrackedEvent& e = events[index];
    if (eventId != nullptr)
        *eventId = e.eventId;
    if (object != nullptr)
        *object = e.object;
    if (name != nullptr)
        *name = e.name.empty() ? nullptr : SysAllocStringLen(e.name.data(), static_cast<UINT>(e.name.size()));
    return S_OK;
}

extern "C" ULONG HfwTestTrackedLiveCount()
{
    return static_cast<ULONG>(FrameworkObject::Instance().Tracker().LiveCount());
}

extern "C" ULONG HfwTestObserverCount(void* subject)
{
    return static_cast<ULONG>(FrameworkObject::Instance().Subjects().ObserverCount(static_cast<ISubject*>(subject)));
}
