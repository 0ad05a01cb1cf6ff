/*
 * Tracks which parts of each window are stale and turns that into paint messages. Invalidation
 * adds to a window's update region and to its erase and frame flags, passing damage down to
 * children. PaintPass and UpdateWindow then send WM_PAINT, and BeginPaint takes the accumulated
 * state and hands out a clipped DC. Drawing lands on the surface owned by the top-level window, so
 * the geometry helpers translate between client, window and surface coordinates. Stored rectangles
 * of a child are in its parent's client coordinates, while update regions are in the window's own.
 */
#include "platform/win32/Paint.h"

#include "platform/gdi/ObjectInternal.h"
#include "platform/win32/Errors.h"
#include "platform/win32/WindowInternal.h"

#include <algorithm>
#include <atomic>
#include <utility>

using platform::Region;
using namespace platform::detail;

namespace platform::detail {

namespace {

RECT Offset(const RECT& r, LONG dx, LONG dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

Window& TopOf(Window& window)
{
    // Falls back to the window itself when its top-level window can't be looked up, so callers
    // always get a valid reference.
    Window* top = LookupWindow(TopLevelOf(window.self));
    return top != nullptr ? *top : window;
}

// Where the window's rectangle lies on its surface.
RECT SurfaceRect(const Window& window)
{
    const RECT screen = ScreenRect(window);
    Window* top = LookupWindow(TopLevelOf(window.self));
    const RECT topScreen = top != nullptr ? ScreenRect(*top) : screen;
    // Subtracting the top-level corner puts the top-level window at (0, 0): a child at screen
    // (130, 90) under a top-level window at (100, 50) lies at (30, 40).
    return Offset(screen, -topScreen.left, -topScreen.top);
}

// The window's shape on the surface, or its rectangle.
Region ShapeOnSurface(const Window& window)
{
    const RECT r = SurfaceRect(window);
    // The shape is kept in window coordinates, so it is shifted first and then cut to the
    // rectangle; a shape larger than the window never widens it.
    return window.shape ? window.shape->Offset(r.left, r.top).Intersect(Region(r)) : Region(r);
}

void CollectNeedingPaint(HWND window, std::vector<HWND>& out)
{
    const Window* w = LookupWindow(window);
    // A hidden window ends the walk here, so its visible children are left out too.
    if (w == nullptr || (w->style & WS_VISIBLE) == 0)
        return;
    if (!w->update.Empty() || w->frame)
        out.push_back(window);
    // children runs from the highest sibling to the lowest, so the reverse walk lists lower
    // siblings first, each after its parent.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        CollectNeedingPaint(*it, out);
}

std::vector<HWND> WindowsNeedingPaint()
{
    // The result is a snapshot of handles, not of pointers; a caller that sends messages must look
    // each one up again.
    std::vector<HWND> windows;
    const std::vector<HWND>& topLevel = Ui().topLevel;
    for (auto it = topLevel.rbegin(); it != topLevel.rend(); ++it)
        CollectNeedingPaint(*it, windows);
    return windows;
}

} // namespace

platform::Surface* SurfaceOf(HWND window)
{
    Window* w = LookupWindow(window);
    if (w == nullptr)
        return nullptr;
    Window& top = TopOf(*w);
    if (top.surface == nullptr)
        top.surface = std::make_unique<platform::Surface>();
    // The surface is created on first use and matched to the top-level size on every call. The
    // pointer belongs to the top-level window, so it must not be kept past that window's life.
    top.surface->Resize(Width(top.rect), Height(top.rect));
    return top.surface.get();
}

namespace {
std::atomic<std::uint64_t> geometryGeneration{1};
} // namespace

std::uint64_t GeometryGeneration()
{
    // Relaxed order makes the counter itself atomic but does not order any other window data
    // between threads.
    return geometryGeneration.load(std::memory_order_relaxed);
}

void GeometryChanged()
{
    geometryGeneration.fetch_add(1, std::memory_order_relaxed);
}

POINT ClientSurfaceOrigin(const Window& window)
{
    const RECT r = SurfaceRect(window);
    // client and rect share one coordinate system, so their difference is the frame's thickness: a
    // surface left of 30, client.left 14 and rect.left 10 give 34.
    return POINT{r.left + window.client.left - window.rect.left, r.top + window.client.top - window.rect.top};
}

// visible (surface coordinates) less what the window's ancestors and higher siblings hide of it.
Region ClipToAncestors(const Window& window, Region visible)
{
    // Each round cuts by the shape of one window, by its parent's client area and by its higher
    // siblings, then climbs. An ancestor hidden behind its own siblings therefore hides the window
    // as well, provided that ancestor has WS_CLIPSIBLINGS.
    for (const Window* a = &window; a != nullptr; a = ParentOf(*a)) {
        visible = visible.Intersect(ShapeOnSurface(*a));
        const Window* parent = ParentOf(*a);
        if (parent == nullptr)
            break;
        const POINT po = ClientSurfaceOrigin(*parent);
        visible = visible.Intersect(Region(Offset(ClientArea(*parent), po.x, po.y)));
        if ((a->style & WS_CLIPSIBLINGS) != 0)
            for (HWND sibling : parent->children) {
                // Siblings listed before this one lie above it; stopping here keeps those below
                // from cutting anything away.
                if (sibling == a->self)
                    break;
                if (const Window* s = LookupWindow(sibling); s != nullptr && (s->style & WS_VISIBLE) != 0)
                    visible = visible.Subtract(ShapeOnSurface(*s));
            }
    }
    return visible;
}

Region VisibleClient(const Window& window)
{
    const POINT origin = ClientSurfaceOrigin(window);
    Region visible = ClipToAncestors(window, Region(Offset(ClientArea(window), origin.x, origin.y)));
    if ((window.style & WS_CLIPCHILDREN) != 0)
        for (HWND child : window.children)
            if (const Window* c = LookupWindow(child); c != nullptr && (c->style & WS_VISIBLE) != 0)
                visible = visible.Subtract(ShapeOnSurface(*c));
    return visible;
}

HDC CreateFrameDc(HWND window)
{
    Window* w = LookupWindow(window);
    if (w == nullptr)
        return nullptr;
    const RECT r = SurfaceRect(*w);
    const POINT client = ClientSurfaceOrigin(*w);
    // With the client area taken out, frame drawing can't overwrite client pixels. The DC's origin
    // is the window's corner, unlike CreateWindowDc, which uses the client corner.
    const Region frame = ClipToAncestors(*w, ShapeOnSurface(*w))
                             .Subtract(Region(Offset(ClientArea(*w), client.x, client.y)));
    return platform::gdi::NewWindowDc(window, POINT{r.left, r.top}, frame);
}

HDC CreateWindowDc(HWND window, const Region& clip)
{
    Window* w = LookupWindow(window);
    if (w == nullptr)
        return nullptr;
    return platform::gdi::NewWindowDc(window, ClientSurfaceOrigin(*w), clip);
}

void Invalidate(Window& window, const Region& area, bool erase)
{
    // Trimming to the client area keeps the update region inside it, and lets recursive calls pass
    // areas that stick out over a child's frame.
    const Region inside = area.Intersect(Region(ClientArea(window)));
    if (inside.Empty())
        return;
    window.update = window.update.Union(inside);
    // Erasing is sticky: a later call without erase doesn't cancel an earlier request.
    window.erase = window.erase || erase;
    if ((window.style & WS_CLIPCHILDREN) != 0)
        return;
    for (HWND child : window.children) {
        Window* c = LookupWindow(child);
        if (c == nullptr || (c->style & WS_VISIBLE) == 0)
            continue;
        const Region covered = inside.Intersect(Region(c->rect));
        if (covered.Empty())
            continue;
        // Damage outside the child's client part touches its frame. With a child rect
        // {10,10,60,40}, client {12,12,58,38} and damage {0,0,20,20}, the covered part
        // {10,10,20,20} marks the frame, and the child's own update becomes {0,0,8,8} after the
        // shift by -12 and the trim.
        if (!covered.Subtract(Region(c->client)).Empty())
            c->frame = true;
        Invalidate(*c, covered.Offset(-c->client.left, -c->client.top), erase);
    }
}

void InvalidateWhole(Window& window)
{
    window.update = Region(ClientArea(window));
    window.erase = true;
    window.frame = true;
    // Visible children are always included here, even under WS_CLIPCHILDREN, which stops the
    // descent in Invalidate.
    for (HWND child : window.children)
        if (Window* c = LookupWindow(child); c != nullptr && (c->style & WS_VISIBLE) != 0)
            InvalidateWhole(*c);
}

void InvalidateAfterMove(Window& window, const RECT& oldRect, const RECT& oldClient, bool wasVisible)
{
    // The window already has its new rectangles when this runs; the old ones come in as arguments.
    const bool visible = (window.style & WS_VISIBLE) != 0;
    Window* parent = ParentOf(window);
    // The parent repaints what the child covered and no longer covers.
    if (parent != nullptr && wasVisible) {
        // A move from {0,0,50,20} to {10,0,60,20} uncovers {0,0,10,20}; a window that was just
        // hidden uncovers its whole old rectangle.
        const Region uncovered = visible ? Region(oldRect).Subtract(Region(window.rect)) : Region(oldRect);
        Invalidate(*parent, uncovered, true);
    }
    if (!visible)
        return;
    const bool moved = window.rect.left != oldRect.left || window.rect.top != oldRect.top;
    // A moved child sits at a new place on the shared surface and must be redrawn in full. A
    // top-level window carries its surface along, so a plain move needs no repaint.
    if (!wasVisible || (parent != nullptr && moved)) {
        InvalidateWhole(window);
        return;
    }
    const bool widthChanged = Width(window.client) != Width(oldClient);
    const bool heightChanged = Height(window.client) != Height(oldClient);
    if (Width(window.rect) != Width(oldRect) || Height(window.rect) != Height(oldRect))
        window.frame = true;
    const UINT classStyle = window.windowClass->style;
    if (((classStyle & CS_HREDRAW) != 0 && widthChanged) || ((classStyle & CS_VREDRAW) != 0 && heightChanged)) {
        InvalidateWhole(window);
        return;
    }
    if (widthChanged || heightChanged) {
        // Only the newly gained area is added: growing from 100x50 to 120x50 gives {100,0,120,50}.
        // Shrinking gives an empty region, which Invalidate ignores.
        const Region grown =
            Region(ClientArea(window)).Subtract(Region(RECT{0, 0, Width(oldClient), Height(oldClient)}));
        Invalidate(window, grown, true);
    }
}

bool AnyWindowNeedsPaint() { return !WindowsNeedingPaint().empty(); }

// Sends at most budget messages and lowers budget by one for each. Answers false only when a
// window still needs painting with the budget used up; windows invalidated during the pass wait
// for the next one.
bool PaintPass(std::size_t& budget)
{
    DispatchScope scope;
    for (HWND window : WindowsNeedingPaint()) {
        Window* w = LookupWindow(window);
        // Handlers run earlier in the pass may have destroyed, hidden or already painted this
        // window, so its state is checked afresh.
        if (w == nullptr || !ShowsOnScreen(*w) || (w->update.Empty() && !w->frame))
            continue;
        if (budget == 0)
            return false;
        --budget;
        if (w->update.Empty()) {
            // The flag is cleared before the send, so a handler that marks the frame again is not
            // lost. When there is also an update region, BeginPaint takes care of the frame.
            w->frame = false;
            SendMessageW(window, WM_NCPAINT, 1, 0);
        } else {
            SendMessageW(window, WM_PAINT, 0, 0);
        }
    }
    return true;
}

} // namespace platform::detail

namespace {

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// The region behind a handle, or the whole client area for null.
bool AreaOf(const Window& w, HRGN region, Region& area)
{
    if (region == nullptr) {
        area = Region(ClientArea(w));
        return true;
    }
    // The region is copied out, so the handle stays with the caller.
    const RegionObject* r = RegionHandles::Find(region);
    if (r == nullptr)
        return false;
    area = r->region;
    return true;
}

Region AreaOf(const Window& w, const RECT* rect) { return Region(rect != nullptr ? *rect : ClientArea(w)); }

void Validate(Window& w, const Region& area)
{
    w.update = w.update.Subtract(area);
    // A partial validation leaves erasing due for what remains; only an emptied region cancels it.
    if (w.update.Empty())
        w.erase = false;
}

} // namespace

BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    if (window == nullptr) {
        for (HWND top : Ui().topLevel)
            if (Window* w = LookupWindow(top))
                Invalidate(*w, AreaOf(*w, nullptr), erase != FALSE);
        return TRUE;
    }
    Window* w = WindowOrFail(window);
    if (w == nullptr)
        return FALSE;
    Invalidate(*w, AreaOf(*w, rect), erase != FALSE);
    return TRUE;
}

