// Scroll-bar geometry, shared by the mouse handling (win32/ScrollBar) and the drawing of bars. Private
// to the platform layer.
//
// Along a bar of length L and thickness T (SM_CXVSCROLL = SM_CYHSCROLL = 17):
// - an arrow at each end, min(T, L / 2) long;
// - the shaft between them; the thumb in it is T long without a page, else shaft x page / (max - min + 1)
//   but at least kMinThumb; there is no thumb when nothing can scroll (the page covers the range) or
//   the thumb would not fit the shaft;
// - the thumb's start moves linearly from the shaft's start (position min) to shaft end - thumb length
//   (the last position, max - (page - 1)); while dragged it stands at the track position.
#pragma once

#include "platform/win32/WindowInternal.h"

namespace platform::detail {

constexpr int kMinThumb = 8;

enum class BarPart { None, LineUp, PageUp, Thumb, PageDown, LineDown };

// A bar's parts in pixels from its start (left or top); thumbLength 0 when there is no thumb.
struct BarLayout {
    int length = 0;
    int arrow = 0;
    int thumbStart = 0;
    int thumbLength = 0;
};

// The last position the bar takes: max - (page - 1), or max without a page.
int LastScrollPos(const ScrollValues& values);
BarLayout LayoutBar(const ScrollValues& values, int length, int thickness);
BarPart PartAt(const BarLayout& layout, int along);
// The position a thumb starting at thumbStart stands for (rounded to the nearest).
int PositionOfThumb(const ScrollValues& values, const BarLayout& layout, int thumbStart);

// The screen rectangle of a window's own bar (SB_HORZ or SB_VERT), empty without its style: beside the
// client area, the corner between two bars belongs to neither.
RECT WindowBarRect(const Window& window, int bar);

// Draws a bar into r of dc: the arrows (inactive when nothing can scroll), the shaft and the thumb.
void DrawBar(HDC dc, const RECT& r, bool vertical, const ScrollValues& values);

// Registers the "ScrollBar" class (RegisterSystemClasses calls it).
void RegisterScrollBarClass();

} // namespace platform::detail
