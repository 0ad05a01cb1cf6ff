// Fonts and text: logical fonts over the layer's DejaVu font set, text output, measuring and DrawTextW
// layout.
#pragma once

#include "platform/gdi/GdiTypes.h"

// A logical font; nothing is matched until it is drawn or measured. Null with ERROR_INVALID_PARAMETER
// for a null description.
HFONT WINAPI CreateFontIndirectW(const LOGFONTW* logFont);
#define CreateFontIndirect CreateFontIndirectW
HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName);
#define CreateFont CreateFontW

// Metrics of the selected font in logical units.
BOOL WINAPI GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics);
#define GetTextMetrics GetTextMetricsW
// Width and height (the font's cell height) of count characters, in logical units.
BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size);
#define GetTextExtentPoint32 GetTextExtentPoint32W

// TA_LEFT, TA_CENTER, TA_RIGHT with TA_TOP, TA_BOTTOM, TA_BASELINE, and TA_UPDATECP; answers the
// previous alignment (GDI_ERROR on failure).
UINT WINAPI SetTextAlign(HDC hdc, UINT align);
UINT WINAPI GetTextAlign(HDC hdc);

// Text at (x, y) by the text alignment, in the text colour, on the background colour in OPAQUE mode.
BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count);
#define TextOut TextOutW
// ETO_OPAQUE fills rect with the background colour first; ETO_CLIPPED keeps the text inside rect.
// dx: the advance of each character (logical units), or null for the font's own.
BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                        const INT* dx);
#define ExtTextOut ExtTextOutW

// DrawTextW formats.
constexpr UINT DT_TOP = 0x00000000;
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;

// Formats text in rect: lines break at CR/LF and, with DT_WORDBREAK, between words that would pass the
// right edge (a word longer than the line stays whole); DT_SINGLELINE keeps one line. DT_VCENTER and
// DT_BOTTOM apply to single-line text only. DT_END_ELLIPSIS ends a line that does not fit with "...".
// "&" marks the next character (drawn without it, underlined when the text is one line; "&&" is one "&")
// unless DT_NOPREFIX. The text is clipped to rect unless DT_NOCLIP. DT_CALCRECT draws nothing and sets rect's right and bottom to the
// text's extent. count -1: up to the terminating zero. Answers the text's height (0 on failure).
int WINAPI DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format);
#define DrawText DrawTextW

namespace platform {

// Test hook: while on, every face is the fixed-metric "Test Fixed" (see Font.h).
void UseFixedMetricFont(bool on);

} // namespace platform
