/*
 * Shows a balloon-shaped popup with title, text, icon and close button, whose tail points at an
 * anchor. Create fills the state, makes the window and calls Layout, which computes the rectangles
 * and the window region that Draw and the mouse handling later use. Painting and measuring try the
 * visual theme first and fall back to plain GDI by way of an exception. Thread hooks, shared by
 * the balloons through HookUsers, close a balloon on input or move it with its anchor window.
 * Closing is posted as WM_CLOSE, and WM_NCDESTROY does the final cleanup and may delete the
 * object.
 */
#include "controls/BalloonHelp.h"

#include "controls/UxThemeDLL.h"
#include "controls/WindowsVersion.h"
#include "core/XKVT.h"
#include "platform/gdi/Frame.h"
#include "platform/gdi/Icon.h"
#include "platform/gdi/Region.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/Hook.h"
#include "platform/win32/Shell.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace KVTControls {

using KVTLinkingUtils::UxThemeDLL;

namespace {

constexpr int kCorner = 24;   // corner ellipse of the rounded rectangle
constexpr int kTailBase = 16; // width of the tail where it leaves the edge
constexpr int kIconSize = 16;
// Stem size used when the theme does not report one.
constexpr SIZE kClassicStem{21, 21};

// A theme call that failed, with the text that says which.
void Require(HRESULT result, const wchar_t* what)
{
    // Throwing lets a caller put its theme calls in one try block and the classic drawing in the
    // catch, so a failed call and a missing theme take the same path.
    if (FAILED(result))
        throw XKVT(KVT::String(what));
}

// One hook of a kind for all balloons of the thread.
struct HookUsers {
    int kind;
    // Null until a CBalloonHelp constructor fills it in, so a balloon has to exist before Add
    // installs the hook.
    HOOKPROC proc;
    HHOOK hook = nullptr;
    // Plain pointers, not owned. A balloon must take itself out before it dies, or the hook
    // procedures would call into freed memory.
    std::vector<CBalloonHelp*> users;

