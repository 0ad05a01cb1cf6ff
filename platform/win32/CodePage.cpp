/*
 * Converts text between wide strings and bytes in Windows-1252, UTF-8 or UTF-16, where a wide
 * character stands for a whole code point and not for a UTF-16 unit. The two Win32 calls check
 * their arguments, resolve the code page, convert into a temporary string and hand it over through
 * one shared routine that applies the buffer rules. The default page is a process-wide atomic that
 * each thread can override for itself. The helpers in namespace platform skip flags and buffers
 * and replace what is ill-formed with U+FFFD.
 */
#include "platform/win32/CodePage.h"

#include "platform/win32/Errors.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <cwchar>
#include <stdexcept>

namespace {

constexpr wchar_t kReplacement = 0xFFFD;
constexpr UINT kDefaultAnsiCodePage = CP_WINDOWS_1252;

// Windows-1252 bytes 0x80-0x9F. The five bytes the code page leaves undefined map to the C1 control of
// the same value, so every byte has a character and converts back unchanged.
constexpr wchar_t k1252Block80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::atomic<UINT> processCodePage{kDefaultAnsiCodePage};
thread_local UINT threadCodePage = 0; // 0: follow the process

// CP_ACP goes straight to the process setting and ignores a thread's override; only CP_THREAD_ACP
// honours it. Other values pass through unchecked, so callers test the result with
// IsSupportedCodePage.
UINT ResolveCodePage(UINT cp)
{
    if (cp == CP_ACP)
        return processCodePage.load();
    if (cp == CP_THREAD_ACP)
        return platform::GetThreadAnsiCodePage();
    return cp;
}

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && !IsSurrogate(c); }

struct Decoded {
    char32_t value;
    // At least 1 even for an invalid sequence, which keeps the decoding loop moving.
    size_t length; // bytes consumed
    bool valid;
};

// Decodes one UTF-8 sequence at p. An ill-formed sequence consumes its maximal subpart (the longest prefix
// of a well-formed sequence, at least one byte), which then stands for one replacement character.
Decoded DecodeUtf8(const unsigned char* p, const unsigned char* end)
{
    // Reads a byte without a test, so p must lie before end.
    const unsigned char b0 = p[0];
    if (b0 < 0x80)
        return {b0, 1, true};

    // Continuation bytes still to come, not the total length.
    size_t need;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    char32_t value;
    // 0xC0 and 0xC1 could only start overlong forms and bytes from 0xF5 up would exceed U+10FFFF.
    // Like stray continuation bytes, they end in the last branch.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        value = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0; // no overlong forms
        else if (b0 == 0xED)
            hi = 0x9F; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        value = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90; // no overlong forms
        else if (b0 == 0xF4)
            hi = 0x8F; // nothing above U+10FFFF
    } else {
        return {kReplacement, 1, false};
    }

    size_t i = 1;
    for (; i <= need; ++i) {
        // Text that stops inside a sequence consumes the i bytes that were there, giving one
        // replacement character for them all.
        if (p + i >= end)
            return {kReplacement, i, false};
        const unsigned char b = p[i];
        // Only the second byte has a narrowed range; later ones take any continuation byte.
        const unsigned char min = i == 1 ? lo : 0x80;
        const unsigned char max = i == 1 ? hi : 0xBF;
        // The offending byte is not consumed, as it may start a character of its own. E2 82 41
        // gives one replacement for the first two bytes, then "A".
        if (b < min || b > max)
            return {kReplacement, i, false};
        // Each byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82 to 0x20AC, the
        // euro sign.
        value = (value << 6) | (b & 0x3F);
    }
    return {value, i, true};
}

// Expects a Unicode scalar value; EncodeUtf8Text replaces others first. U+20AC takes the
// three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes UTF-8; returns false when some sequence was ill-formed (and replaced).
bool DecodeUtf8Text(std::string_view in, std::wstring& out)
{
    bool allValid = true;
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* end = p + in.size();
    // Each sequence uses at least one byte and gives one character, so the input size is an upper
    // bound.
    out.reserve(out.size() + in.size());
    while (p < end) {
        const Decoded d = DecodeUtf8(p, end);
        allValid = allValid && d.valid;
        out += static_cast<wchar_t>(d.value);
        p += d.length;
    }
    return allValid;
}

