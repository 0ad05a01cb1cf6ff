// OpenGL contexts on device contexts: pixel formats, rendering contexts and buffer swaps.
//
// Rendering is off-screen: each context draws into a buffer of its own the size of its target (the
// window's client area, or the bitmap selected into a memory DC). SwapBuffers copies the buffer of a
// window's context into the window's client area. A context on a memory DC copies its buffer into the
// bitmap whenever GDI reads that bitmap (BitBlt from the DC, StretchDIBits of a DIB section's bits,
// snapshots) and when the context stops being current.
//
// A window or bitmap takes one pixel format for good. Failures answer 0, FALSE or null with the last
// error: ERROR_INVALID_HANDLE for a dead DC or context, ERROR_INVALID_PARAMETER for a bad argument,
// ERROR_INVALID_PIXEL_FORMAT for a format that does not fit.
#pragma once

#include "platform/gdi/GdiTypes.h" // ERROR_INVALID_PIXEL_FORMAT

#include <cstddef>

using HGLRC = struct HGLRC__*;

// dwFlags
constexpr DWORD PFD_DOUBLEBUFFER = 0x00000001;
constexpr DWORD PFD_STEREO = 0x00000002;
constexpr DWORD PFD_DRAW_TO_WINDOW = 0x00000004;
constexpr DWORD PFD_DRAW_TO_BITMAP = 0x00000008;
constexpr DWORD PFD_SUPPORT_GDI = 0x00000010;
constexpr DWORD PFD_SUPPORT_OPENGL = 0x00000020;
constexpr DWORD PFD_GENERIC_FORMAT = 0x00000040;
constexpr DWORD PFD_DEPTH_DONTCARE = 0x20000000;
constexpr DWORD PFD_DOUBLEBUFFER_DONTCARE = 0x40000000;
constexpr DWORD PFD_STEREO_DONTCARE = 0x80000000;
// iPixelType
constexpr BYTE PFD_TYPE_RGBA = 0;
constexpr BYTE PFD_TYPE_COLORINDEX = 1;
// iLayerType
constexpr BYTE PFD_MAIN_PLANE = 0;

struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

// The number (from 1) of the offered format nearest to what descriptor asks: the drawing targets and
// GDI and OpenGL support it asks for, double buffering as asked (unless PFD_DOUBLEBUFFER_DONTCARE),
// RGBA, then the colour and depth bits nearest to those asked. 0 when no format fits (last error
// ERROR_INVALID_PIXEL_FORMAT), the DC is dead or the descriptor is not version 1 of 40 bytes
// (ERROR_INVALID_PARAMETER).
int WINAPI ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* descriptor);
// Gives the DC's window (window DCs) or selected bitmap (memory DCs) the format. Setting the format
// it already has succeeds; another one fails with ERROR_INVALID_PIXEL_FORMAT, as does a format that
// cannot draw to that target. The screen DC takes none. The descriptor is not read.
BOOL WINAPI SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* descriptor);

// A new context for the DC's window or bitmap, which must have a pixel format.
HGLRC WINAPI wglCreateContext(HDC hdc);
// Makes context current on the DC's target (of the context's pixel format); the current context
// before it stops being current first. wglMakeCurrent(any, null) only ends the current context.
BOOL WINAPI wglMakeCurrent(HDC hdc, HGLRC context);
// Ends the context (stops it being current first).
BOOL WINAPI wglDeleteContext(HGLRC context);
// Finishes drawing and copies the buffer of the context last made current on the DC's window into
// the window's client area, at (0, 0), clipped to what shows of it. FALSE for a DC of no window with
// a context.
BOOL WINAPI SwapBuffers(HDC hdc);

namespace platform {

// Rendering contexts alive now, for leak checks.
std::size_t LiveGlContextCount();

} // namespace platform