    // Adding a balloon twice keeps one entry. The first user installs the hook, and if that
    // failed, the next Add tries again because hook is still null.
    void Add(CBalloonHelp* balloon)
    {
        if (std::find(users.begin(), users.end(), balloon) == users.end())
            users.push_back(balloon);
        if (hook == nullptr)
            hook = SetWindowsHookExW(kind, proc, nullptr, GetCurrentThreadId());
    }
    // The last balloon to leave removes the hook. Removing one that is not listed changes nothing,
    // so the cleanup paths may overlap.
    void Remove(CBalloonHelp* balloon)
    {
        users.erase(std::remove(users.begin(), users.end(), balloon), users.end());
        if (users.empty() && hook != nullptr) {
            UnhookWindowsHookEx(hook);
            hook = nullptr;
        }
    }
};

// Declared ahead because the hook procedures use them before their definitions, which follow
// further down.
HookUsers& MouseUsers();
HookUsers& KeyboardUsers();
HookUsers& AnchorUsers();

// Mixes two colours channel by channel, with weightA parts of a out of total. For channel values 0
// and 255 with weight 1 of 4, the result is 255 * 3 / 4 = 191, rounded down.
COLORREF Blend(COLORREF a, COLORREF b, int weightA, int total)
{
    auto mix = [&](int shift) {
        return (static_cast<int>((a >> shift) & 0xFF) * weightA +
                static_cast<int>((b >> shift) & 0xFF) * (total - weightA)) /
               total;
    };
    return RGB(mix(0), mix(8), mix(16));
}

// The right and bottom edges are outside, so the empty rectangle that Layout stores when there is
// no close button contains no point.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

POINT CentreOf(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

} // namespace

// Runs for mouse messages of this thread and asks each registered balloon whether its options
// close it on this one. Client and non-client variants of a button count the same. The event is
// passed on in either case, so the click still reaches its window.
LRESULT CALLBACK CBalloonHelp::MouseHook(int code, WPARAM wParam, LPARAM lParam)
{
    HookUsers& hooks = MouseUsers();
    // Read before the loop, because closing a balloon can empty the user list, and Remove then
    // sets hook to null.
    const HHOOK self = hooks.hook;
    if (code == HC_ACTION) {
        const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
        // A copy, since closing a balloon can change the list while this loop walks over it.
        const std::vector<CBalloonHelp*> users = hooks.users;
        for (CBalloonHelp* balloon : users) {
            const DWORD o = balloon->options_;
            bool close = false;
            switch (static_cast<UINT>(wParam)) {
            case WM_LBUTTONDOWN:
            case WM_NCLBUTTONDOWN: close = (o & CloseOnLButtonDown) != 0; break;
            case WM_MBUTTONDOWN:
            case WM_NCMBUTTONDOWN: close = (o & CloseOnMButtonDown) != 0; break;
            case WM_RBUTTONDOWN:
            case WM_NCRBUTTONDOWN: close = (o & CloseOnRButtonDown) != 0; break;
            case WM_LBUTTONUP:
            case WM_NCLBUTTONUP: close = (o & CloseOnLButtonUp) != 0; break;
            case WM_MBUTTONUP:
            case WM_NCMBUTTONUP: close = (o & CloseOnMButtonUp) != 0; break;
            case WM_RBUTTONUP:
            case WM_NCRBUTTONUP: close = (o & CloseOnRButtonUp) != 0; break;
            case WM_MOUSEMOVE:
            case WM_NCMOUSEMOVE:
                // Per axis: more than the tolerance either way from where the mouse was at creation.
                close = (o & CloseOnMouseMove) != 0 && info != nullptr &&
                        (std::abs(info->pt.x - balloon->lastCursor_.x) > balloon->tolerance_ ||
                         std::abs(info->pt.y - balloon->lastCursor_.y) > balloon->tolerance_);
                break;
            default: break;
            }
            if (close)
                balloon->Close();
        }
    }
    return CallNextHookEx(self, code, wParam, lParam);
}

LRESULT CALLBACK CBalloonHelp::KeyboardHook(int code, WPARAM wParam, LPARAM lParam)
{
    HookUsers& hooks = KeyboardUsers();
    const HHOOK self = hooks.hook;
    // Bit 31 of lParam is set when a key is released, so only presses close a balloon.
    if (code == HC_ACTION && (static_cast<DWORD>(lParam) & 0x80000000u) == 0) {
        const std::vector<CBalloonHelp*> users = hooks.users;
        for (CBalloonHelp* balloon : users)
            if ((balloon->options_ & CloseOnKeypress) != 0)
                balloon->Close();
    }
    return CallNextHookEx(self, code, wParam, lParam);
}

LRESULT CALLBACK CBalloonHelp::AnchorHook(int code, WPARAM wParam, LPARAM lParam)
{
    HookUsers& hooks = AnchorUsers();
    const HHOOK self = hooks.hook;
    const auto* info = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    // This kind of hook is called after the window has processed the message, so CentreOf already
    // sees the new position.
    if (code == HC_ACTION && info != nullptr && info->message == WM_MOVE) {
        const std::vector<CBalloonHelp*> users = hooks.users;
        for (CBalloonHelp* balloon : users) {
            // Layout moves the balloon with SetWindowPos, which sends messages that come back
            // through this same hook. The flag stops a balloon from being laid out again while its
            // own layout is running.
            if (balloon->inAnchorHook_ || info->hwnd != balloon->anchorWindow_ || !IsWindow(balloon->anchorWindow_))
                continue;
            balloon->inAnchorHook_ = true;
            const POINT centre = CentreOf(balloon->anchorWindow_);
            // Skips the layout when the centre has not changed since the last one.
            if (centre.x != balloon->anchor_.x || centre.y != balloon->anchor_.y) {
                balloon->anchor_ = centre;
                balloon->Layout();
            }
            balloon->inAnchorHook_ = false;
        }
    }
    return CallNextHookEx(self, code, wParam, lParam);
}

namespace {

HookUsers& MouseUsers()
{
    static HookUsers users{WH_MOUSE, nullptr, nullptr, {}};
    return users;
}
HookUsers& KeyboardUsers()
{
    static HookUsers users{WH_KEYBOARD, nullptr, nullptr, {}};
    return users;
}
HookUsers& AnchorUsers()
{
    static HookUsers users{WH_CALLWNDPROCRET, nullptr, nullptr, {}};
    return users;
}

} // namespace

CBalloonHelp::CBalloonHelp() : textColour_(GetSysColor(COLOR_INFOTEXT)), backColour_(GetSysColor(COLOR_INFOBK))
{
    // Written again by each constructor with the same values. It has to happen before an Add,
    // which passes proc to SetWindowsHookExW.
    MouseUsers().proc = &CBalloonHelp::MouseHook;
    KeyboardUsers().proc = &CBalloonHelp::KeyboardHook;
    AnchorUsers().proc = &CBalloonHelp::AnchorHook;
}

CBalloonHelp::~CBalloonHelp()
{
    if (window_ != nullptr) {
        // Gone with the object: the window may not delete it again.
        options_ &= ~DeleteThisOnClose;
        DestroyWindow(window_);
    }
    // With no window left, WM_DESTROY has already done this, and the repeated removal has no
    // effect.
    RemoveHooks();
    AnchorUsers().Remove(this);
    if (icons_ != nullptr)
        ImageList_Destroy(icons_);
    CloseTheme();
    if (region_ != nullptr)
        DeleteObject(region_);
    if (contentFont_ != nullptr)
        DeleteObject(contentFont_);
    if (titleFont_ != nullptr)
        DeleteObject(titleFont_);
}

// Covers the input hooks only. The anchor hook is dropped separately, in the destructor, on
// WM_NCDESTROY and when SetAnchor gets no valid window.
void CBalloonHelp::RemoveHooks()
{
    MouseUsers().Remove(this);
    KeyboardUsers().Remove(this);
}

// Points the balloon at the centre of the window and follows it from then on. With a null or dead
// window the last anchor point stays and the following stops. The balloon is not moved here; the
// caller has to run Layout, as Create does.
void CBalloonHelp::SetAnchor(HWND window)
{
    anchorWindow_ = window;
    if (window != nullptr && IsWindow(window)) {
        anchor_ = CentreOf(window);
        AnchorUsers().Add(this);
    } else {
        AnchorUsers().Remove(this);
    }
}

void CBalloonHelp::SetWarningIcon()
{
    const auto icon = static_cast<HICON>(LoadImageW(nullptr, IDI_EXCLAMATION, IMAGE_ICON, kIconSize, kIconSize, 0));
    if (icon == nullptr)
        return;
    // Drawn large on the background colour, then reduced with averaging for smooth edges.
    HDC screen = GetDC(nullptr);
    HDC big = CreateCompatibleDC(screen);
    HDC small = CreateCompatibleDC(screen);
    HBITMAP bigBitmap = CreateCompatibleBitmap(screen, 2 * kIconSize, 2 * kIconSize);
    HBITMAP smallBitmap = CreateCompatibleBitmap(screen, kIconSize, kIconSize);
    HGDIOBJ oldBig = SelectObject(big, bigBitmap);
    HGDIOBJ oldSmall = SelectObject(small, smallBitmap);
    HBRUSH back = CreateSolidBrush(backColour_);
    const RECT all{0, 0, 2 * kIconSize, 2 * kIconSize};
    FillRect(big, &all, back);
    DeleteObject(back);
    DrawIconEx(big, 0, 0, icon, 2 * kIconSize, 2 * kIconSize, 0, nullptr, DI_NORMAL);
    SetStretchBltMode(small, HALFTONE);
    StretchBlt(small, 0, 0, kIconSize, kIconSize, big, 0, 0, 2 * kIconSize, 2 * kIconSize, SRCCOPY);
    // A bitmap still selected into a DC cannot be deleted, and the image list needs it deselected
    // too, so the old objects go back first.
    SelectObject(big, oldBig);
    SelectObject(small, oldSmall);
    DeleteDC(big);
    DeleteDC(small);
    ReleaseDC(nullptr, screen);
    DeleteObject(bigBitmap);
    DestroyIcon(icon);
    // The background colour doubles as the mask: untouched pixels become transparent, while
    // blended edge pixels differ from it and stay. The image list takes its own copy, so the
    // bitmap is deleted afterwards.
    SetIconImage(smallBitmap, backColour_);
    DeleteObject(smallBitmap);
}

// Replaces the previous image list and leaves the bitmap with the caller. Pixels of the mask
// colour become transparent. A null bitmap leaves an empty list.
void CBalloonHelp::SetIconImage(HBITMAP bitmap, COLORREF mask)
{
    if (icons_ != nullptr)
        ImageList_Destroy(icons_);
    icons_ = ImageList_Create(kIconSize, kIconSize, ILC_COLOR24 | ILC_MASK, 1, 1);
    if (icons_ != nullptr && bitmap != nullptr)
        ImageList_AddMasked(icons_, bitmap, mask);
    // The icon takes part in the header's size, so a live window has to be measured again.
    if (window_ != nullptr)
        Layout();
}

void CBalloonHelp::MakeFonts()
{
    if (contentFont_ == nullptr || titleFont_ == nullptr) {
        LOGFONTW font{};
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
        if (contentFont_ == nullptr)
            contentFont_ = CreateFontIndirectW(&font);
        // The weight changes after the content font has been made, so the title gets the bold
        // variant of the same font.
        font.lfWeight = FW_BOLD;
        if (titleFont_ == nullptr)
            titleFont_ = CreateFontIndirectW(&font);
    }
}

// An open theme handle alone is not enough: the Windows version and the application's theming
// state are checked again at each call, so the classic look takes over once theming is off.
bool CBalloonHelp::Themed() const
{
    return theme_ != nullptr && KVT::IsThemedWindowsVersion() && UxThemeDLL::IsAppThemed() && KVT::IsNT6OrLater();
}

void CBalloonHelp::CloseTheme()
{
    if (theme_ != nullptr)
        UxThemeDLL::CloseThemeData(theme_);
    // Cleared so that a second call, such as the destructor's after WM_NCDESTROY, does not close
    // the handle twice.
    theme_ = nullptr;
}

// Drops the old handle before asking for a new one. On each failing path theme_ ends up null,
// which Themed reads as the classic look, so the caller needs no error handling.
void CBalloonHelp::RenewTheme()
{
    CloseTheme();
    try {
        if (!KVT::IsThemedWindowsVersion() || !UxThemeDLL::IsAppThemed())
            return;
        theme_ = UxThemeDLL::OpenThemeData(window_, L"TOOLTIP");
        if (theme_ == nullptr)
            throw XKVT(KVT::String(L"Could not open theme data for the given class: TOOLTIP."));
    } catch (const XKVT&) {
        theme_ = nullptr; // the classic look
    }
}

// Starts the balloon afresh: text, options, layout and link are overwritten, so earlier settings
// do not carry over. An existing window is reused and just gets the new title. Returns false if
// the class or the window cannot be made.
bool CBalloonHelp::Create(const wchar_t* content, HWND anchor, const wchar_t* title)
{
    content_ = content != nullptr ? content : L"";
    title_ = title != nullptr ? title : L"";
    options_ = CreateOptions;
    layout_ = CreateLayout;
    link_.clear();
    timeout_ = 0;
    MakeFonts();
    // Registered once per process. The result is kept as well, so after a failure later calls
    // return false without another attempt.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &CBalloonHelp::WindowProc;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = ClassName();
        return RegisterClassW(&wc) != 0;
    }();
    if (!registered)
        return false;
    if (window_ == nullptr) {
        const DWORD ex = WS_EX_TOOLWINDOW | ((options_ & ShowTopmost) != 0 ? WS_EX_TOPMOST : 0);
        // The object travels as the creation parameter, and WindowProc picks it up on WM_NCCREATE.
        // The 10 x 10 size is provisional, as Layout sets the real one, and the window stays
        // hidden until Show.
        window_ =
            CreateWindowExW(ex, ClassName(), title_.c_str(), WS_POPUP, 0, 0, 10, 10, anchor, nullptr, nullptr, this);
        if (window_ == nullptr)
            return false;
    } else {
        SetWindowTextW(window_, title_.c_str());
    }
    // Theme and anchor have to be in place before Layout, which measures with the one and
    // positions by the other.
    RenewTheme();
    SetAnchor(anchor);
    Layout();
    // The reference point for closing on mouse movement, taken before the mouse hook can report a
    // move.
    GetCursorPos(&lastCursor_);
    if ((options_ & MouseOptions) != 0)
        MouseUsers().Add(this);
    if ((options_ & CloseOnKeypress) != 0)
        KeyboardUsers().Add(this);
    if (timeout_ != 0)
        SetTimer(window_, TimeoutTimer, timeout_, nullptr);
    // With DelayCreate the window is ready but hidden, and the caller has to call Show.
    if ((options_ & DelayCreate) == 0)
        Show();
    return true;
}

