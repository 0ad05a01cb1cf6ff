/*
 * Keeps device contexts and their drawing state, and implements the GDI calls that create, delete,
 * save and change them. A handle leads through FindDc to a DcObject, which joins a device to draw
 * on with a DcState of selected objects, colours, mapping and clip. Drawing code turns that state
 * into device terms with ToDevice, PenOf, FontOf and DeviceClip, and puts a DrawScope around
 * access to a memory DC's bitmap. Window DCs draw at an origin inside a window's surface; the
 * public calls hide this origin, and those that follow their window refresh it in FindDc. DCs are
 * removed through RemoveDc, which the per-thread lookup cache relies on.
 */
#include "platform/gdi/Dc.h"

#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/MetafileInternal.h"
#include "platform/gdi/Surface.h"
#include "platform/win32/Errors.h"
#include "platform/win32/WindowInternal.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>

namespace platform::gdi {

namespace {

// One set of metrics for the process, which ScreenCaps reads and ScreenMetricsScope replaces for a
// time.
ScreenMetrics& CurrentScreen()
{
    static ScreenMetrics metrics;
    return metrics;
}

bool Scaled(const DcState& s)
{
    return s.mapMode != MM_TEXT;
}

int MapAxis(int v, int windowOrg, int windowExt, int viewportOrg, int viewportExt)
{
    // The difference becomes a double before the multiplication, so the product cannot overflow an
    // int. With window origin 0 and extent 100, viewport origin 10 and extent 200, the value 50
    // gives 50 * 200 / 100 + 10 = 110. The window extent is the divisor and must not be zero.
    const double scaled = static_cast<double>(v - windowOrg) * viewportExt / windowExt;
    return static_cast<int>(std::lround(scaled)) + viewportOrg;
}

// Memory DCs draw on their bitmap: a new device whenever another bitmap is selected.
void AttachBitmap(DcObject& dc, BitmapObject* bitmap)
{
    // Device and bitmap pointer change together, as DeviceClip takes the drawing area from the
    // pointer while drawing goes to the device. The caller sets the handle in the DC's state.
    dc.device = MakeSurfaceDevice(ViewOf(*bitmap));
    dc.bitmap = bitmap;
}

// MM_ISOTROPIC: shrink the viewport extent on the axis whose unit is longer.
void MakeIsotropic(DcState& s)
{
    if (s.mapMode != MM_ISOTROPIC || s.windowExt.cx == 0 || s.windowExt.cy == 0)
        return;
    const double sx = std::abs(static_cast<double>(s.viewportExt.cx) / s.windowExt.cx);
    const double sy = std::abs(static_cast<double>(s.viewportExt.cy) / s.windowExt.cy);
    if (sx > sy) {
        // The new extent follows from the other axis's scale and keeps its own sign, so a flipped
        // axis stays flipped. A window of 100 by 100 with a viewport of 200 by 50 has scales 2 and
        // 0.5, and the viewport becomes 50 by 50.
        const int v = static_cast<int>(std::lround(std::abs(static_cast<double>(s.windowExt.cx)) * sy));
        s.viewportExt.cx = s.viewportExt.cx < 0 ? -v : v;
    } else if (sy > sx) {
        const int v = static_cast<int>(std::lround(std::abs(static_cast<double>(s.windowExt.cy)) * sx));
        s.viewportExt.cy = s.viewportExt.cy < 0 ? -v : v;
    }
}

// A rectangle whose sides are cut to the coordinate range.
RECT SaturatedRect(long long left, long long top, long long right, long long bottom)
{
    const auto cut = [](long long v) {
        return static_cast<LONG>(std::clamp<long long>(v, std::numeric_limits<LONG>::min(),
                                                       std::numeric_limits<LONG>::max()));
    };
    return RECT{cut(left), cut(top), cut(right), cut(bottom)};
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Sets the DC's own clip under a new stamp.
void SetClip(DcState& s, std::optional<Region> clip)
{
    // Stamps are unique across all DCs and start at 1, so an equal stamp means an equal clip. That
    // also holds when RestoreDC brings back an older clip with its stamp, and lets DeviceClip
    // compare numbers instead of regions.
    static std::atomic<std::uint64_t> stamps{0};
    s.clip = std::move(clip);
    s.clipStamp = ++stamps;
}

// DCs removed so far. A thread remembers the last DC it found and trusts it while no DC was removed
// since (handles are never reused), which spares the handle table's lock in runs of calls on one DC.
std::atomic<std::uint64_t> dcRemovals{0};

// The pointer is not owned and counts as valid only while removals equals dcRemovals.
struct LastDc {
    HDC handle = nullptr;
    DcObject* dc = nullptr;
    std::uint64_t removals = 0;
};
thread_local LastDc lastDc;

// A following window DC's origin and clip for its window as it is now, when the window system's
// geometry changed since they were made.
void FollowWindow(DcObject& dc)
{
    const std::uint64_t now = platform::detail::GeometryGeneration();
    if (dc.geometry == now)
        return;
    // The generation is noted before the lookup, so a window that no longer exists is not looked
    // up again at every call; the DC then keeps its last origin and clip.
    dc.geometry = now;
    const platform::detail::Window* w = platform::detail::LookupWindow(dc.window);
    if (w == nullptr)
        return;
    dc.origin = platform::detail::ClientSurfaceOrigin(*w);
    Region visible = platform::detail::VisibleClient(*w);
    // The area is in client coordinates and the visible region in surface coordinates, so the area
    // is shifted by the origin first.
    if (dc.area)
        visible = visible.Intersect(dc.area->Offset(dc.origin.x, dc.origin.y));
    dc.clip = std::move(visible);
    // DeviceClip's cache does not compare the window clip itself, so it has to be told of the
    // change here.
    dc.clipCached = false;
}

// Each removal has to go through here: without the new count a thread's lastDc could still hand
// out the pointer of a destroyed DC. The object goes to the caller, who may still read it before
// it is destroyed.
std::unique_ptr<DcObject> RemoveDc(HDC hdc)
{
    std::unique_ptr<DcObject> dc = DcTable::Remove(hdc);
    dcRemovals.fetch_add(1, std::memory_order_acq_rel);
    return dc;
}

} // namespace

DcObject* FindDc(HDC hdc)
{
    // The count is read before the table lookup. If a DC is removed in between, the remembered
    // count is already out of date and the next call looks the handle up again.
    const std::uint64_t removals = dcRemovals.load(std::memory_order_acquire);
    DcObject* dc = nullptr;
    if (hdc != nullptr && hdc == lastDc.handle && removals == lastDc.removals) {
        dc = lastDc.dc;
    } else {
        dc = DcTable::Find(hdc);
        if (dc == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        lastDc = LastDc{hdc, dc, removals};
    }
    // Following DCs are refreshed at each lookup, cached or not, so callers see an origin and clip
    // that fit the window's present place.
    if (dc->follows)
        FollowWindow(*dc);
    return dc;
}

POINT ToDeviceScaled(const DcObject& dc, POINT p)
{
    const DcState& s = dc.state;
    // Mapping gives coordinates relative to the DC; adding the origin turns them into positions on
    // the surface.
    const POINT d{MapAxis(p.x, s.windowOrg.x, s.windowExt.cx, s.viewportOrg.x, s.viewportExt.cx),
                  MapAxis(p.y, s.windowOrg.y, s.windowExt.cy, s.viewportOrg.y, s.viewportExt.cy)};
    return POINT{d.x + dc.origin.x, d.y + dc.origin.y};
}

RECT ToDevice(const DcObject& dc, const RECT& r)
{
    const POINT a = ToDevice(dc, POINT{r.left, r.top});
    const POINT b = ToDevice(dc, POINT{r.right, r.bottom});
    // A negative extent flips an axis and swaps the corners, so the sides are put in order again.
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

POINT ToLogical(const DcObject& dc, POINT d)
{
    const DcState& s = dc.state;
    d.x -= dc.origin.x;
    d.y -= dc.origin.y;
    // Without scaling the mapping is just a shift, so the extents are not needed.
    if (!Scaled(s))
        return POINT{d.x - s.viewportOrg.x + s.windowOrg.x, d.y - s.viewportOrg.y + s.windowOrg.y};
    // Isotropic shrinking can round a viewport extent down to zero: a window of 1 by 1000 with a
    // viewport of 10 by 10 gives a width of 0.01, rounded to 0. As the divisor of the way back, it
    // has to be caught here.
    if (s.viewportExt.cx == 0 || s.viewportExt.cy == 0)
        return POINT{s.windowOrg.x, s.windowOrg.y};
    // The inverse mapping is the same formula with window and viewport exchanged.
    return POINT{MapAxis(d.x, s.viewportOrg.x, s.viewportExt.cx, s.windowOrg.x, s.windowExt.cx),
                 MapAxis(d.y, s.viewportOrg.y, s.viewportExt.cy, s.windowOrg.y, s.windowExt.cy)};
}

// Lengths ignore the origins and come out without a sign, even on a flipped axis. With window
// extent 100 and viewport extent -200, a length of 3 becomes 6.
int DeviceLengthX(const DcObject& dc, int logical)
{
    const DcState& s = dc.state;
    if (!Scaled(s))
        return std::abs(logical);
    return static_cast<int>(std::lround(std::abs(static_cast<double>(logical) * s.viewportExt.cx / s.windowExt.cx)));
}

int DeviceLengthY(const DcObject& dc, int logical)
{
    const DcState& s = dc.state;
    if (!Scaled(s))
        return std::abs(logical);
    return static_cast<int>(std::lround(std::abs(static_cast<double>(logical) * s.viewportExt.cy / s.windowExt.cy)));
}

Clip DeviceClip(DcObject& dc)
{
    // The device's reach changes with a window's surface or a memory DC's bitmap; the DC's clip with the
    // calls that set it.
    RECT reachRect;
    // A memory DC reaches as far as its bitmap and a device with pixels as far as those. Other
    // devices, such as the screen, give their resolution.
    if (dc.kind == DcKind::Memory && dc.bitmap != nullptr) {
        reachRect = RECT{0, 0, dc.bitmap->width, dc.bitmap->height};
    } else if (const std::optional<ImageView> pixels = dc.device->Pixels()) {
        reachRect = RECT{0, 0, pixels->width, pixels->height};
    } else if (dc.kind == DcKind::Metafile) {
        reachRect = kUnboundedRect; // a metafile records everything
    } else {
        const DeviceCaps caps = dc.device->Caps();
        reachRect = RECT{0, 0, caps.horzRes, caps.vertRes};
    }
    // The cached clip holds while the DC's own clip stamp and the reach are unchanged and
    // FollowWindow has not cleared the flag. A window that changes size alters the reach and so
    // forces a new clip.
    if (!dc.clipCached || dc.clipMadeFor != dc.state.clipStamp || !SameRect(dc.clipReach, reachRect)) {
        Region reach(reachRect);
        if (dc.kind == DcKind::Window)
            reach = reach.Intersect(dc.clip);
        // The DC's own clip is kept without the origin, so it moves along when the window moves on
        // its surface.
        if (dc.state.clip)
            reach = reach.Intersect(dc.state.clip->Offset(dc.origin.x, dc.origin.y));
        dc.clipRects = reach.Rects();
        dc.clipBounds = reach.Bounds();
        dc.clipReach = reachRect;
        dc.clipMadeFor = dc.state.clipStamp;
        dc.clipCached = true;
    }
    Clip clip;
    clip.rects = dc.clipRects;
    clip.bounds = dc.clipBounds;
    return clip;
}

PenValue PenOf(const DcObject& dc)
{
    const LOGPEN& lp = dc.state.logPen;
    PenValue pen;
    pen.style = static_cast<int>(lp.lopnStyle) & PS_STYLE_MASK;
    pen.colour = lp.lopnColor;
    // A pen of width 0, or one scaled down to nothing, still draws one pixel wide.
    pen.width = std::max(1, DeviceLengthX(dc, lp.lopnWidth.x));
    // Dash patterns are kept for pens one device pixel wide; wider ones become solid. The width is
    // tested after scaling, so a dashed pen of width 1 at scale 2 is drawn solid. PS_NULL stays as
    // it is at any width.
    if (pen.style == PS_INSIDEFRAME || (pen.width > 1 && pen.style != PS_NULL))
        pen.style = PS_SOLID;
    return pen;
}

BrushValue BrushOf(const BrushObject& brush)
{
    // Brushes are either empty or solid here: any style other than BS_NULL paints with the brush's
    // colour.
    return BrushValue{brush.style == BS_NULL ? BS_NULL : BS_SOLID, brush.colour};
}

DrawMode ModeOf(const DcObject& dc)
{
    return DrawMode{dc.state.rop2, dc.state.bkMode, dc.state.bkColour};
}

FontValue FontOf(const DcObject& dc)
{
    FontValue font{dc.state.logFont};
    LOGFONTW& lf = font.logFont;
    if (Scaled(dc.state)) {
        const int h = DeviceLengthY(dc, lf.lfHeight);
        // The sign of lfHeight carries meaning, as negative asks for a character height and
        // positive for a cell height, so it is put back after scaling. At scale 2 a height of -12
        // becomes -24.
        lf.lfHeight = lf.lfHeight < 0 ? -h : h;
        lf.lfWidth = DeviceLengthX(dc, lf.lfWidth);
    }
    return font;
}

// Must live as long as the access to the pixels. For a DIB section it brings the bits of the area
// in before drawing, and the destructor writes them back if the scope was opened for writing. DCs
// other than memory DCs need none of this.
DrawScope::DrawScope(DcObject& dc, bool writes, std::optional<RECT> area, bool replacesAll) : writes_(writes)
{
    if (dc.kind != DcKind::Memory || dc.bitmap == nullptr)
        return;
    BitmapObject* bitmap = dc.bitmap;
    // Runs ahead of the DIB section test, so bitmaps of other kinds get their callback as well.
    if (bitmap->beforeRead)
        bitmap->beforeRead();
    if (!bitmap->IsDibSection())
        return;
    const RECT whole{0, 0, bitmap->width, bitmap->height};
    area_ = area ? Intersect(*area, whole) : whole;
    // With nothing to touch, bitmap_ is not set and the destructor writes nothing back.
    if (IsEmpty(area_))
        return;
    bitmap_ = bitmap;
    // A caller that overwrites the whole area can skip fetching the old pixels. If it left some
    // untouched, the destructor would write back what the bitmap held before for them.
    if (!replacesAll)
        bitmap->PullDibBits(area_);
}

DrawScope::~DrawScope()
{
    if (bitmap_ != nullptr && writes_)
        bitmap_->PushDibBits(area_);
}

RECT PenReach(std::span<const POINT> points, const PenValue& pen)
{
    if (points.empty())
        return RECT{0, 0, 0, 0};
    // In 64 bits: points may lie anywhere in the coordinate range.
    long long left = points[0].x, top = points[0].y, right = left, bottom = top;
    for (const POINT& p : points) {
        left = std::min<long long>(left, p.x);
        top = std::min<long long>(top, p.y);
        right = std::max<long long>(right, p.x);
        bottom = std::max<long long>(bottom, p.y);
    }
    // The area grows by the full width plus one on each side, which is more than half the pen. The
    // right and bottom sides lie one past the last pixel: the single point (10, 20) with a width 1
    // pen gives left 8, top 18, right 13, bottom 23.
    const long long grow = pen.width + 1LL;
    return SaturatedRect(left - grow, top - grow, right + 1 + grow, bottom + 1 + grow);
}

RECT PixelRect(POINT p)
{
    // At the largest coordinate the far side is cut to the same value, and the rectangle comes out
    // empty instead of wrapping round.
    return SaturatedRect(p.x, p.y, p.x + 1LL, p.y + 1LL);
}

DeviceCaps ScreenCaps()
{
    const ScreenMetrics& m = CurrentScreen();
    DeviceCaps caps;
    caps.technology = DT_RASDISPLAY;
    caps.horzRes = m.horzRes;
    caps.vertRes = m.vertRes;
    caps.horzSize = m.horzSize;
    caps.vertSize = m.vertSize;
    caps.logPixelsX = m.logPixelsX;
    caps.logPixelsY = m.logPixelsY;
    caps.bitsPixel = m.bitsPixel;
    caps.planes = 1;
    return caps;
}

namespace {

// A new DC's state: the stock black pen, white brush and system font.
void InitialState(DcState& s)
{
    s = DcState{};
    // Each handle is stored with the values of its object, so PenOf and FontOf work from the state
    // without looking the object up. SelectObject has to keep the two in step.
    s.pen = Stock(BLACK_PEN);
    s.logPen = PenTable::Find(s.pen)->logPen;
    s.brush = Stock(WHITE_BRUSH);
    s.brushValue = BrushOf(*BrushTable::Find(s.brush));
    s.font = Stock(SYSTEM_FONT);
    s.logFont = FontTable::Find(s.font)->logFont;
}

} // namespace

// Takes over the device and hands back just the handle; the DC table owns the object from then on.
HDC NewDc(DcKind kind, std::unique_ptr<Device> device)
{
    auto dc = std::make_unique<DcObject>();
    dc->kind = kind;
    InitialState(dc->state);
    dc->device = std::move(device);
    return DcTable::Add<HDC>(std::move(dc));
}

namespace {

// The live DCs of each window, so that they end with it.
std::unordered_map<HWND, std::vector<HDC>>& WindowDcs()
{
    static std::unordered_map<HWND, std::vector<HDC>> dcs;
    return dcs;
}

} // namespace

HDC NewWindowDc(HWND window, POINT origin, const Region& clip)
{
    auto dc = std::make_unique<DcObject>();
    dc->kind = DcKind::Window;
    dc->window = window;
    dc->origin = origin;
    dc->clip = clip;
    InitialState(dc->state);
    // The surface is looked up at every call: it follows the window's size and is gone with it.
    dc->device = MakeSurfaceDevice([window]() -> PixelView {
        platform::Surface* surface = platform::detail::SurfaceOf(window);
        if (surface == nullptr)
            return PixelView{};
        return PixelView{reinterpret_cast<std::uint32_t*>(surface->Data()), surface->Width(), surface->Height(),
                         surface->Width()};
    });
    const HDC handle = DcTable::Add<HDC>(std::move(dc));
    // Recorded so that ReleaseWindowDcs can remove the DC together with its window. Whoever
    // deletes it earlier has to take it off this list, as DeleteWindowDc does.
    WindowDcs()[window].push_back(handle);
    return handle;
}

HDC NewClientDc(HWND window, std::optional<Region> area)
{
    const platform::detail::Window* w = platform::detail::LookupWindow(window);
    if (w == nullptr)
        return nullptr;
    const HDC handle = NewWindowDc(window, POINT{0, 0}, Region());
    DcObject* dc = DcTable::Find(handle);
    dc->follows = true;
    dc->area = std::move(area);
    // A generation that cannot equal the current one makes the FollowWindow call below compute the
    // origin and clip at once.
    dc->geometry = platform::detail::GeometryGeneration() - 1;
    FollowWindow(*dc);
    return handle;
}

bool DeleteWindowDc(HDC hdc)
{
    const DcObject* live = DcTable::Find(hdc);
    if (live == nullptr || live->kind != DcKind::Window)
        return false;
    // The object is held until the function returns, as its window is still needed to find the
    // list.
    std::unique_ptr<DcObject> dc = RemoveDc(hdc);
    auto it = WindowDcs().find(dc->window);
    if (it != WindowDcs().end()) {
        std::erase(it->second, hdc);
        // A window without DCs loses its entry, so the map does not grow with windows long gone.
        if (it->second.empty())
            WindowDcs().erase(it);
    }
    return true;
}

void ReleaseWindowDcs(HWND window)
{
    auto it = WindowDcs().find(window);
    if (it == WindowDcs().end())
        return;
    // Calls RemoveDc and not DeleteWindowDc, which would erase from the very list this loop walks
    // through.
    for (HDC hdc : it->second)
        RemoveDc(hdc);
    WindowDcs().erase(it);
}

} // namespace platform::gdi

using namespace platform::gdi;
using platform::Region;

HDC WINAPI CreateCompatibleDC(HDC hdc)
{
    // The given DC is just checked for being alive; null is allowed, and the new DC takes nothing
    // from it.
    if (hdc != nullptr && FindDc(hdc) == nullptr)
        return nullptr;
    BitmapObject* bitmap = BitmapTable::Find(StockBitmap());
    auto dc = std::make_unique<DcObject>();
    dc->kind = DcKind::Memory;
    InitialState(dc->state);
    // The stock bitmap is not marked as selected into this DC, because many memory DCs can hold it
    // at the same time.
    dc->state.bitmap = StockBitmap();
    AttachBitmap(*dc, bitmap);
    return DcTable::Add<HDC>(std::move(dc));
}

BOOL WINAPI DeleteDC(HDC hdc)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return FALSE;
    if (dc->kind == DcKind::Window)
        return DeleteWindowDc(hdc) ? TRUE : FALSE;
    // The bitmap is released before the DC is destroyed; otherwise selectedInto would point to a
    // dead DC and no other DC could select the bitmap.
    if (BitmapObject* bitmap = BitmapTable::Find(dc->state.bitmap); bitmap != nullptr && bitmap->selectedInto == dc)
        bitmap->selectedInto = nullptr;
    RemoveDc(hdc);
    return TRUE;
}

HDC WINAPI GetDC(HWND window)
{
    // No window means the whole screen: such a DC is not tied to a window and lives until it is
    // released or deleted.
    if (window == nullptr)
        return NewDc(DcKind::Screen, MakeScreenDevice());
    platform::detail::Window* w = platform::detail::LookupWindow(window);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return NewClientDc(window);
}

int WINAPI ReleaseDC(HWND, HDC hdc)
{
    // Uses the table directly, as a DC about to go needs no fresh origin. Memory DCs are refused
    // and have to end with DeleteDC.
    DcObject* dc = DcTable::Find(hdc);
    if (dc == nullptr || dc->kind == DcKind::Memory)
        return 0;
    if (dc->kind == DcKind::Window)
        return DeleteWindowDc(hdc) ? 1 : 0;
    RemoveDc(hdc);
    return 1;
}

int WINAPI SaveDC(HDC hdc)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return 0;
    // The copy covers the drawing state, with the selected objects, mapping and clip. The returned
    // depth can be given to RestoreDC as a positive level.
    dc->saved.push_back(dc->state);
    return static_cast<int>(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int level)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return FALSE;
    const int depth = static_cast<int>(dc->saved.size());
    // Negative levels count back from the newest. With three saved states, -1 gives 3 + (-1) + 1 =
    // 3, the newest, and -3 gives 1, the oldest; -4 gives 0 and fails.
    const int target = level < 0 ? depth + level + 1 : level; // the depth whose state comes back
    if (level == 0 || target < 1 || target > depth)
        return FALSE;
    DcState state = dc->saved[static_cast<std::size_t>(target - 1)];
    // The restored state and those saved after it are dropped, so restoring level 1 empties the
    // list.
    dc->saved.resize(static_cast<std::size_t>(target - 1));
    // A memory DC's bitmap comes back only while it still exists and is free or already ours.
    if (dc->kind == DcKind::Memory && state.bitmap != dc->state.bitmap) {
        BitmapObject* now = BitmapTable::Find(dc->state.bitmap);
        BitmapObject* back = BitmapTable::Find(state.bitmap);
        if (back == nullptr || (back->selectedInto != nullptr && back->selectedInto != dc)) {
            // The saved bitmap cannot be had, so the current one stays selected while the rest of
            // the state comes back.
            state.bitmap = dc->state.bitmap;
        } else {
            if (now != nullptr)
                now->selectedInto = nullptr;
            if (!IsStock(state.bitmap))
                back->selectedInto = dc;
            AttachBitmap(*dc, back);
        }
    }
    dc->state = std::move(state);
    return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ object)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return nullptr;
    DcState& s = dc->state;
    HGDIOBJ previous = nullptr;
    // The handle does not tell its type, so the tables are tried in turn and the first match
    // decides which slot changes.
    if (PenObject* pen = PenTable::Find(object)) {
        previous = s.pen;
        s.pen = object;
        s.logPen = pen->logPen;
    } else if (BrushObject* brush = BrushTable::Find(object)) {
        previous = s.brush;
        s.brush = object;
        s.brushValue = BrushOf(*brush);
    } else if (FontObject* font = FontTable::Find(object)) {
        previous = s.font;
        s.font = object;
        s.logFont = font->logFont;
    } else if (BitmapObject* bitmap = BitmapTable::Find(object)) {
        // Bitmaps go into memory DCs only, and into one at a time. Those with a mask colour or
        // belonging to an image list are refused as well.
        if (dc->kind != DcKind::Memory || bitmap->maskColour || bitmap->isImageList ||
            (bitmap->selectedInto != nullptr && bitmap->selectedInto != dc)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        previous = s.bitmap;
        // The old bitmap is released before the new one is marked. The other way round, selecting
        // the bitmap that is already in the DC would leave it marked as free.
        if (BitmapObject* old = BitmapTable::Find(previous); old != nullptr && old->selectedInto == dc)
            old->selectedInto = nullptr;
        s.bitmap = object;
        if (!IsStock(object))
            bitmap->selectedInto = dc;
        AttachBitmap(*dc, bitmap);
    } else if (platform::detail::RegionHandles::Find(object) != nullptr) {
        // Selecting a region sets the clip; the answer is the clip's kind.
        return reinterpret_cast<HGDIOBJ>(static_cast<INT_PTR>(SelectClipRgn(hdc, static_cast<HRGN>(object))));
    } else {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return previous;
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return nullptr;
    switch (type) {
    case OBJ_PEN: return dc->state.pen;
    case OBJ_BRUSH: return dc->state.brush;
    case OBJ_FONT: return dc->state.font;
    case OBJ_BITMAP: return dc->state.bitmap;
    default: return nullptr;
    }
}

namespace {

// Sets one state field and answers the old value, or fail for a dead DC.
template <class T, class Field>
T Exchange(HDC hdc, Field field, T value, T fail)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return fail;
    // The reference binds to the field itself, so T must be the field's exact type; this is why
    // callers name it explicitly.
    T& slot = dc->state.*field;
    const T old = slot;
    slot = value;
    return old;
}

template <class T, class Field>
T Read(HDC hdc, Field field, T fail)
{
    DcObject* dc = FindDc(hdc);
    return dc == nullptr ? fail : dc->state.*field;
}

} // namespace

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF colour)
{
    return Exchange<COLORREF>(hdc, &DcState::textColour, colour, CLR_INVALID);
}
COLORREF WINAPI GetTextColor(HDC hdc)
{
    return Read<COLORREF>(hdc, &DcState::textColour, CLR_INVALID);
}
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF colour)
{
    return Exchange<COLORREF>(hdc, &DcState::bkColour, colour, CLR_INVALID);
}
COLORREF WINAPI GetBkColor(HDC hdc)
{
    return Read<COLORREF>(hdc, &DcState::bkColour, CLR_INVALID);
}
int WINAPI SetBkMode(HDC hdc, int mode)
{
    // An invalid mode is refused before the DC is looked up, and 0, which is no valid mode, tells
    // the caller of the failure. The setters below follow the same pattern.
    if (mode != TRANSPARENT && mode != OPAQUE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Exchange<int>(hdc, &DcState::bkMode, mode, 0);
}
int WINAPI GetBkMode(HDC hdc)
{
    return Read<int>(hdc, &DcState::bkMode, 0);
}
int WINAPI SetROP2(HDC hdc, int mode)
{
    if (mode < R2_BLACK || mode > R2_WHITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Exchange<int>(hdc, &DcState::rop2, mode, 0);
}
int WINAPI GetROP2(HDC hdc)
{
    return Read<int>(hdc, &DcState::rop2, 0);
}
int WINAPI SetStretchBltMode(HDC hdc, int mode)
{
    if (mode < BLACKONWHITE || mode > HALFTONE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Exchange<int>(hdc, &DcState::stretchMode, mode, 0);
}
int WINAPI GetStretchBltMode(HDC hdc)
{
    return Read<int>(hdc, &DcState::stretchMode, 0);
}
int WINAPI SetPolyFillMode(HDC hdc, int mode)
{
    if (mode != ALTERNATE && mode != WINDING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Exchange<int>(hdc, &DcState::polyFillMode, mode, 0);
}

int WINAPI SetMapMode(HDC hdc, int mode)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return 0;
    if (mode != MM_TEXT && mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DcState& s = dc->state;
    const int old = s.mapMode;
    s.mapMode = mode;
    if (mode == MM_TEXT) {
        // The extents go back to 1:1, so a later change to a scaled mode does not begin with an
        // old scale.
        s.windowExt = SIZE{1, 1};
        s.viewportExt = SIZE{1, 1};
    }
    // Switching to MM_ISOTROPIC with uneven extents already in place has to even them out at once.
    MakeIsotropic(s);
    return old;
}

int WINAPI GetMapMode(HDC hdc)
{
    return Read<int>(hdc, &DcState::mapMode, 0);
}

namespace {

// Extents: ignored (but TRUE) in MM_TEXT; a zero extent fails.
BOOL SetExtent(HDC hdc, SIZE DcState::*field, int x, int y, SIZE* previous)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return FALSE;
    DcState& s = dc->state;
    // The old extent is given out before the checks, so the caller gets it even when the new one
    // is ignored or refused.
    if (previous != nullptr)
        *previous = s.*field;
    if (s.mapMode == MM_TEXT)
        return TRUE;
    // Mapping divides by the extents, so a zero must not get into the state.
    if (x == 0 || y == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    s.*field = SIZE{x, y};
    // In MM_ISOTROPIC a change of either extent can shrink the viewport. With a window of 1000 by
    // 1000, asking for a viewport of 300 by 200 leaves 200 by 200, and GetViewportExtEx reports
    // that.
    MakeIsotropic(s);
    return TRUE;
}

template <class T>
BOOL GetField(HDC hdc, T DcState::*field, T* out)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return FALSE;
    // A null pointer for the result is accepted and still answers TRUE, as long as the DC exists.
    if (out != nullptr)
        *out = dc->state.*field;
    return TRUE;
}

BOOL SetOrigin(HDC hdc, POINT DcState::*field, int x, int y, POINT* previous, bool offset)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return FALSE;
    POINT& p = dc->state.*field;
    if (previous != nullptr)
        *previous = p;
    // With offset set, x and y are added to the present origin; otherwise they replace it.
    p = offset ? POINT{p.x + x, p.y + y} : POINT{x, y};
    return TRUE;
}

} // namespace

BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, SIZE* previous)
{
    return SetExtent(hdc, &DcState::windowExt, x, y, previous);
}
BOOL WINAPI GetWindowExtEx(HDC hdc, SIZE* size)
{
    return GetField(hdc, &DcState::windowExt, size);
}
BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, SIZE* previous)
{
    return SetExtent(hdc, &DcState::viewportExt, x, y, previous);
}
BOOL WINAPI GetViewportExtEx(HDC hdc, SIZE* size)
{
    return GetField(hdc, &DcState::viewportExt, size);
}
BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous)
{
    return SetOrigin(hdc, &DcState::windowOrg, x, y, previous, false);
}
BOOL WINAPI GetWindowOrgEx(HDC hdc, POINT* point)
{
    return GetField(hdc, &DcState::windowOrg, point);
}
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous)
{
    return SetOrigin(hdc, &DcState::viewportOrg, x, y, previous, false);
}
BOOL WINAPI GetViewportOrgEx(HDC hdc, POINT* point)
{
    return GetField(hdc, &DcState::viewportOrg, point);
}
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* previous)
{
    return SetOrigin(hdc, &DcState::viewportOrg, dx, dy, previous, true);
}

