// GDI objects as the handle table holds them. Private to the platform layer; the drawing calls add
// what they need to these records.
#pragma once

#include "platform/gdi/Device.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Region.h"
#include "platform/win32/HandleTable.h"
#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::detail {

struct DcObject;

// A solid brush, or no brush (BS_NULL). Stock brushes (the system-colour brushes) are never deleted.
struct BrushObject : HandleObject {
    COLORREF colour = 0;
    bool stock = false;
    UINT style = BS_SOLID;
};
using BrushHandles = HandleTable<BrushObject, HandleKind::Brush>;

struct RegionObject : HandleObject {
    platform::Region region;
};
using RegionHandles = HandleTable<RegionObject, HandleKind::Region>;

struct PenObject final : HandleObject {
    LOGPEN logPen{};
};
using PenHandles = HandleTable<PenObject, HandleKind::Pen>;

struct FontObject final : HandleObject {
    LOGFONTW logFont{};
};
using FontHandles = HandleTable<FontObject, HandleKind::Font>;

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
    DcObject* selectedInto = nullptr;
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
    // The caller's bits into the working pixels and back: all of them, or the pixels of area only
    // (clipped to the bitmap).
    void PullDibBits();
    void PushDibBits();
    void PullDibBits(const RECT& area);
    void PushDibBits(const RECT& area);
};
using BitmapHandles = HandleTable<BitmapObject, HandleKind::Bitmap>;

// Everything SaveDC keeps.
struct DcState {
    // The mapping and the clip's stamp first: every drawing call reads them.
    int mapMode = MM_TEXT;
    POINT windowOrg{0, 0};
    SIZE windowExt{1, 1};
    POINT viewportOrg{0, 0};
    SIZE viewportExt{1, 1};
    // Names the clip value: a new number each time the clip is set (0: no clip set since the start state),
    // so that the device clip cached in the DC knows when it is stale.
    std::uint64_t clipStamp = 0;
    HGDIOBJ pen = nullptr;
    LOGPEN logPen{PS_SOLID, {0, 0}, 0};
    HGDIOBJ brush = nullptr;
    gdi::BrushValue brushValue{BS_SOLID, 0xFFFFFF};
    HGDIOBJ font = nullptr;
    LOGFONTW logFont{};
    HGDIOBJ bitmap = nullptr;
    COLORREF textColour = 0;
    COLORREF bkColour = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    int polyFillMode = ALTERNATE;
    UINT textAlign = TA_LEFT | TA_TOP;
    POINT position{0, 0};
    // The DC's own clip (SelectClipRgn, IntersectClipRect) in DC device coordinates; none: the whole device.
    std::optional<platform::Region> clip;
};

// Memory DCs (CreateCompatibleDC), the screen's (GetDC(null)), windows' (GetDC, BeginPaint), metafile
// DCs (CreateEnhMetaFileW) and printers' (CreateDCW, CreateICW).
enum class DcKind { Memory, Screen, Window, Metafile, Printer };

// A device context. A window's DC paints into its top-level window's surface: origin is where the
// window's client (0, 0) lies on that surface, clip the surface pixels it may touch. Memory DCs draw on
// their bitmap, the screen DC nowhere.
struct DcObject : HandleObject {
    // What every drawing call reads comes first, so that a call touches few cache lines.
    DcKind kind = DcKind::Window;
    POINT origin{0, 0};
    std::unique_ptr<gdi::Device> device;
    // A memory DC's selected bitmap (state.bitmap's object): it cannot be deleted while selected.
    BitmapObject* bitmap = nullptr;
    // The clip handed to the device, kept until the DC's clip or the device's reach changes (DeviceClip):
    // its rectangles and bounds, the reach and clip stamp it was made for.
    std::vector<RECT> clipRects;
    RECT clipBounds{0, 0, 0, 0};
    RECT clipReach{0, 0, 0, 0};
    std::uint64_t clipMadeFor = 0;
    bool clipCached = false;
    DcState state;
    HWND window = nullptr;
    platform::Region clip;
    std::vector<DcState> saved;
    // A DC of GetDC or BeginPaint follows its window: origin and clip are worked out again at the first
    // call after the window system's geometry changed (geometry: the generation they were made for).
    // area: what a paint DC may reach, client coordinates; none for the whole client area.
    bool follows = false;
    std::optional<platform::Region> area;
    std::uint64_t geometry = 0;
};
using DcHandles = HandleTable<DcObject, HandleKind::Dc>;

} // namespace platform::detail

namespace platform::gdi {

// Window DCs: a new DC of window over its top-level surface (origin: the client's (0, 0) there; clip:
// the surface pixels it may touch), its deletion, and the end of all DCs of a window that goes.
HDC NewWindowDc(HWND window, POINT origin, const platform::Region& clip);
// A window DC over the window's client area (area: only that part of it, client coordinates) that keeps
// following the window's place, size and what covers it.
HDC NewClientDc(HWND window, std::optional<platform::Region> area = std::nullopt);
bool DeleteWindowDc(HDC hdc);
void ReleaseWindowDcs(HWND window);

} // namespace platform::gdi