namespace {

bool TooltipFades()
{
    // Both values start as FALSE, so a failed query means no fading. The two system settings must
    // both be on.
    BOOL animation = FALSE;
    BOOL fade = FALSE;
    SystemParametersInfoW(SPI_GETTOOLTIPANIMATION, 0, &animation, 0);
    SystemParametersInfoW(SPI_GETTOOLTIPFADE, 0, &fade, 0);
    return animation != FALSE && fade != FALSE;
}

} // namespace

// A successful AnimateWindow has already made the window visible. If fading is off or fails, the
// window is shown at once, without activation, so the keyboard focus stays where it was.
void CBalloonHelp::Show()
{
    if (window_ == nullptr)
        return;
    if ((options_ & DisableFadeIn) == 0 && TooltipFades() && AnimateWindow(window_, FadeTime, AW_BLEND) != FALSE)
        return;
    ShowWindow(window_, SW_SHOWNOACTIVATE);
}

void CBalloonHelp::Close()
{
    if (window_ == nullptr || closing_)
        return;
    // Further calls during the fade or before WM_CLOSE arrives return early. The flag is cleared
    // on WM_NCDESTROY, so the object can open a window again.
    closing_ = true;
    if ((options_ & DisableFadeOut) == 0 && TooltipFades())
        AnimateWindow(window_, FadeTime, AW_HIDE | AW_BLEND);
    // Posted rather than destroyed here, because Close is called from the hooks and from Handle.
    // Destroying the window may delete the object, which must not happen while its methods are
    // still running.
    PostMessageW(window_, WM_CLOSE, 0, 0);
}

