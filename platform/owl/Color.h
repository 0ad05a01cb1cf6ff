// The toolkit's colour value: an RGB colour or one of the system's colours, resolved when it is used
// so that a later system colour change shows.
#pragma once

#include "platform/gdi/GdiTypes.h"
#include "platform/win32/System.h"

#include <cstdint>

namespace owl {

// One COLORREF holds both kinds of colour: with the top bit set, the low byte is a system colour
// index; otherwise the value is a plain RGB colour.
class TColor {
public:
    constexpr TColor() = default;
    constexpr TColor(COLORREF colour) : Value(colour) {}
    constexpr TColor(int r, int g, int b) : Value(RGB(r, g, b)) {}

    // The colour now: a system colour is looked up, an RGB colour answers itself.
    COLORREF GetValue() const { return IsSysColor() ? GetSysColor(static_cast<int>(Value & 0xFF)) : Value; }
    // Resolves at the moment of conversion, so a COLORREF kept from it does not follow later
    // system colour changes; keep the TColor for that.
    operator COLORREF() const { return GetValue(); }
    constexpr bool IsSysColor() const { return (Value & kSysFlag) != 0; }
    int Red() const { return GetRValue(GetValue()); }
    int Green() const { return GetGValue(GetValue()); }
    int Blue() const { return GetBValue(GetValue()); }

    // COLOR_3DFACE is 15, so its colour is stored as 0x8000000F, and GetValue masks that back to
    // 15 for the lookup. The mask keeps eight bits, so an index must lie within 0 to 255.
    static constexpr TColor Sys(int index) { return TColor(kSysFlag | static_cast<COLORREF>(index)); }

    static const TColor Black;
    static const TColor White;
    static const TColor LtGray;
    static const TColor Gray;
    static const TColor Sys3dFace;
    static const TColor Sys3dShadow;
    static const TColor Sys3dHilight;
    static const TColor Sys3dDkShadow;
    static const TColor Sys3dLight;
    static const TColor SysBtnText;
    static const TColor SysGrayText;
    static const TColor SysWindow;
    static const TColor SysWindowText;

private:
    // RGB leaves the high byte zero, so no colour built from three components carries this bit.
    static constexpr COLORREF kSysFlag = 0x80000000u;
    COLORREF Value = 0;
};

// The constants are defined after the class because a constexpr object needs its complete type;
// inline lets several sources include the header without duplicate definitions.
inline constexpr TColor TColor::Black{0, 0, 0};
inline constexpr TColor TColor::White{255, 255, 255};
inline constexpr TColor TColor::LtGray{192, 192, 192};
inline constexpr TColor TColor::Gray{128, 128, 128};
inline constexpr TColor TColor::Sys3dFace = TColor::Sys(COLOR_3DFACE);
inline constexpr TColor TColor::Sys3dShadow = TColor::Sys(COLOR_3DSHADOW);
inline constexpr TColor TColor::Sys3dHilight = TColor::Sys(COLOR_3DHIGHLIGHT);
inline constexpr TColor TColor::Sys3dDkShadow = TColor::Sys(COLOR_3DDKSHADOW);
inline constexpr TColor TColor::Sys3dLight = TColor::Sys(COLOR_3DLIGHT);
inline constexpr TColor TColor::SysBtnText = TColor::Sys(COLOR_BTNTEXT);
inline constexpr TColor TColor::SysGrayText = TColor::Sys(COLOR_GRAYTEXT);
inline constexpr TColor TColor::SysWindow = TColor::Sys(COLOR_WINDOW);
inline constexpr TColor TColor::SysWindowText = TColor::Sys(COLOR_WINDOWTEXT);

} // namespace owl
