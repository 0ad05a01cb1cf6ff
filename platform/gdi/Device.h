// What a device context draws on. Private to platform/gdi.
//
// The GDI layer keeps the DC state (selected objects, colours, raster mode, mapping, clip, the SaveDC
// stack), maps logical coordinates to device pixels and hands each drawing call to the DC's device
// with plain values: points and rectangles in device pixels, the pen, brush and font as values, the
// clip as device rectangles. A device never sees a handle and never reads DC state.
//
// Devices: SurfaceDevice (windows and bitmaps: 32-bit pixels), ScreenDevice (measures only, draws
// nowhere); a recording device for metafiles and a page device for printers take the same calls.
//
// The spans, views and texts a call gets are valid during the call only: a device that keeps them
// (a recording) copies them. Text is measured by the GDI layer (Font.h) before it reaches a device, so
// every device places the same glyphs at the same advances; a device draws glyphs with Font::Draw on
// its own Cairo context. The clip's bounds never exceed what Caps() or Pixels() say the device is.
#pragma once

#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace platform::gdi {

// What GetDeviceCaps answers for a device.
struct DeviceCaps {
    int technology = DT_RASDISPLAY;
    int horzRes = 0;  // pixels
    int vertRes = 0;
    int horzSize = 0; // millimetres
    int vertSize = 0;
    int logPixelsX = 96;
    int logPixelsY = 96;
    int bitsPixel = 32;
    int planes = 1;
};

// A pen as a device draws it: width in device pixels (0 and 1 both mean one pixel). Styled pens wider
// than one pixel reach the device as PS_SOLID.
struct PenValue {
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
    bool IsNull() const { return style == PS_NULL; }
};

// A brush: solid colour or none.
struct BrushValue {
    UINT style = BS_SOLID;
    COLORREF colour = 0xFFFFFF;
    bool IsNull() const { return style == BS_NULL; }
};

// How pen pixels combine with the surface, and what fills the gaps of a styled pen.
struct DrawMode {
    int rop2 = R2_COPYPEN;
    int bkMode = OPAQUE;
    COLORREF bkColour = 0xFFFFFF;
};

// Where a device may draw: disjoint rectangles in device pixels and their bounding box. No rectangles:
// nothing is drawn.
struct Clip {
    std::span<const RECT> rects;
    RECT bounds{0, 0, 0, 0};
    bool Contains(int x, int y) const
    {
        if (x < bounds.left || x >= bounds.right || y < bounds.top || y >= bounds.bottom)
            return false;
        return rects.size() == 1 || ContainsInRects(x, y);
    }
    bool Empty() const { return rects.empty(); }

private:
    bool ContainsInRects(int x, int y) const;
};

// A logical font already scaled to device pixels (lfHeight and lfWidth in pixels).
struct FontValue {
    LOGFONTW logFont{};
};

// One run of text: glyphs start at origin (the baseline's start in device pixels) and advance by
// advances[i] along the escapement. The GDI layer has done the alignment.
struct TextRun {
    POINT origin{0, 0};
    std::wstring_view text;
    std::span<const int> advances;
    FontValue font;
    COLORREF colour = 0;
    std::optional<RECT> opaque;   // filled with opaqueColour first (ETO_OPAQUE, opaque background)
    COLORREF opaqueColour = 0xFFFFFF;
    std::optional<RECT> clipRect; // ETO_CLIPPED: glyphs stay inside this rectangle
};

// Read-only 32-bit pixels 0xAARRGGBB, rows top-down, stride in pixels.
struct ImageView {
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// How a stretched copy samples its source.
enum class Sampling { Nearest, Average };

// A block transfer: the source part srcRect of source goes to dstRect (device pixels), combined by
// the ternary raster operation rop; brush serves the pattern operations. transparent: source pixels of
// that colour are left out (TransparentBlt).
struct BlitValue {
    RECT dstRect{0, 0, 0, 0};
    ImageView source;
    RECT srcRect{0, 0, 0, 0};
    DWORD rop = SRCCOPY;
    Sampling sampling = Sampling::Nearest;
    std::optional<COLORREF> transparent;
    BrushValue brush;
};

class Device {
public:
    virtual ~Device() = default;

    virtual DeviceCaps Caps() const = 0;

    // Connected segments; each segment leaves out its end pixel.
    virtual void Polyline(std::span<const POINT> points, const PenValue& pen, const DrawMode& mode,
                          const Clip& clip) = 0;
    // Several polylines in one call: counts[i] points each.
    virtual void PolyPolyline(std::span<const POINT> points, std::span<const DWORD> counts, const PenValue& pen,
                              const DrawMode& mode, const Clip& clip) = 0;
    // A closed polygon: filled with brush (fillMode ALTERNATE or WINDING), then outlined with pen.
    virtual void Polygon(std::span<const POINT> points, const PenValue& pen, const BrushValue& brush,
                         int fillMode, const DrawMode& mode, const Clip& clip) = 0;
    // Rectangle outline with pen and interior with brush; rect is half-open (right and bottom excluded).
    virtual void Rectangle(const RECT& rect, const PenValue& pen, const BrushValue& brush, const DrawMode& mode,
                           const Clip& clip) = 0;
    // Rectangles filled with one colour, drawn over whatever is there (FillRect, backgrounds).
    virtual void FillRects(std::span<const RECT> rects, COLORREF colour, const Clip& clip) = 0;
    // PatBlt's operations on a rectangle: PATCOPY, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS.
    virtual void PatBlt(const RECT& rect, const BrushValue& brush, DWORD rop, const Clip& clip) = 0;
    virtual void SetPixel(POINT point, COLORREF colour, const Clip& clip) = 0;
    // The pixel's colour; nothing outside the device or on a device without pixels.
    virtual std::optional<COLORREF> GetPixel(POINT point) const = 0;
    virtual void Text(const TextRun& run, const Clip& clip) = 0;
    virtual void Blit(const BlitValue& blit, const Clip& clip) = 0;

    // The device's own pixels when it has them (a source for BitBlt), else nothing.
    virtual std::optional<ImageView> Pixels() const = 0;
};

} // namespace platform::gdi
