/*
 * Keeps a process-wide table of profile texts behind a mutex. Readers and the host's setters build
 * the same case-folded key, so lookups ignore case, and the table is created with its default
 * entry on first use.
 */
#include "platform/win32/Profile.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <mutex>

namespace {

std::wstring Folded(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

struct Profile {
    std::mutex mutex;
    std::map<std::wstring, std::wstring> entries; // "section\nkey", folded

    Profile() { Reset(); }
    void Reset() { entries = {{Key(L"windows", L"device"), L"PDF Printer,pdf,FILE:"}}; }
    static std::wstring Key(const std::wstring& section, const std::wstring& key)
    {
        // The newline keeps the two names apart: "ab" with "c" and "a" with "bc" give different
        // keys.
        return Folded(section) + L'\n' + Folded(key);
    }
};

Profile& TheProfile()
{
    static Profile profile;
    return profile;
}

} // namespace

DWORD WINAPI GetProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, LPWSTR out, DWORD size)
{
    if (out == nullptr || size == 0)
        return 0;
    // Terminated before the null checks, so those failures still leave an empty string.
    out[0] = L'\0';
    if (section == nullptr || key == nullptr)
        return 0;
    Profile& p = TheProfile();
    std::wstring text = defaultText != nullptr ? defaultText : L"";
    {
        std::lock_guard lock(p.mutex);
        const auto it = p.entries.find(Profile::Key(section, key));
        if (it != p.entries.end())
            text = it->second;
    }
    // size is at least 1 here, so the subtraction can't wrap; size 4 copies "PDF" and answers 3.
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::copy_n(text.begin(), n, out);
    out[n] = L'\0';
    return static_cast<DWORD>(n);
}

namespace platform {

void SetProfileString(const std::wstring& section, const std::wstring& key, const std::wstring& value)
{
    Profile& p = TheProfile();
    std::lock_guard lock(p.mutex);
    // Later lookups then get the caller's default text.
    if (value.empty())
        p.entries.erase(Profile::Key(section, key));
    else
        p.entries[Profile::Key(section, key)] = value;
}

void ResetProfile()
{
    Profile& p = TheProfile();
    std::lock_guard lock(p.mutex);
    p.Reset();
}

} // namespace platform
