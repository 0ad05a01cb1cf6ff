// Wide versions of the classic strstream classes: a stream buffer over a character array that is read-only,
// a caller's fixed buffer, or a growing buffer of its own; and the input and output streams over it.
#pragma once

#include <istream>
#include <ostream>
#include <streambuf>
#include <string>

namespace KVT {

template <class CharT = wchar_t, class Traits = std::char_traits<CharT>>
class basic_strstreambuf : public std::basic_streambuf<CharT, Traits> {
public:
    using char_type = CharT;
    using traits_type = Traits;
    using int_type = typename Traits::int_type;
    using pos_type = typename Traits::pos_type;
    using off_type = typename Traits::off_type;

    // Units a growing buffer allocates at least.
    static constexpr std::streamsize MinDynamicSize = 32;

    // Growing buffer; the first allocation holds max(minimum, 32) units, each growth adds half the size,
    // at least that minimum.
    explicit basic_strstreambuf(std::streamsize minimum = 0);
    // Fixed buffer of n units at next (n <= 0: up to its NUL). Without putStart it is only read; with it,
    // [next, putStart) is read and [putStart, next + n) written.
    basic_strstreambuf(CharT* next, std::streamsize n, CharT* putStart = nullptr);
    // Read-only text of n units (n <= 0: up to its NUL).
    basic_strstreambuf(const CharT* next, std::streamsize n);
    ~basic_strstreambuf() override;
    basic_strstreambuf(const basic_strstreambuf&) = delete;
    basic_strstreambuf& operator=(const basic_strstreambuf&) = delete;

    // A frozen growing buffer neither grows nor is freed by the destructor.
    void freeze(bool frozen = true);
    // Freezes the buffer and returns its start.
    CharT* str();
    // Units written.
    int pcount() const;

protected:
    int_type overflow(int_type c) override;
    int_type pbackfail(int_type c) override;
    int_type underflow() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    static constexpr unsigned Allocated = 1;
    static constexpr unsigned Constant = 2;
    static constexpr unsigned Dynamic = 4;
    static constexpr unsigned Frozen = 8;

    void Setup(CharT* next, std::streamsize n, CharT* putStart);

    unsigned m_state = 0;
    std::streamsize m_minimum = MinDynamicSize;
    CharT* m_buffer = nullptr; // the growing buffer
};

template <class CharT = wchar_t, class Traits = std::char_traits<CharT>>
class basic_istrstream : public std::basic_istream<CharT, Traits> {
public:
    // Reads the NUL-terminated text (null: nothing).
    explicit basic_istrstream(const CharT* text);
    basic_istrstream(const CharT* text, std::streamsize n);

    basic_strstreambuf<CharT, Traits>* rdbuf() const;
    CharT* str();

private:
    basic_strstreambuf<CharT, Traits> m_buf;
};

template <class CharT = wchar_t, class Traits = std::char_traits<CharT>>
class basic_ostrstream : public std::basic_ostream<CharT, Traits> {
public:
    // Writes into a growing buffer.
    basic_ostrstream();
    // Writes into the caller's n units at buffer, from its start (with ios_base::app: from its NUL); a full
    // buffer makes further writes fail.
    basic_ostrstream(CharT* buffer, int n, std::ios_base::openmode mode = std::ios_base::out);

    basic_strstreambuf<CharT, Traits>* rdbuf() const;
    void freeze(bool frozen = true);
    CharT* str();
    int pcount() const;

private:
    basic_strstreambuf<CharT, Traits> m_buf;
};

extern template class basic_strstreambuf<wchar_t>;
extern template class basic_istrstream<wchar_t>;
extern template class basic_ostrstream<wchar_t>;

} // namespace KVT
