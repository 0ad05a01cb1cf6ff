/*
 * Resizes, fills and scrolls a row-by-row array of 32-bit pixels. Each operation first works out
 * the part that lies on the surface, because the row copies and fills index pixels_ without
 * further checks.
 */
#include "platform/gdi/Surface.h"

#include <algorithm>
#include <cstring>

namespace platform {

void Surface::Resize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_)
        return;
    // Rows are copied one by one since a new width moves their starts: pixel (0, 1) goes from
    // index 100 to 80 when the width shrinks from 100 to 80.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0);
    const int w = std::min(width, width_);
    for (int y = 0; y < std::min(height, height_); ++y)
        std::copy_n(&pixels_[static_cast<std::size_t>(y) * width_], w, &pixels[static_cast<std::size_t>(y) * width]);
    pixels_ = std::move(pixels);
    width_ = width;
    height_ = height;
}

void Surface::Fill(const Region& area, std::uint32_t value)
{
    for (const RECT& r : area.Intersect(Region(RECT{0, 0, width_, height_})).Rects())
        for (LONG y = r.top; y < r.bottom; ++y)
            std::fill_n(&pixels_[static_cast<std::size_t>(y) * width_ + r.left], r.right - r.left, value);
}

void Surface::Scroll(const RECT& area, int dx, int dy, const RECT& clip)
{
    const RECT bounds{0, 0, width_, height_};
    auto intersect = [](RECT a, const RECT& b) {
        a = RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
        return a;
    };
    const RECT source = intersect(area, bounds);
    // Destination pixels: the source moved, kept inside the area, the clip and the surface.
    const RECT moved{source.left + dx, source.top + dy, source.right + dx, source.bottom + dy};
    // The target is part of the moved source, so stepping back by (dx, dy) stays on the surface.
    // Area {0, 0, 100, 50} with dy 10 gives target {0, 10, 100, 50}.
    const RECT target = intersect(intersect(intersect(moved, area), clip), bounds);
    if (target.right <= target.left || target.bottom <= target.top)
        return;
    const LONG width = target.right - target.left;
    auto copyRow = [&](LONG y) {
        std::memmove(&pixels_[static_cast<std::size_t>(y) * width_ + target.left],
                     &pixels_[static_cast<std::size_t>(y - dy) * width_ + target.left - dx],
                     static_cast<std::size_t>(width) * sizeof(std::uint32_t));
    };
    // Moving down, the bottom row goes first so that rows are read before they are overwritten;
    // moving up needs the reverse. With dy 0, memmove copes with the overlap inside a row.
    if (dy > 0)
        for (LONG y = target.bottom - 1; y >= target.top; --y)
            copyRow(y);
    else
        for (LONG y = target.top; y < target.bottom; ++y)
            copyRow(y);
}

} // namespace platform
