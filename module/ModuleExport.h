// The module's exports: C names, visible outside the library (everything else is hidden).
#pragma once

#include "platform/win32/WinTypes.h"

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

// The name and type the host looks up with GetProcAddress.
inline constexpr char DllRegisterClassObjectsName[] = "DllRegisterClassObjects";
using DllRegisterClassObjectsProc = HRESULT(WINAPI*)();