// The work area of the monitor nearest the anchor, or the primary work area if that query fails.
// It is kept after the first call, so later calls do not look at the anchor again while
// screenKnown_ is set.
RECT CBalloonHelp::ScreenRect()
{
    if (!screenKnown_) {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (GetMonitorInfoW(MonitorFromPoint(anchor_, MONITOR_DEFAULTTONEAREST), &info) != FALSE)
            screen_ = info.rcWork;
        else
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen_, 0);
        screenKnown_ = true;
    }
    return screen_;
}

// Numbers the quarters of the work area: 0 upper right, 1 upper left, 2 lower left, 3 lower right.
// With an area of 1920 x 1040 the centre is (960, 520), so an anchor at (1500, 100) gives 0 and
// one at (100, 900) gives 2. The centre itself counts as lower right.
int CBalloonHelp::Quadrant() const
{
    const RECT s = const_cast<CBalloonHelp*>(this)->ScreenRect();
    const POINT centre{(s.left + s.right) / 2, (s.top + s.bottom) / 2};
    const bool upper = anchor_.y < centre.y;
    const bool right = anchor_.x >= centre.x;
    return upper ? (right ? 0 : 1) : (right ? 3 : 2);
}

SIZE CBalloonHelp::MeasureText(HDC dc, const std::wstring& text, HFONT font, UINT format, int width, int part)
{
    if (text.empty())
        return SIZE{0, 0};
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, width, 0};
    try {
        if (!Themed())
            throw XKVT(KVT::String(L"Error calling UxThemeDLL::GetThemeTextExtent()."));
        const RECT bounding{0, 0, width, 0};
        Require(UxThemeDLL::GetThemeTextExtent(theme_, dc, part, 1, text.c_str(), format, &bounding, &r),
                L"Error calling UxThemeDLL::GetThemeTextExtent().");
    } catch (const XKVT&) {
        // Reset, because the failed theme call may have written to r, and DT_CALCRECT takes its
        // wrapping width from it.
        r = RECT{0, 0, width, 0};
        ::DrawTextW(dc, text.c_str(), -1, &r, format | DT_CALCRECT);
    }
    SelectObject(dc, old);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Measures the parts, derives the window size, places the window so that the tail tip meets the
