// Positional format streams: a format text with numbered placeholders %1 to %20 filled with argument texts.
//
// Arguments are written into ArgStream one after another, each ended with EndArg (the text operators below
// do both). Nothing reaches the result before the highest-numbered argument of the format has ended.
// A doubled percent sign in a literal stretch is written as one; a backslash right after a placeholder's
// number ends the placeholder, so that a digit can follow an argument ("%1\0").
#pragma once

#include "core/String.h"
#include "core/StrStream.h"
#include "core/StringStreamBuf.h"

#include <ios>

namespace KVT {

class OFormatStream : public std::wios {
public:
    static constexpr int MaxArgs = 20;
    static constexpr int ArgBufferSize = 1024;

    // Parses the format; a format without placeholders is written to `result` at once.
    OFormatStream(const String& format, std::wstreambuf* result);
    OFormatStream(const OFormatStream&) = delete;
    OFormatStream& operator=(const OFormatStream&) = delete;

    // Ends the next argument: what was written into ArgStream since the previous one. Ending the
    // highest-numbered argument writes the result; later calls do nothing.
    void EndArg();

private:
    struct Placeholder {
        int percent = 0;     // offset of its percent sign in the format
        int end = 0;         // offset just after its number (and a following backslash)
        int argStart = 0;    // its argument's text in the argument buffer
        int argLength = 0;
        bool doubled = false; // the literal stretch before it holds a doubled percent sign
    };

    void Parse();
    void Emit();
    void WriteStretch(int begin, int end, bool undouble);
    // Writes [begin, end) dropping each percent sign and keeping the character after it.
    void WriteUndoubled(const wchar_t* begin, const wchar_t* end);
    void Write(const wchar_t* text, std::streamsize count);

    String m_format;
    const wchar_t* m_begin;
    const wchar_t* m_end; // the format's terminating NUL
    wchar_t m_argBuffer[ArgBufferSize];

public:
    // Receives the argument texts; format numbers into it with the caller's flags, then call EndArg.
    basic_ostrstream<wchar_t> ArgStream;

private:
    Placeholder m_records[MaxArgs];
    int m_index[MaxArgs + 1];  // argument number -> record, -1 where the format has none
    int m_recordCount = 0;
    int m_highest = 0;         // highest argument number in the format
    int m_ended = 0;           // arguments ended so far
    bool m_trailingDoubled = false;
    int m_lastArgEnd = 0;      // argument-buffer position at the end of the previous argument
};

// Writes the text as the next argument and ends it.
OFormatStream& operator<<(OFormatStream& stream, const String& text);
OFormatStream& operator<<(OFormatStream& stream, const wchar_t* text);

namespace detail {
// Holds the result buffer so that it exists before the format stream writes into it.
struct FormatResultBuffer {
    StringStreamBuf m_result;
};
} // namespace detail

// A positional format stream whose result is a String.
class OFormatStringStream : private detail::FormatResultBuffer, public OFormatStream {
public:
    explicit OFormatStringStream(const String& format) : OFormatStream(format, &m_result) {}

    // The result; empty until the highest-numbered argument has ended.
    String str() { return m_result.str(); }
};

} // namespace KVT