BOOL WINAPI LPtoDP(HDC hdc, POINT* points, int count)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr || (points == nullptr && count > 0))
        return FALSE;
    for (int i = 0; i < count; ++i) {
        const POINT d = ToDevice(*dc, points[i]);
        // ToDevice includes the DC's place on the surface, which callers must not see, so it is
        // taken off again. DPtoLP adds it for the same reason, because ToLogical subtracts it.
        points[i] = POINT{d.x - dc->origin.x, d.y - dc->origin.y};
    }
    return TRUE;
}

BOOL WINAPI DPtoLP(HDC hdc, POINT* points, int count)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr || (points == nullptr && count > 0))
        return FALSE;
    for (int i = 0; i < count; ++i)
        points[i] = ToLogical(*dc, POINT{points[i].x + dc->origin.x, points[i].y + dc->origin.y});
    return TRUE;
}

int WINAPI GetDeviceCaps(HDC hdc, int index)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return 0;
    // The answers come from the DC's device, so a memory DC reports on its bitmap's device and not
    // on the screen. An unknown index gives 0.
    const DeviceCaps caps = dc->device->Caps();
    switch (index) {
    case TECHNOLOGY: return caps.technology;
    case HORZRES: return caps.horzRes;
    case VERTRES: return caps.vertRes;
    case HORZSIZE: return caps.horzSize;
    case VERTSIZE: return caps.vertSize;
    case LOGPIXELSX: return caps.logPixelsX;
    case LOGPIXELSY: return caps.logPixelsY;
    case BITSPIXEL: return caps.bitsPixel;
    case PLANES: return caps.planes;
    default: return 0;
    }
}