// anchor, and stores the rectangles in window coordinates. Runs again when the anchor window moves
// or the icon changes.
void CBalloonHelp::Layout()
{
    if (window_ == nullptr)
        return;
    MakeFonts();
    const RECT screen = ScreenRect();
    HDC dc = GetDC(window_);
    // The close button's size is the theme's where it can be read.
    closeSize_ = SIZE{14, 14};
    try {
        if (!Themed())
            throw XKVT(KVT::String(L"Error calling UxThemeDLL::GetThemePartSize()."));
        SIZE size{};
        Require(UxThemeDLL::GetThemePartSize(theme_, dc, TTP_CLOSE, 1, nullptr, TS_TRUE, &size),
                L"Error calling UxThemeDLL::GetThemePartSize().");
        closeSize_ = size;
    } catch (const XKVT&) {}
    const bool close = (options_ & ShowCloseButton) != 0;
    const SIZE icon = icons_ != nullptr ? SIZE{kIconSize, kIconSize} : SIZE{0, 0};
    const SIZE title = MeasureText(dc, title_, titleFont_, DT_SINGLELINE | DT_NOPREFIX, 32767, TTP_BALLOON);
    // The content wraps at half the width of the work area, which limits how wide a long text can
    // make the balloon.
    const int contentWidth = (screen.right - screen.left) / 2;
    const SIZE content = MeasureText(dc, content_, contentFont_, DT_WORDBREAK | DT_NOPREFIX, contentWidth, TTP_BALLOON);
    ReleaseDC(window_, dc);

    // Icon and close button sit side by side, and a title adds a gap of 8. A 16-pixel icon, a
    // 14-pixel button and a title of 100 give 138.
    int headerWidth = icon.cx + (close ? closeSize_.cx : 0);
    if (!title_.empty())
        headerWidth += 8 + title.cx;
    const int headerHeight = std::max({icon.cy, close ? closeSize_.cy : 0, title.cy});
    const int w = std::max(headerWidth, static_cast<int>(content.cx)) + 2 * Margin;
    // The three margins lie above the header, between header and content, and below the content.
    // The rectangles computed further down must add up to the same height.
    const int h = headerHeight + content.cy + Margin + 2 * Margin + TailHeight;

    // The tail leaves the edge nearer the anchor in the quarter of the width on the anchor's side.
    const int q = Quadrant();
    const bool top = q == 0 || q == 1;
    const bool right = q == 0 || q == 3;
    const int baseLeft = right ? w * 3 / 4 - kTailBase / 2 : w / 4 - kTailBase / 2;
    // The outer corner of the tail's base is put at the anchor's x. For w = 200 on the right side,
    // baseLeft is 150 - 8 = 142, so the window starts 158 pixels left of the anchor.
    int x = anchor_.x - (right ? baseLeft + kTailBase : baseLeft);
    int y = top ? anchor_.y : anchor_.y - h;
    // Keeps the balloon inside the work area. The inner max matters when it is wider than the
    // area: std::clamp needs its upper bound not below the lower one, and the left edge then wins.
    const int shiftedX = std::clamp(x, static_cast<int>(screen.left),
                                    std::max(static_cast<int>(screen.left), static_cast<int>(screen.right) - w));
    const int shiftedY = std::clamp(y, static_cast<int>(screen.top),
                                    std::max(static_cast<int>(screen.top), static_cast<int>(screen.bottom) - h));
    const int dx = shiftedX - x;
    x = shiftedX;
    y = shiftedY;
    const int edge = top ? TailHeight : h - TailHeight;
    // With KeepTailInPlace the base moves against the shift and keeps its place on the screen: a
    // shift of -20 turns 142 into 162. The clamp keeps it clear of the rounded corners, 12 to 172
    // for w = 200. Otherwise the base keeps its place in the balloon and only the tip follows the
    // anchor.
    const int base = (options_ & KeepTailInPlace) != 0
                         ? std::clamp(baseLeft - dx, kCorner / 2, std::max(kCorner / 2, w - kCorner / 2 - kTailBase))
                         : baseLeft;
    tail_[0] = POINT{anchor_.x - x, anchor_.y - y};
    tail_[1] = POINT{base, edge};
    tail_[2] = POINT{base + kTailBase, edge};
    body_ = top ? RECT{0, TailHeight, w, h} : RECT{0, 0, w, h - TailHeight};
    const RECT inner{body_.left + Margin, body_.top + Margin, body_.right - Margin, body_.bottom - Margin};
    header_ = RECT{inner.left, inner.top, inner.right, inner.top + headerHeight};
    contentRect_ = RECT{inner.left, header_.bottom + Margin, inner.right, header_.bottom + Margin + content.cy};
    const bool closeRight = (layout_ & 0x2000) != 0;
    closeRect_ =
        close ? (closeRight ? RECT{inner.right - closeSize_.cx, inner.top, inner.right, inner.top + closeSize_.cy}
                            : RECT{inner.left, inner.top, inner.left + closeSize_.cx, inner.top + closeSize_.cy})
              : RECT{0, 0, 0, 0};

    SetWindowPos(window_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);

    HRGN shape = CreateRoundRectRgn(body_.left, body_.top, body_.right + 1, body_.bottom + 1, kCorner, kCorner);
    HRGN tail = CreatePolygonRgn(tail_, 3, ALTERNATE);
    CombineRgn(shape, shape, tail, RGN_OR);
    DeleteObject(tail);
    // An unchanged outline needs no new window region. The window does not take shape over on this
    // path, so it is deleted here.
    if (region_ != nullptr && EqualRgn(region_, shape) != FALSE) {
        DeleteObject(shape);
        return;
    }
    if (region_ == nullptr)
        region_ = CreateRectRgn(0, 0, 0, 0);
    // A copy of our own, because shape passes to the system in the next call and DrawBackground
    // still needs the outline for its frame.
    CombineRgn(region_, shape, nullptr, RGN_COPY);
    SetWindowRgn(window_, shape, TRUE); // the window owns shape now
}

