// Regional settings: GetLocaleInfoA/W over an in-memory table of the user's default locale.
//
// The table starts with the U.S. English values; the host or a test replaces single values, or makes a value
// unreadable, with the platform:: calls below. Only the user's default locale (LOCALE_USER_DEFAULT) exists.
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>

using LCTYPE = DWORD;

// The values served (text; the I... values are decimal digits).
constexpr LCTYPE LOCALE_SLIST = 0x0C;     // list separator
constexpr LCTYPE LOCALE_IMEASURE = 0x0D;  // 0 metric, 1 U.S.
constexpr LCTYPE LOCALE_SDECIMAL = 0x0E;  // decimal separator
constexpr LCTYPE LOCALE_STHOUSAND = 0x0F; // thousands separator
constexpr LCTYPE LOCALE_SDATE = 0x1D;     // date separator
constexpr LCTYPE LOCALE_STIME = 0x1E;     // time separator
constexpr LCTYPE LOCALE_ITIME = 0x23;     // 0 12-hour clock, 1 24-hour clock
constexpr LCTYPE LOCALE_S1159 = 0x28;     // AM designator
constexpr LCTYPE LOCALE_S2359 = 0x29;     // PM designator

// Copies the value and its terminating zero into buffer and answers the characters copied, the zero included;
// with size 0 answers the characters needed and leaves buffer alone. Failures answer 0 with GetLastError:
// ERROR_INVALID_PARAMETER (another locale, a null buffer with a size), ERROR_INVALID_FLAGS (a type not in the
// table), ERROR_INSUFFICIENT_BUFFER (size too small; the buffer's contents are undefined), or the error set for
// the type with platform::SetLocaleInfoFailure.
int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR buffer, int size);
// GetLocaleInfoW with the value in the thread's ANSI code page; sizes count bytes.
int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR buffer, int size);
#define GetLocaleInfo GetLocaleInfoW

namespace platform {

// Replaces one value of the user's default locale; false (nothing changed) for a type not in the table.
bool SetLocaleInfoValue(LCTYPE type, const std::wstring& value);
// Makes reads of one value fail with error (both forms); ERROR_SUCCESS makes it readable again. False for a
// type not in the table.
bool SetLocaleInfoFailure(LCTYPE type, DWORD error);
// Puts back the U.S. English values, all readable.
void ResetLocaleInfo();

} // namespace platform
