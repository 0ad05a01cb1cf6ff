// The module's registration export: its steps in order.
#include "hostframework/HostServices.h"
#include "module/ModuleExport.h"
#include "module/ModuleRegistration.h"

MODULE_EXPORT HRESULT WINAPI DllRegisterClassObjects()
{
    // Without a class registry these three steps are skipped, but the two below still run because
    // they look up their own host services; the answer is S_OK either way.
    if (IClassRegistry* registry = GetClassRegistry()) {
        ModuleRegistration::RegisterStaticClassObjects(registry);
        ModuleRegistration::RegisterDocumentClass(registry);
        ModuleRegistration::RegisterViewClasses(registry);
    }
    ModuleRegistration::RegisterMessageClassObjects();
    ModuleRegistration::RegisterUnitTest();
    return S_OK;
}
