/*
 * Converts GUIDs to and from their braced text form, with PutHex writing the digits and
 * ParseBraced doing the parsing for both string-to-id functions, which differ only in the error
 * for malformed text.
 */
#include "platform/com/Unknown.h"

#include <cwchar>

namespace {

constexpr wchar_t kHex[] = L"0123456789ABCDEF";

// Emits the highest digit first, padded with zeros to the given width: 0x1F with 4 digits gives
// 001F. Returns the position after the last digit.
wchar_t* PutHex(wchar_t* out, uint64_t value, int digits)
{
    for (int i = digits - 1; i >= 0; --i)
        *out++ = kHex[(value >> (4 * i)) & 0xF];
    return out;
}

HRESULT ParseBraced(LPCOLESTR text, GUID* out, HRESULT malformed)
{
    if (text == nullptr || out == nullptr)
        return E_INVALIDARG;
    GUID g{};
    // Malformed text resets *out to GUID_NULL, whereas a null argument returns earlier and leaves
    // it untouched.
    if (!platform::detail::ParseGuid(std::wstring_view(text, std::wcslen(text)), g, true)) {
        *out = GUID_NULL;
        return malformed;
    }
    *out = g;
    return S_OK;
}

} // namespace

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int cchMax)
{
    constexpr int kChars = 39; // braces, 32 digits, 4 dashes and the NUL
    if (buffer == nullptr || cchMax < kChars)
        return 0;
    wchar_t* p = buffer;
    *p++ = L'{';
    p = PutHex(p, guid.Data1, 8);
    *p++ = L'-';
    p = PutHex(p, guid.Data2, 4);
    *p++ = L'-';
    p = PutHex(p, guid.Data3, 4);
    *p++ = L'-';
    for (int i = 0; i < 8; ++i) {
        if (i == 2)
            *p++ = L'-';
        p = PutHex(p, guid.Data4[i], 2);
    }
    *p++ = L'}';
    *p = L'\0';
    return kChars;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID out) { return ParseBraced(text, out, CO_E_CLASSSTRING); }

HRESULT IIDFromString(LPCOLESTR text, LPIID out) { return ParseBraced(text, out, E_INVALIDARG); }
