/*
 * Measures, places and paints a window holding one text, all set going by the constructor. It
 * sizes the text, fills Attr and calls Create; SetupWindow adjusts the position to the monitor,
 * and Create shows the window only if the host setting permits. Paint uses the font the text was
 * measured with, so the lines break where the size expects them to.
 */
#include "controls/Popup.h"

#include "hostframework/HostServices.h"
#include "platform/owl/Gadget.h"
#include "platform/win32/System.h"
#include "platform/win32/WindowPos.h"

namespace KVT {

const COLORREF PopupBackground = RGB(255, 255, 225);

namespace {

constexpr int kWrapWidth = 300;
const String kVisibleKey(L"kvt\\application\\visible");

} // namespace

Popup::Popup(const owl::TPoint& point, owl::TWindow* parent, const KVT::String& text)
    : owl::TWindow(parent, nullptr, nullptr), text_(text), font_(std::make_unique<owl::TGadgetWindowFont>()),
      position_(point.x + 2, point.y + 2)
{
    owl::TRect bounds(0, 0, kWrapWidth, 0);
    {
        owl::TScreenDC screen;
        screen.SelectObject(*font_);
        // DT_CALCRECT draws nothing but fits bounds to the wrapped text: the height grows with the
        // lines, and the width shrinks for a short text or grows for a word wider than 300.
        screen.DrawText(text_.c_str(), -1, bounds, DT_CALCRECT | DT_WORDBREAK);
    }
    Attr.Style = WS_POPUP | WS_DISABLED | WS_BORDER;
    Attr.X = position_.x;
    Attr.Y = position_.y;
    Attr.W = bounds.Width() + 5;
    Attr.H = bounds.Height() + 2;
    // All members are set by now. Virtual calls made during construction stop at Popup, so
    // overrides in a derived class would not run.
    Create();
}

Popup::~Popup() = default;

void Popup::SetupWindow()
{
    owl::TWindow::SetupWindow();
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint(position_, MONITOR_DEFAULTTONEAREST), &monitor);
    // Only the right and bottom edges are tested. With a work area ending at 1040, a popup 15 high
    // at y = 1030 would reach 1045, so it moves up to 1030 - 15 - 3 = 1012.
    const int x = std::min<int>(position_.x, monitor.rcWork.right - Attr.W - 10);
    const int y = position_.y + Attr.H > monitor.rcWork.bottom ? position_.y - Attr.H - 3 : position_.y;
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Popup::Create()
{
    if (!owl::TWindow::Create())
        return false;
    if (PopupsAllowed())
        Show(SW_SHOWNOACTIVATE);
    // A popup kept hidden by the setting still counts as created.
    return true;
}

void Popup::Paint(owl::TDC& dc, bool, owl::TRect&)
{
    owl::TRect client = GetClientRect();
    dc.FillSolidRect(client, owl::TColor(PopupBackground));
    dc.SelectObject(*font_);
    dc.SetBkColor(owl::TColor(PopupBackground));
    dc.SetTextColor(owl::TColor(RGB(0, 0, 0)));
    dc.SetTextAlign(0);
    // Moving both sides by 1 insets the text without narrowing the rectangle, which would change
    // the wrapping.
    client.left += 1;
    client.right += 1;
    dc.DrawText(text_.c_str(), -1, client, DT_WORDBREAK);
    dc.RestoreFont();
}

bool PopupsAllowed()
{
    // The settings object lives as long as the host; like the other host caches it is kept without a
    // reference, so nothing is released at module exit, when the host may be gone already.
    static IHostSettings* settings = nullptr;
    if (settings == nullptr) {
        IHostApplication* application = GetHostApplication();
        if (application == nullptr || FAILED(application->GetSettings(&settings)) || settings == nullptr) {
            // Resetting to null makes the next call ask the host again.
            settings = nullptr;
            return true;
        }
        settings->Release();
    }
    VARIANT_BOOL visible = VARIANT_TRUE;
    if (FAILED(settings->GetBool(kVisibleKey.c_str(), VARIANT_TRUE, &visible)))
        return true;
    return visible != VARIANT_FALSE;
}

} // namespace KVT
