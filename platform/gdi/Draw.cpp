/*
 * Carries out the GDI drawing calls by turning handles and logical coordinates into the plain
 * values a Device takes. A drawing call finds its DC, checks its arguments, maps them to device
 * pixels, opens a DrawScope over the area it touches and then calls the device with pen, brush,
 * mode and clip taken from the DC state. Polyline and Polygon share OnPoints, and the three block
 * transfers between DCs share Transfer. StretchDIBits decodes the caller's bitmap first and then
 * blits it like any other image. MoveToEx and LineTo are linked by the current position kept in
 * the DC state.
 */
#include "platform/gdi/Draw.h"

#include "platform/gdi/Dib.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/win32/Errors.h"

#include <algorithm>
#include <vector>

using namespace platform::gdi;

namespace {

// One buffer serves all calls, so a span from Mapped holds only until the next call to Mapped,
// which overwrites the points and may move them.
std::vector<POINT>& Scratch()
{
    static std::vector<POINT> points;
    return points;
}

// points mapped to device coordinates, in a buffer reused between calls.
std::span<const POINT> Mapped(const DcObject& dc, const POINT* points, std::size_t count)
{
    std::vector<POINT>& out = Scratch();
    // Shrinking keeps the capacity, so memory is allocated only when a call brings more points
    // than the buffer has held before.
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = ToDevice(dc, points[i]);
    return out;
}

// The smallest rectangle holding both.
RECT Bounds(const RECT& a, const RECT& b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Returns FALSE so that a failed check can set the error and leave in one statement.
BOOL InvalidParameter()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

} // namespace

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, POINT* previous)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return FALSE;
    if (previous != nullptr)
        *previous = dc->state.position;
    // The position stays in logical units and is mapped only when LineTo draws, so a change of
    // mapping in between moves the start of the line.
    dc->state.position = POINT{x, y};
    return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return FALSE;
    // Both ends go through the mapping in force now. The device leaves out the end pixel, so in a
    // chain of lines the shared corner is drawn once, as the start of the next one; this matters
    // for raster modes that invert.
    const POINT points[] = {ToDevice(*dc, dc->state.position), ToDevice(*dc, POINT{x, y})};
    {
        const PenValue pen = PenOf(*dc);
        DrawScope scope(*dc, true, PenReach(points, pen));
        dc->device->Polyline(points, pen, ModeOf(*dc), DeviceClip(*dc));
    }
    dc->state.position = POINT{x, y};
    return TRUE;
}

namespace {

// A call on count points (at least two): draw gets the DC and the points in device coordinates.
template <class Draw>
BOOL OnPoints(HDC hdc, const POINT* points, int count, Draw draw)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return FALSE;
    // Checked before the cast to an unsigned size, where a negative count would become a huge one.
    if (points == nullptr || count < 2)
        return InvalidParameter();
    const std::span<const POINT> mapped = Mapped(*dc, points, static_cast<std::size_t>(count));
    DrawScope scope(*dc, true, PenReach(mapped, PenOf(*dc)));
    draw(*dc, mapped);
    return TRUE;
}

} // namespace

BOOL WINAPI Polyline(HDC hdc, const POINT* points, int count)
{
    return OnPoints(hdc, points, count, [](DcObject& dc, std::span<const POINT> mapped) {
        dc.device->Polyline(mapped, PenOf(dc), ModeOf(dc), DeviceClip(dc));
    });
}

// Draws several polylines from one array of points laid end to end: counts of 3 and 2 read 5
// points. All counts are checked before any mapping, so a polyline of fewer than two points fails
// the whole call with nothing drawn.
BOOL WINAPI PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD n)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return FALSE;
    if (points == nullptr || counts == nullptr || n == 0)
        return InvalidParameter();
    std::size_t total = 0;
    for (DWORD i = 0; i < n; ++i) {
        if (counts[i] < 2)
            return InvalidParameter();
        total += counts[i];
    }
    const std::span<const POINT> mapped = Mapped(*dc, points, total);
    const PenValue pen = PenOf(*dc);
    DrawScope scope(*dc, true, PenReach(mapped, pen));
    dc->device->PolyPolyline(mapped, std::span<const DWORD>(counts, n), pen, ModeOf(*dc), DeviceClip(*dc));
    return TRUE;
}

// Fills with the brush and polygon fill mode held in the DC state. OnPoints sets the lower limit,
// so two points are accepted.
BOOL WINAPI Polygon(HDC hdc, const POINT* points, int count)
{
    return OnPoints(hdc, points, count, [](DcObject& dc, std::span<const POINT> mapped) {
        dc.device->Polygon(mapped, PenOf(dc), dc.state.brushValue, dc.state.polyFillMode, ModeOf(dc), DeviceClip(dc));
    });
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return FALSE;
    const RECT r = ToDevice(*dc, RECT{left, top, right, bottom});
    const PenValue pen = PenOf(*dc);
    // Two opposite corners are enough to bound the outline when the pen's reach is worked out.
    const POINT corners[] = {{r.left, r.top}, {r.right, r.bottom}};
    DrawScope scope(*dc, true, PenReach(corners, pen));
    dc->device->Rectangle(r, pen, dc->state.brushValue, ModeOf(*dc), DeviceClip(*dc));
    return TRUE;
}

