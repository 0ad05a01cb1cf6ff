// The C run-time's numeric locale as the module sees it: setlocale for LC_NUMERIC, and the C++ locales and
// number punctuation that the run-time builds by name.
//
// glibc declares setlocale too, and glibc's own locale stays "C" for the whole process: the layer keeps the
// run-time's numeric locale itself, and the number conversions of platform/crt/Numbers.h follow it. Code that
// includes this header calls the layer's setlocale under its usual name: the macro below forwards
// setlocale(category, name) to crt::setlocale (std::setlocale(...) does not compile here, on purpose). The
// standard headers that declare glibc's function are included first, so the macro cannot reach them.
//
// Locale names: "C" (full stop, no thousands separator, no grouping), "" or the name setlocale answered for
// it (the user's default locale: the classic locale with the first character of the user's LOCALE_SDECIMAL
// and LOCALE_STHOUSAND, no grouping) and "English" (full stop, comma, groups of three). glibc's locales are
// never used.
#pragma once

#include "platform/win32/WinTypes.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <locale>
#include <string>

namespace crt {

// Sets (locale not null) or queries (locale null) the numeric locale and answers its name, valid until the next
// call; "C" at start. Only LC_NUMERIC is kept: other categories answer null with ERROR_INVALID_PARAMETER, as does
// an unknown name or the user's default locale while it cannot be built. A failure set with
// platform::SetSetlocaleFailure makes every setting call answer null with that last error.
char*(setlocale)(int category, const char* locale);

// The number conventions of a named locale.
struct NumberConventions {
    wchar_t decimalPoint;
    wchar_t thousandsSep;
    char narrowDecimalPoint; // in the thread's ANSI code page
    char narrowThousandsSep;
    std::string grouping;
};

// The conventions of a locale name; throws std::runtime_error for an unknown name, or for the user's default
// locale while it cannot be built.
NumberConventions NamedNumberConventions(const char* name);

// The number punctuation of a named locale (std::numpunct_byname of the run-time).
template <class Ch>
class numpunct_byname : public std::numpunct<Ch> {
public:
    explicit numpunct_byname(const char* name, std::size_t refs = 0)
        : std::numpunct<Ch>(refs), conventions_(NamedNumberConventions(name))
    {
    }

protected:
    Ch do_decimal_point() const override;
    Ch do_thousands_sep() const override;
    std::string do_grouping() const override { return conventions_.grouping; }

private:
    NumberConventions conventions_;
};

template <>
inline char numpunct_byname<char>::do_decimal_point() const { return conventions_.narrowDecimalPoint; }
template <>
inline char numpunct_byname<char>::do_thousands_sep() const { return conventions_.narrowThousandsSep; }
template <>
inline wchar_t numpunct_byname<wchar_t>::do_decimal_point() const { return conventions_.decimalPoint; }
template <>
inline wchar_t numpunct_byname<wchar_t>::do_thousands_sep() const { return conventions_.thousandsSep; }

// A locale by name (std::locale(name) of the run-time): the classic locale with both number punctuations of
// the name. Throws std::runtime_error as NamedNumberConventions.
class locale : public std::locale {
public:
    explicit locale(const char* name);
};

} // namespace crt

#define setlocale(category, locale) ::crt::setlocale(category, locale)

namespace platform {

// Every setlocale call that sets a locale fails with this last error from now on; ERROR_SUCCESS ends it.
void SetSetlocaleFailure(DWORD lastError);
// While false, the run-time cannot build the user's default locale (setlocale and the C++ locales by name).
void SetUserLocaleAvailable(bool available);
// Back to the start: the numeric locale "C", no failure, the user's default locale available.
void ResetRuntimeLocale();

} // namespace platform
