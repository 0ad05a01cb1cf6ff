// Pictures of windows: what a window shows on its top-level surface, as a PNG file or pixel by pixel.
#pragma once

#include "platform/gdi/GdiTypes.h"

#include <string>

namespace platform {

// Paints every window that has something invalid, then writes the window's rectangle (frame included)
// from its top-level surface as a PNG. A window with a shape (SetWindowRgn) is written with alpha,
// transparent outside the shape. false for a dead window or a file that cannot be written.
bool SaveWindowPng(HWND window, const std::string& path);

// The colour at client point (x, y) of the window on its surface as it is now (nothing is painted);
// CLR_INVALID for a dead window or a point off the surface.
COLORREF PixelAt(HWND window, int x, int y);

} // namespace platform