int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return FALSE;
    // The brush comes from the caller, not from the DC, and the selected brush stays as it is.
    const std::optional<BrushValue> value = BrushArgument(brush);
    if (rect == nullptr || !value) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A null brush counts as success and leaves before a scope is opened, as nothing will be
    // drawn.
    if (value->IsNull())
        return TRUE;
    const RECT r = ToDevice(*dc, *rect);
    DrawScope scope(*dc, true, r);
    dc->device->FillRects(std::span<const RECT>(&r, 1), value->colour, DeviceClip(*dc));
    return TRUE;
}

BOOL WINAPI FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return FALSE;
    const platform::detail::RegionObject* object = platform::detail::RegionHandles::Find(region);
    const std::optional<BrushValue> value = BrushArgument(brush);
    if (object == nullptr || !value || width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The border is what remains of the region once its shrunken copy is taken away. This is done
    // in logical units, so width and height are logical too, and the resulting rectangles are
    // mapped one by one afterwards.
    const platform::Region frame = object->region.Subtract(object->region.Shrink(width, height));
    std::vector<RECT> rects = frame.Rects();
    for (RECT& r : rects)
        r = ToDevice(*dc, r);
    DrawScope scope(*dc);
    dc->device->FillRects(rects, value->colour, DeviceClip(*dc));
    return TRUE;
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return FALSE;
    // These five operations need no source image; Transfer uses the same list to decide whether it
    // needs a source DC.
    if (rop != PATCOPY && rop != PATINVERT && rop != DSTINVERT && rop != BLACKNESS && rop != WHITENESS)
        return InvalidParameter();
    const RECT r = ToDevice(*dc, RECT{x, y, x + width, y + height});
    DrawScope scope(*dc, true, r);
    dc->device->PatBlt(r, dc->state.brushValue, rop, DeviceClip(*dc));
    return TRUE;
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF colour)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return CLR_INVALID;
    const POINT p = ToDevice(*dc, POINT{x, y});
    DrawScope scope(*dc, true, PixelRect(p));
    const Clip clip = DeviceClip(*dc);
    // A pixel outside the clip answers CLR_INVALID without setting an error here.
    if (!clip.Contains(p.x, p.y))
        return CLR_INVALID;
    // The top byte is dropped for both the device and the answer: 0x020000FF becomes 0x0000FF.
    dc->device->SetPixel(p, colour & 0xFFFFFF, clip);
    return colour & 0xFFFFFF;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return CLR_INVALID;
    const POINT p = ToDevice(*dc, POINT{x, y});
    // The false marks this as a read; calls that draw pass true.
    DrawScope scope(*dc, false, PixelRect(p));
    if (!DeviceClip(*dc).Contains(p.x, p.y))
        return CLR_INVALID;
    // A device without pixels gives the same answer as a point outside the clip.
    return dc->device->GetPixel(p).value_or(CLR_INVALID);
}

