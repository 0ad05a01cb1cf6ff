// GDI objects as the handle table holds them. Private to the platform layer; the drawing calls add
// what they need to these records.
#pragma once

#include "platform/gdi/GdiTypes.h"
#include "platform/win32/HandleTable.h"
#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::gdi {
struct DcObject;
} // namespace platform::gdi

namespace platform::detail {

// A solid brush, or no brush (BS_NULL). Stock brushes (the system-colour brushes) are never deleted.
struct BrushObject : HandleObject {
    COLORREF colour = 0;
    bool stock = false;
    UINT style = BS_SOLID;
};
using BrushHandles = HandleTable<BrushObject, HandleKind::Brush>;

struct PenObject final : HandleObject {
    LOGPEN logPen{};
};
using PenTable = HandleTable<PenObject, HandleKind::Pen>;

struct FontObject final : HandleObject {
    LOGFONTW logFont{};
};
using FontTable = HandleTable<FontObject, HandleKind::Font>;

// A bitmap: 32-bit working pixels whatever its format. A DIB section also has the caller-visible bits
// in its own format; the DC copies them in before GDI reads the bitmap and out after GDI wrote it.
// Icons and image lists are bitmaps whose pixels of one colour are transparent; an image list keeps
// its images side by side, cellWidth apart.
struct BitmapObject final : HandleObject {
    int width = 0;
    int height = 0;
    int bitsPixel = 32;
    std::vector<std::uint32_t> pixels;
    SIZE dimension{0, 0};
    gdi::DcObject* selectedInto = nullptr;
    // DIB section
    std::unique_ptr<std::uint8_t[]> dibBits;
    BITMAPINFOHEADER dibHeader{};
    std::size_t dibStride = 0;
    // Called before GDI reads the pixels (a renderer that keeps its own buffer flushes it here).
    std::function<void()> beforeRead;
    // Icons and image lists
    std::optional<COLORREF> maskColour;
    bool isImageList = false;
    int cellWidth = 0;
    int cellHeight = 0;

    bool IsDibSection() const { return dibBits != nullptr; }
    void PullDibBits();
    void PushDibBits();
};
using BitmapTable = HandleTable<BitmapObject, HandleKind::Bitmap>;

} // namespace platform::detail
