// GDI objects: pens, brushes, bitmaps (device-dependent and DIB sections) and the stock objects.
// Fonts are in Text.h. Handles of every kind come from the platform's one handle table.
#pragma once

#include "platform/gdi/GdiTypes.h"

#include <cstddef>
#include <string>

// PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME; width in logical units
// (0: one pixel). Styled pens wider than one pixel draw solid. Null with ERROR_INVALID_PARAMETER for
// another style.
HPEN WINAPI CreatePen(int style, int width, COLORREF colour);
HBRUSH WINAPI CreateSolidBrush(COLORREF colour);
// WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN,
// NULL_PEN, SYSTEM_FONT, DEFAULT_GUI_FONT; null for another index. Stock objects are never deleted.
HGDIOBJ WINAPI GetStockObject(int object);
// Deletes a pen, brush, font, bitmap or region. FALSE for a dead handle, or a bitmap selected into a
// DC. Pens, brushes and fonts selected into a DC may be deleted: the DC keeps drawing with their values.
BOOL WINAPI DeleteObject(HGDIOBJ object);
// Copies the object's description (LOGPEN, LOGBRUSH, LOGFONTW, BITMAP or DIBSECTION) into buffer, at
// most size bytes; answers the bytes copied, or the size needed when buffer is null. 0 for a dead handle.
int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
#define GetObject GetObjectW
DWORD WINAPI GetObjectType(HGDIOBJ object);

// A bitmap of width x height with 1, 24 or 32 bits per pixel in one plane, filled from bits (rows of
// whole 16-bit words, top-down) when given, else black. Null with ERROR_INVALID_PARAMETER for sizes
// below 1 or above 16384, or another format.
HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// A bitmap of the DC's format (a memory DC's current bitmap format; 32 bits for the screen).
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height);
// A DIB section: 24 or 32 bits per pixel, BI_RGB, bottom-up (biHeight > 0) or top-down rows padded to
// 4 bytes; *bits points at its pixels, which GDI reads and writes through a DC it is selected into.
// Null with ERROR_INVALID_PARAMETER for another format or a size as CreateBitmap refuses.
HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD offset);
// The RT_BITMAP resource name of instance (a packed DIB of 1 to 32 bits per pixel) as a bitmap of 24
// bits (32 for a 32-bit DIB). Null with the resource lookup's error when it is missing, and with
// ERROR_INVALID_PARAMETER when its header or bits are impossible.
HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name);
#define LoadBitmap LoadBitmapW
BOOL WINAPI SetBitmapDimensionEx(HBITMAP bitmap, int width, int height, SIZE* previous);
BOOL WINAPI GetBitmapDimensionEx(HBITMAP bitmap, SIZE* size);

namespace platform {

// Writes the bitmap as an 8-bit RGB PNG file; false when the bitmap is dead or the file cannot be written.
bool SaveBitmapPng(HBITMAP bitmap, const std::string& path);

// Pens, brushes, fonts and bitmaps alive now (stock objects included), for leak checks.
std::size_t LiveGdiObjectCount();

} // namespace platform
