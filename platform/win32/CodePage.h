// Conversions between 8-bit text and wide text, and UTF-16 code units at byte boundaries.
//
// Wide text is wchar_t holding whole code points (UTF-32). The 8-bit code pages are Windows-1252 and UTF-8.
// CP_ACP is the process's ANSI code page (GetACP), CP_THREAD_ACP the calling thread's; both are Windows-1252
// unless the host or a test changes them through the setters in namespace platform.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <string>
#include <string_view>

constexpr UINT CP_ACP = 0;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_WINDOWS_1252 = 1252;
constexpr UINT CP_UTF8 = 65001;

// MultiByteToWideChar flags. Only MB_ERR_INVALID_CHARS changes the result; the others are accepted for
// Windows-1252, whose characters are all precomposed.
constexpr DWORD MB_PRECOMPOSED = 0x01;
constexpr DWORD MB_COMPOSITE = 0x02;
constexpr DWORD MB_USEGLYPHCHARS = 0x04;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;

// WideCharToMultiByte flags. WC_ERR_INVALID_CHARS is for UTF-8 only; the others are accepted for Windows-1252.
constexpr DWORD WC_DISCARDNS = 0x10;
constexpr DWORD WC_SEPCHARS = 0x20;
constexpr DWORD WC_DEFAULTCHAR = 0x40;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;
constexpr DWORD WC_COMPOSITECHECK = 0x200;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;

// Converts cb bytes of src (cb -1: up to and including its NUL) in code page cp to wide text.
// Returns the wide characters written, or needed when cch is 0; 0 on failure with GetLastError:
// ERROR_INVALID_PARAMETER (null src, cb 0 or below -1, cch < 0, null dst with cch > 0, unknown code page),
// ERROR_INVALID_FLAGS, ERROR_INSUFFICIENT_BUFFER (cch too small),
// ERROR_NO_UNICODE_TRANSLATION (MB_ERR_INVALID_CHARS and an ill-formed UTF-8 sequence; every Windows-1252
// byte maps, the five the code page leaves undefined to the C1 controls U+0081, U+008D, U+008F, U+0090, U+009D).
// Without MB_ERR_INVALID_CHARS each ill-formed UTF-8 subsequence becomes one U+FFFD.
int WINAPI MultiByteToWideChar(UINT cp, DWORD flags, LPCSTR src, int cb, LPWSTR dst, int cch);

// Converts cch wide characters of src (cch -1: up to and including its NUL) to code page cp.
// Returns the bytes written, or needed when cb is 0; 0 on failure with GetLastError as above.
// Windows-1252: a character without a byte of its own becomes defaultChar's first byte ('?' when null; there
// are no best-fit look-alikes) and sets *usedDefault (which is set to FALSE otherwise). UTF-8: defaultChar and usedDefault must be null; surrogate
// values and values above U+10FFFF become U+FFFD, or fail with WC_ERR_INVALID_CHARS.
int WINAPI WideCharToMultiByte(UINT cp, DWORD flags, LPCWSTR src, int cch, LPSTR dst, int cb, LPCSTR defaultChar,
                               LPBOOL usedDefault);

// The process's ANSI code page.
UINT WINAPI GetACP();

namespace platform {

// True for the code pages the conversions support (1252, 65001); CP_ACP and CP_THREAD_ACP are not code pages.
bool IsSupportedCodePage(UINT cp);

// Sets the process's ANSI code page (CP_ACP, GetACP); false and no change for an unsupported code page.
// Threads without a code page of their own follow it.
bool SetProcessAnsiCodePage(UINT cp);

// The calling thread's ANSI code page (CP_THREAD_ACP).
UINT GetThreadAnsiCodePage();
// Gives the calling thread an ANSI code page of its own; cp 0 makes it follow the process's code page again.
// False and no change for an unsupported code page.
bool SetThreadAnsiCodePage(UINT cp);

// Gives the calling thread an ANSI code page for the lifetime of the object, then restores the thread's
// previous setting. Throws std::invalid_argument for an unsupported code page.
class ScopedThreadAnsiCodePage {
public:
    explicit ScopedThreadAnsiCodePage(UINT cp);
    ~ScopedThreadAnsiCodePage();
    ScopedThreadAnsiCodePage(const ScopedThreadAnsiCodePage&) = delete;
    ScopedThreadAnsiCodePage& operator=(const ScopedThreadAnsiCodePage&) = delete;

private:
    UINT previous_; // the thread's own setting, 0 when it followed the process
};

// Wide text to UTF-16 code units: characters above U+FFFF become surrogate pairs; surrogate values and values
// above U+10FFFF become U+FFFD.
std::u16string WideToUtf16(std::wstring_view text);
inline std::u16string WideToUtf16(const wchar_t* text, size_t count) { return WideToUtf16(std::wstring_view(text, count)); }

// UTF-16 code units to wide text: surrogate pairs combine; a lone surrogate becomes U+FFFD.
std::wstring Utf16ToWide(std::u16string_view units);
inline std::wstring Utf16ToWide(const char16_t* units, size_t count) { return Utf16ToWide(std::u16string_view(units, count)); }

// The same conversions for UTF-16LE bytes in memory, which need not be aligned: `units` counts 16-bit units
// (bytes / 2). WideToUtf16LE returns two bytes per unit, low byte first.
std::wstring Utf16LEToWide(const void* bytes, size_t units);
std::string WideToUtf16LE(std::wstring_view text);

// Wide text to UTF-8 and back, with the replacement rules of the conversions above (never fail).
std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);

} // namespace platform