int WINAPI MulDiv(int number, int numerator, int denominator)
{
    // -1 stands for division by zero and for a result outside the int range, but it can also be a
    // genuine result.
    if (denominator == 0)
        return -1;
    const long long product = static_cast<long long>(number) * numerator;
    long long half = std::llabs(static_cast<long long>(denominator)) / 2;
    // Round half away from zero.
    const bool negative = (product < 0) != (denominator < 0);
    // Adding half the divisor to the absolute product rounds to nearest, and the sign is put back
    // afterwards. 10 * 3 / 4 is (30 + 2) / 4 = 8 for an exact 7.5, and -10 * 3 / 4 gives -8.
    long long q = (std::llabs(product) + half) / std::llabs(static_cast<long long>(denominator));
    if (negative)
        q = -q;
    if (q > 0x7FFFFFFFLL || q < -0x7FFFFFFFLL - 1)
        return -1;
    return static_cast<int>(q);
}

namespace {


} // namespace

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return ERROR;
    const RECT r = ToDevice(*dc, RECT{left, top, right, bottom});
    // The clip is stored relative to the DC, so the origin that ToDevice added comes off again;
    // DeviceClip adds the current one when it uses the clip.
    const Region area(RECT{r.left - dc->origin.x, r.top - dc->origin.y, r.right - dc->origin.x, r.bottom - dc->origin.y});
    // The clip can only get smaller this way; a DC without a clip of its own takes the rectangle
    // as it is.
    SetClip(dc->state, dc->state.clip ? dc->state.clip->Intersect(area) : area);
    return dc->state.clip->Kind();
}

