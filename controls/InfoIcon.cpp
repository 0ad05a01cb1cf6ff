/*
 * Turns mouse messages over a small child window into help: balloons directly from moves and
 * clicks, a popup by way of a timer. Moves and clicks both end in StartHover; EvTimer then opens
 * the popup and later closes it, and EvMouseLeave clears the flags so that the next visit can show
 * it again. SetMessage supplies the text for both, and while that text is empty no popup is
 * started.
 */
#include "controls/InfoIcon.h"

#include "controls/BalloonHelp.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/Input.h"

namespace KVTControls {

// clang-format off
DEFINE_RESPONSE_TABLE1(InfoIcon, owl::TWindow)
    EV_WM_MOUSEMOVE,
    EV_WM_LBUTTONDOWN,
    EV_WM_MBUTTONDOWN,
    EV_WM_RBUTTONDOWN,
    EV_WM_MOUSELEAVE,
    EV_WM_TIMER,
END_RESPONSE_TABLE;
// clang-format on

InfoIcon::InfoIcon(owl::TWindow* parent, int x, int y, int options) : owl::TWindow(parent), options_(options)
{
    Attr.Style = WS_CHILD | WS_VISIBLE;
    Attr.X = x;
    Attr.Y = y;
    Attr.W = 16;
    Attr.H = 16;
}

// Destroy is called while the members still exist, so a CleanupWindow reached from it is this
// class's own and can still use popup_.
InfoIcon::~InfoIcon() { Destroy(); }

void InfoIcon::CleanupWindow()
{
    ::KillTimer(GetHandle(), HoverTimer);
    popup_.reset();
    owl::TWindow::CleanupWindow();
}

void InfoIcon::SetMessage(const KVT::String& title, int, bool show, const KVT::String& text)
{
    title_ = title;
    text_ = text;
    if (GetHandle() != nullptr)
        ShowWindow(GetHandle(), show ? SW_SHOW : SW_HIDE);
}

void InfoIcon::ShowBalloon()
{
    auto* balloon = new CBalloonHelp;
    balloon->SetMouseTolerance(3);
    balloon->SetWarningIcon();
    if (!balloon->Create(text_.c_str(), GetHandle(), title_.c_str()))
        delete balloon;
}

void InfoIcon::StartHover()
{
    // Setting a timer id that is already running restarts its interval, so movement keeps putting
    // the popup off until the pointer rests for 50 ms. popupShown_ stays set after the popup times
    // out, so it does not come back before the pointer has left.
    if ((options_ & PopupOnHover) != 0 && !popupShown_ && !text_.IsEmpty())
        ::SetTimer(GetHandle(), HoverTimer, HoverTick, nullptr);
}

void InfoIcon::EvMouseMove(UINT, const owl::TPoint&)
{
    // A leave request is used up by the WM_MOUSELEAVE it produces, so it is made anew on the first
    // move after one. If it fails, the next move tries again.
    if (!tracking_) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetHandle(), 0};
        tracking_ = TrackMouseEvent(&track) != FALSE;
    }
    if ((options_ & BalloonOnMove) != 0) {
        POINT cursor{};
        GetCursorPos(&cursor);
        const long dx = cursor.x - lastBalloon_.x;
        const long dy = cursor.y - lastBalloon_.y;
        // Squares are compared to avoid a root: 3 pixels across give 9, which is not above 9,
        // while 3 across and 1 down give 10 and open a balloon.
        if (dx * dx + dy * dy > BalloonDistance * BalloonDistance) {
            lastBalloon_ = cursor;
            ShowBalloon();
        }
    }
    StartHover();
}

void InfoIcon::Click()
{
    if ((options_ & BalloonOnMove) != 0) {
        GetCursorPos(&lastBalloon_);
        ShowBalloon();
    }
    StartHover();
}

void InfoIcon::EvLButtonDown(UINT, const owl::TPoint&)
{
    Click();
    if (click_)
        click_();
}

void InfoIcon::EvMButtonDown(UINT, const owl::TPoint&) { Click(); }

void InfoIcon::EvRButtonDown(UINT, const owl::TPoint&) { Click(); }

void InfoIcon::EvMouseLeave()
{
    if ((options_ & PopupOnHover) != 0) {
        ::KillTimer(GetHandle(), HoverTimer);
        popup_.reset();
        popupShown_ = false;
    }
    tracking_ = false;
}

void InfoIcon::EvTimer(UINT id)
{
    if (id != HoverTimer || text_.IsEmpty())
        return;
    // Counted from 0, the first tick (50) opens the popup and the 101st (5050) closes it.
    hoverTime_ += static_cast<int>(HoverTick);
    if (hoverTime_ > PopupTime) {
        ::KillTimer(GetHandle(), HoverTimer);
        hoverTime_ = 0;
        popup_.reset();
    } else if ((options_ & PopupOnHover) != 0 && !popupShown_) {
        popupShown_ = true;
        POINT cursor{};
        GetCursorPos(&cursor);
        popup_ =
            std::make_unique<KVT::Popup>(owl::TPoint(cursor.x + PopupOffset.x, cursor.y + PopupOffset.y), this, text_);
    }
}

} // namespace KVTControls