BOOL WINAPI InvalidateRgn(HWND window, HRGN region, BOOL erase)
{
    Window* w = WindowOrFail(window);
    if (w == nullptr)
        return FALSE;
    Region area;
    if (!AreaOf(*w, region, area))
        return Fail(ERROR_INVALID_HANDLE);
    Invalidate(*w, area, erase != FALSE);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND window, const RECT* rect)
{
    Window* w = WindowOrFail(window);
    if (w == nullptr)
        return FALSE;
    Validate(*w, AreaOf(*w, rect));
    return TRUE;
}

BOOL WINAPI ValidateRgn(HWND window, HRGN region)
{
    Window* w = WindowOrFail(window);
    if (w == nullptr)
        return FALSE;
    Region area;
    if (!AreaOf(*w, region, area))
        return Fail(ERROR_INVALID_HANDLE);
    Validate(*w, area);
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL)
{
    const Window* w = WindowOrFail(window);
    if (w == nullptr)
        return FALSE;
    if (rect != nullptr)
        *rect = w->update.Bounds();
    return w->update.Empty() ? FALSE : TRUE;
}

int WINAPI GetUpdateRgn(HWND window, HRGN region, BOOL)
{
    const Window* w = WindowOrFail(window);
    if (w == nullptr)
        return ERROR;
    RegionObject* r = RegionHandles::Find(region);
    if (r == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    r->region = w->update;
    return r->region.Kind();
}

BOOL WINAPI UpdateWindow(HWND window)
{
    Window* w = WindowOrFail(window);
    if (w == nullptr)
        return FALSE;
    // Only this window is painted, not its children, and a window with just its frame pending is
    // left to PaintPass.
    if (ShowsOnScreen(*w) && !w->update.Empty())
        SendMessageW(window, WM_PAINT, 0, 0);
    return TRUE;
}

HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint)
{
    Window* w = WindowOrFail(window);
    if (w == nullptr)
        return nullptr;
    if (paint == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DispatchScope scope;
    // The frame goes first, and the update region is read only afterwards, so damage added by the
    // WM_NCPAINT handler is still part of this paint. If the handler destroys the window, paint is
    // left untouched.
    if (w->frame) {
        w->frame = false;
        SendMessageW(window, WM_NCPAINT, 1, 0);
        if (w->dead)
            return nullptr;
    }
    // Region and erase flag are emptied before WM_ERASEBKGND is sent, so anything the handler
    // invalidates is kept for the next paint.
    const Region area = std::exchange(w->update, Region());
    const bool erase = std::exchange(w->erase, false);
    const HDC dc = platform::gdi::NewClientDc(window, area);
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    paint->rcPaint = area.Bounds();
    if (erase)
        paint->fErase = SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0 ? TRUE : FALSE;
    return dc;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* paint)
{
    // The DC in paint decides the outcome; the window argument is not used.
    if (paint == nullptr || !platform::gdi::DeleteWindowDc(paint->hdc))
        return Fail(ERROR_INVALID_PARAMETER);
    return TRUE;
}

int WINAPI ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                          LPRECT updateRect, UINT flags)
{
    Window* w = WindowOrFail(window);
    if (w == nullptr)
        return ERROR;
    const Region clientArea(ClientArea(*w));
    // Both the scrolled area and the clip are cut to the client area, so out-of-range rectangles
    // from the caller do no harm.
    const Region area = (scroll != nullptr ? Region(*scroll) : clientArea).Intersect(clientArea);
    const Region clipArea = (clip != nullptr ? Region(*clip) : clientArea).Intersect(clientArea);
    const RECT areaBox = area.Bounds();
    const RECT clipBox = clipArea.Bounds();

    // The pixels move on the surface, inside what the window may paint.
    if (platform::Surface* surface = SurfaceOf(window)) {
        const POINT o = ClientSurfaceOrigin(*w);
        const RECT visibleBox = VisibleClient(*w).Bounds();
        RECT surfaceClip{clipBox.left + o.x, clipBox.top + o.y, clipBox.right + o.x, clipBox.bottom + o.y};
        // Destinations are also held to the bounding box of the visible client area, because the
        // surface is shared with the other windows of the same top-level window.
        surfaceClip =
            RECT{std::max(surfaceClip.left, visibleBox.left), std::max(surfaceClip.top, visibleBox.top),
                 std::min(surfaceClip.right, visibleBox.right), std::min(surfaceClip.bottom, visibleBox.bottom)};
        surface->Scroll(RECT{areaBox.left + o.x, areaBox.top + o.y, areaBox.right + o.x, areaBox.bottom + o.y}, dx, dy,
                        surfaceClip);
    }
    const Region target = area.Intersect(clipArea);
    // In a 100x80 client area scrolled by dy = -10, the area lands on {0,-10,100,70}, so the
    // uncovered band is {0,70,100,80}.
    const Region uncovered = target.Subtract(area.Offset(dx, dy));
    // The pending update region inside the area moves with the pixels.
    const Region pending = w->update.Intersect(area);
    // In the same scroll, pending damage {0,20,100,30} becomes {0,10,100,20}; whatever leaves the
    // target is dropped. This must precede the Invalidate below, or the new band would be shifted
    // as well.
    w->update = w->update.Subtract(pending).Union(pending.Offset(dx, dy).Intersect(target));

    if (update != nullptr)
        if (RegionObject* r = RegionHandles::Find(update))
            r->region = uncovered;
    if (updateRect != nullptr)
        *updateRect = uncovered.Bounds();
    if ((flags & SW_INVALIDATE) != 0)
        Invalidate(*w, uncovered, (flags & SW_ERASE) != 0);
    if ((flags & SW_SCROLLCHILDREN) != 0) {
        DispatchScope scope;
        // The loop uses a copy of the list and looks up each handle, so changes to the children
        // while SetWindowPos runs can't upset it.
        const std::vector<HWND> children = w->children;
        for (HWND child : children) {
            const Window* c = LookupWindow(child);
            if (c == nullptr)
                continue;
            if (scroll != nullptr && area.Intersect(Region(c->rect)).Empty())
                continue;
            // SWP_NOREDRAW, since the children's pixels have already moved with the surface.
            SetWindowPos(child, nullptr, c->rect.left + dx, c->rect.top + dy, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
    }
    return uncovered.Kind();
}

int WINAPI SetWindowRgn(HWND window, HRGN region, BOOL redraw)
{
    Window* w = WindowOrFail(window);
    if (w == nullptr)
        return 0;
    std::optional<Region> shape;
    if (region != nullptr) {
        // Remove takes the object out of the handle table, and it is freed at the end of this
        // block once its region is copied. A bad handle returns before the old shape is touched.
        const std::unique_ptr<RegionObject> owned = RegionHandles::Remove(region);
        if (owned == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        shape = owned->region;
    }
    w->shape = std::move(shape);
    GeometryChanged();
    if (redraw && (w->style & WS_VISIBLE) != 0) {
        // The parent repaints the full rectangle, as a smaller shape may expose parts of it that
        // the window used to cover.
        if (Window* parent = ParentOf(*w))
            Invalidate(*parent, Region(w->rect), true);
        InvalidateWhole(*w);
    }
    return 1;
}
