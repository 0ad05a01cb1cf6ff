// A 32-bit image in the memory layout of a Cairo ARGB32 image surface: one native-endian uint32_t per
// pixel, premultiplied alpha in the top byte, then red, green and blue; rows of `stride` bytes (the
// width times four, which is already 4-byte aligned). Each top-level window owns one for itself and
// its children. Private to the platform layer.
#pragma once

#include "platform/gdi/Region.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <vector>

namespace platform {

// An opaque pixel of a COLORREF (red in its low byte).
constexpr std::uint32_t PixelOf(COLORREF colour)
{
    return 0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

class Surface {
public:
    Surface() = default;
    Surface(int width, int height) { Resize(width, height); }

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Stride() const { return width_ * 4; }
    unsigned char* Data() { return reinterpret_cast<unsigned char*>(pixels_.data()); }
    std::uint32_t Pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    void SetPixel(int x, int y, std::uint32_t value) { pixels_[static_cast<std::size_t>(y) * width_ + x] = value; }

    // New size; the pixels both sizes share stay, new ones are transparent black.
    void Resize(int width, int height);
    // Fills the pixels of area that lie on the surface.
    void Fill(const Region& area, std::uint32_t value);
    // Moves the pixels of area by (dx, dy); only destinations inside clip change.
    void Scroll(const RECT& area, int dx, int dy, const RECT& clip);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

} // namespace platform
