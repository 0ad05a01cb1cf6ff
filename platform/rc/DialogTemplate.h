// The binary form of a dialog resource (DIALOG and DIALOGEX).
//
// DIALOGEX gives the extended layout: {WORD 1, WORD 0xFFFF, DWORD helpId, DWORD exStyle, DWORD style,
// WORD item count, short x, y, cx, cy, menu, class, title, and with DS_SETFONT or DS_SHELLFONT
// {WORD point size, WORD weight, BYTE italic, BYTE charset, face}}, then per item, each on a 32-bit
// boundary: {DWORD helpId, DWORD exStyle, DWORD style, short x, y, cx, cy, DWORD id, class, text,
// WORD 0 (no creation data)}.
//
// DIALOG gives the classic layout: {DWORD style, DWORD exStyle, WORD item count, short x, y, cx, cy,
// menu, class, title, and with DS_SETFONT {WORD point size, face}}, then per item, each on a 32-bit
// boundary: {DWORD style, DWORD exStyle, short x, y, cx, cy, WORD id, class, text, WORD 0}.
//
// Menu, class and text fields are 0x0000 (none), 0xFFFF and a 16-bit ordinal, or a NUL-terminated
// UTF-16LE text. Scripts give no menu or dialog class, so both are written as none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rc {

// A text, or a 16-bit ordinal in its place (a resource id as a control's text, a predefined class).
struct TextOrOrdinal
{
    bool isOrdinal = false;
    uint16_t ordinal = 0;
    std::wstring text;  // one code point per element

    static TextOrOrdinal Ordinal(uint16_t value) { return TextOrOrdinal{true, value, {}}; }
    static TextOrOrdinal Text(std::wstring text) { return TextOrOrdinal{false, 0, std::move(text)}; }
};

// Class ordinals of the predefined control classes.
constexpr uint16_t kButtonClass = 0x0080;
constexpr uint16_t kEditClass = 0x0081;
constexpr uint16_t kStaticClass = 0x0082;
constexpr uint16_t kListBoxClass = 0x0083;
constexpr uint16_t kScrollBarClass = 0x0084;
constexpr uint16_t kComboBoxClass = 0x0085;

struct DialogFont
{
    uint16_t pointSize = 0;
    std::wstring face;
    uint16_t weight = 0;   // extended layout only
    uint8_t italic = 0;    // extended layout only
    uint8_t charset = 1;   // extended layout only; DEFAULT_CHARSET
};

struct DialogItem
{
    uint32_t helpId = 0;   // extended layout only
    uint32_t exStyle = 0;
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t id = 0;       // the classic layout keeps the low 16 bits
    TextOrOrdinal windowClass;
    TextOrOrdinal text;
};

struct DialogTemplate
{
    bool extended = true;
    uint32_t helpId = 0;   // extended layout only
    uint32_t exStyle = 0;
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::wstring caption;
    std::optional<DialogFont> font;  // written when the style has DS_SETFONT
    std::vector<DialogItem> items;
};

class DialogEncoder
{
public:
    static constexpr uint16_t kSignature = 0xFFFF;

    // The resource bytes. Throws std::length_error for more than 65535 items.
    static std::vector<uint8_t> Encode(const DialogTemplate& dialog);
};

} // namespace rc
