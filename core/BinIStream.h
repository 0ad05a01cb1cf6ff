// KVT::BinIStream: reads little-endian values and string records from a narrow stream buffer.
#pragma once

#include "core/BinStreamInterfaces.h"
#include "core/String.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

namespace KVT {

// Stored string record ("BinaryStringRecord"): marker, N, -N, then N UTF-16LE units ending with a NUL.
// Streams of version 10 and later use this form (a marker of 0 or above announces N ANSI bytes instead);
// older streams hold one 32-bit N and N ANSI bytes.
namespace BinaryStringRecord {
inline constexpr uint32_t Marker = 0x80000001u;
inline constexpr int32_t FirstMarkedVersion = 10;
inline constexpr int32_t MaxOldFormLength = 64000;
} // namespace BinaryStringRecord

class BinIStream : public IBinInStream, public BinStream {
public:
    // The version of a stream that is not read through a storage frame.
    static constexpr int32_t UnframedVersion = 20;

    explicit BinIStream(std::streambuf* buffer, bool ownsBuffer = false, int32_t version = UnframedVersion) noexcept;
    ~BinIStream();

    int32_t Version() const noexcept { return m_version; }
    void SetVersion(int32_t version) noexcept { m_version = version; }

    // Reads exactly n bytes; fewer turns the status to StatusFailed. Nothing is read while the status is
    // bad. False when the bytes were not all read.
    bool ReadRaw(void* out, size_t n);
    // A value of sizeof(T) bytes; a failed read gives a zero value.
    template <class T>
        requires std::is_trivially_copyable_v<T>
    bool ReadValue(T& out)
    {
        if (ReadRaw(&out, sizeof(T)))
            return true;
        std::memset(static_cast<void*>(&out), 0, sizeof(T));
        return false;
    }
    // A stored string record (see BinaryStringRecord); with the status already bad the string is emptied.
    // Throws XKVT KVT_E_BADSTRINGRECORD when the record is damaged: a length below 0, a length check word
    // that does not match, or above 64000 in the old form. A record cut off by the end of the data turns
    // the status to StatusFailed and empties the string.
    void ReadString(String& out);
    // Bytes between the read position and the end of the data, when the buffer can tell.
    virtual std::optional<uint64_t> BytesLeft();
    // The current read position, -1 when the buffer cannot tell (the status then turns bad).
    int64_t Position();

    // IUnknown: not reference counted.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IBinInStream
    STDMETHODIMP GetStatus() override;
    STDMETHODIMP GetPosition(LONG* out) override;
    STDMETHODIMP ReadByte(BYTE* out) override;
    STDMETHODIMP Read2(void* out) override;
    STDMETHODIMP Read4(void* out) override;
    STDMETHODIMP ReadLong(LONG* out) override;
    STDMETHODIMP ReadDouble(double* out) override;
    STDMETHODIMP ReadBytes(void* buffer, LONG n) override;
    STDMETHODIMP ReadString(IKVTString** out) override;
    STDMETHODIMP GetVersion(LONG* out) override;
    STDMETHODIMP Read2Alt(void* out) override;
    STDMETHODIMP Read4Alt(void* out) override;
    STDMETHODIMP Read8(void* out) override;
    STDMETHODIMP Read8Alt(void* out) override;

protected:
    // For streams that attach their buffer after construction.
    explicit BinIStream(int32_t version) noexcept;

private:
    // Reads n payload bytes into out, checked against the bytes left or, when those are unknown, in bounded
    // chunks so that a damaged length never allocates much before the data runs out. False, with the
    // status failed, when the data holds fewer than n bytes.
    bool ReadPayload(std::string& out, size_t n);

    int32_t m_version;
};

// Values: 32-bit and 16-bit integers, bytes, floats, doubles and 64-bit integers as their raw bytes
// (little-endian), enumerations as 32-bit integers, booleans as 32-bit integers (any non-zero value is
// true; a bad status gives false).
template <class T>
    requires(std::is_arithmetic_v<T> && !std::same_as<T, bool>)
BinIStream& operator>>(BinIStream& in, T& value)
{
    in.ReadValue(value);
    return in;
}

template <class E>
    requires std::is_enum_v<E>
BinIStream& operator>>(BinIStream& in, E& value)
{
    static_assert(sizeof(E) <= sizeof(int32_t), "stored enumerations are 32-bit");
    int32_t raw = 0;
    in.ReadValue(raw);
    value = static_cast<E>(raw);
    return in;
}

BinIStream& operator>>(BinIStream& in, bool& value);
BinIStream& operator>>(BinIStream& in, String& value);

} // namespace KVT
