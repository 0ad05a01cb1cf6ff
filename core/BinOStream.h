// KVT::BinOStream: writes little-endian values and string records into a narrow stream buffer.
#pragma once

#include "core/BinStreamInterfaces.h"
#include "core/String.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace KVT {

class BinOStream : public IBinOutStream, public BinStream {
public:
    explicit BinOStream(std::streambuf* buffer, bool ownsBuffer = false) noexcept;
    ~BinOStream();

    // Writes exactly n bytes; fewer turns the status to StatusFailed. Nothing is written while the status
    // is bad. False when the bytes were not all written.
    bool WriteRaw(const void* data, size_t n);
    template <class T>
        requires std::is_trivially_copyable_v<T>
    bool WriteValue(const T& value)
    {
        return WriteRaw(&value, sizeof(T));
    }
    // The text as a string record: marker 0x80000001, N, -N, N UTF-16LE units with the NUL.
    void WriteString(const String& text);
    // The current write position, -1 when the buffer cannot tell (the status then turns bad).
    int64_t Position();

    // IUnknown: not reference counted.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IBinOutStream
    STDMETHODIMP GetStatus() override;
    STDMETHODIMP GetPosition(LONG* out) override;
    STDMETHODIMP Seek(LONG pos) override;
    STDMETHODIMP WriteByte(BYTE value) override;
    STDMETHODIMP WriteShort(SHORT value) override;
    STDMETHODIMP WriteLong(LONG value) override;
    STDMETHODIMP WriteFloat(float value) override;
    STDMETHODIMP WriteDouble(double value) override;
    STDMETHODIMP WriteBytes(const void* buffer, LONG n) override;
    STDMETHODIMP WriteString(IKVTString* text) override;
    STDMETHODIMP WriteInt64(ULONG low, LONG high) override;
    // Writes out what the buffer holds; check the result (or the status) before the stream is destroyed,
    // since the destructor's own flush cannot report.
    STDMETHODIMP Flush() override;
    STDMETHODIMP Restart() override;

protected:
    // For streams that attach their buffer after construction.
    BinOStream() noexcept;
};

// Values: integers, bytes, floats and doubles as their raw bytes (little-endian), enumerations and
// booleans as 32-bit integers.
template <class T>
    requires(std::is_arithmetic_v<T> && !std::same_as<T, bool>)
BinOStream& operator<<(BinOStream& out, T value)
{
    out.WriteValue(value);
    return out;
}

template <class E>
    requires std::is_enum_v<E>
BinOStream& operator<<(BinOStream& out, E value)
{
    static_assert(sizeof(E) <= sizeof(int32_t), "stored enumerations are 32-bit");
    out.WriteValue(static_cast<int32_t>(value));
    return out;
}

BinOStream& operator<<(BinOStream& out, bool value);
BinOStream& operator<<(BinOStream& out, const String& value);

} // namespace KVT
