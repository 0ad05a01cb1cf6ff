/*
 * Parses and prints numbers with the decimal character of the layer's own numeric locale, while
 * glibc does the digit work in its "C" locale. For reading, wcstod exchanges the decimal
 * characters in a copy of the text and maps the end pointer back. For writing, swprintf has Format
 * split the format string, ParseConversion rebuild each conversion for glibc, and FormatOne fetch
 * and print its argument. One va_list is passed by reference through these steps, so arguments
 * must be taken in exactly the order of the format.
 */
#include "platform/crt/Numbers.h"

#include "platform/crt/LocaleInternal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

// A character that no number conversion accepts.
constexpr wchar_t NotANumber = L'\x1';

// One conversion of a format, as glibc's snprintf takes it (flags, width and precision resolved).
struct Conversion {
    std::string head = "%"; // "%", flags, width, precision
    enum class Size { Default, Char, Short, Long32, Long64 } size = Size::Default;
    char type = 0;
};

bool IsInteger(char type) { return std::string_view("diuoxX").find(type) != std::string_view::npos; }

bool IsFlag(wchar_t c) { return c == L'-' || c == L'+' || c == L' ' || c == L'#' || c == L'0'; }

// Reads digits and moves p past them; no digits give 0, so "%.f" means precision 0. The bound
// keeps n from overflowing: in "%1234567d" reading stops at 123456, and the 7 left over makes
// ParseConversion reject the format.
int ReadNumber(const wchar_t*& p)
{
    int n = 0;
    while (*p >= L'0' && *p <= L'9' && n < 100000)
        n = n * 10 + (*p++ - L'0');
    return n;
}

// Parses the conversion after a percent sign, taking * widths and precisions from args; p ends after it.
std::optional<Conversion> ParseConversion(const wchar_t*& p, va_list& args)
{
    Conversion c;
    while (IsFlag(*p))
        c.head += static_cast<char>(*p++);
    if (*p == L'*') {
        ++p;
        const int width = va_arg(args, int);
        // A negative * width means left alignment with the positive width. Negating in 64 bits
        // also covers INT_MIN, whose positive value does not fit an int. Arguments -8 and 3 for
        // "%*.*f" give the head "%-8.3".
        if (width < 0)
            c.head += '-';
        c.head += std::to_string(width < 0 ? -static_cast<int64_t>(width) : width);
    } else if (*p >= L'0' && *p <= L'9') {
        c.head += std::to_string(ReadNumber(p));
    }
    if (*p == L'.') {
        ++p;
        const int precision = *p == L'*' ? (++p, va_arg(args, int)) : ReadNumber(p);
        // A negative * precision counts as none given, so nothing is added to the head.
        if (precision >= 0)
            c.head += "." + std::to_string(precision);
    }
    // The two-letter prefixes are tested before their one-letter beginnings; otherwise "hh" would
    // be taken as "h" and the second h would be rejected as a type.
    if (p[0] == L'h' && p[1] == L'h') {
        c.size = Conversion::Size::Char, p += 2;
    } else if (*p == L'h') {
        c.size = Conversion::Size::Short, ++p;
    } else if (p[0] == L'l' && p[1] == L'l') {
        c.size = Conversion::Size::Long64, p += 2;
    } else if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
        c.size = Conversion::Size::Long64, p += 3;
    } else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') {
        c.size = Conversion::Size::Long32, p += 3;
    } else if (*p == L'l') {
        c.size = Conversion::Size::Long32, ++p;
    } else if (*p == L'L') {
        ++p; // long double is double
    }
    // Anything else, such as s or c, is unsupported, and so is a format that ends inside a
    // conversion.
    if (*p == 0 || std::wstring_view(L"diuoxXeEfFgGaA").find(*p) == std::wstring_view::npos)
        return std::nullopt;
    c.type = static_cast<char>(*p++);
    return c;
}

