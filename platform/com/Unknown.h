// GUIDs, IUnknown, IClassFactory and the interlocked operations.
//
// Interfaces are abstract structs whose virtual functions stand in slot order (0-2 are IUnknown) and have no
// virtual destructor: an object deletes itself in Release.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string_view>

// Interface declaration helpers.
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define PURE = 0

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPGUID = GUID*;
using LPIID = IID*;
using LPCLSID = CLSID*;

constexpr bool operator==(const GUID& a, const GUID& b) noexcept
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}

constexpr bool IsEqualGUID(REFGUID a, REFGUID b) noexcept { return a == b; }
constexpr bool IsEqualIID(REFIID a, REFIID b) noexcept { return a == b; }
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) noexcept { return a == b; }

namespace platform::detail {

constexpr int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", optionally in braces. Returns false on any other text.
template <class Char>
constexpr bool ParseGuid(std::basic_string_view<Char> text, GUID& out, bool requireBraces)
{
    if (text.size() == 38) {
        if (text.front() != Char('{') || text.back() != Char('}'))
            return false;
        text = text.substr(1, 36);
    } else if (requireBraces || text.size() != 36) {
        return false;
    }
    // Groups of 8, 4, 4, 4 and 12 hex digits separated by '-'.
    uint8_t bytes[16] = {};
    int byte = 0;
    for (std::size_t i = 0; i < 36; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != Char('-'))
                return false;
            continue;
        }
        const uint32_t c1 = static_cast<uint32_t>(text[i]);
        const uint32_t c2 = static_cast<uint32_t>(text[++i]);
        const int hi = c1 < 128 ? HexDigit(static_cast<char>(c1)) : -1;
        const int lo = c2 < 128 ? HexDigit(static_cast<char>(c2)) : -1;
        if (hi < 0 || lo < 0)
            return false;
        bytes[byte++] = static_cast<uint8_t>(hi * 16 + lo);
    }
    out.Data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    out.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    out.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int k = 0; k < 8; ++k)
        out.Data4[k] = bytes[8 + k];
    return true;
}

} // namespace platform::detail

// A GUID from its text, braced or not: constexpr GUID IID_IFoo = GuidFromText("{...}").
// In a constant expression bad text is a compile-time error; at run time it throws std::invalid_argument.
constexpr GUID GuidFromText(std::string_view text)
{
    GUID g{};
    if (!platform::detail::ParseGuid(text, g, false))
        throw std::invalid_argument("malformed GUID text");
    return g;
}

// The same as a literal: constexpr GUID IID_IFoo = "{...}"_guid. Always evaluated at compile time.
consteval GUID operator""_guid(const char* text, std::size_t n) { return GuidFromText(std::string_view(text, n)); }

// Writes the braced upper-case text form with its NUL. Returns the characters written including the NUL
// (39), or 0 when cchMax is too small or buffer is null.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int cchMax);
// Parses the braced text form. E_INVALIDARG for null arguments, CO_E_CLASSSTRING for malformed text.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID out);
HRESULT IIDFromString(LPCOLESTR text, LPIID out);

template <>
struct std::hash<GUID> {
    std::size_t operator()(const GUID& g) const noexcept
    {
        uint64_t lo = (uint64_t(g.Data1) << 32) | (uint64_t(g.Data2) << 16) | g.Data3;
        uint64_t hi = 0;
        for (int i = 0; i < 8; ++i)
            hi = (hi << 8) | g.Data4[i];
        return std::hash<uint64_t>{}(lo ^ (hi * 0x9E3779B97F4A7C15ull));
    }
};

inline constexpr GUID GUID_NULL = {};
inline constexpr IID IID_NULL = {};
inline constexpr CLSID CLSID_NULL = {};
inline constexpr IID IID_IUnknown = "{00000000-0000-0000-C000-000000000046}"_guid;
inline constexpr IID IID_IClassFactory = "{00000001-0000-0000-C000-000000000046}"_guid;

struct IUnknown {
    STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) PURE;
    STDMETHOD_(ULONG, AddRef)() PURE;
    STDMETHOD_(ULONG, Release)() PURE;
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : public IUnknown {
    STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) PURE;
    STDMETHOD(LockServer)(BOOL fLock) PURE;
};
using LPCLASSFACTORY = IClassFactory*;

// Interlocked operations: sequentially consistent; each returns what the Win32 function of the same name does.
inline LONG InterlockedIncrement(LONG volatile* addend) { return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* addend) { return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST); }
// Returns the value before the addition.
inline LONG InterlockedExchangeAdd(LONG volatile* addend, LONG value)
{
    return __atomic_fetch_add(addend, value, __ATOMIC_SEQ_CST);
}
// Returns the previous value.
inline LONG InterlockedExchange(LONG volatile* target, LONG value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
// Stores exchange when *destination equals comparand; returns the previous value either way.
inline LONG InterlockedCompareExchange(LONG volatile* destination, LONG exchange, LONG comparand)
{
    __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
inline void* InterlockedExchangePointer(void* volatile* target, void* value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline void* InterlockedCompareExchangePointer(void* volatile* destination, void* exchange, void* comparand)
{
    __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

namespace KVT {

// The interface id of I, as `value`; the COM helper templates find an interface's id through it. Declare it
// next to the interface with KVT_INTERFACE_ID(IFoo, IID_IFoo) (at namespace scope, outside namespace KVT).
template <class I>
struct InterfaceId;

} // namespace KVT

#define KVT_INTERFACE_ID(Interface, iid)                                                                      \
    template <>                                                                                               \
    struct KVT::InterfaceId<Interface> {                                                                      \
        static constexpr const IID& value = iid;                                                              \
    }
