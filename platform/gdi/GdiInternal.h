// What the files of platform/gdi share: handle lookups, coordinate mapping, the values devices get,
// and the stock objects. The object records themselves are in ObjectInternal.h.
#pragma once

#include "platform/gdi/Device.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/ObjectInternal.h"
#include "platform/gdi/Raster.h"
#include "platform/win32/HandleTable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::gdi {

using detail::BitmapObject;
using detail::BrushObject;
using detail::FontObject;
using detail::PenObject;
using BitmapTable = detail::BitmapHandles;
using BrushTable = detail::BrushHandles;
using FontTable = detail::FontHandles;
using PenTable = detail::PenHandles;

using detail::DcKind;
using detail::DcObject;
using detail::DcState;
using DcTable = detail::DcHandles;

// The DC behind hdc; null with ERROR_INVALID_HANDLE.
DcObject* FindDc(HDC hdc);
// A new DC of a kind over device, in the start state.
HDC NewDc(DcKind kind, std::unique_ptr<Device> device);

// Logical to device coordinates (window DCs: surface coordinates) and back. MM_TEXT only shifts, inline
// for the calls on many points; the scaled modes round.
POINT ToDeviceScaled(const DcObject& dc, POINT logical);
inline POINT ToDevice(const DcObject& dc, POINT logical)
{
    const DcState& s = dc.state;
    if (s.mapMode != MM_TEXT)
        return ToDeviceScaled(dc, logical);
    return POINT{logical.x - s.windowOrg.x + s.viewportOrg.x + dc.origin.x,
                 logical.y - s.windowOrg.y + s.viewportOrg.y + dc.origin.y};
}
RECT ToDevice(const DcObject& dc, const RECT& logical); // normalised
POINT ToLogical(const DcObject& dc, POINT device);
// A logical length along x or y in device pixels (absolute).
int DeviceLengthX(const DcObject& dc, int logical);
int DeviceLengthY(const DcObject& dc, int logical);

// The clip a device gets for the next call on dc: device bounds, the window's reach and the DC's clip.
Clip DeviceClip(DcObject& dc);

// Values of the selected objects, scaled to device pixels.
PenValue PenOf(const DcObject& dc);
BrushValue BrushOf(const BrushObject& brush);
// The colour a brush argument stands for: a brush handle, or a system colour index + 1.
std::optional<BrushValue> BrushArgument(HBRUSH brush);
DrawMode ModeOf(const DcObject& dc);
FontValue FontOf(const DcObject& dc);

inline PixelView ViewOf(BitmapObject& b)
{
    return PixelView{b.pixels.data(), b.width, b.height, b.width};
}

// Brackets a drawing call on a DC whose bitmap is a DIB section: the caller's bits come in first and
// go back out at the end. area: the device pixels the call may read or change (none: the whole
// bitmap); only these are copied, so a call that touches a few pixels costs a few pixels. replacesAll:
// the call gives every pixel of area a new value, so the caller's bits there need not come in.
class DrawScope {
public:
    explicit DrawScope(DcObject& dc, bool writes = true, std::optional<RECT> area = std::nullopt,
                       bool replacesAll = false);
    ~DrawScope();
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;

private:
    BitmapObject* bitmap_ = nullptr;
    bool writes_;
    RECT area_{0, 0, 0, 0};
};

// The pixels a one-pixel or wide pen may reach drawing through points: their bounds grown by the
// width (round caps and joins reach half of it beyond each point).
RECT PenReach(std::span<const POINT> points, const PenValue& pen);
// The one pixel at p as a rectangle (cut at the end of the coordinate range).
RECT PixelRect(POINT p);

// Bits handed to GDI that belong to a DIB section (StretchDIBits of its own bits): its beforeRead runs
// first, so a renderer with a buffer of its own has put its picture there.
void BeforeReadingBits(const void* bits);

// Devices.
std::unique_ptr<Device> MakeSurfaceDevice(PixelView view);
// A device over pixels that may move or go (a window's surface): source answers them before each call.
std::unique_ptr<Device> MakeSurfaceDevice(std::function<PixelView()> source);
std::unique_ptr<Device> MakeScreenDevice();
// The screen's capabilities (the test hook may change them).
DeviceCaps ScreenCaps();

// The stock object of a kind (creating the stock set on first use).
HGDIOBJ Stock(int object);
bool IsStock(HGDIOBJ object);
// The bitmap every memory DC starts with (1 x 1, monochrome).
HBITMAP StockBitmap();
// The system's exclamation icon (32 x 32), a stock object too.
HGDIOBJ StockIcon();
// A new exclamation icon of side x side.
std::unique_ptr<BitmapObject> MakeExclamationIcon(int side);
// The colour that stands for "transparent" in icons and masked image lists.
constexpr COLORREF kImageKey = RGB(255, 0, 255);

} // namespace platform::gdi