void CBalloonHelp::DrawBackground(HDC dc, bool themed)
{
    try {
        if (!themed)
            throw XKVT(KVT::String(L"Error calling UxThemeDLL::DrawThemeBackground()."));
        const int q = Quadrant();
        static constexpr int kStemState[4] = {2, 1, 4, 3}; // up for the upper quadrants
        Require(UxThemeDLL::DrawThemeBackground(theme_, dc, TTP_BALLOON, 1, &body_),
                L"Error calling UxThemeDLL::DrawThemeBackground().");
        SIZE stem = kClassicStem;
        // A missing stem size alone does not give up the themed look; the fixed size stands in for
        // it.
        if (FAILED(UxThemeDLL::GetThemePartSize(theme_, dc, TTP_BALLOONSTEM, kStemState[q], nullptr, TS_TRUE, &stem)))
            stem = kClassicStem;
        const int left = std::min({tail_[0].x, tail_[1].x, tail_[2].x});
        const bool top = q < 2;
        // The stem overlaps the body by one pixel, at the top or at the bottom, so no gap shows
        // where they meet.
        const RECT stemRect{left, top ? 0 : body_.bottom - 1, left + stem.cx,
                            top ? TailHeight + 1 : body_.bottom - 1 + TailHeight};
        Require(UxThemeDLL::DrawThemeBackground(theme_, dc, TTP_BALLOONSTEM, kStemState[q], &stemRect),
                L"Error calling UxThemeDLL::DrawThemeBackground().");
    } catch (const XKVT&) {
        // Fills the whole client area, so anything the theme drew before it failed is covered.
        RECT all{};
        GetClientRect(window_, &all);
        HBRUSH back = CreateSolidBrush(backColour_);
        FillRect(dc, &all, back);
        DeleteObject(back);
        if (region_ != nullptr) {
            if ((options_ & ShowInnerShadow) != 0) {
                // Two 2-pixel bands inside the frame, blended from the background towards the text colour.
                for (int band = 1; band >= 0; --band) {
                    // The wider band comes first: 5 pixels with a quarter of the text colour, then
                    // 3 pixels with half of it on top. After the 1-pixel frame below, two pixels
                    // of each shade remain visible.
                    HBRUSH shade = CreateSolidBrush(Blend(textColour_, backColour_, 2 - band, 4));
                    FrameRgn(dc, region_, shade, 3 + 2 * band, 3 + 2 * band);
                    DeleteObject(shade);
                }
            }
            HBRUSH ink = CreateSolidBrush(textColour_);
            FrameRgn(dc, region_, ink, 1, 1);
            DeleteObject(ink);
        }
    }
}

