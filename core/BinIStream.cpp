/*
 * Decodes numbers and text records from a byte buffer, for C++ callers through ReadValue and the
 * >> operators and for COM callers through the interface methods. Both paths end in ReadRaw, which
 * reads nothing once the shared status is bad, so a run of reads can be checked once at its end.
 * Strings take more steps: the stream version picks the header form, ReadPayload fetches the bytes
 * with BytesLeft as a guard, and StoreText puts the converted text into the String. A header that
 * contradicts itself throws, while data that runs out spoils the status instead.
 */
#include "core/BinIStream.h"

#include "core/HResultMessage.h"
#include "core/XKVT.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <string>

// ReadRaw copies bytes straight into the values without swapping, which gives the right numbers
// only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "stored values are the in-memory little-endian bytes");

namespace KVT {

namespace {

// Payloads of unknown size are read in pieces of this size.
constexpr size_t PayloadChunk = 64 * 1024;

// The throw leaves the status as it was, so a caller that catches it finds Good() still true and
// the record partly consumed.
[[noreturn]] void ThrowBadRecord() { throw XKVT(KVT_E_BADSTRINGRECORD); }

// Makes `out` an unshared string of `units` units followed by a NUL (added only when the text does not end
// with one), reusing its representation when that is unshared and large enough.
void StoreText(String& out, const wchar_t* text, size_t units)
{
    // "abc" as 3 units and "abc" with its NUL as 4 units both give length 4, a GetBuffer(3) call
    // and m_nLength 4. The test for units > 0 keeps an empty text from being indexed at -1.
    const bool hasNul = units > 0 && text[units - 1] == L'\0';
    const size_t length = hasNul ? units : units + 1; // NUL included
    if (length > std::numeric_limits<int32_t>::max())
        ThrowBadRecord();
    wchar_t* buffer = out.GetBuffer(static_cast<int>(length - 1));
    std::copy_n(text, units, buffer);
    buffer[length - 1] = L'\0';
    out.GetRep()->m_nLength = static_cast<ULONG>(length);
}

} // namespace

BinIStream::BinIStream(std::streambuf* buffer, bool ownsBuffer, int32_t version) noexcept
    : BinStream(buffer, ownsBuffer), m_version(version)
{
}

// The status starts as StatusNoBuffer, so reads fail until the derived class calls SetBuffer.
BinIStream::BinIStream(int32_t version) noexcept : BinStream(nullptr, false), m_version(version) {}

BinIStream::~BinIStream() = default;

bool BinIStream::ReadRaw(void* out, size_t n)
{
    if (!Good())
        return false;
    if (n == 0)
        return true;
    const std::streamsize got = Buffer()->sgetn(static_cast<char*>(out), static_cast<std::streamsize>(n));
    // After a short read the bytes that were there are already consumed and lie in out; ReadValue
    // and ReadPayload wipe them for their callers.
    if (got != static_cast<std::streamsize>(n)) {
        SetStatus(StatusFailed);
        return false;
    }
    return true;
}

int64_t BinIStream::Position()
{
    if (!Good())
        return -1;
    // A seek by 0 from the current place moves nothing and only reports the position.
    const auto pos = Buffer()->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (pos == std::streampos(-1)) {
        SetStatus(StatusFailed);
        return -1;
    }
    return static_cast<int64_t>(pos);
}

// Measures by seeking to the end and back. A buffer that cannot seek gives nullopt with the status
// still good, so ReadPayload can go on in chunks.
std::optional<uint64_t> BinIStream::BytesLeft()
{
    if (!Good())
        return std::nullopt;
    std::streambuf* buffer = Buffer();
    const auto here = buffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (here == std::streampos(-1))
        return std::nullopt;
    const auto end = buffer->pubseekoff(0, std::ios_base::end, std::ios_base::in);
    // The way back comes before the test of end, since the position has to be restored even when
    // the end could not be found. If it cannot be restored, later reads would start at the wrong
    // place, so the status turns bad.
    if (buffer->pubseekpos(here, std::ios_base::in) != here) {
        SetStatus(StatusFailed);
        return std::nullopt;
    }
    if (end == std::streampos(-1))
        return std::nullopt;
    return end > here ? static_cast<uint64_t>(end - here) : 0;
}

bool BinIStream::ReadPayload(std::string& out, size_t n)
{
    out.clear();
    // A payload longer than the data cannot be read whole: the stream fails without reading it.
    if (const auto left = BytesLeft(); left && n > *left)
        SetStatus(StatusFailed);
    if (!Good())
        return false;
    // A length that the data cannot hold fails at the end of the data, having grown the buffer only with
    // what was really there.
    while (out.size() < n) {
        // With n = 150000 the pieces are 65536, 65536 and 18928 bytes.
        const size_t piece = std::min(PayloadChunk, n - out.size());
        const size_t at = out.size();
        out.resize(at + piece);
        if (!ReadRaw(out.data() + at, piece)) {
            out.clear();
            return false;
        }
    }
    return true;
}

void BinIStream::ReadString(String& out)
{
    if (!Good()) {
        out.Clear();
        return;
    }
    // This word is the marker in the newer form and the length itself in the older one.
    int32_t first = 0;
    if (!ReadValue(first)) {
        out.Clear();
        return;
    }
    bool wide = false;
    int32_t count = first;
    if (m_version >= BinaryStringRecord::FirstMarkedVersion) {
        int32_t check = 0;
        ReadValue(count);
        ReadValue(check);
        // A failed read leaves zeros in count and check, which would pass the test below as a
        // valid empty record, so the status is looked at first.
        if (!Good()) {
            out.Clear();
            return;
        }
        // The sum is formed in 64 bits so that it cannot overflow. The text "Hi" is stored with
        // count 3 and check -3, followed by 6 payload bytes.
        if (static_cast<int64_t>(count) + check != 0 || count < 0)
            ThrowBadRecord();
        wide = first < 0;
    } else if (count < 0 || count > BinaryStringRecord::MaxOldFormLength) {
        ThrowBadRecord();
    }

    const size_t units = static_cast<size_t>(count);
    std::string payload;
    if (!ReadPayload(payload, wide ? units * 2 : units)) {
        out.Clear();
        return;
    }
    if (wide) {
        const std::wstring text = platform::Utf16LEToWide(payload.data(), units);
        StoreText(out, text.data(), text.size());
        return;
    }
    // payload.back() below needs at least one byte, so an empty record is finished here.
    if (units == 0) {
        StoreText(out, L"", 0);
        return;
    }
    // ANSI bytes, converted with the thread's code page; the bytes may or may not end with a NUL.
    const int bytes = static_cast<int>(payload.back() == '\0' ? units - 1 : units);
    std::wstring text;
    // A payload of a single NUL leaves 0 bytes, a length that MultiByteToWideChar rejects; it
    // becomes the empty string instead of a bad record.
    if (bytes > 0) {
        // The first call only measures. Because the length is passed explicitly, the result has no
        // NUL of its own and StoreText adds it.
        const int needed = MultiByteToWideChar(CP_THREAD_ACP, 0, payload.data(), bytes, nullptr, 0);
        if (needed <= 0)
            ThrowBadRecord();
        text.resize(static_cast<size_t>(needed));
        MultiByteToWideChar(CP_THREAD_ACP, 0, payload.data(), bytes, text.data(), needed);
    }
    StoreText(out, text.data(), text.size());
}

// IUnknown

STDMETHODIMP BinIStream::QueryInterface(REFIID, void**) { return E_NOTIMPL; }
// The constant count means that Release does not destroy the stream; its owner does.
STDMETHODIMP_(ULONG) BinIStream::AddRef() { return 1; }
STDMETHODIMP_(ULONG) BinIStream::Release() { return 1; }

// IBinInStream

STDMETHODIMP BinIStream::GetStatus() { return StatusResult(); }

STDMETHODIMP BinIStream::GetPosition(LONG* out)
{
    const int64_t pos = Position();
    // An unknown position is given as 0, so only the result tells it from the start of the data.
    if (out)
        *out = static_cast<LONG>(static_cast<uint32_t>(pos < 0 ? 0 : pos));
    return StatusResult();
}


STDMETHODIMP BinIStream::ReadByte(BYTE* out)
{
    BYTE value = 0;
    // Reading into a local first means that a null out still skips the value.
    ReadValue(value);
    if (out)
        *out = value;
    return StatusResult();
}

STDMETHODIMP BinIStream::Read2(void* out)
{
    uint16_t value = 0;
    ReadValue(value);
    if (out)
        std::memcpy(out, &value, sizeof value);
    return StatusResult();
}

STDMETHODIMP BinIStream::Read4(void* out)
{
    uint32_t value = 0;
    ReadValue(value);
    if (out)
        std::memcpy(out, &value, sizeof value);
    return StatusResult();
}

STDMETHODIMP BinIStream::ReadLong(LONG* out) { return Read4(out); }

STDMETHODIMP BinIStream::ReadDouble(double* out) { return Read8(out); }

STDMETHODIMP BinIStream::ReadBytes(void* buffer, LONG n)
{
    // A null buffer is accepted for n = 0, where ReadRaw returns before touching it.
    if (n < 0 || (n > 0 && !buffer))
        SetStatus(StatusFailed);
    else
        ReadRaw(buffer, static_cast<size_t>(n));
    return StatusResult();
}


STDMETHODIMP BinIStream::ReadString(IKVTString** out)
{
    String text;
    ReadString(text);
    if (out)
        *out = text.NewReference();
    return StatusResult();
}

STDMETHODIMP BinIStream::GetVersion(LONG* out)
{
    // The version is handed out even when the status is bad and the result is E_FAIL.
    if (out)
        *out = m_version;
    return StatusResult();
}

STDMETHODIMP BinIStream::Read2Alt(void* out) { return Read2(out); }
STDMETHODIMP BinIStream::Read4Alt(void* out) { return Read4(out); }

STDMETHODIMP BinIStream::Read8(void* out)
{
    uint64_t value = 0;
    ReadValue(value);
    if (out)
        std::memcpy(out, &value, sizeof value);
    return StatusResult();
}

STDMETHODIMP BinIStream::Read8Alt(void* out) { return Read8(out); }

// Operators

BinIStream& operator>>(BinIStream& in, bool& value)
{
    // Four bytes are stored for a boolean; reading straight into a bool would take only one and
    // shift everything after it.
    int32_t raw = 0;
    in.ReadValue(raw);
    value = raw != 0;
    return in;
}

BinIStream& operator>>(BinIStream& in, String& value)
{
    in.ReadString(value);
    return in;
}

} // namespace KVT
