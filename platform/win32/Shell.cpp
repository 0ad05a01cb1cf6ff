/*
 * Answers folder queries and records requests to open things, with one ShellState behind both.
 * SHGetFolderPathW reads the documents path that SetDocumentsFolder replaces; ShellExecuteW
 * appends to the list that ShellExecuteCalls copies out and ClearShellExecuteCalls empties.
 */
#include "platform/win32/Shell.h"

#include "platform/win32/CodePage.h"

#include <cstdlib>
#include <cwchar>

namespace {

struct ShellState {
    std::wstring documents;
    std::vector<platform::ShellExecuteCall> calls;
    ShellState()
    {
        // Runs once, at the first call that reaches Shell(), so a later change of HOME goes
        // unnoticed. Without HOME the path stays empty and SHGetFolderPathW fails until the host
        // sets one.
        if (const char* home = std::getenv("HOME"))
            documents = platform::Utf8ToWide(home);
    }
};

ShellState& Shell()
{
    static ShellState state;
    return state;
}

std::wstring Text(LPCWSTR text) { return text != nullptr ? text : L""; }

} // namespace

HRESULT WINAPI SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path)
{
    // CSIDL_PERSONAL | CSIDL_FLAG_CREATE is 0x8005; without its high byte it is 0x0005 and
    // matches.
    if (path == nullptr || (folder & ~CSIDL_FLAG_MASK) != CSIDL_PERSONAL)
        return E_INVALIDARG;
    const std::wstring& documents = Shell().documents;
    // MAX_PATH includes the terminating zero, hence >= here and the + 1 in the copy.
    if (documents.empty() || documents.size() >= MAX_PATH) {
        path[0] = L'\0';
        return E_FAIL;
    }
    std::wmemcpy(path, documents.c_str(), documents.size() + 1);
    return S_OK;
}

HINSTANCE WINAPI ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                               INT showCommand)
{
    if (file == nullptr)
        return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(2));
    Shell().calls.push_back({owner, Text(operation), file, Text(parameters), Text(directory), showCommand});
    return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(42));
}

namespace platform {

void SetDocumentsFolder(const std::wstring& path) { Shell().documents = path; }

std::vector<ShellExecuteCall> ShellExecuteCalls() { return Shell().calls; }

void ClearShellExecuteCalls() { Shell().calls.clear(); }

} // namespace platform
