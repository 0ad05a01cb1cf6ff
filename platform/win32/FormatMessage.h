// System message texts of Win32 error codes and HRESULTs.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdarg>

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x0100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x0200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x0400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x0800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x2000;
constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x00FF;

// Copies the system's text of messageId, ending in "\r\n", into buffer (size characters, the NUL included)
// and returns its length without the NUL. An HRESULT of FACILITY_WIN32 without a text of its own gets the
// text of its Win32 code. Supported: FORMAT_MESSAGE_FROM_SYSTEM, optionally with FORMAT_MESSAGE_IGNORE_INSERTS
// and FORMAT_MESSAGE_ARGUMENT_ARRAY; the texts are copied as they stand (inserts are never expanded, args is
// not read). languageId: 0, LANG_USER_DEFAULT, LANG_SYSTEM_DEFAULT or English.
// Failures return 0 with GetLastError: ERROR_INVALID_PARAMETER (other flags, null buffer),
// ERROR_RESOURCE_LANG_NOT_FOUND (other languages), ERROR_MR_MID_NOT_FOUND (no text for the id),
// ERROR_INSUFFICIENT_BUFFER (size too small; a non-empty buffer is left holding the empty text).
DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                            DWORD size, va_list* args);
