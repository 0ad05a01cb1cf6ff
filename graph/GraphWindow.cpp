/*
 * Turns window messages into painting, layout and mouse events for a graph. A size message goes to
 * the virtual Resize, where a derived window lays out its drawer; a paint message draws through
 * the virtual PaintContent into a bitmap that is then copied out in one step. Mouse moves ask for
 * a leave notice, and the plot window also passes them to its cursor drag, which a lost capture
 * breaks off.
 */
#include "graph/GraphWindow.h"

#include "platform/Windows.h"

namespace MGraph1 {

// clang-format off
DEFINE_RESPONSE_TABLE1(GraphWindowBase, owl::TWindow)
    EV_WM_RBUTTONDOWN,
    EV_WM_LBUTTONUP,
    EV_WM_LBUTTONDOWN,
    EV_WM_PAINT,
    EV_WM_MOUSEMOVE,
    EV_WM_SIZE,
    EV_WM_ERASEBKGND,
    EV_WM_CHAR,
    EV_WM_GETDLGCODE,
    EV_WM_MOUSELEAVE,
END_RESPONSE_TABLE;

DEFINE_RESPONSE_TABLE1(Graph2DWindow, GraphWindowBase)
    EV_WM_LBUTTONUP,
    EV_WM_LBUTTONDOWN,
    EV_WM_MOUSEMOVE,
    EV_MESSAGE(WM_CAPTURECHANGED, EvCaptureChanged),
    EV_WM_CANCELMODE,
END_RESPONSE_TABLE;
// clang-format on

GraphWindowBase::GraphWindowBase(owl::TWindow* parent, LPCWSTR title, owl::TModule* module)
    : owl::TWindow(parent, title, module)
{
    // Without WS_CLIPCHILDREN the full-window copy in EvPaint would paint over the axis controls,
    // which are child windows.
    Attr.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
}

GraphWindowBase::~GraphWindowBase()
{
    if (backBuffer_ != nullptr)
        DeleteObject(backBuffer_);
}

RECT GraphWindowBase::Inner(const RECT& r) const
{
    // The sides can cross: a width of 8 with insets of 5 gives -2, which GraphWindow's Resize
    // checks for.
    return {r.left + leftInset, r.top + topInset, r.right - rightInset, r.bottom - bottomInset};
}

void GraphWindowBase::Resize(const RECT&, bool redraw)
{
    if (redraw && GetHandle() != nullptr)
        Invalidate(true);
}

void GraphWindowBase::PaintContent(HDC dc, bool, const RECT& rect)
{
    FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
}

void GraphWindowBase::EvRButtonDown(UINT, const owl::TPoint& point)
{
    if (!menuEnabled)
        return;
    owl::TPoint screen = point;
    ClientToScreen(screen);
    menu.Popup(GetHandle(), screen.x, screen.y);
}

void GraphWindowBase::EvPaint()
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(GetHandle(), &paint);
    const RECT client = GetClientRect();
    const int width = client.right - client.left, height = client.bottom - client.top;
    // The back buffer is kept while the size stays.
    if (backBuffer_ == nullptr || backWidth_ != width || backHeight_ != height) {
        if (backBuffer_ != nullptr)
            DeleteObject(backBuffer_);
        backBuffer_ = CreateBitmap(width, height, static_cast<UINT>(GetDeviceCaps(dc, PLANES)),
                                   static_cast<UINT>(GetDeviceCaps(dc, BITSPIXEL)), nullptr);
        SetBitmapDimensionEx(backBuffer_, width, height, nullptr);
        backWidth_ = width;
        backHeight_ = height;
    }
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, backBuffer_);
    FillRect(memory, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    PaintContent(memory, true, client);
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    // The bitmap outlives this DC, and GDI does not delete a bitmap that is still selected into
    // one.
    SelectObject(memory, old);
    DeleteDC(memory);
    EndPaint(GetHandle(), &paint);
}

void GraphWindowBase::EvMouseMove(UINT, const owl::TPoint&)
{
    if (mouseTracking)
        return;
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetHandle(), HOVER_DEFAULT};
    // One request yields one leave notice, so EvMouseLeave clears the flag to let the next move
    // ask again. After a failed request the flag stays false and the next move retries.
    mouseTracking = TrackMouseEvent(&track) != FALSE;
}

void GraphWindowBase::EvSize(UINT, const owl::TSize& size)
{
    // Minimizing reports 0 by 0; the last layout is kept then.
    if (size.cx != 0 && size.cy != 0)
        Resize({0, 0, size.cx, size.cy}, true);
}

// Claims the erase as done: EvPaint covers the whole client area, and a separate erase would
// flicker.
bool GraphWindowBase::EvEraseBkgnd(HDC) { return true; }

void GraphWindowBase::EvMouseLeave()
{
    mouseTracking = false;
    OnMouseLeave();
}

void Graph2DWindow::EvMouseMove(UINT modKeys, const owl::TPoint& point)
{
    GraphWindowBase::EvMouseMove(modKeys, point);
    OnMouseMoveDrag(point.x, point.y);
}

LRESULT Graph2DWindow::EvCaptureChanged(WPARAM, LPARAM lParam)
{
    // lParam is the window gaining the capture. A plain release passes null and so also ends in
    // OnCaptureLost.
    if (reinterpret_cast<HWND>(lParam) != GetHandle())
        OnCaptureLost();
    return 0;
}

void Graph2DWindow::EvCancelMode()
{
    OnCaptureLost();
    TWindow::EvCancelMode();
}

} // namespace MGraph1
