// Start-up of the host framework library when the module runs in a process that has not registered it.
//
// The framework library (Hfw.dll) sits in the host executable's folder. Started by the module, it stays
// registered until exit, when the registration is revoked, the library freed and OLE uninitialised again.
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>
#include <string_view>

inline constexpr wchar_t HostFrameworkFileName[] = L"Hfw.dll";

// Makes sure CLSID_HFWFrameWork can be obtained. When COM has it, nothing is done. Otherwise, once per
// process each: OleInitialize (S_OK and S_FALSE both count as done and are balanced at exit; a failure
// throws XKVT with its HRESULT), then LoadHostFramework. A step that throws is tried again on the next call.
void EnsureHostFramework();

// Loads the framework library beside the host executable and registers its CLSID_HFWFrameWork class
// object for the process (replacing what an earlier call registered). A library that cannot be found or
// has no DllGetClassObject is reported in a message box with no owner; every failure throws XHResult and
// leaves nothing loaded or registered.
void LoadHostFramework();
// Revokes the registration and frees the library that LoadHostFramework made; nothing when there is none.
void UnloadHostFramework();

// The full path of the host executable; empty when it cannot be had whole (a path that fills the whole
// MAX_PATH buffer is cut short and would name another folder), with the reason in GetLastError.
std::wstring HostExecutablePath();
// The framework library's path: executablePath with its file name replaced by "Hfw.dll".
std::wstring HostFrameworkPath(std::wstring_view executablePath);