// Encodes UTF-8; returns false when some character was not a Unicode scalar value (and replaced).
bool EncodeUtf8Text(std::wstring_view in, std::string& out)
{
    bool allValid = true;
    out.reserve(out.size() + in.size());
    for (wchar_t wc : in) {
        char32_t c = static_cast<char32_t>(wc);
        if (!IsScalarValue(c)) {
            allValid = false;
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return allValid;
}

// Outside 0x80 to 0x9F, Windows-1252 has the same values as Unicode, so only that block needs the
// table.
wchar_t Decode1252(unsigned char b)
{
    return b >= 0x80 && b <= 0x9F ? k1252Block80[b - 0x80] : static_cast<wchar_t>(b);
}

// The Windows-1252 byte of c, or -1 when the code page has none.
int Encode1252(wchar_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    // The position in the table gives the byte: U+2122 stands at index 25, hence 0x80 + 25 = 0x99.
    // U+0080 is not in the table and yields -1, while U+0081 is and converts to itself.
    const auto* it = std::find(std::begin(k1252Block80), std::end(k1252Block80), c);
    return it == std::end(k1252Block80) ? -1 : static_cast<int>(0x80 + (it - std::begin(k1252Block80)));
}

// Copies a converted text to the caller's buffer by the Win32 rules: size 0 asks for the length.
template <typename Char>
int Deliver(const std::basic_string<Char>& text, Char* dst, int capacity)
{
    // The length is returned as an int, so a longer text has to be refused before the cast.
    if (text.size() > static_cast<size_t>(INT_MAX)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const int length = static_cast<int>(text.size());
    if (capacity == 0)
        return length;
    // Nothing is copied when the buffer is too small, so the caller's buffer keeps its contents
    // instead of receiving a cut text.
    if (length > capacity) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(text.begin(), text.end(), dst);
    return length;
}

// 0 can stand for failure alone: both conversions refuse empty input, and each character or
// sequence converted gives at least one unit of output.
int Fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

} // namespace

int WINAPI MultiByteToWideChar(UINT cp, DWORD flags, LPCSTR src, int cb, LPWSTR dst, int cch)
{
    if (src == nullptr || cb == 0 || cb < -1 || cch < 0 || (dst == nullptr && cch > 0))
        return Fail(ERROR_INVALID_PARAMETER);
    const UINT page = ResolveCodePage(cp);
    if (!platform::IsSupportedCodePage(page))
        return Fail(ERROR_INVALID_PARAMETER);

    const DWORD allowed = page == CP_UTF8 ? MB_ERR_INVALID_CHARS
                                          : MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
    // The allowed flags depend on the page, so this has to follow its resolution. Precomposed and
    // composite exclude each other.
    if ((flags & ~allowed) != 0 || ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE)))
        return Fail(ERROR_INVALID_FLAGS);

    // With -1 the terminating NUL is counted and converted too, so "A" gives 2. With an explicit
    // count the output gets no terminator beyond what the input holds, and NULs inside it are
    // converted like other characters.
    const std::string_view in(src, cb < 0 ? std::strlen(src) + 1 : static_cast<size_t>(cb));
    std::wstring out;
    if (page == CP_UTF8) {
        // The decoding call must stay on the left of the &&, since it fills out whatever the flag
        // says. Without the flag, ill-formed input succeeds with replacement characters.
        if (!DecodeUtf8Text(in, out) && (flags & MB_ERR_INVALID_CHARS))
            return Fail(ERROR_NO_UNICODE_TRANSLATION);
    } else {
        out.reserve(in.size());
        // Every byte has a character in Windows-1252, so this branch cannot fail and
        // MB_ERR_INVALID_CHARS makes no difference.
        for (char b : in)
            out += Decode1252(static_cast<unsigned char>(b));
    }
    return Deliver(out, dst, cch);
}

int WINAPI WideCharToMultiByte(UINT cp, DWORD flags, LPCWSTR src, int cch, LPSTR dst, int cb, LPCSTR defaultChar,
                               LPBOOL usedDefault)
{
    if (src == nullptr || cch == 0 || cch < -1 || cb < 0 || (dst == nullptr && cb > 0))
        return Fail(ERROR_INVALID_PARAMETER);
    const UINT page = ResolveCodePage(cp);
    if (!platform::IsSupportedCodePage(page))
        return Fail(ERROR_INVALID_PARAMETER);

    const std::wstring_view in(src, cch < 0 ? std::wcslen(src) + 1 : static_cast<size_t>(cch));
    std::string out;
    if (page == CP_UTF8) {
        if ((flags & ~WC_ERR_INVALID_CHARS) != 0)
            return Fail(ERROR_INVALID_FLAGS);
        // UTF-8 can encode every scalar value, so a default character has no meaning here, and
        // passing either argument is an error.
        if (defaultChar != nullptr || usedDefault != nullptr)
            return Fail(ERROR_INVALID_PARAMETER);
        if (!EncodeUtf8Text(in, out) && (flags & WC_ERR_INVALID_CHARS))
            return Fail(ERROR_NO_UNICODE_TRANSLATION);
    } else {
        const DWORD allowed = WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_COMPOSITECHECK | WC_NO_BEST_FIT_CHARS;
        if ((flags & ~allowed) != 0)
            return Fail(ERROR_INVALID_FLAGS);
        // Only the first byte of defaultChar is used, and a question mark stands in when there is
        // none.
        const char fallback = defaultChar != nullptr ? defaultChar[0] : '?';
        bool used = false;
        out.reserve(in.size());
        for (wchar_t c : in) {
            const int b = Encode1252(c);
            if (b < 0) {
                used = true;
                out += fallback;
            } else {
                out += static_cast<char>(b);
            }
        }
        // Written before delivery, so the caller learns of replacements also when asking for the
        // length or when the buffer turns out too small.
        if (usedDefault != nullptr)
            *usedDefault = used ? TRUE : FALSE;
    }
    return Deliver(out, dst, cb);
}

