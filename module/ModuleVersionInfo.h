// What the module's version resource says about the build: the fixed file version and two of its strings.
#pragma once

#include "platform/win32/WinTypes.h"

#include <optional>
#include <string>

// Each part is empty when the resource lacks it.
struct ModuleVersionInfo {
    // The low double word of the fixed file version (third part << 16 | fourth part).
    std::optional<DWORD> fileVersionLS;
    std::optional<std::wstring> internalName;
    std::optional<std::wstring> fileVersion;
};

// The version resource of the module with this instance handle (null: the executable), read from its file
// as GetFileVersionInfoW does. Every part is empty when the module has no version resource.
ModuleVersionInfo ReadModuleVersionInfo(HINSTANCE instance);
