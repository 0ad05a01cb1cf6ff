/*
 * Reads window pixels back from the surface of the top-level window, either as a PNG or as a
 * single colour. Both functions turn window coordinates into surface coordinates and check them
 * against the surface's size before reading. SaveWindowPng first runs pending painting, while
 * PixelAt reads what is already there.
 */
#include "platform/gdi/Snapshot.h"

#include "platform/gdi/Png.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/Surface.h"
#include "platform/win32/WindowInternal.h"

#include <vector>

namespace platform {

namespace {

// Enough WM_PAINT messages for any window tree; a procedure that keeps invalidating itself stops here.
constexpr std::size_t kPaintBudget = 100000;

} // namespace

bool SaveWindowPng(HWND window, const std::string& path)
{
    std::size_t budget = kPaintBudget;
    while (detail::AnyWindowNeedsPaint() && detail::PaintPass(budget) && budget > 0) {
    }
    detail::Window* w = detail::LookupWindow(window);
    detail::Window* top = w != nullptr ? detail::LookupWindow(detail::TopLevelOf(window)) : nullptr;
    Surface* surface = w != nullptr ? detail::SurfaceOf(window) : nullptr;
    if (w == nullptr || top == nullptr || surface == nullptr)
        return false;
    // Both rectangles are on the screen, so their difference is the place on the surface: a child
    // at (130, 250) under a top-level window at (100, 200) starts at (30, 50).
    const RECT screen = detail::ScreenRect(*w), topScreen = detail::ScreenRect(*top);
    const RECT onSurface{screen.left - topScreen.left, screen.top - topScreen.top, screen.right - topScreen.left,
                         screen.bottom - topScreen.top};
    const int width = onSurface.right - onSurface.left, height = onSurface.bottom - onSurface.top;
    if (width <= 0 || height <= 0)
        return false;
    // A window inside its surface and without a shape is written from the surface as it is (the alpha
    // byte is not written).
    if (!w->shape && onSurface.left >= 0 && onSurface.top >= 0 && onSurface.right <= surface->Width() &&
        onSurface.bottom <= surface->Height()) {
        // Points at the window's first pixel inside the surface; with the surface width as row
        // step, WritePng can pass over the pixels beside the window without a copy.
        const auto* first = reinterpret_cast<const std::uint32_t*>(surface->Data()) +
                            static_cast<std::ptrdiff_t>(onSurface.top) * surface->Width() + onSurface.left;
        return gdi::WritePng(path, gdi::ImageView{first, width, height, surface->Width()}, false);
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFFFFFFFFu);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int sx = onSurface.left + x, sy = onSurface.top + y;
            // Parts of the window that hang off the surface stay opaque white.
            std::uint32_t p = 0xFFFFFFFFu;
            if (sx >= 0 && sy >= 0 && sx < surface->Width() && sy < surface->Height())
                p = surface->Pixel(sx, sy) | 0xFF000000u;
            // The shape is tested with x and y, which count from the window's own corner and not
            // from the surface's.
            if (w->shape && !w->shape->Contains(x, y))
                p = 0;
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x] = p;
        }
    return gdi::WritePng(path, gdi::ImageView{pixels.data(), width, height, width}, w->shape.has_value());
}

COLORREF PixelAt(HWND window, int x, int y)
{
    detail::Window* w = detail::LookupWindow(window);
    Surface* surface = w != nullptr ? detail::SurfaceOf(window) : nullptr;
    if (surface == nullptr)
        return CLR_INVALID;
    // x and y count from the client area's corner, so they are moved to surface coordinates before
    // the bounds check.
    const POINT origin = detail::ClientSurfaceOrigin(*w);
    const int sx = origin.x + x, sy = origin.y + y;
    if (sx < 0 || sy < 0 || sx >= surface->Width() || sy >= surface->Height())
        return CLR_INVALID;
    return gdi::ColourOf(surface->Pixel(sx, sy));
}

} // namespace platform
