// The user's profile: sections of named text entries, as the host sets them. Names are compared
// without regard to case. At start the "windows" section names the default printer: its "device" entry
// is "PDF Printer,pdf,FILE:" (device, driver, port).
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>

// Copies the entry's text (or defaultText when there is none; null: "") into out, cut to size - 1
// characters and terminated; answers the characters copied. 0 for a null section or key (no
// enumeration here) or a null out.
DWORD WINAPI GetProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, LPWSTR out, DWORD size);
#define GetProfileString GetProfileStringW

namespace platform {

// The host's side: sets an entry; an empty value removes it.
void SetProfileString(const std::wstring& section, const std::wstring& key, const std::wstring& value);
// Back to the start state (the default printer only).
void ResetProfile();

} // namespace platform
