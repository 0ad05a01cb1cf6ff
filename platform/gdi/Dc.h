// Device contexts: memory DCs over bitmaps, the screen DC (measures, draws nowhere) and their state:
// selected objects, colours, raster and background modes, mapping, clip and the SaveDC stack.
//
// Every call on a handle that is not a live DC fails (0, FALSE, CLR_INVALID or GDI_ERROR as the call
// answers) with ERROR_INVALID_HANDLE.
#pragma once

#include "platform/gdi/GdiTypes.h"

#include <cstddef>

// A memory DC compatible with hdc (null: the screen) holding a 1 x 1 monochrome bitmap until another is
// selected. Null with ERROR_INVALID_HANDLE for a dead hdc.
HDC WINAPI CreateCompatibleDC(HDC hdc);
// Deletes a DC made by CreateCompatibleDC; its bitmap is deselected, the objects stay alive.
BOOL WINAPI DeleteDC(HDC hdc);
// GetDC(window): a DC over the window's client area on its top-level surface, clipped to what shows
// of it. A window's DCs end with it: later calls on them fail as on any dead handle. GetDC(null) is the
// screen DC: it measures text and answers the screen's capabilities; drawing on it succeeds and changes
// nothing. ReleaseDC answers 1 for a DC it released, 0 otherwise.
HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC hdc);

// Pushes the DC state; answers the new depth (1 for the first save), 0 on failure.
int WINAPI SaveDC(HDC hdc);
// Restores the state saved at depth level (> 0), or |level| saves back (< 0). FALSE when there is no
// such state.
BOOL WINAPI RestoreDC(HDC hdc, int level);

// Selects a pen, brush, font or bitmap (memory DCs only; a bitmap can be in one DC at a time) and
// answers the previous object of that kind; a region becomes the clip (SelectClipRgn) and the answer is
// its kind. Null for an object that is not live, with
// ERROR_INVALID_HANDLE, or a bitmap already in another DC.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ object);
// OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF colour);
COLORREF WINAPI GetTextColor(HDC hdc);
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF colour);
COLORREF WINAPI GetBkColor(HDC hdc);
// TRANSPARENT or OPAQUE; 0 for another mode.
int WINAPI SetBkMode(HDC hdc, int mode);
int WINAPI GetBkMode(HDC hdc);
// R2_BLACK..R2_WHITE; 0 for another mode.
int WINAPI SetROP2(HDC hdc, int mode);
int WINAPI GetROP2(HDC hdc);
// BLACKONWHITE, WHITEONBLACK, COLORONCOLOR (nearest pixel) or HALFTONE (averaged).
int WINAPI SetStretchBltMode(HDC hdc, int mode);
int WINAPI GetStretchBltMode(HDC hdc);
int WINAPI SetPolyFillMode(HDC hdc, int mode);

// Mapping: device = (logical - window origin) * viewport extent / window extent + viewport origin.
// MM_TEXT ignores the extents; MM_ISOTROPIC keeps one unit equally long on both axes.
int WINAPI SetMapMode(HDC hdc, int mode);
int WINAPI GetMapMode(HDC hdc);
BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, SIZE* previous);
BOOL WINAPI GetWindowExtEx(HDC hdc, SIZE* size);
BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, SIZE* previous);
BOOL WINAPI GetViewportExtEx(HDC hdc, SIZE* size);
BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL WINAPI GetWindowOrgEx(HDC hdc, POINT* point);
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL WINAPI GetViewportOrgEx(HDC hdc, POINT* point);
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* previous);
BOOL WINAPI LPtoDP(HDC hdc, POINT* points, int count);
BOOL WINAPI DPtoLP(HDC hdc, POINT* points, int count);

// HORZRES, VERTRES, HORZSIZE, VERTSIZE, LOGPIXELSX, LOGPIXELSY, BITSPIXEL, PLANES, TECHNOLOGY; 0 for
// another index. Memory DCs answer as the screen does.
int WINAPI GetDeviceCaps(HDC hdc, int index);

// number * numerator / denominator, rounded half away from zero; -1 when denominator is 0 or the
// result does not fit.
int WINAPI MulDiv(int number, int numerator, int denominator);

// Clip: IntersectClipRect narrows the DC's clip to a logical rectangle; GetClipBox answers the logical
// bounds of what can be drawn. Both answer NULLREGION, SIMPLEREGION or COMPLEXREGION (ERROR on failure).
int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
// Makes a copy of region (DC device coordinates) the DC's clip; null removes the clip.
int WINAPI SelectClipRgn(HDC hdc, HRGN region);
int WINAPI GetClipBox(HDC hdc, LPRECT rect);

namespace platform {

// Device contexts alive now (created or taken and not deleted or released), for leak checks.
std::size_t LiveDCCount();

// What the screen answers in GetDeviceCaps.
struct ScreenMetrics {
    int horzRes = 1920;
    int vertRes = 1080;
    int horzSize = 527; // mm
    int vertSize = 296;
    int logPixelsX = 96;
    int logPixelsY = 96;
    int bitsPixel = 32;
};

// Test hook: the screen answers metrics while the returned object lives; the previous metrics come
// back when it goes.
class [[nodiscard]] ScreenMetricsScope {
public:
    explicit ScreenMetricsScope(const ScreenMetrics& metrics);
    ~ScreenMetricsScope();
    ScreenMetricsScope(const ScreenMetricsScope&) = delete;
    ScreenMetricsScope& operator=(const ScreenMetricsScope&) = delete;

private:
    ScreenMetrics previous_;
};
inline ScreenMetricsScope SetScreenMetrics(const ScreenMetrics& metrics)
{
    return ScreenMetricsScope(metrics);
}

} // namespace platform
