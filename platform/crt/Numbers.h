// Number conversions of the C run-time that follow its numeric locale (platform/crt/Locale.h): wcstod, _wtof,
// wcstol and swprintf.
//
// glibc declares wcstod, wcstol and swprintf too, with glibc's locale (always "C") and glibc's sizes (long is
// 64 bits). Code that includes this header calls the layer's functions under their usual names: the macros
// below forward them to namespace crt. The standard headers that declare glibc's functions are included
// first, so the macros cannot reach them.
#pragma once

#include "platform/crt/Locale.h"
#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <cstdlib>
#include <cwchar>

namespace crt {

// The number at the start of text (after blanks) with the numeric locale's decimal character; a full stop is
// an ordinary character unless it is that character. As the standard function otherwise, errno included.
double(wcstod)(const wchar_t* text, wchar_t** end);
// The integer at the start of text, 32 bits: out-of-range values answer LONG's limits with errno ERANGE.
LONG(wcstol)(const wchar_t* text, wchar_t** end, int base);
// Writes the formatted text and a terminating zero into buffer (count characters) and answers its length; -1
// when it does not fit (buffer then holds as much as fits, ended by a zero) or for an unsupported format (errno
// EINVAL). Floating-point conversions (e, E, f, F, g, G, a, A; l and L change nothing) write the numeric
// locale's decimal character; integer conversions d, i, u, o, x, X take int, with h short, with l LONG (32
// bits), with ll or I64 64 bits; %% writes one percent sign. Flags, width and precision (also *) as usual.
int(swprintf)(wchar_t* buffer, std::size_t count, const wchar_t* format, ...);

} // namespace crt

// wcstod(text, nullptr).
double _wtof(const wchar_t* text);

#define wcstod(text, end) ::crt::wcstod(text, end)
#define wcstol(text, end, base) ::crt::wcstol(text, end, base)
#define swprintf(...) ::crt::swprintf(__VA_ARGS__)
