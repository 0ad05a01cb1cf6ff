// Little-endian writing of resource data: 16- and 32-bit values, 32-bit alignment and texts as
// UTF-16LE units (characters above U+FFFF as surrogate pairs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rc {

inline void PutWord(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void PutDword(std::vector<uint8_t>& out, uint32_t value)
{
    PutWord(out, static_cast<uint16_t>(value & 0xFFFF));
    PutWord(out, static_cast<uint16_t>(value >> 16));
}

inline void SetWord(std::vector<uint8_t>& out, size_t at, uint16_t value)
{
    out[at] = static_cast<uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Zero bytes up to the next multiple of four.
inline void Pad(std::vector<uint8_t>& out)
{
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// UTF-16 units of a text held one code point per element.
inline std::vector<uint16_t> Utf16(const std::wstring& text)
{
    std::vector<uint16_t> units;
    for (wchar_t c : text) {
        const auto cp = static_cast<uint32_t>(c);
        if (cp > 0xFFFF) {
            units.push_back(static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(cp));
        }
    }
    return units;
}

inline void PutUnits(std::vector<uint8_t>& out, const std::vector<uint16_t>& units)
{
    for (uint16_t unit : units)
        PutWord(out, unit);
}

// A text and its terminating NUL.
inline void PutText(std::vector<uint8_t>& out, const std::wstring& text)
{
    PutUnits(out, Utf16(text));
    PutWord(out, 0);
}

} // namespace rc
