// The Windows version tests that decide whether visual styles are used.
#pragma once

#include "platform/win32/System.h"

namespace KVT {

// The system and OS version information, read once on first need and kept for the module's life. A failed
// query leaves its part zero.
struct SystemVersionInfo {
    SYSTEM_INFO system{};
    OSVERSIONINFOW os{};
};

// The cached record; the first call reads it.
const SystemVersionInfo& GetSystemVersionInfo();

// NT 5.1, and NT above 5 (5.2 is not themed).
bool IsThemedWindowsVersion(const OSVERSIONINFOW& os);
bool IsThemedWindowsVersion();
// NT 6 or later.
bool IsNT6OrLater(const OSVERSIONINFOW& os);
bool IsNT6OrLater();

} // namespace KVT
