// Painting state: each window keeps an update region (client coordinates) that invalidation adds to
// and BeginPaint empties. After the queue is empty the pump sends WM_PAINT to every showing window
// with an update region, parents before children. A top-level window owns one 32-bit surface that it
// and its children paint into; their DCs are clipped to the window's visible client area.
//
// A window without WS_CLIPCHILDREN passes invalidation on to the children it covers. Calls on a window
// that does not exist fail with ERROR_INVALID_WINDOW_HANDLE.
#pragma once

#include "platform/gdi/Region.h"
#include "platform/win32/Window.h"

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;  // the background still needs erasing (WM_ERASEBKGND answered 0)
    RECT rcPaint; // the bounds of the region being painted, client coordinates
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// Adds rect (null: the whole client area) to the update region; erase makes the next BeginPaint send
// WM_ERASEBKGND. A null window invalidates every top-level window.
BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// The same with a region (null: the whole client area), in client coordinates.
BOOL WINAPI InvalidateRgn(HWND window, HRGN region, BOOL erase);
// Removes rect (null: all) or region from the update region.
BOOL WINAPI ValidateRect(HWND window, const RECT* rect);
BOOL WINAPI ValidateRgn(HWND window, HRGN region);
// The bounds of the update region into rect (when given); whether it is non-empty. erase is ignored.
BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
// Copies the update region into region; answers its kind (ERROR for bad handles).
int WINAPI GetUpdateRgn(HWND window, HRGN region, BOOL erase);
// Sends WM_PAINT now when the window shows and its update region is not empty.
BOOL WINAPI UpdateWindow(HWND window);

// Starts painting: WM_NCPAINT when the frame needs it, empties the update region, hands out a DC
// clipped to it and, when erasing is due, sends WM_ERASEBKGND with that DC. Null for a bad window.
HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint);
// Releases the DC of BeginPaint.
BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);

// Scrolls the client area (or scroll, in client coordinates) by (dx, dy): the pixels move in the
// top-level window's surface, only destinations inside clip (default: the whole client area) change,
// and the update region inside the area moves with them. The band the move uncovers is the result:
// copied into update and its bounds into updateRect when given, added to the update region with
// SW_INVALIDATE (with erasing due under SW_ERASE). SW_SCROLLCHILDREN moves the child windows that meet
// the area (all of them when scroll is null) as well. Answers the band's kind; ERROR for a bad window.
constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;
int WINAPI ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                          LPRECT updateRect, UINT flags);

// Gives the window a shape (window coordinates): it shows and is hit only inside. The region now
// belongs to the window and its handle is dead; null removes the shape. Answers 0 for a bad window
// or region.
int WINAPI SetWindowRgn(HWND window, HRGN region, BOOL redraw);
