// Window-system drawing helpers over GDI: focus rectangles, 3-D edges, frame controls and disabled text.
#pragma once

#include "platform/gdi/GdiTypes.h"

// Inverts every other pixel of the rectangle's one-pixel border; a second call restores it.
BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rect);

// Edges (DrawEdge).
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
constexpr UINT BDR_OUTER = 0x0003;
constexpr UINT BDR_INNER = 0x000C;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_TOPLEFT = BF_TOP | BF_LEFT;
constexpr UINT BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_MIDDLE = 0x0800;
constexpr UINT BF_SOFT = 0x1000;
constexpr UINT BF_ADJUST = 0x2000;
constexpr UINT BF_FLAT = 0x4000;
constexpr UINT BF_MONO = 0x8000;

// Classic 3-D edges: the outer ring, then the inner one, each one pixel wide, on the sides flags name.
// Raised: light / dark shadow outside, highlight / shadow inside (top-left / bottom-right); sunken the
// other way round. BF_FLAT draws both rings in the shadow and face colours, BF_MONO in black and the
// window colour. BF_MIDDLE fills the inside with the face colour; BF_ADJUST shrinks rect by the edge.
BOOL WINAPI DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags);

// Frame controls (DrawFrameControl).
constexpr UINT DFC_CAPTION = 1;
constexpr UINT DFC_MENU = 2;
constexpr UINT DFC_SCROLL = 3;
constexpr UINT DFC_BUTTON = 4;
constexpr UINT DFCS_CAPTIONCLOSE = 0x0000;
constexpr UINT DFCS_CAPTIONMAX = 0x0002;
constexpr UINT DFCS_CAPTIONRESTORE = 0x0003;
constexpr UINT DFCS_MENUARROW = 0x0000;
constexpr UINT DFCS_MENUCHECK = 0x0001;
constexpr UINT DFCS_MENUBULLET = 0x0002;
constexpr UINT DFCS_SCROLLUP = 0x0000;
constexpr UINT DFCS_SCROLLDOWN = 0x0001;
constexpr UINT DFCS_SCROLLLEFT = 0x0002;
constexpr UINT DFCS_SCROLLRIGHT = 0x0003;
constexpr UINT DFCS_SCROLLSIZEGRIP = 0x0008;
constexpr UINT DFCS_BUTTONCHECK = 0x0000;
constexpr UINT DFCS_INACTIVE = 0x0100;
constexpr UINT DFCS_PUSHED = 0x0200;
constexpr UINT DFCS_CHECKED = 0x0400;
constexpr UINT DFCS_FLAT = 0x4000;
constexpr UINT DFCS_MONO = 0x8000;

// DFC_SCROLL with DFCS_SCROLLSIZEGRIP: the face with the grip's diagonal lines in the bottom-right;
// DFC_SCROLL with DFCS_SCROLLUP/DOWN/LEFT/RIGHT: a raised button (sunken when DFCS_PUSHED, one-pixel
// shadow frame when DFCS_FLAT) with a solid triangle in the text colour (shadow when DFCS_INACTIVE);
// DFC_BUTTON with DFCS_BUTTONCHECK: a check box (13 x 13 at most, centred; flat and mono: black frame
// on white) ticked when DFCS_CHECKED; DFC_CAPTION: a raised button (sunken when DFCS_PUSHED) with a cross
// (DFCS_CAPTIONCLOSE), a window outline with a thick top (DFCS_CAPTIONMAX) or two of them overlapping
// (DFCS_CAPTIONRESTORE); DFC_MENU: the glyph alone in the DC's text colour on a transparent background, centred and
// scaled to the rectangle's smaller side: a tick (DFCS_MENUCHECK), a round dot (DFCS_MENUBULLET) or a
// triangle pointing right (DFCS_MENUARROW).
// FALSE with ERROR_INVALID_PARAMETER for another kind.
BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT rect, UINT type, UINT state);

// DrawStateW: DST_TEXT with DSS_DISABLED draws the text embossed (highlight one pixel down and right,
// then shadow), on a transparent background. data is the text, length its length (0: up to the zero).
using DRAWSTATEPROC = BOOL(CALLBACK*)(HDC, LPARAM, WPARAM, int, int);
constexpr UINT DST_TEXT = 0x0001;
constexpr UINT DSS_NORMAL = 0x0000;
constexpr UINT DSS_DISABLED = 0x0020;
BOOL WINAPI DrawStateW(HDC hdc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM data, WPARAM length, int x, int y, int cx,
                       int cy, UINT flags);
#define DrawState DrawStateW