namespace {

// Whether a transfer gives every destination pixel inside its rectangle and the clip a source pixel
// of its own: an unstretched SRCCOPY from inside the source, under a clip of one rectangle.
bool ReplacesAll(const BlitValue& blit, const Clip& clip)
{
    const RECT& s = blit.srcRect;
    const RECT& d = blit.dstRect;
    // Each condition rules out a destination pixel that would keep or depend on its old value.
    // Other raster operations may read the destination, a transparent colour skips pixels, and
    // several clip rectangles can leave gaps inside their bounds. A source part reaching from 5 to
    // 15 in an image 12 wide has no pixels for its last three columns.
    return blit.rop == SRCCOPY && !blit.transparent && clip.rects.size() == 1 && d.right - d.left == s.right - s.left &&
           d.bottom - d.top == s.bottom - s.top && s.left >= 0 && s.top >= 0 && s.right <= blit.source.width &&
           s.bottom <= blit.source.height;
}

// One transfer from src to dst; logical rectangles on both sides.
BOOL Transfer(HDC dstDc, const RECT& dstLogical, HDC srcDc, const RECT& srcLogical, DWORD rop,
              std::optional<COLORREF> transparent, bool stretch)
{
    DcObject* dst = FindDc(dstDc);
    if (dst == nullptr)
        return FALSE;
    BlitValue blit;
    blit.dstRect = ToDevice(*dst, dstLogical);
    blit.rop = rop;
    blit.brush = dst->state.brushValue;
    blit.transparent = transparent;
    // Averaging needs both a stretching call and HALFTONE mode; BitBlt passes false and so samples
    // the nearest pixel.
    blit.sampling = stretch && dst->state.stretchMode == HALFTONE ? Sampling::Average : Sampling::Nearest;
    // For these operations the source handle is never looked up, so it may be null.
    const bool needsSource = rop != PATCOPY && rop != PATINVERT && rop != DSTINVERT && rop != BLACKNESS &&
                             rop != WHITENESS;
    DcObject* src = nullptr;
    if (needsSource) {
        src = FindDc(srcDc);
        if (src == nullptr)
            return FALSE;
        // The source rectangle goes through the source DC's own mapping, so equal logical sizes
        // can still differ in device pixels.
        blit.srcRect = ToDevice(*src, srcLogical);
    }
    // Each side syncs the pixels it reads or writes; a copy within one DC both rectangles.
    std::optional<DrawScope> reading;
    // Opened before the source pixels are fetched and held in the optional until the function
    // returns, so it covers the whole blit.
    if (src != nullptr && src != dst)
        reading.emplace(*src, false, blit.srcRect);
    if (src != nullptr) {
        const std::optional<ImageView> pixels = src->device->Pixels();
        if (!pixels)
            return TRUE; // a device without pixels (the screen) gives nothing to copy
        blit.source = *pixels;
    }
    const Clip clip = DeviceClip(*dst);
    if (src != nullptr && src != dst && ReplacesAll(blit, clip)) {
        // The last argument is given only when ReplacesAll holds. The area is cut to the clip
        // because pixels outside it keep their content. A copy within one DC does not come here,
        // since its area also holds source pixels that must still be read.
        const DrawScope writing(*dst, true, Intersect(blit.dstRect, clip.bounds), true);
        dst->device->Blit(blit, clip);
        return TRUE;
    }
    // Within one DC a single scope covers both parts: a destination from 0 to 10 and a source from
    // 20 to 30 across give 0 to 30.
    const DrawScope writing(*dst, true, src == dst ? Bounds(blit.dstRect, blit.srcRect) : blit.dstRect);
    dst->device->Blit(blit, clip);
    return TRUE;
}

} // namespace

BOOL WINAPI BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop)
{
    return Transfer(dst, RECT{x, y, x + width, y + height}, src, RECT{sx, sy, sx + width, sy + height}, rop,
                    std::nullopt, false);
}

BOOL WINAPI StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                       DWORD rop)
{
    if (width < 0 || height < 0 || sw < 0 || sh < 0)
        return InvalidParameter(); // mirrored transfers are not supported
    return Transfer(dst, RECT{x, y, x + width, y + height}, src, RECT{sx, sy, sx + sw, sy + sh}, rop, std::nullopt,
                    true);
}

BOOL WINAPI TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                           UINT transparent)
{
    // Stricter than StretchBlt, which lets sizes of 0 through.
    if (width <= 0 || height <= 0 || sw <= 0 || sh <= 0)
        return InvalidParameter();
    // Black, value 0, is a valid transparent colour, because only an empty optional means that
    // there is none.
    return Transfer(dst, RECT{x, y, x + width, y + height}, src, RECT{sx, sy, sx + sw, sy + sh}, SRCCOPY,
                    static_cast<COLORREF>(transparent & 0xFFFFFF), true);
}

// Draws part of a bitmap in the caller's memory and answers the number of source rows asked for,
// or 0 on failure. The whole image is decoded even when only a part is shown.
int WINAPI StretchDIBits(HDC hdc, int x, int y, int width, int height, int sx, int sy, int sw, int sh,
                         const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return 0;
    if (bits == nullptr || info == nullptr || usage != DIB_RGB_COLORS || width < 0 || height < 0 || sw <= 0 ||
        sh <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::optional<DibLayout> layout = CheckDib(info->bmiHeader);
    // The source rectangle counts rows from the bottom of a bottom-up image.
    if (!layout || sx < 0 || sy < 0 || sx + static_cast<long long>(sw) > layout->width ||
        sy + static_cast<long long>(sh) > layout->height) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BeforeReadingBits(bits);
    // The caller's buffer is as long as its header says; that is all that is read.
    const std::optional<std::vector<std::uint32_t>> pixels = DecodeDib(*info, *layout, bits, layout->imageSize);
    if (!pixels) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Decoded rows run top-down, so the offset is turned over: in a bottom-up image 100 rows high,
    // sy = 10 and sh = 20 start at row 70.
    const int top = layout->bottomUp ? layout->height - sy - sh : sy;
    BlitValue blit;
    blit.dstRect = ToDevice(*dc, RECT{x, y, x + width, y + height});
    // The view only points into pixels, which must outlive the blit. Decoded rows have no padding,
    // so the stride equals the width.
    blit.source = ImageView{pixels->data(), layout->width, layout->height, layout->width};
    blit.srcRect = RECT{sx, top, sx + sw, top + sh};
    blit.rop = rop;
    blit.brush = dc->state.brushValue;
    blit.sampling = dc->state.stretchMode == HALFTONE ? Sampling::Average : Sampling::Nearest;
    DrawScope scope(*dc, true, blit.dstRect);
    dc->device->Blit(blit, DeviceClip(*dc));
    return sh;
}
