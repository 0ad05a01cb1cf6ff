// Shell services: the user's folders and opening documents or addresses. Nothing is started headless:
// ShellExecuteW only records what was asked, for the host and tests.
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>
#include <vector>

// Folder ids of SHGetFolderPathW (CSIDL_FLAG_CREATE and other flag bits are ignored).
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr int CSIDL_FLAG_MASK = 0xFF00;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;

// Writes the folder's path (at most MAX_PATH characters with the terminating zero) into path: S_OK;
// E_FAIL when the folder is not set (or its path too long), E_INVALIDARG for another folder id or a
// null path.
HRESULT WINAPI SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);
#define SHGetFolderPath SHGetFolderPathW

// Records the request and answers a value above 32 (success); ERROR_FILE_NOT_FOUND (2) as the answer
// for a null file.
HINSTANCE WINAPI ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                               INT showCommand);
#define ShellExecute ShellExecuteW

namespace platform {

// The documents folder (CSIDL_PERSONAL): $HOME at start; empty makes it missing.
void SetDocumentsFolder(const std::wstring& path);

struct ShellExecuteCall {
    HWND owner;
    std::wstring operation; // empty for a null operation
    std::wstring file;
    std::wstring parameters;
    std::wstring directory;
    INT showCommand;
};
// The requests since the last clear.
std::vector<ShellExecuteCall> ShellExecuteCalls();
void ClearShellExecuteCalls();

} // namespace platform
