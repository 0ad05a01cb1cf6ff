// A small library for the module-loading tests: an entry point that reports to the test program,
// exports to look up, and a resource table of its own (PlatformTestDll.rc).
#include "platform/win32/Library.h"
#include "platform/win32/Resources.h"

#define TEST_DLL_EXPORT extern "C" __attribute__((visibility("default")))

// Defined by the test program, which exports its symbols; when another program loads the library
// they are absent and DllMain just agrees.
extern "C" __attribute__((weak)) BOOL PlatformTestDllMainHook(HINSTANCE instance, DWORD reason, LPVOID reserved);
extern "C" __attribute__((weak)) void PlatformTestDllDestroyed();

TEST_DLL_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    return PlatformTestDllMainHook ? PlatformTestDllMainHook(instance, reason, reserved) : TRUE;
}

TEST_DLL_EXPORT int PlatformTestDllAnswer()
{
    return 42;
}

extern "C" {
__attribute__((visibility("default"))) int PlatformTestDllCounter = 7;
}

// The library's own handle, as code inside it finds it.
TEST_DLL_EXPORT HMODULE PlatformTestDllSelfHandle()
{
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&PlatformTestDllCounter), &self);
    return self;
}

// The same, through the platform's helper.
TEST_DLL_EXPORT HMODULE PlatformTestDllThisModule()
{
    return platform::ThisModuleHandle();
}

namespace {

// Loaded by a static initialiser of default priority, as the module loads its name: the library's
// table (linked after this file) must be registered first.
wchar_t loadedDuringStaticInit[32] = L"";
const int loadedLength = LoadStringW(platform::ThisModuleHandle(), 100, loadedDuringStaticInit, 32);

} // namespace

TEST_DLL_EXPORT const wchar_t* PlatformTestDllStaticText()
{
    return loadedLength > 0 ? loadedDuringStaticInit : L"";
}

namespace {

// Reports the library's static destruction, so that tests see the order of detach and destructors.
struct DestructionReport
{
    ~DestructionReport()
    {
        if (PlatformTestDllDestroyed)
            PlatformTestDllDestroyed();
    }
} destructionReport;

} // namespace
