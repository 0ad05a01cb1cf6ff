/*
 * Turns scroll notices into changes of the control's position. EvHScroll and EvVScroll both feed
 * Notice, which picks an SB method by scroll code; those that move the bar end in SetPosition. The
 * control itself holds range and position, while the object stores just the two magnitudes, so the
 * page magnitude can be set before the window exists and is applied by SetupWindow.
 */
#include "platform/owl/ScrollBar.h"

#include "platform/win32/System.h"

namespace owl {

// clang-format off
DEFINE_RESPONSE_TABLE1(TScrollBar, TWindow)
    EV_WM_PAINT,
    EV_WM_HSCROLL,
    EV_WM_VSCROLL,
END_RESPONSE_TABLE;
// clang-format on

TScrollBar::TScrollBar(TWindow* parent, int id, int x, int y, int w, int h, bool isHScrollBar, TModule* module)
    : TWindow(parent, nullptr, module)
{
    Attr.Id = id;
    Attr.Style = WS_CHILD | WS_VISIBLE | (isHScrollBar ? SBS_HORZ : SBS_VERT);
    Attr.X = x;
    Attr.Y = y;
    // Only the thickness has a default: a vertical bar made with w = 0 and h = 0 gets the system
    // width but keeps height 0.
    Attr.W = !isHScrollBar && w == 0 ? GetSystemMetrics(SM_CXVSCROLL) : w;
    Attr.H = isHScrollBar && h == 0 ? GetSystemMetrics(SM_CYHSCROLL) : h;
}

LPCWSTR TScrollBar::GetClassName() { return L"SCROLLBAR"; }

// The inherited EvPaint would run BeginPaint and an empty Paint, leaving the bar undrawn.
void TScrollBar::EvPaint() { DefaultProcessing(); }

void TScrollBar::SetupWindow()
{
    TWindow::SetupWindow();
    // The handle exists now, so the page stored earlier can reach the control.
    SetPageMagnitude(pageMagnitude_);
}

void TScrollBar::GetRange(int& min, int& max) const
{
    min = max = 0;
    GetScrollRange(Handle, SB_CTL, &min, &max);
}

void TScrollBar::SetRange(int min, int max, bool redraw) { SetScrollRange(Handle, SB_CTL, min, max, redraw); }

int TScrollBar::GetPosition() const { return GetScrollPos(Handle, SB_CTL); }

void TScrollBar::SetPosition(int position, bool redraw) { SetScrollPos(Handle, SB_CTL, position, redraw); }

int TScrollBar::DeltaPos(int delta)
{
    SetPosition(GetPosition() + delta);
    // Read back because the control may clamp: with range 0 to 100 and page 10, moving from 88 by
    // 10 gives 91, not 98.
    return GetPosition();
}

void TScrollBar::SetPageMagnitude(int magnitude)
{
    pageMagnitude_ = magnitude;
    if (Handle == nullptr)
        return;
    // A negative magnitude goes out as page 0, since the cast to UINT would turn -1 into a huge
    // page.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, static_cast<UINT>(magnitude < 0 ? 0 : magnitude), 0, 0};
    SetScrollInfo(Handle, SB_CTL, &info, TRUE);
}

void TScrollBar::SBLineUp() { DeltaPos(-lineMagnitude_); }
void TScrollBar::SBLineDown() { DeltaPos(lineMagnitude_); }
void TScrollBar::SBPageUp() { DeltaPos(-pageMagnitude_); }
void TScrollBar::SBPageDown() { DeltaPos(pageMagnitude_); }
void TScrollBar::SBThumbPosition(int thumbPos) { SetPosition(thumbPos); }
void TScrollBar::SBThumbTrack(int thumbPos) { SetPosition(thumbPos); }

void TScrollBar::SBTop()
{
    int min = 0;
    int max = 0;
    GetRange(min, max);
    SetPosition(min);
}

void TScrollBar::SBBottom()
{
    int min = 0;
    int max = 0;
    GetRange(min, max);
    SetPosition(max);
}

void TScrollBar::SBEndScroll() {}

void TScrollBar::EvHScroll(UINT scrollCode, UINT thumbPos, HWND) { Notice(scrollCode, thumbPos); }

void TScrollBar::EvVScroll(UINT scrollCode, UINT thumbPos, HWND) { Notice(scrollCode, thumbPos); }

int TScrollBar::TrackPosition(UINT thumbPos) const
{
    // A position of 70000 would arrive in the notice's 16 bits as 4464.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
    return GetScrollInfo(Handle, SB_CTL, &info) ? info.nTrackPos : static_cast<int>(thumbPos);
}

void TScrollBar::Notice(UINT scrollCode, UINT thumbPos)
{
    switch (scrollCode) {
    case SB_LINEUP: SBLineUp(); break;
    case SB_LINEDOWN: SBLineDown(); break;
    case SB_PAGEUP: SBPageUp(); break;
    case SB_PAGEDOWN: SBPageDown(); break;
    case SB_THUMBPOSITION: SBThumbPosition(TrackPosition(thumbPos)); break;
    case SB_THUMBTRACK: SBThumbTrack(TrackPosition(thumbPos)); break;
    case SB_TOP: SBTop(); break;
    case SB_BOTTOM: SBBottom(); break;
    case SB_ENDSCROLL: SBEndScroll(); break;
    default: break;
    }
}

} // namespace owl
