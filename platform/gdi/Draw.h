// Drawing on a DC: lines, shapes, fills, pixels and block transfers.
//
// Rectangles are half-open: right and bottom lie outside. A line leaves out its end pixel. One-pixel
// pens are drawn by the layer's own rasteriser; wider pens, polygons and text by Cairo, antialiased only
// for text. Failures: FALSE with ERROR_INVALID_HANDLE for a dead DC.
#pragma once

#include "platform/gdi/GdiTypes.h"

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, POINT* previous);
BOOL WINAPI LineTo(HDC hdc, int x, int y);
BOOL WINAPI Polyline(HDC hdc, const POINT* points, int count);
// counts[i] points for each of n polylines; FALSE with ERROR_INVALID_PARAMETER for a count below 2.
BOOL WINAPI PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD n);
BOOL WINAPI Polygon(HDC hdc, const POINT* points, int count);
// Outline with the pen, inside with the brush; the outline's right and bottom lines lie at right - 1
// and bottom - 1.
BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
// Fills rect with brush (a handle, or a system colour index + 1 where the window system supplies them).
int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
// Paints the border of region (logical coordinates) with brush: the pixels that lack a region
// neighbour within width across or height down. FALSE for a dead DC, region or brush.
BOOL WINAPI FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height);
// PATCOPY, PATINVERT (the selected brush), DSTINVERT, BLACKNESS, WHITENESS.
BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
// The colour set; CLR_INVALID outside the clip or the device.
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF colour);
COLORREF WINAPI GetPixel(HDC hdc, int x, int y);

// Copies between DCs through the raster operation. StretchBlt samples by the destination's stretch
// mode (HALFTONE averages). TransparentBlt leaves out source pixels of one colour.
BOOL WINAPI BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop);
BOOL WINAPI StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                       DWORD rop);
BOOL WINAPI TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                           UINT transparent);
// Draws packed DIB pixels (24 or 32 bits, BI_RGB, rows padded to 4 bytes). The bits are read with
// bounds checks: an impossible header (size, sign, planes, a source rectangle outside the image) fails
// with 0 and ERROR_INVALID_PARAMETER. Answers the number of scan lines drawn.
int WINAPI StretchDIBits(HDC hdc, int x, int y, int width, int height, int sx, int sy, int sw, int sh,
                         const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
