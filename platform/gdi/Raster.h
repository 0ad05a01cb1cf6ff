// The layer's own rasteriser: exact integer pixel work on 32-bit surfaces (one-pixel lines, fills,
// raster operations, block transfers). Private to platform/gdi; knows nothing of Cairo.
#pragma once

#include "platform/gdi/Device.h"

#include <cstdint>
#include <span>

namespace platform::gdi {

// Writable 32-bit pixels 0xAARRGGBB (opaque), rows top-down, stride in pixels.
struct PixelView {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    std::uint32_t& At(int x, int y) const { return pixels[static_cast<std::ptrdiff_t>(y) * stride + x]; }
};

constexpr std::uint32_t PixelOf(COLORREF c)
{
    return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}
constexpr COLORREF ColourOf(std::uint32_t p)
{
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// The intersection of two half-open rectangles (empty when they do not meet).
RECT Intersect(const RECT& a, const RECT& b);
bool IsEmpty(const RECT& r);

// pen combined with dst by a binary raster operation (R2_*).
std::uint32_t Rop2(int rop2, std::uint32_t dst, std::uint32_t pen);

// One-pixel lines: the pen colour, raster mode, dash pattern (on/off run lengths; empty = solid) and,
// in opaque background mode, the colour of the gaps. The dash position carries from one segment to
// the next of the same call.
struct LinePen {
    std::uint32_t colour = 0xFF000000u;
    int rop2 = R2_COPYPEN;
    std::span<const std::uint8_t> dashes;
    bool fillGaps = false;
    std::uint32_t gapColour = 0xFFFFFFFFu;
    int dashIndex = 0;
    int dashLeft = 0;
};

// The dash pattern of a one-pixel pen style (empty for PS_SOLID and unknown styles).
std::span<const std::uint8_t> DashesOf(int penStyle);

// Bresenham from a towards b, b itself left out.
void Line(const PixelView& view, POINT a, POINT b, LinePen& pen, const Clip& clip);
void FillRects(const PixelView& view, std::span<const RECT> rects, std::uint32_t colour, const Clip& clip);
// Fills through a binary raster operation (R2_COPYPEN is a plain fill).
void FillRop2(const PixelView& view, const RECT& rect, std::uint32_t colour, int rop2, const Clip& clip);
void PatBlt(const PixelView& view, const RECT& rect, std::uint32_t brush, DWORD rop, const Clip& clip);
void Blit(const PixelView& view, const BlitValue& blit, const Clip& clip);

} // namespace platform::gdi
