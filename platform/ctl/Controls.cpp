/*
 * Measures text and draws text and frames for the controls. The two measuring functions borrow the
 * screen's DC, so they work outside a paint pass, and each function that selects a font puts the
 * old one back before it lets go of the DC.
 */
#include "platform/ctl/ControlsInternal.h"

namespace platform::detail {

int FontCellHeight(HFONT font)
{
    HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm.tmHeight;
}

int TextWidth(HFONT font, const std::wstring& text)
{
    HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

void DrawControlText(HDC dc, HFONT font, const std::wstring& text, RECT rect, UINT format, bool enabled)
{
    const HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
    SelectObject(dc, old);
}

void FrameInColour(HDC dc, const RECT& rect, int colourIndex)
{
    const HBRUSH brush = GetSysColorBrush(colourIndex);
    // Right and bottom are exclusive: for a rectangle from 0 to 10 the right side fills x 9 alone.
    // The corners are filled twice, harmlessly, in the same colour.
    const RECT sides[] = {
        {rect.left, rect.top, rect.right, rect.top + 1},
        {rect.left, rect.bottom - 1, rect.right, rect.bottom},
        {rect.left, rect.top, rect.left + 1, rect.bottom},
        {rect.right - 1, rect.top, rect.right, rect.bottom},
    };
    for (const RECT& r : sides)
        FillRect(dc, &r, brush);
}

} // namespace platform::detail
