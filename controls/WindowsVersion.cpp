/*
 * Reads system and version information once, on first use, and answers version questions from that
 * copy; the overloads taking an OSVERSIONINFOW apply the same rules to a given version.
 */
#include "controls/WindowsVersion.h"

namespace KVT {

namespace {

SystemVersionInfo ReadVersionInfo()
{
    SystemVersionInfo info;
    GetSystemInfo(&info.system);
    info.os.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    // A failed query leaves platform 0, so both questions answer false.
    if (!GetVersionExW(&info.os))
        info.os = OSVERSIONINFOW{};
    return info;
}

} // namespace

const SystemVersionInfo& GetSystemVersionInfo()
{
    static const SystemVersionInfo info = ReadVersionInfo();
    return info;
}

bool IsThemedWindowsVersion(const OSVERSIONINFOW& os)
{
    if (os.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return false;
    // Versions 5.1, 6.0 and later pass; 5.0 and 5.2 do not.
    return os.dwMajorVersion > 5 || (os.dwMajorVersion == 5 && os.dwMinorVersion == 1);
}

bool IsThemedWindowsVersion() { return IsThemedWindowsVersion(GetSystemVersionInfo().os); }

bool IsNT6OrLater(const OSVERSIONINFOW& os) { return os.dwPlatformId == VER_PLATFORM_WIN32_NT && os.dwMajorVersion >= 6; }

bool IsNT6OrLater() { return IsNT6OrLater(GetSystemVersionInfo().os); }

} // namespace KVT