// closeState_ is 1 at rest, 2 under the mouse and 3 when pressed, and goes to the theme as the
// part's state. The classic button distinguishes only the pressed state.
void CBalloonHelp::DrawCloseButton(HDC dc, bool themed)
{
    if ((options_ & ShowCloseButton) == 0)
        return;
    try {
        if (!themed)
            throw XKVT(KVT::String(L"Error calling UxThemeDLL::DrawThemeBackground()."));
        Require(UxThemeDLL::DrawThemeBackground(theme_, dc, TTP_CLOSE, closeState_, &closeRect_),
                L"Error calling UxThemeDLL::DrawThemeBackground().");
    } catch (const XKVT&) {
        RECT r = closeRect_;
        DrawFrameControl(dc, &r, DFC_CAPTION, DFCS_CAPTIONCLOSE | DFCS_FLAT | (closeState_ == 3 ? DFCS_PUSHED : 0));
    }
}

void CBalloonHelp::PaintText(HDC dc, const std::wstring& text, HFONT font, RECT rect, UINT format, bool themed)
{
    if (text.empty())
        return;
    HGDIOBJ old = SelectObject(dc, font);
    try {
        if (!themed)
            throw XKVT(KVT::String(L"Error calling UxThemeDLL::DrawThemeText()."));
        Require(UxThemeDLL::DrawThemeText(theme_, dc, TTP_BALLOON, 1, text.c_str(), format, &rect),
                L"Error calling UxThemeDLL::DrawThemeText().");
    } catch (const XKVT&) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, textColour_);
        ::DrawTextW(dc, text.c_str(), -1, &rect, format);
    }
    SelectObject(dc, old);
}

void CBalloonHelp::Draw(HDC target)
{
    RECT all{};
    GetClientRect(window_, &all);
    // Asked once and handed down, so that the parts agree on the look even if theming changes
    // while painting.
    const bool themed = Themed();
    // Classic painting goes through an off-screen bitmap; the themed parts draw straight on.
    HDC dc = target;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    if (!themed) {
        dc = CreateCompatibleDC(target);
        bitmap = CreateCompatibleBitmap(target, all.right, all.bottom);
        oldBitmap = SelectObject(dc, bitmap);
    }
    DrawBackground(dc, themed);
    const bool iconLeft = (layout_ & 0x1) != 0;
    const bool closeRight = (layout_ & 0x2000) != 0;
    RECT titleRect = header_;
    if (icons_ != nullptr) {
        // If the close button is on the icon's side, the icon moves inwards by the button's width.
        // With the header at 8 and a 14-pixel button on the left, the icon starts at 22 and the
        // title at 22 + 16 + 8 = 46.
        const int iconX =
            iconLeft
                ? header_.left + ((options_ & ShowCloseButton) != 0 && !closeRight ? closeSize_.cx : 0)
                : header_.right - kIconSize - ((options_ & ShowCloseButton) != 0 && closeRight ? closeSize_.cx : 0);
        ImageList_Draw(icons_, 0, dc, iconX, header_.top, ILD_NORMAL);
        if (iconLeft)
            titleRect.left = iconX + kIconSize + 8;
        else
            titleRect.right = iconX - 8;
    }
    if ((options_ & ShowCloseButton) != 0) {
        // Narrows the title further only where the button reaches past what the icon has already
        // taken.
        if (closeRight)
            titleRect.right = std::min(titleRect.right, closeRect_.left);
        else
            titleRect.left = std::max(titleRect.left, closeRect_.right + 8);
    }
    // Indexed by two-bit fields of layout_, bits 9 and 10 for the title, 5 and 6 for the content.
    // The value 0x400 shifted by 9 gives 2, so the title is right-aligned. The fourth entry keeps
    // the index in range.
    static constexpr UINT kAlign[4] = {DT_LEFT, DT_CENTER, DT_RIGHT, DT_LEFT};
    PaintText(dc, title_, titleFont_, titleRect, kAlign[(layout_ >> 9) & 3] | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
              themed);
    PaintText(dc, content_, contentFont_, contentRect_, kAlign[(layout_ >> 5) & 3] | DT_WORDBREAK | DT_NOPREFIX,
              themed);
    DrawCloseButton(dc, themed);
    if (!themed) {
        BitBlt(target, 0, 0, all.right, all.bottom, dc, 0, 0, SRCCOPY);
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
}

LRESULT CALLBACK CBalloonHelp::WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<CBalloonHelp*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        // Set this early because CreateWindowExW sends more messages before it returns, and Handle
        // works with window_.
        self->window_ = window;
    }
    auto* self = reinterpret_cast<CBalloonHelp*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // True for messages that arrive before WM_NCCREATE, and for those after WM_NCDESTROY has
    // cleared the pointer.
    if (self == nullptr)
        return DefWindowProcW(window, msg, wParam, lParam);
    return self->Handle(msg, wParam, lParam);
}

