// What the standard control classes share: their registration, the font every control keeps
// (WM_SETFONT, WM_GETFONT), painting through BeginPaint, notices to the parent and the flat look's
// colours. Private to the platform layer.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/win32/Paint.h"
#include "platform/win32/System.h"
#include "platform/win32/WindowInternal.h"
#include "platform/win32/WindowPos.h"

#include <string>

namespace platform::detail {

// Registration, in the order RegisterSystemClasses calls them.
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();
void RegisterComboBoxClass();
void RegisterTooltipClass();

// Every control's state starts with its font (null: the stock GUI font).
struct FontedState : ControlState {
    HFONT font = nullptr;
};

// WM_NCCREATE of a control: its state, then the default (which keeps the window text).
template <class State>
LRESULT CreateControl(HWND window, LPARAM create)
{
    CreateState<State>(window);
    return DefWindowProcW(window, WM_NCCREATE, 0, create);
}

// The font a control draws with.
inline HFONT FontOf(const FontedState& s)
{
    return s.font != nullptr ? s.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}
// WM_SETFONT: keeps the font, repaints when asked.
inline LRESULT SetFont(HWND window, FontedState& s, HFONT font, bool redraw)
{
    s.font = font;
    if (redraw)
        InvalidateRect(window, nullptr, TRUE);
    return 0;
}

// WM_PAINT: paint(dc) between BeginPaint and EndPaint.
template <class Paint>
LRESULT PaintWith(HWND window, Paint paint)
{
    PAINTSTRUCT ps{};
    if (HDC dc = BeginPaint(window, &ps)) {
        paint(dc);
        EndPaint(window, &ps);
    }
    return 0;
}

// The whole control is painted again (background included) with the next paint pass.
inline void Redraw(HWND window) { InvalidateRect(window, nullptr, TRUE); }

// WM_SETTEXT of a control that shows its text: the default keeps it, then the control repaints.
inline LRESULT SetTextAndRedraw(HWND window, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProcW(window, WM_SETTEXT, wParam, lParam);
    Redraw(window);
    return result;
}

// WM_COMMAND to the parent with the control's id and the notice code; the parent's answer.
inline LRESULT NotifyParent(HWND control, WORD code)
{
    return SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
                        reinterpret_cast<LPARAM>(control));
}

inline DWORD StyleOf(HWND window)
{
    const Window* w = LookupWindow(window);
    return w != nullptr ? w->style : 0;
}

// The window text as DefWindowProcW keeps it.
inline std::wstring TextOf(HWND window)
{
    const Window* w = LookupWindow(window);
    return w != nullptr ? w->text : std::wstring();
}

// The cell height of a font on the screen.
int FontCellHeight(HFONT font);
// The width of text in a font on the screen.
int TextWidth(HFONT font, const std::wstring& text);

// Text in the flat look: the button-text colour, grey when disabled, on a transparent background.
void DrawControlText(HDC dc, HFONT font, const std::wstring& text, RECT rect, UINT format, bool enabled);
// A one-pixel frame in a system colour.
void FrameInColour(HDC dc, const RECT& rect, int colourIndex);

// Sent by a combo box to the "Edit" of its field once it is made: the edit passes the keys that work
// the list (the arrows up and down, Page Up, Page Down, F4, Alt+Down, and Enter and Escape while the
// list shows) to its parent.
constexpr UINT kEditBecomesComboField = WM_USER + 0x7E00;

} // namespace platform::detail
