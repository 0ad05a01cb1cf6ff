/*
 * Encodes numbers and text records into a byte buffer, in the form that BinIStream reads back. The
 * << operators and the COM methods all lead to WriteRaw, which writes nothing once the shared
 * status is bad. Callers may therefore write a whole sequence and check the status afterwards.
 * Seek and Restart move the write position, and Flush is the step that reports whether the buffer
 * could pass its contents on.
 */
#include "core/BinOStream.h"

#include "core/BinIStream.h"
#include "platform/win32/CodePage.h"

#include <string>

namespace KVT {

BinOStream::BinOStream(std::streambuf* buffer, bool ownsBuffer) noexcept : BinStream(buffer, ownsBuffer) {}

BinOStream::BinOStream() noexcept : BinStream(nullptr, false) {}

BinOStream::~BinOStream() = default;

bool BinOStream::WriteRaw(const void* data, size_t n)
{
    if (!Good())
        return false;
    if (n == 0)
        return true;
    const std::streamsize put =
        Buffer()->sputn(static_cast<const char*>(data), static_cast<std::streamsize>(n));
    // A short write leaves the bytes that fitted in the buffer; they are not taken back.
    if (put != static_cast<std::streamsize>(n)) {
        SetStatus(StatusFailed);
        return false;
    }
    return true;
}

// "Hi" becomes 4 bytes plus 2 for the NUL, so count is 3 and the record takes 12 + 6 = 18 bytes.
// An empty text still has its NUL: count 1 and 14 bytes.
void BinOStream::WriteString(const String& text)
{
    // The units on the wire are UTF-16; a character beyond U+FFFF takes two.
    std::string units = platform::WideToUtf16LE(std::wstring_view(text.c_str(), static_cast<size_t>(text.Length())));
    units.push_back('\0');
    units.push_back('\0');
    const int32_t count = static_cast<int32_t>(units.size() / 2);
    // The results of these four writes can be ignored, because the first failure stops the later
    // ones through the status.
    WriteValue(BinaryStringRecord::Marker);
    WriteValue(count);
    // BinIStream::ReadString adds this word to count and throws unless the sum is 0.
    WriteValue(static_cast<int32_t>(-count));
    WriteRaw(units.data(), units.size());
}

int64_t BinOStream::Position()
{
    if (!Good())
        return -1;
    const auto pos = Buffer()->pubseekoff(0, std::ios_base::cur, std::ios_base::out);
    if (pos == std::streampos(-1)) {
        SetStatus(StatusFailed);
        return -1;
    }
    return static_cast<int64_t>(pos);
}

// IUnknown

STDMETHODIMP BinOStream::QueryInterface(REFIID, void**) { return E_NOTIMPL; }
STDMETHODIMP_(ULONG) BinOStream::AddRef() { return 1; }
STDMETHODIMP_(ULONG) BinOStream::Release() { return 1; }

// IBinOutStream

STDMETHODIMP BinOStream::GetStatus() { return StatusResult(); }

STDMETHODIMP BinOStream::GetPosition(LONG* out)
{
    const int64_t pos = Position();
    if (out)
        *out = static_cast<LONG>(static_cast<uint32_t>(pos < 0 ? 0 : pos));
    return StatusResult();
}

STDMETHODIMP BinOStream::Seek(LONG pos)
{
    if (Good()) {
        const std::streampos target(pos);
        // The test for a negative pos must come first: for -1 the target would equal the value
        // that a failed seek returns, and the failure would pass as success.
        if (pos < 0 || Buffer()->pubseekpos(target, std::ios_base::out) != target)
            SetStatus(StatusFailed);
    }
    return StatusResult();
}


STDMETHODIMP BinOStream::WriteByte(BYTE value)
{
    WriteValue(value);
    return StatusResult();
}

STDMETHODIMP BinOStream::WriteShort(SHORT value)
{
    WriteValue(value);
    return StatusResult();
}

STDMETHODIMP BinOStream::WriteLong(LONG value)
{
    WriteValue(value);
    return StatusResult();
}

STDMETHODIMP BinOStream::WriteFloat(float value)
{
    WriteValue(value);
    return StatusResult();
}

STDMETHODIMP BinOStream::WriteDouble(double value)
{
    WriteValue(value);
    return StatusResult();
}

STDMETHODIMP BinOStream::WriteBytes(const void* buffer, LONG n)
{
    if (n < 0 || (n > 0 && !buffer))
        SetStatus(StatusFailed);
    else
        WriteRaw(buffer, static_cast<size_t>(n));
    return StatusResult();
}


STDMETHODIMP BinOStream::WriteString(IKVTString* text)
{
    // A null text leaves this string empty, so a complete record is written and the reader stays
    // in step.
    String value;
    if (text)
        value.Assign(text);
    WriteString(value);
    return StatusResult();
}

// Low 2 and high 1 give the bytes 02 00 00 00 01 00 00 00, which Read8 returns as the 64-bit value
// 0x100000002.
STDMETHODIMP BinOStream::WriteInt64(ULONG low, LONG high)
{
    WriteValue(low);
    WriteValue(high);
    return StatusResult();
}

STDMETHODIMP BinOStream::Flush()
{
    if (Good() && Buffer()->pubsync() != 0)
        SetStatus(StatusNoBuffer);
    return StatusResult();
}

STDMETHODIMP BinOStream::Restart()
{
    // Only the position moves; nothing here cuts off what was written before.
    if (Good() && Buffer()->pubseekpos(0, std::ios_base::out) != std::streampos(0))
        SetStatus(StatusFailed);
    return StatusResult();
}

// Operators

BinOStream& operator<<(BinOStream& out, bool value)
{
    out.WriteValue(static_cast<int32_t>(value ? 1 : 0));
    return out;
}

BinOStream& operator<<(BinOStream& out, const String& value)
{
    out.WriteString(value);
    return out;
}

} // namespace KVT