UINT WINAPI GetACP()
{
    return processCodePage.load();
}

namespace platform {

bool IsSupportedCodePage(UINT cp)
{
    return cp == CP_WINDOWS_1252 || cp == CP_UTF8;
}

// Takes effect at once for every thread without an override of its own. An unsupported page
// changes nothing.
bool SetProcessAnsiCodePage(UINT cp)
{
    if (!IsSupportedCodePage(cp))
        return false;
    processCodePage.store(cp);
    return true;
}

UINT GetThreadAnsiCodePage()
{
    return threadCodePage != 0 ? threadCodePage : processCodePage.load();
}

// 0 removes the override, so the thread follows the process again. On failure the previous setting
// stays.
bool SetThreadAnsiCodePage(UINT cp)
{
    if (cp != 0 && !IsSupportedCodePage(cp))
        return false;
    threadCodePage = cp;
    return true;
}

// Saves the raw override, which may be 0, and not the page in effect. Otherwise leaving the scope
// would pin a thread that used to follow the process. When it throws, nothing has changed and the
// destructor does not run.
ScopedThreadAnsiCodePage::ScopedThreadAnsiCodePage(UINT cp) : previous_(threadCodePage)
{
    if (!SetThreadAnsiCodePage(cp))
        throw std::invalid_argument("unsupported ANSI code page");
}

ScopedThreadAnsiCodePage::~ScopedThreadAnsiCodePage()
{
    // Restores the override of the thread it runs on, so the object must be destroyed on the
    // thread that created it, and nested scopes in reverse order.
    threadCodePage = previous_;
}

std::u16string WideToUtf16(std::wstring_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        char32_t c = static_cast<char32_t>(wc);
        if (!IsScalarValue(c))
            c = kReplacement;
        if (c >= 0x10000) {
            // The 20 bits left are split in half. U+1F600 leaves 0xF600, whose upper ten bits 0x3D
            // give D83D and lower ten bits 0x200 give DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::wstring Utf16ToWide(std::u16string_view units)
{
    std::wstring out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        // Only a high surrogate directly followed by a low one forms a pair. Others become one
        // replacement character each, and the unit after a lone high surrogate is still read on
        // its own.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // The reverse split: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            out += IsSurrogate(u) ? kReplacement : static_cast<wchar_t>(u);
        }
    }
    return out;
}

// units counts 16-bit units, so bytes must hold twice as many bytes. Reading byte by byte makes
// the result independent of the buffer's alignment and the machine's byte order: 34 12 gives
// 0x1234.
std::wstring Utf16LEToWide(const void* bytes, size_t units)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::u16string text(units, u'\0');
    for (size_t i = 0; i < units; ++i)
        text[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    return Utf16ToWide(text);
}

// Writes the low byte of each unit first, with neither a byte order mark nor a terminator added.
std::string WideToUtf16LE(std::wstring_view text)
{
    const std::u16string units = WideToUtf16(text);
    std::string out;
    out.reserve(2 * units.size());
    for (char16_t u : units) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

std::string WideToUtf8(std::wstring_view text)
{
    std::string out;
    // The validity answer is dropped: surrogates and values above U+10FFFF come out as U+FFFD, and
    // the caller is not told.
    EncodeUtf8Text(text, out);
    return out;
}

std::wstring Utf8ToWide(std::string_view text)
{
    std::wstring out;
    // As in WideToUtf8, ill-formed input is replaced without notice; MultiByteToWideChar with
    // MB_ERR_INVALID_CHARS reports it instead.
    DecodeUtf8Text(text, out);
    return out;
}

} // namespace platform