int WINAPI SelectClipRgn(HDC hdc, HRGN region)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return ERROR;
    if (region == nullptr) {
        // Null removes the DC's own clip. The limits of the window and the device still apply, as
        // DeviceClip works them out separately.
        SetClip(dc->state, std::nullopt);
        return SIMPLEREGION;
    }
    const platform::detail::RegionObject* object = platform::detail::RegionHandles::Find(region);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    SetClip(dc->state, object->region); // a copy: the region stays the caller's
    return dc->state.clip->Kind();
}

int WINAPI GetClipBox(HDC hdc, LPRECT rect)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr || rect == nullptr)
        return ERROR;
    // The box covers what can really be drawn on: the device's reach, a window DC's visible part
    // and the DC's own clip together.
    const Clip clip = DeviceClip(*dc);
    if (clip.Empty()) {
        *rect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    const POINT a = ToLogical(*dc, POINT{clip.bounds.left, clip.bounds.top});
    // The box goes back to logical coordinates, where a flipped axis can exchange its sides, hence
    // the minimum and maximum below.
    const POINT b = ToLogical(*dc, POINT{clip.bounds.right, clip.bounds.bottom});
    *rect = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return clip.rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

namespace platform {

std::size_t LiveDCCount()
{
    return gdi::DcTable::LiveCount();
}

// The former metrics are kept and come back when the scope ends, so nested scopes have to end in
// reverse order.
ScreenMetricsScope::ScreenMetricsScope(const ScreenMetrics& metrics) : previous_(gdi::CurrentScreen())
{
    gdi::CurrentScreen() = metrics;
}

ScreenMetricsScope::~ScreenMetricsScope()
{
    gdi::CurrentScreen() = previous_;
}

} // namespace platform
