/*
 * Turns table text into CSV fields and file bytes, then writes them. NeedsUnicode picks the
 * encoding and can hand back the ANSI bytes it made while testing, which saves a second conversion
 * in Encode. WriteFile takes finished bytes and knows nothing of the encoding.
 */
#include "tableview/window/CsvExport.h"

#include "platform/win32/CodePage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

namespace TableCsv {

bool NeedsQuotes(std::wstring_view text, std::wstring_view separator)
{
    // An empty separator is tested for first because find would match it at position 0 and every
    // field would be quoted.
    return (!separator.empty() && text.find(separator) != std::wstring_view::npos) ||
           text.find_first_of(L"\"\r\n") != std::wstring_view::npos;
}

std::wstring Field(std::wstring_view text, std::wstring_view separator)
{
    if (!NeedsQuotes(text, separator))
        return std::wstring(text);
    std::wstring out = L"\"";
    for (wchar_t c : text) {
        // Doubles an inner quote: a"b becomes "a""b".
        if (c == L'"')
            out += L'"';
        out += c;
    }
    out += L'"';
    return out;
}

namespace {

// The text in the thread's ANSI code page; lost is set when a character had no byte of its own.
std::string ToAnsi(std::wstring_view text, bool* lost)
{
    BOOL usedDefault = FALSE;
    // WideCharToMultiByte fails on a length of 0, which would wrongly count as lost text.
    if (text.empty()) {
        if (lost != nullptr)
            *lost = false;
        return {};
    }
    const int n = static_cast<int>(text.size());
    // One byte a character first (the usual case); measured when that is too small.
    std::string out(text.size(), '\0');
    int size = WideCharToMultiByte(CP_THREAD_ACP, 0, text.data(), n, out.data(), n, nullptr, &usedDefault);
    // The first call returns 0 when the buffer is too small. Two characters of two bytes each need
    // 4 bytes but got 2, so the size is measured and the conversion repeated.
    if (size <= 0) {
        size = WideCharToMultiByte(CP_THREAD_ACP, 0, text.data(), n, nullptr, 0, nullptr, nullptr);
        out.assign(static_cast<std::size_t>(std::max(size, 0)), '\0');
        if (size > 0)
            WideCharToMultiByte(CP_THREAD_ACP, 0, text.data(), n, out.data(), size, nullptr, &usedDefault);
    }
    out.resize(static_cast<std::size_t>(std::max(size, 0)));
    // A conversion that gives no bytes counts as lost too, which makes NeedsUnicode choose UTF-16.
    if (lost != nullptr)
        *lost = size <= 0 || usedDefault != FALSE;
    return out;
}

} // namespace

bool NeedsUnicode(std::wstring_view title, LANGID language, std::wstring_view text, std::string* ansi)
{
    // The title and language tests come first as they need no conversion; when either decides,
    // ansi stays untouched.
    if (std::any_of(title.begin(), title.end(), [](wchar_t c) { return c > 0xFF; }))
        return true;
    static constexpr LANGID UnicodeLanguages[] = {1, 4, 7, 13, 17, 18, 0x411, 0x804};
    if (std::find(std::begin(UnicodeLanguages), std::end(UnicodeLanguages), language) != std::end(UnicodeLanguages))
        return true;
    bool lost = false;
    std::string converted = ToAnsi(text, &lost);
    if (ansi != nullptr && !lost)
        *ansi = std::move(converted);
    return lost;
}

std::u16string ToUtf16(std::wstring_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        const auto code = static_cast<uint32_t>(c);
        // Applies where wchar_t is wider than 16 bits. U+1F600 less 0x10000 is 0xF600, whose upper
        // part 0x3D and low ten bits 0x200 give D83D DE00.
        if (code > 0xFFFF) {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

std::string Encode(std::wstring_view text, bool unicode)
{
    if (!unicode)
        return ToAnsi(text, nullptr);
    const std::u16string units = ToUtf16(text);
    std::string out = "\xFF\xFE";
    out.reserve(2 + units.size() * 2);
    for (char16_t unit : units) {
        // Low byte first, to match the FF FE mark: 'A' is written as 41 00.
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

HRESULT WriteFile(const std::wstring& path, const std::string& bytes)
{
    // Never through a symbolic link at the path; a failed write removes the file it began (only that).
    const std::filesystem::path file(path);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return E_FAIL;
    int cause = 0;
    for (std::size_t at = 0; at < bytes.size() && cause == 0;) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        // An interrupted write is repeated from the same offset. A short write advances by what
        // was taken, and a write of 0 bytes becomes EIO so the loop cannot spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            cause = n < 0 ? errno : EIO;
        else
            at += static_cast<std::size_t>(n);
    }
    struct stat written {};
    // The file's identity has to be read while the descriptor is still open; the cleanup below
    // compares it with whatever the path names by then.
    const bool statted = ::fstat(fd, &written) == 0;
    // close can report a write error that was delayed, so it counts as a failure, but an earlier
    // cause is kept.
    if (::close(fd) != 0 && cause == 0)
        cause = errno;
    if (cause == 0)
        return S_OK;
    struct stat named {};
    if (statted && ::lstat(file.c_str(), &named) == 0 && named.st_dev == written.st_dev &&
        named.st_ino == written.st_ino)
        ::unlink(file.c_str());
    // The cleanup calls may have changed errno; callers get the error that made the write fail.
    errno = cause;
    return E_FAIL;
}

} // namespace TableCsv
