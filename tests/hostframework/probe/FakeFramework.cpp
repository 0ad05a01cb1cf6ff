// A framework library that cannot be used. Built twice: without any entry point, and (FAKE_HFW_ENTRY)
// with a DllGetClassObject that has no class object to give.
#include "platform/com/Unknown.h"

extern "C" __attribute__((visibility("default"))) int FakeFrameworkMarker() { return 1; }

#ifdef FAKE_HFW_ENTRY
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID, REFIID, void** out)
{
    if (out != nullptr)
        *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}
#endif