LRESULT CBalloonHelp::Handle(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const HWND window = window_;
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(window, &ps);
        Draw(dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_PRINT:
    case WM_PRINTCLIENT: Draw(reinterpret_cast<HDC>(wParam)); return 0;
    // Reported as done, since Draw paints the background itself; erasing first would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_MOUSEMOVE: {
        // The casts keep the sign. During capture the mouse may be left of or above the window,
        // where x = -5 would otherwise read as 65531.
        const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        // Acts only on entering the button from the rest state. If the press began on the button,
        // returning to it shows it pressed again. The timer then watches for the mouse leaving.
        if ((options_ & ShowCloseButton) != 0 && Inside(closeRect_, p) && closeState_ == 1) {
            closeState_ = captured_ ? 3 : 2;
            SetTimer(window, CloseButtonTimer, 100, nullptr);
            InvalidateRect(window, &closeRect_, FALSE);
        }
        return 0;
    }
    case WM_LBUTTONDOWN: {
        const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if ((options_ & ShowCloseButton) != 0 && Inside(closeRect_, p)) {
            // With the capture the release arrives here even outside the window, so a press can be
            // abandoned by moving off the button.
            SetCapture(window);
            captured_ = true;
            closeState_ = 3;
            InvalidateRect(window, &closeRect_, FALSE);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (captured_) {
            captured_ = false;
            ReleaseCapture();
            if (Inside(closeRect_, p))
                Close();
        } else if (!link_.empty()) {
            // Close leaves the destruction to a posted message, so link_ can still be read in the
            // next line.
            Close();
            ShellExecuteW(nullptr, nullptr, link_.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        }
        return 0;
    }
    case WM_TIMER:
        if (wParam == TimeoutTimer) {
            KillTimer(window, TimeoutTimer);
            Close();
        } else if (wParam == CloseButtonTimer) {
            POINT p{};
            GetCursorPos(&p);
            ScreenToClient(window, &p);
            // Polled because no WM_MOUSEMOVE arrives once the mouse is outside the window. The
            // timer stops itself after resetting the button.
            if (!Inside(closeRect_, p)) {
                closeState_ = 1;
                KillTimer(window, CloseButtonTimer);
                InvalidateRect(window, &closeRect_, FALSE);
            }
        }
        return 0;
    case WM_ACTIVATEAPP:
        if (wParam == FALSE && (options_ & CloseOnDeactivate) != 0)
            Close();
        return 0;
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
        // The old handle belongs to the previous theme, so it is reopened before the repaint.
        RenewTheme();
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_DESTROY:
        RemoveHooks();
        KillTimer(window, TimeoutTimer);
        KillTimer(window, CloseButtonTimer);
        return 0;
    // The last message of the window. The stored pointer and window_ are cleared first, so later
    // messages bypass the object and its destructor does not destroy the window again. The
    // deletion comes last because no member may be touched after it.
    case WM_NCDESTROY: {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        window_ = nullptr;
        closing_ = false;
        AnchorUsers().Remove(this);
        CloseTheme();
        if ((options_ & DeleteThisOnClose) != 0)
            delete this;
        return 0;
    }
    default: return DefWindowProcW(window, msg, wParam, lParam);
    }
}

} // namespace KVTControls