template <class T>
std::string Narrow(const std::string& format, T value)
{
    // The first call only measures. The length it answers excludes the terminating zero, hence the
    // extra character that is trimmed afterwards; a negative answer leads to an empty string.
    const int n = std::snprintf(nullptr, 0, format.c_str(), value);
    std::string out(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
    std::snprintf(out.data(), out.size(), format.c_str(), value);
    out.resize(static_cast<size_t>(std::max(n, 0)));
    return out;
}

// The text of one conversion, its argument taken from args.
std::string FormatOne(const Conversion& c, va_list& args)
{
    using Size = Conversion::Size;
    // The size is left out for floating-point types, as their argument is a double whatever the
    // prefix.
    if (!IsInteger(c.type))
        return Narrow(c.head + c.type, va_arg(args, double));
    const bool isSigned = c.type == 'd' || c.type == 'i';
    int64_t value = 0;
    // Types shorter than int are promoted when passed through "...", and LONG has 32 bits, so
    // every size but the 64-bit one is fetched as int.
    switch (c.size) {
    case Size::Long64: value = va_arg(args, int64_t); break;
    default: value = va_arg(args, int); break;
    }
    // The value is cut to the requested size before it is widened for "ll": %hd with 70000 prints
    // 4464.
    if (isSigned) {
        switch (c.size) {
        case Size::Char: value = static_cast<signed char>(value); break;
        case Size::Short: value = static_cast<int16_t>(value); break;
        case Size::Default:
        case Size::Long32: value = static_cast<int32_t>(value); break;
        case Size::Long64: break;
        }
        return Narrow(c.head + "ll" + c.type, static_cast<long long>(value));
    }
    // Cutting matters here because a negative int was sign-extended: %u with -1 must print
    // 4294967295, not the 64-bit 18446744073709551615.
    uint64_t bits = static_cast<uint64_t>(value);
    switch (c.size) {
    case Size::Char: bits = static_cast<uint8_t>(bits); break;
    case Size::Short: bits = static_cast<uint16_t>(bits); break;
    case Size::Default:
    case Size::Long32: bits = static_cast<uint32_t>(bits); break;
    case Size::Long64: break;
    }
    return Narrow(c.head + "ll" + c.type, static_cast<unsigned long long>(bits));
}

// The whole text, or none for an unsupported format.
std::optional<std::wstring> Format(const wchar_t* format, va_list& args)
{
    std::wstring out;
    const wchar_t* p = format;
    while (*p != 0) {
        if (*p != L'%') {
            out += *p++;
            continue;
        }
        ++p;
        if (*p == L'%') {
            out += *p++;
            continue;
        }
        const std::optional<Conversion> c = ParseConversion(p, args);
        if (!c)
            return std::nullopt;
        const std::string text = FormatOne(*c, args);
        const size_t start = out.size();
        out.append(text.begin(), text.end());
        // glibc writes a full stop, the only one a floating-point conversion can hold.
        if (!IsInteger(c->type))
            std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), L'.', crt::detail::DecimalPoint());
    }
    return out;
}

} // namespace

namespace crt {

// The parentheses around the name keep the header's function-like macro from expanding here, and
// likewise around the std calls below.
double(wcstod)(const wchar_t* text, wchar_t** end)
{
    const wchar_t decimal = detail::DecimalPoint();
    if (decimal == L'.')
        return (std::wcstod)(text, end);
    // glibc reads a full stop as the decimal character: swap the two in a copy, then map the end back.
    std::wstring copy(text);
    // Characters are exchanged one for one, so an offset in the copy is also valid in text. With a
    // decimal comma, "1,5.2" becomes "1.5", the barrier character and "2"; the result is 1.5 and
    // end points at the full stop.
    for (wchar_t& c : copy)
        c = c == decimal ? L'.' : c == L'.' ? NotANumber : c;
    wchar_t* copyEnd = nullptr;
    const double value = (std::wcstod)(copy.c_str(), &copyEnd);
    if (end != nullptr)
        *end = const_cast<wchar_t*>(text) + (copyEnd - copy.c_str());
    return value;
}

LONG(wcstol)(const wchar_t* text, wchar_t** end, int base)
{
    // Parsing in 64 bits makes values beyond LONG visible: "4294967296" is clamped to INT32_MAX
    // with ERANGE. The end pointer still lies after all the digits.
    const long long value = (std::wcstoll)(text, end, base);
    if (value > INT32_MAX || value < INT32_MIN) {
        errno = ERANGE;
        return value > 0 ? INT32_MAX : INT32_MIN;
    }
    return static_cast<LONG>(value);
}

int(swprintf)(wchar_t* buffer, std::size_t count, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::optional<std::wstring> text = format != nullptr ? Format(format, args) : std::nullopt;
    va_end(args);
    if (!text || buffer == nullptr) {
        errno = EINVAL;
        if (buffer != nullptr && count > 0)
            buffer[0] = 0;
        return -1;
    }
    // No room even for the terminating zero, so the buffer is left alone and count - 1 below
    // cannot wrap around.
    if (count == 0)
        return -1;
    // One place is kept for the zero: "12345" with count 4 stores "123" and answers -1.
    const size_t n = std::min(text->size(), count - 1);
    std::copy_n(text->data(), n, buffer);
    buffer[n] = 0;
    return n == text->size() ? static_cast<int>(n) : -1;
}

} // namespace crt

double _wtof(const wchar_t* text) { return (crt::wcstod)(text, nullptr); }
