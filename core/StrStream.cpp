/*
 * Serves wide-character stream input and output straight from an array, either one the caller
 * supplies or one that grows on demand. Reads and writes work through the inherited get and put
 * pointers: overflow enlarges the growing array and rebases both areas, and underflow or seekoff
 * later extends the get area over what has been written. The state bits decide whether the array
 * may grow, be overwritten by put-back or be deleted. The two stream classes each own such a
 * buffer, attach it to their base and forward to it.
 */
#include "core/StrStream.h"

#include <algorithm>
#include <memory>

namespace KVT {

// ---------------------------------------------------------------------------------------------------------
// basic_strstreambuf

template <class CharT, class Traits>
basic_strstreambuf<CharT, Traits>::basic_strstreambuf(std::streamsize minimum)
    : m_state(Dynamic), m_minimum(std::max(minimum, MinDynamicSize))
{
}

template <class CharT, class Traits>
basic_strstreambuf<CharT, Traits>::basic_strstreambuf(CharT* next, std::streamsize n, CharT* putStart)
{
    Setup(next, n, putStart);
}

template <class CharT, class Traits>
basic_strstreambuf<CharT, Traits>::basic_strstreambuf(const CharT* next, std::streamsize n) : m_state(Constant)
{
    // The cast only satisfies the pointer type of setg; the Constant bit makes pbackfail refuse to
    // store into the text, and no put area is set.
    Setup(const_cast<CharT*>(next), n, nullptr);
}

template <class CharT, class Traits>
void basic_strstreambuf<CharT, Traits>::Setup(CharT* next, std::streamsize n, CharT* putStart)
{
    if (next == nullptr)
        return;
    // With n = 0 and the text "abc" the size is 3, so the NUL itself belongs to neither area.
    const std::streamsize size = n > 0 ? n : static_cast<std::streamsize>(Traits::length(next));
    if (putStart == nullptr) {
        this->setg(next, next, next + size);
    } else {
        // The areas adjoin at putStart, which lets underflow read on into written units by moving
        // only the end of the get area.
        this->setg(next, next, putStart);
        this->setp(putStart, next + size);
    }
}

template <class CharT, class Traits>
basic_strstreambuf<CharT, Traits>::~basic_strstreambuf()
{
    // An array handed out by str() is still frozen and is left to its holder; freeze(false) before
    // destruction gives it back.
    if ((m_state & Allocated) != 0 && (m_state & Frozen) == 0)
        delete[] m_buffer;
}

template <class CharT, class Traits>
void basic_strstreambuf<CharT, Traits>::freeze(bool frozen)
{
    if ((m_state & Dynamic) == 0)
        return;
    if (frozen)
        m_state |= Frozen;
    else
        m_state &= ~Frozen;
}

template <class CharT, class Traits>
CharT* basic_strstreambuf<CharT, Traits>::str()
{
    freeze(true);
    // Null when a growing buffer has not been written to yet. No NUL is appended, so a caller
    // needs pcount() or must write the terminator itself.
    return this->eback();
}

template <class CharT, class Traits>
int basic_strstreambuf<CharT, Traits>::pcount() const
{
    // Measured from the put start to the current put position, so seeking back lowers it, and text
    // present before an append start is not counted.
    return this->pptr() != nullptr ? static_cast<int>(this->pptr() - this->pbase()) : 0;
}

template <class CharT, class Traits>
auto basic_strstreambuf<CharT, Traits>::overflow(int_type c) -> int_type
{
    if (Traits::eq_int_type(c, Traits::eof()))
        return Traits::not_eof(c);
    if (this->pptr() == nullptr || this->pptr() >= this->epptr()) {
        if ((m_state & Dynamic) == 0 || (m_state & Frozen) != 0)
            return Traits::eof();
        // Grow: the growing buffer is both the get and the put sequence, starting at m_buffer.
        const std::streamsize oldSize = m_buffer != nullptr ? this->epptr() - m_buffer : 0;
        // With the minimum of 32 the sizes run 32, 64, 96, 144: half the old size counts only once
        // it exceeds the minimum.
        const std::streamsize newSize = oldSize + std::max(oldSize / 2, m_minimum);
        // Allocated before anything is changed, so the old array is still in place if this throws.
        // The pointers are then saved as offsets, because they must be rebuilt against the new
        // array.
        auto grown = std::make_unique<CharT[]>(static_cast<size_t>(newSize));
        const std::streamsize putPos = m_buffer != nullptr ? this->pptr() - m_buffer : 0;
        const std::streamsize getPos = m_buffer != nullptr ? this->gptr() - m_buffer : 0;
        const std::streamsize getEnd = m_buffer != nullptr ? this->egptr() - m_buffer : 0;
        std::copy_n(m_buffer, oldSize, grown.get());
        if ((m_state & Allocated) != 0)
            delete[] m_buffer;
        m_buffer = grown.release();
        m_state |= Allocated;
        this->setp(m_buffer, m_buffer + newSize);
        // setp puts the write pointer back at the start, so it is moved forward to where writing
        // stopped.
        this->pbump(static_cast<int>(putPos));
        // The get end stays at its old offset; underflow extends it when a reader gets there.
        this->setg(m_buffer, m_buffer + getPos, m_buffer + getEnd);
    }
    *this->pptr() = Traits::to_char_type(c);
    this->pbump(1);
    return c;
}

template <class CharT, class Traits>
auto basic_strstreambuf<CharT, Traits>::pbackfail(int_type c) -> int_type
{
    if (this->gptr() == nullptr || this->gptr() == this->eback())
        return Traits::eof();
    if (Traits::eq_int_type(c, Traits::eof())) {
        this->gbump(-1);
        return Traits::not_eof(c);
    }
    if (Traits::eq(Traits::to_char_type(c), this->gptr()[-1])) {
        this->gbump(-1);
        return c;
    }
    if ((m_state & Constant) != 0)
        return Traits::eof();
    this->gbump(-1);
    *this->gptr() = Traits::to_char_type(c);
    return c;
}

template <class CharT, class Traits>
auto basic_strstreambuf<CharT, Traits>::underflow() -> int_type
{
    if (this->gptr() == nullptr)
        return Traits::eof();
    if (this->gptr() < this->egptr())
        return Traits::to_int_type(*this->gptr());
    // What was written since the get area was set can be read too.
    if (this->pptr() != nullptr && this->pptr() > this->egptr()) {
        this->setg(this->eback(), this->gptr(), this->pptr());
        if (this->gptr() < this->egptr())
            return Traits::to_int_type(*this->gptr());
    }
    return Traits::eof();
}

template <class CharT, class Traits>
auto basic_strstreambuf<CharT, Traits>::seekoff(off_type off, std::ios_base::seekdir dir,
                                                std::ios_base::openmode which) -> pos_type
{
    const pos_type fail(off_type(-1));
    const bool in = (which & std::ios_base::in) != 0;
    const bool out = (which & std::ios_base::out) != 0;
    // Both positions cannot move relative to the current one together, since each has its own and
    // only one result is returned.
    if ((!in && !out) || (in && out && dir == std::ios_base::cur))
        return fail;
    // What was written becomes readable first, so that moving the put position back keeps the high mark.
    if (this->pptr() != nullptr && this->eback() != nullptr && this->pptr() > this->egptr())
        this->setg(this->eback(), this->gptr(), this->pptr());
    // The high mark: the furthest of what can be read and what was written.
    CharT* high = this->egptr();
    if (this->pptr() != nullptr && (high == nullptr || this->pptr() > high))
        high = this->pptr();
    // Turns the request into an offset from begin, or -1 when it falls outside 0 to high. After
    // ten units are written and the put pointer is moved back to 3, high still marks 10, so end
    // with offset -2 gives 8. An absent area accepts only a zero move from the start or the
    // current position.
    auto seek = [&](CharT* begin, CharT* next) -> off_type {
        if (next == nullptr)
            return off == 0 && dir != std::ios_base::end ? 0 : -1;
        const off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? next - begin : high - begin;
        const off_type pos = base + off;
        return pos < 0 || pos > high - begin ? -1 : pos;
    };
    off_type result = -1;
    if (out) {
        result = seek(this->pbase(), this->pptr());
        if (result < 0)
            return fail;
        if (this->pptr() != nullptr) {
            this->setp(this->pbase(), this->epptr());
            this->pbump(static_cast<int>(result));
        }
    }
    if (in) {
        const off_type pos = seek(this->eback(), this->gptr());
        if (pos < 0)
            return fail;
        if (this->gptr() != nullptr)
            this->setg(this->eback(), this->eback() + pos, std::max(this->egptr(), this->eback() + pos));
        if (!out)
            result = pos;
    }
    return pos_type(result);
}

template <class CharT, class Traits>
auto basic_strstreambuf<CharT, Traits>::seekpos(pos_type pos, std::ios_base::openmode which) -> pos_type
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

// ---------------------------------------------------------------------------------------------------------
// basic_istrstream and basic_ostrstream

template <class CharT, class Traits>
basic_istrstream<CharT, Traits>::basic_istrstream(const CharT* text)
    : std::basic_istream<CharT, Traits>(nullptr), m_buf(text, 0)
{
    // The base is built before m_buf exists, so it starts with a null buffer; init attaches m_buf
    // once it is constructed and resets the error state the null buffer caused.
    this->init(&m_buf);
}

template <class CharT, class Traits>
basic_istrstream<CharT, Traits>::basic_istrstream(const CharT* text, std::streamsize n)
    : std::basic_istream<CharT, Traits>(nullptr), m_buf(text, n)
{
    this->init(&m_buf);
}

template <class CharT, class Traits>
basic_strstreambuf<CharT, Traits>* basic_istrstream<CharT, Traits>::rdbuf() const
{
    return const_cast<basic_strstreambuf<CharT, Traits>*>(&m_buf);
}

template <class CharT, class Traits>
CharT* basic_istrstream<CharT, Traits>::str()
{
    return m_buf.str();
}

template <class CharT, class Traits>
basic_ostrstream<CharT, Traits>::basic_ostrstream() : std::basic_ostream<CharT, Traits>(nullptr)
{
    this->init(&m_buf);
}

template <class CharT, class Traits>
basic_ostrstream<CharT, Traits>::basic_ostrstream(CharT* buffer, int n, std::ios_base::openmode mode)
    : std::basic_ostream<CharT, Traits>(nullptr),
      m_buf(buffer, n,
            buffer != nullptr && (mode & std::ios_base::app) != 0 ? buffer + Traits::length(buffer) : buffer)
{
    this->init(&m_buf);
}

template <class CharT, class Traits>
basic_strstreambuf<CharT, Traits>* basic_ostrstream<CharT, Traits>::rdbuf() const
{
    return const_cast<basic_strstreambuf<CharT, Traits>*>(&m_buf);
}

template <class CharT, class Traits>
void basic_ostrstream<CharT, Traits>::freeze(bool frozen)
{
    m_buf.freeze(frozen);
}

template <class CharT, class Traits>
CharT* basic_ostrstream<CharT, Traits>::str()
{
    return m_buf.str();
}

template <class CharT, class Traits>
int basic_ostrstream<CharT, Traits>::pcount() const
{
    return m_buf.pcount();
}

// The member definitions are visible only here and the header declares these instantiations
// extern, so another character type would need its own lines here to link.
template class basic_strstreambuf<wchar_t>;
template class basic_istrstream<wchar_t>;
template class basic_ostrstream<wchar_t>;

} // namespace KVT
