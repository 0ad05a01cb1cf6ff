// The module-wide palette from which channel trace colours are taken.
//
// Two palettes exist: the full one of 37 colours and a basic one of 21, of which the limited modes use the
// first 12 (screens of 8 bits per pixel or fewer) or 20. A colour number k reads colour k mod n; the
// second-colour range is the c colours from s.
#pragma once

#include "platform/win32/WinTypes.h"

#include <array>
#include <cstdint>

struct TracePalette {
    static constexpr std::size_t MaxColours = 37;

    uint16_t n = 0;
    std::array<COLORREF, MaxColours> colours{};
    uint16_t s = 0; // first colour of the second-colour range
    uint16_t c = 0; // colours in the second-colour range
    bool limited = false;
    bool initialised = false;

    // Colour k mod n.
    COLORREF Colour(uint32_t k) const { return colours[k % n]; }
    // Colour s + (m mod c) of the second-colour range.
    COLORREF SecondColour(uint32_t m) const { return colours[s + m % c]; }
};

// The palette as selected now. A static initialiser selects it with limited false before the module's entry
// point runs.
const TracePalette& CurrentTracePalette();

// Selects the palette: nothing happens when it is initialised and limited equals the current mode; on a
// screen of 8 bits per pixel or fewer the 12 basic colours (limited), else the 20 basic colours when
// limited is asked, else the 37 full colours with the second-colour range 18..36.
void SelectTracePalette(bool limited);
