// The module's library entry point.
#include "module/ModuleExport.h"
#include "module/ModuleObject.h"
#include "module/PreReleaseNotice.h"
#include "platform/win32/Library.h"

#include <cstdio>
#include <exception>

namespace {

// The module has no log: a failure at load or unload leaves one line on the diagnostic stream.
void DebugLine(const char* what, const char* detail) noexcept
{
    std::fprintf(stderr, "Cardivue: %s: %s\n", what, detail);
}

void ProcessAttach(HINSTANCE instance)
{
    ModuleEntry::MakeModuleObject(instance);
    DisableThreadLibraryCalls(instance);
    ShowPreReleaseNoticeIfWanted(instance);
}

} // namespace

// Never lets an exception out and never refuses the load: a failed notice or module object must not take
// the host down with it.
MODULE_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    const char* step = reason == DLL_PROCESS_ATTACH ? "process attach" : "process detach";
    try {
        if (reason == DLL_PROCESS_ATTACH)
            ProcessAttach(instance);
        else if (reason == DLL_PROCESS_DETACH)
            ModuleEntry::DeleteModuleObject();
    } catch (const std::exception& failure) {
        DebugLine(step, failure.what());
    } catch (...) {
        DebugLine(step, "unknown exception");
    }
    return TRUE;
}
