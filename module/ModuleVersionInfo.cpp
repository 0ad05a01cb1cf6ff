/*
 * Finds the module's file path, loads that file's version resource into a buffer and copies the
 * wanted parts out of it. A failed step returns what has been gathered so far, so callers see
 * empty parts rather than an error.
 */
#include "module/ModuleVersionInfo.h"

#include "platform/win32/Version.h"
#include "platform/win32/Library.h"

#include <vector>

namespace {

std::optional<std::wstring> QueryString(const std::vector<BYTE>& block, const wchar_t* key)
{
    LPVOID value = nullptr;
    UINT length = 0;
    // 040904b0 names the US English, Unicode string table; strings stored only under another
    // language are not found.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + key;
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || value == nullptr)
        return std::nullopt;
    // Copied because value points into block, which the caller frees on return.
    return std::wstring(static_cast<const wchar_t*>(value));
}

} // namespace

ModuleVersionInfo ReadModuleVersionInfo(HINSTANCE instance)
{
    ModuleVersionInfo info;
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(instance, path, MAX_PATH);
    // A length of MAX_PATH means that the path was cut off.
    if (n == 0 || n >= MAX_PATH)
        return info;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0)
        return info;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(path, 0, size, block.data()))
        return info;
    LPVOID fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), L"\\", &fixed, &length) && fixed != nullptr &&
        length >= sizeof(VS_FIXEDFILEINFO))
        info.fileVersionLS = static_cast<const VS_FIXEDFILEINFO*>(fixed)->dwFileVersionLS;
    info.internalName = QueryString(block, L"InternalName");
    info.fileVersion = QueryString(block, L"FileVersion");
    return info;
}
