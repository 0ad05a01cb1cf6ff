/*
 * Keeps one shared palette and fills it from one of two constant tables, by screen depth and the
 * requested mode. A selection runs during static initialisation, which makes n nonzero before
 * colour lookups divide by it. Later selections overwrite the same object, so references from
 * CurrentTracePalette see the change.
 */
#include "hostframework/TracePalette.h"

#include "platform/gdi/Dc.h"

#include <algorithm>

namespace {

// A colour written 0xRRGGBB.
constexpr COLORREF Rgb(uint32_t rrggbb)
{
    // COLORREF stores red in the low byte, so red and blue swap places: 0xEA5800 becomes 0x0058EA.
    return ((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16);
}

constexpr std::array<COLORREF, 37> FullPalette = {
    Rgb(0xD50000), Rgb(0xEA5800), Rgb(0xAA8000), Rgb(0xA8BF00), Rgb(0x55AA00), Rgb(0x0E6A00), Rgb(0x008020),
    Rgb(0x00AA6A), Rgb(0x00AAAA), Rgb(0x0093EA), Rgb(0x0040FF), Rgb(0x130095), Rgb(0x6A00D5), Rgb(0xA800BF),
    Rgb(0xD5009F), Rgb(0xEA0058), Rgb(0x6A6A6A), Rgb(0x000000), Rgb(0xEA55FF), Rgb(0xFF6ADA), Rgb(0xFF80AF),
    Rgb(0xFF6A6A), Rgb(0xFFA36A), Rgb(0xFFD555), Rgb(0xEDFF6A), Rgb(0xAAFF55), Rgb(0x45FF2B), Rgb(0x40FF70),
    Rgb(0x55FFBF), Rgb(0x40FFFF), Rgb(0x6AC8FF), Rgb(0x6A8FFF), Rgb(0x7D6AFF), Rgb(0xB56AFF), Rgb(0xBFBFBF),
    Rgb(0x8A8A8A), Rgb(0x555555),
};

// The limited modes copy a prefix of this table, so the order decides which colours they get.
constexpr std::array<COLORREF, 21> BasicPalette = {
    Rgb(0xFF0000), Rgb(0x0000FF), Rgb(0x008000), Rgb(0xFF00FF), Rgb(0x000080), Rgb(0x800000), Rgb(0x808000),
    Rgb(0x800080), Rgb(0x008080), Rgb(0x000000), Rgb(0x00FF00), Rgb(0x00FFFF), Rgb(0xFF8000), Rgb(0xFF0080),
    Rgb(0x8000FF), Rgb(0x804000), Rgb(0x0080C0), Rgb(0xE0A000), Rgb(0x0080FF), Rgb(0x8080C0), Rgb(0xFFFF00),
};

TracePalette palette;

template <std::size_t N>
void Take(const std::array<COLORREF, N>& from, uint16_t n, uint16_t s, uint16_t c, bool limited)
{
    // Clearing first removes entries beyond n that a longer palette left behind.
    palette.colours = {};
    std::copy_n(from.begin(), n, palette.colours.begin());
    palette.n = n;
    palette.s = s;
    palette.c = c;
    palette.limited = limited;
}

int ScreenBitsPerPixel()
{
    const HDC screen = GetDC(nullptr);
    // Without a screen context the depth counts as 32, which avoids the 12-colour case.
    const int bits = screen != nullptr ? GetDeviceCaps(screen, BITSPIXEL) : 32;
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    return bits;
}

const bool selectedAtLoad = (SelectTracePalette(false), true);

} // namespace

const TracePalette& CurrentTracePalette()
{
    static_cast<void>(selectedAtLoad);
    return palette;
}

void SelectTracePalette(bool limited)
{
    // On an 8-bit screen the stored mode is limited even after a request for false, so a repeated
    // false request measures the screen again, while true returns here.
    if (palette.initialised && limited == palette.limited)
        return;
    if (ScreenBitsPerPixel() <= 8)
        Take(BasicPalette, 12, 0, 12, true);
    else if (limited)
        Take(BasicPalette, 20, 0, 20, true);
    else
        Take(FullPalette, 37, 18, 19, false);
    palette.initialised = true;
}
