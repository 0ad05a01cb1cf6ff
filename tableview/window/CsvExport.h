// The CSV form of the table's text: field quoting, the choice between an ANSI and a UTF-16 file, and
// writing the file.
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>
#include <string_view>

namespace TableCsv {

// The field as it goes into the file: quoted (inner quotes doubled) when it holds the separator, '"',
// CR or LF; otherwise unchanged.
std::wstring Field(std::wstring_view text, std::wstring_view separator);

// Whether the file must be UTF-16: a title character above 0xFF, a user-interface language whose
// texts need it (1, 4, 7, 13, 17, 18, 0x411, 0x804, compared as the whole 16-bit id), or a text
// character that the thread's ANSI code page cannot hold. ansi, when given, receives the text in that
// code page whenever it was converted and fits (so the file need not convert it again).
bool NeedsUnicode(std::wstring_view title, LANGID language, std::wstring_view text, std::string* ansi = nullptr);

// Whether Field would quote the text.
bool NeedsQuotes(std::wstring_view text, std::wstring_view separator);

// The text as UTF-16 code units (characters beyond U+FFFF as surrogate pairs).
std::u16string ToUtf16(std::wstring_view text);

// The file's bytes: FF FE and UTF-16LE, or the text in the thread's ANSI code page; no terminating 0.
std::string Encode(std::wstring_view text, bool unicode);

// Writes bytes to path, truncating. E_FAIL when the file cannot be opened or written; a partly
// written file is removed.
HRESULT WriteFile(const std::wstring& path, const std::string& bytes);

} // namespace TableCsv
