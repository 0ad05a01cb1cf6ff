/*
 * Fills numbered placeholders in a format text with arguments that arrive in number order. Parse
 * splits the format into placeholder records and the literal stretches around them. EndArg assigns
 * the newest piece of the argument buffer to the record with the next number, and ending the
 * highest-numbered argument triggers Emit, which walks the records in format order. Arguments are
 * matched by arrival, so one whose number the format skips must still be ended.
 */
#include "core/OFormatStream.h"

#include <algorithm>
#include <cwchar>

namespace KVT {

OFormatStream::OFormatStream(const String& format, std::wstreambuf* result)
    : std::wios(result),
      m_format(format),
      m_begin(m_format.c_str()),
      m_end(m_format.c_str() + m_format.Length()),
      ArgStream(m_argBuffer, ArgBufferSize)
{
    // The -1 entries must be in place before Parse, which sets just the numbers it finds.
    std::fill(std::begin(m_index), std::end(m_index), -1);
    Parse();
}

void OFormatStream::Parse()
{
    bool doubled = false;
    const wchar_t* p = m_begin;
    while (p < m_end) {
        if (*p != L'%') {
            ++p;
            continue;
        }
        if (p + 1 < m_end && p[1] == L'%') {
            doubled = true;
            p += 2;
            continue;
        }
        // The format is NUL-terminated, so the number cannot be read past its end.
        wchar_t* numberEnd = nullptr;
        const long number = std::wcstol(p + 1, &numberEnd, 10);
        // The range check keeps the number inside m_index, and the count check keeps the record
        // inside m_records.
        if (numberEnd == p + 1 || number < 1 || number > MaxArgs || numberEnd > m_end ||
            m_recordCount == MaxArgs) {
            // Not a placeholder this stream can fill: ordinary text.
            ++p;
            continue;
        }
        const wchar_t* end = numberEnd;
        if (end < m_end && *end == L'\\')
            ++end;
        Placeholder& record = m_records[m_recordCount];
        // For "a %1\0" percent is 2 and end is 5, so the literal after the argument is "0".
        record.percent = static_cast<int>(p - m_begin);
        record.end = static_cast<int>(end - m_begin);
        record.doubled = doubled;
        doubled = false;
        m_index[number] = m_recordCount++;
        m_highest = std::max(m_highest, static_cast<int>(number));
        p = end;
    }
    m_trailingDoubled = doubled;
    // Without placeholders m_highest stays 0 and EndArg returns at once, so the text has to go out
    // here.
    if (m_recordCount == 0)
        WriteStretch(0, static_cast<int>(m_end - m_begin), m_trailingDoubled);
}

void OFormatStream::EndArg()
{
    if (m_ended >= m_highest)
        return;
    // With "%2 %1" and the arguments "ab" and "c", the first call gives record 1 start 0 and
    // length 2, the second gives record 0 start 2 and length 1, and Emit writes "c ab".
    const int k = ++m_ended;
    const int position = ArgStream.pcount();
    const int record = m_index[k];
    if (record >= 0) {
        m_records[record].argStart = m_lastArgEnd;
        m_records[record].argLength = position - m_lastArgEnd;
    }
    m_lastArgEnd = position;
    if (k == m_highest)
        Emit();
}

void OFormatStream::Emit()
{
    int literal = 0;
    for (int i = 0; i < m_recordCount; ++i) {
        const Placeholder& record = m_records[i];
        WriteStretch(literal, record.percent, record.doubled);
        Write(m_argBuffer + record.argStart, record.argLength);
        literal = record.end;
    }
    WriteStretch(literal, static_cast<int>(m_end - m_begin), m_trailingDoubled);
}

void OFormatStream::WriteStretch(int begin, int end, bool undouble)
{
    if (undouble)
        WriteUndoubled(m_begin + begin, m_begin + end);
    else
        Write(m_begin + begin, end - begin);
}

void OFormatStream::WriteUndoubled(const wchar_t* begin, const wchar_t* end)
{
    // "a%%b" goes out as the runs "a" and "%b"; the loop steps past the second percent sign, so it
    // is not taken for a new pair.
    const wchar_t* run = begin;
    for (const wchar_t* p = begin; p < end; ++p) {
        // A percent sign that ends the stretch has nothing after it to keep: it stays as it is.
        if (*p == L'%' && p + 1 < end) {
            Write(run, p - run);
            run = ++p; // the character after the percent sign starts the next run
        }
    }
    Write(run, end - run);
}

void OFormatStream::Write(const wchar_t* text, std::streamsize count)
{
    if (count <= 0)
        return;
    std::wstreambuf* buffer = rdbuf();
    if (buffer == nullptr || buffer->sputn(text, count) != count)
        setstate(std::ios_base::badbit);
}

OFormatStream& operator<<(OFormatStream& stream, const String& text)
{
    stream.ArgStream.write(text.c_str(), text.Length());
    stream.EndArg();
    return stream;
}

OFormatStream& operator<<(OFormatStream& stream, const wchar_t* text)
{
    if (text != nullptr)
        stream.ArgStream.write(text, static_cast<std::streamsize>(std::wcslen(text)));
    // A null text still ends an argument, an empty one, so the following arguments keep their
    // numbers.
    stream.EndArg();
    return stream;
}

} // namespace KVT
