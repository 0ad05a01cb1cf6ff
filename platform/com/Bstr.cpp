#include "platform/com/Bstr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

namespace {

// The block holds the 32-bit byte length, then the text, then a NUL unit. The prefix takes a whole unit so
// that the text stays aligned for OLECHAR.
constexpr std::size_t kPrefix = sizeof(OLECHAR) >= sizeof(uint32_t) ? sizeof(OLECHAR) : sizeof(uint32_t);

uint32_t* Prefix(BSTR bstr) { return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(bstr) - sizeof(uint32_t)); }

void* Block(BSTR bstr) { return reinterpret_cast<char*>(bstr) - kPrefix; }

// A block for byteLen bytes of text; the text is left uninitialised, the NUL unit is written.
BSTR Allocate(std::size_t byteLen)
{
    if (byteLen > std::numeric_limits<uint32_t>::max() - kPrefix - 2 * sizeof(OLECHAR))
        return nullptr;
    // Round up to whole units so that the NUL unit is aligned even for odd byte lengths.
    const std::size_t textUnits = (byteLen + sizeof(OLECHAR) - 1) / sizeof(OLECHAR);
    char* block = static_cast<char*>(std::malloc(kPrefix + (textUnits + 1) * sizeof(OLECHAR)));
    if (block == nullptr)
        return nullptr;
    BSTR bstr = reinterpret_cast<BSTR>(block + kPrefix);
    *Prefix(bstr) = static_cast<uint32_t>(byteLen);
    // Zero the tail from the end of the text through the NUL unit, so the text always ends in NUL units.
    std::memset(reinterpret_cast<char*>(bstr) + byteLen, 0, (textUnits + 1) * sizeof(OLECHAR) - byteLen);
    return bstr;
}

} // namespace

BSTR SysAllocString(const OLECHAR* text)
{
    if (text == nullptr)
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(std::wcslen(text)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT len)
{
    if (len > std::numeric_limits<uint32_t>::max() / sizeof(OLECHAR))
        return nullptr;
    BSTR bstr = Allocate(std::size_t(len) * sizeof(OLECHAR));
    if (bstr != nullptr && text != nullptr && len > 0)
        std::memcpy(bstr, text, std::size_t(len) * sizeof(OLECHAR));
    return bstr;
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT len)
{
    BSTR bstr = Allocate(len);
    if (bstr != nullptr && bytes != nullptr && len > 0)
        std::memcpy(bstr, bytes, len);
    return bstr;
}

void SysFreeString(BSTR bstr)
{
    if (bstr != nullptr)
        std::free(Block(bstr));
}

UINT SysStringByteLen(BSTR bstr) { return bstr == nullptr ? 0 : *Prefix(bstr); }

UINT SysStringLen(BSTR bstr) { return bstr == nullptr ? 0 : *Prefix(bstr) / sizeof(OLECHAR); }

INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* text, UINT len)
{
    if (pbstr == nullptr)
        return FALSE;
    // Copy before freeing: text may point into the old string.
    BSTR copy = SysAllocStringLen(text, len);
    if (copy == nullptr)
        return FALSE;
    if (text == nullptr && *pbstr != nullptr) {
        const UINT keep = std::min(len, SysStringLen(*pbstr));
        std::memcpy(copy, *pbstr, std::size_t(keep) * sizeof(OLECHAR));
    }
    SysFreeString(*pbstr);
    *pbstr = copy;
    return TRUE;
}

INT SysReAllocString(BSTR* pbstr, const OLECHAR* text)
{
    if (pbstr == nullptr)
        return FALSE;
    if (text == nullptr) {
        SysFreeString(*pbstr);
        *pbstr = nullptr;
        return TRUE;
    }
    return SysReAllocStringLen(pbstr, text, static_cast<UINT>(std::wcslen(text)));
}
