/*
 * Implements the "Button" window class: push buttons, check boxes, radio buttons, group boxes and
 * owner-drawn buttons. ButtonProc receives the messages and passes them to small handlers that
 * share one ButtonState per window, living from WM_NCCREATE to WM_NCDESTROY. The kind is worked
 * out from the window style at each use, so a changed style takes effect without further
 * bookkeeping. Mouse and space bar both lead to Clicked, which updates the check and then notifies
 * the parent. Handlers that send messages may run foreign code, so state is looked up again after
 * such calls or no longer used.
 */
#include "platform/ctl/Button.h"

#include "platform/ctl/ControlsInternal.h"
#include "platform/win32/DialogCodes.h"
#include "platform/win32/Input.h"
#include "platform/win32/OwnerDraw.h"

using namespace platform::detail;

namespace {

enum class Kind { Push, Check, Radio, Group, Custom, OwnerDraw };

struct ButtonState : FontedState {
    // One of the BST_ check values; SetCheck limits it to what the button's type allows.
    WPARAM check = BST_UNCHECKED;
    bool pushed = false; // the pushed look (mouse or space bar held, BM_SETSTATE)
    bool focused = false;
    // Separate from pushed: while the mouse is held but moved off the button, tracking stays true
    // and pushed turns false.
    bool tracking = false; // the left button went down on the button and is still down
};

DWORD TypeOf(DWORD style) { return style & BS_TYPEMASK; }

Kind KindOf(DWORD style)
{
    switch (TypeOf(style)) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: return Kind::Check;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return Kind::Radio;
    case BS_GROUPBOX: return Kind::Group;
    case BS_OWNERDRAW: return Kind::OwnerDraw;
    // These types get no painting here, yet they take mouse and keyboard input as the other
    // buttons do.
    case 0x0C:
    case 0x0D:
    case 0x0E:
    case 0x0F: return Kind::Custom;
    // Plain and default push buttons land here, along with type values not listed above.
    default: return Kind::Push;
    }
}

// Painting -----------------------------------------------------------------------------------------

UINT TextFormat(DWORD style, UINT horizontalDefault)
{
    UINT format = DT_SINGLELINE | DT_VCENTER;
    // BS_CENTER is the two bits BS_LEFT and BS_RIGHT together, so it serves as the mask as well as
    // a value. With neither bit set, the caller's default applies: centred for push buttons, left
    // for marked ones.
    switch (style & BS_CENTER) {
    case BS_LEFT: format |= DT_LEFT; break;
    case BS_RIGHT: format |= DT_RIGHT; break;
    case BS_CENTER: format |= DT_CENTER; break;
    default: format |= horizontalDefault; break;
    }
    return format;
}

void PaintPush(const ButtonState& s, HDC dc, RECT r, DWORD style, const std::wstring& text, bool enabled)
{
    FillRect(dc, &r, GetSysColorBrush(s.pushed ? COLOR_3DLIGHT : COLOR_BTNFACE));
    const bool isDefault = TypeOf(style) == BS_DEFPUSHBUTTON;
    FrameInColour(dc, r, COLOR_3DDKSHADOW);
    // A default button gets a second frame one pixel inside the first, which makes its border look
    // twice as thick.
    if (isDefault) {
        RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        FrameInColour(dc, inner, COLOR_3DDKSHADOW);
    }
    RECT textRect{r.left + 4, r.top + 2, r.right - 4, r.bottom - 2};
    // Moving all four edges by one pixel shifts the caption down and right without changing the
    // room it has.
    if (s.pushed) {
        ++textRect.left;
        ++textRect.right;
        ++textRect.top;
        ++textRect.bottom;
    }
    DrawControlText(dc, FontOf(s), text, textRect, TextFormat(style, DT_CENTER), enabled);
    if (s.focused) {
        RECT focus{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
        DrawFocusRect(dc, &focus);
    }
}

void PaintRadioMark(HDC dc, RECT box, bool checked, bool enabled)
{
    // A flat round mark: a circle outline of 12 pixels and a dot when checked.
    const HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
    const HBRUSH fill = GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    const HGDIOBJ oldBrush = SelectObject(dc, fill);
    const int cx = (box.left + box.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    POINT ring[16];
    static const int offsets[16][2] = {{0, -6}, {2, -6}, {4, -4}, {6, -2}, {6, 0},  {6, 2},   {4, 4},   {2, 6},
                                       {0, 6},  {-2, 6}, {-4, 4}, {-6, 2}, {-6, 0}, {-6, -2}, {-4, -4}, {-2, -6}};
    // The offsets run clockwise from the top around the centre. In a 13-pixel box starting at 0
    // the centre is 6, so the ring spans 0 to 12.
    for (int i = 0; i < 16; ++i)
        ring[i] = POINT{cx + offsets[i][0], cy + offsets[i][1]};
    Polygon(dc, ring, 16);
    // The old objects go back before the pen is deleted, since a pen still selected into a device
    // context must not be deleted. The brush belongs to the system and is not deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    if (checked) {
        // The right and bottom edges of a rectangle are exclusive, so -2 to +3 makes a dot of 5 by
        // 5 pixels around the centre.
        const RECT dot{cx - 2, cy - 2, cx + 3, cy + 3};
        FillRect(dc, &dot, GetSysColorBrush(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    }
}

void PaintMarked(const ButtonState& s, HDC dc, RECT r, DWORD style, const std::wstring& text, bool enabled, Kind kind)
{
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    constexpr int kMark = 13;
    // Centres the mark vertically: in a button 20 pixels high it starts (20 - 13) / 2 = 3 pixels
    // down and ends at 16.
    RECT box{r.left, r.top + (r.bottom - r.top - kMark) / 2, r.left + kMark, 0};
    box.bottom = box.top + kMark;
    if (kind == Kind::Check) {
        UINT state = DFCS_BUTTONCHECK | DFCS_FLAT;
        if (s.check != BST_UNCHECKED)
            state |= DFCS_CHECKED;
        if (s.pushed)
            state |= DFCS_PUSHED;
        if (!enabled)
            state |= DFCS_INACTIVE;
        DrawFrameControl(dc, &box, DFC_BUTTON, state);
    } else {
        PaintRadioMark(dc, box, s.check == BST_CHECKED, enabled);
    }
    RECT textRect{r.left + kMark + 4, r.top, r.right, r.bottom};
    DrawControlText(dc, FontOf(s), text, textRect, TextFormat(style, DT_LEFT), enabled);
    // The focus rectangle hugs the caption rather than the whole button, so the text is measured
    // first; DT_CALCRECT fills in the extent without drawing.
    if (s.focused && !text.empty()) {
        RECT extent = textRect;
        const HGDIOBJ old = SelectObject(dc, FontOf(s));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent, DT_SINGLELINE | DT_CALCRECT);
        SelectObject(dc, old);
        const int height = extent.bottom - extent.top;
        // A caption wider than its area is limited to that area, which keeps the focus rectangle
        // from growing past it.
        const int width = std::min<int>(extent.right - extent.left, textRect.right - textRect.left);
        int left = textRect.left;
        // The measured extent starts at the left edge whatever the alignment, so the offset is
        // worked out again here: a caption 40 wide centred in an area of 100 starts 30 pixels in.
        if ((style & BS_CENTER) == BS_CENTER)
            left += (textRect.right - textRect.left - width) / 2;
        else if ((style & BS_CENTER) == BS_RIGHT)
            left = textRect.right - width;
        const int top = (r.top + r.bottom - height) / 2;
        RECT focus{left - 1, top, left + width + 1, top + height};
        DrawFocusRect(dc, &focus);
    }
}

void PaintGroup(const ButtonState& s, HDC dc, RECT r, const std::wstring& text, bool enabled)
{
    const HFONT font = FontOf(s);
    const int cell = FontCellHeight(font);
    // The frame starts half a text line down, so that its top edge runs through the middle of the
    // caption.
    RECT frame{r.left, r.top + cell / 2, r.right, r.bottom};
    FrameInColour(dc, frame, COLOR_BTNSHADOW);
    if (text.empty())
        return;
    RECT label{r.left + 6, r.top, r.right - 6, r.top + cell};
    RECT extent = label;
    const HGDIOBJ old = SelectObject(dc, font);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent, DT_SINGLELINE | DT_CALCRECT);
    SelectObject(dc, old);
    // The order is frame, gap, caption: the gap wipes out the frame line behind the text. The
    // caption is drawn 2 pixels to the right of label.left, so a gap of the text width plus 4
    // leaves 2 pixels on either side, unless the label's right edge cuts it short.
    RECT gap{label.left, label.top, std::min(label.right, extent.right + 4), label.bottom};
    FillRect(dc, &gap, GetSysColorBrush(COLOR_BTNFACE));
    label.left += 2;
    DrawControlText(dc, font, text, label, DT_SINGLELINE | DT_LEFT | DT_TOP, enabled);
}

void DrawOwnerButton(HWND window, const ButtonState& s, HDC dc, RECT r, bool enabled)
{
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (s.pushed ? ODS_SELECTED : 0) | (s.focused ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    item.hwndItem = window;
    item.hDC = dc;
    item.rcItem = r;
    // SendMessageW returns after the parent has handled the message, so the item may live on the
    // stack. Pushed and focus changes also arrive as a full redraw, hence the fixed
    // ODA_DRAWENTIRE.
    SendMessageW(GetParent(window), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

void Paint(HWND window, const ButtonState& s, HDC dc)
{
    const DWORD style = StyleOf(window);
    const Kind kind = KindOf(style);
    RECT r{};
    GetClientRect(window, &r);
    const bool enabled = (style & WS_DISABLED) == 0;
    const std::wstring text = TextOf(window);
    switch (kind) {
    case Kind::Push: PaintPush(s, dc, r, style, text, enabled); break;
    case Kind::Check:
    case Kind::Radio: PaintMarked(s, dc, r, style, text, enabled, kind); break;
    case Kind::Group: PaintGroup(s, dc, r, text, enabled); break;
    case Kind::OwnerDraw: DrawOwnerButton(window, s, dc, r, enabled); break;
    case Kind::Custom: break; // the subclass paints
    }
}

// Behaviour ----------------------------------------------------------------------------------------

LRESULT SetCheck(HWND window, ButtonState& s, WPARAM check)
{
    const Kind kind = KindOf(StyleOf(window));
    if (kind != Kind::Check && kind != Kind::Radio)
        return 0;
    const DWORD type = TypeOf(StyleOf(window));
    // Values above the type's highest are lowered to it: 2 on a two-state box becomes BST_CHECKED.
    // Buttons without a check ignore the call and answer 0.
    const WPARAM most = type == BS_3STATE || type == BS_AUTO3STATE ? BST_INDETERMINATE : BST_CHECKED;
    const WPARAM value = std::min(check, most);
    if (value != s.check) {
        s.check = value;
        Redraw(window);
    }
    return 0;
}

LRESULT SetPushed(HWND window, ButtonState& s, bool pushed)
{
    // Redrawing only on a change keeps the stream of mouse moves during a press, and repeated
    // key-downs, from repainting the button each time.
    if (s.pushed != pushed) {
        s.pushed = pushed;
        Redraw(window);
    }
    return 0;
}

LRESULT GetState(const ButtonState& s)
{
    // The check value uses the two lowest bits, and the flags lie above it: checked, pushed and
    // focused give 1 + 4 + 8 = 13.
    return static_cast<LRESULT>(s.check) | (s.pushed ? BST_PUSHED : 0) | (s.focused ? BST_FOCUS : 0);
}

LRESULT SetStyle(HWND window, WPARAM style, bool redraw)
{
    // The button's own style bits are the low 16; the high ones, such as WS_DISABLED and WS_GROUP,
    // must survive a style change.
    const DWORD kept = StyleOf(window) & ~static_cast<DWORD>(0xFFFF);
    SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(kept | (static_cast<DWORD>(style) & 0xFFFF)));
    if (redraw)
        Redraw(window);
    return 0;
}

// The radio buttons of window's group (window excluded): siblings in the order they were made (the
// reverse of the Z order, each new window going on top), from the nearest one with WS_GROUP at or before
// window up to the next one with WS_GROUP, as the dialog's own groups run.
std::vector<HWND> OthersOfGroup(HWND window)
{
    const Window* w = LookupWindow(window);
    if (w == nullptr || w->parent == nullptr)
        return {};
    const std::vector<HWND>& zOrder = SiblingsOf(*w);
    // A copy, turned round into creation order. The messages sent below may run code that alters
    // the sibling list, and iterators into the copy stay valid.
    const std::vector<HWND> siblings(zOrder.rbegin(), zOrder.rend());
    const auto at = std::find(siblings.begin(), siblings.end(), window);
    if (at == siblings.end())
        return {};
    auto first = at;
    // A window that has WS_GROUP itself starts its own group; without any WS_GROUP before it, the
    // group reaches back to the first sibling.
    while (first != siblings.begin() && (StyleOf(*first) & WS_GROUP) == 0)
        --first;
    std::vector<HWND> group;
    for (auto it = first; it != siblings.end(); ++it) {
        // With siblings A (WS_GROUP), B, C (WS_GROUP) and D, a click on B starts at A and stops at
        // C, so A is the one candidate.
        if (it != first && (StyleOf(*it) & WS_GROUP) != 0)
            break;
        // Asking the window for its dialog code, rather than reading its style, also works for
        // siblings of other classes, whose style bits mean something else.
        if (*it != window && (SendMessageW(*it, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0)
            group.push_back(*it);
    }
    return group;
}

// A click: the auto kinds change their check, then the parent hears BN_CLICKED.
void Clicked(HWND window)
{
    ButtonState* s = StateOf<ButtonState>(window);
    if (s == nullptr)
        return;
    switch (TypeOf(StyleOf(window))) {
    case BS_AUTOCHECKBOX: SetCheck(window, *s, s->check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED); break;
    // Steps through unchecked, checked and indeterminate, then back to unchecked: 0, 1, 2, 0.
    case BS_AUTO3STATE: SetCheck(window, *s, (s->check + 1) % 3); break;
    case BS_AUTORADIOBUTTON:
        SetCheck(window, *s, BST_CHECKED);
        for (HWND other : OthersOfGroup(window))
            SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
        break;
    default: break;
    }
    // Comes last because the parent's handler may do anything, even destroy the button; s is not
    // used after it.
    NotifyParent(window, BN_CLICKED);
}

bool Inside(HWND window, LPARAM lParam)
{
    RECT r{};
    GetClientRect(window, &r);
    // The coordinates are read as signed numbers, since a captured mouse can be left of or above
    // the client area.
    return Contains(r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
}

// A press takes the focus (whose handlers may run anything), then the mouse.
LRESULT ButtonDown(HWND window)
{
    if (KindOf(StyleOf(window)) == Kind::Group)
        return 0;
    if (GetFocus() != window)
        SetFocus(window);
    // The state is fetched after SetFocus, not before, and may be gone if a focus handler
    // destroyed the window.
    ButtonState* live = StateOf<ButtonState>(window);
    if (live == nullptr)
        return 0;
    live->tracking = true;
    SetCapture(window);
    return SetPushed(window, *live, true);
}

LRESULT MouseMove(HWND window, ButtonState& s, LPARAM lParam)
{
    // Dragging off the button releases its look and dragging back restores it, as long as the
    // press lasts.
    if (s.tracking)
        SetPushed(window, s, Inside(window, lParam));
    return 0;
}

LRESULT ButtonUp(HWND window, ButtonState& s, LPARAM lParam)
{
    if (!s.tracking)
        return 0;
    s.tracking = false;
    // Decided before the state is reset: SetPushed clears pushed, and ReleaseCapture sends
    // WM_CAPTURECHANGED back to this window, which runs CaptureLost. Letting go outside the button
    // ends the press without a click.
    const bool click = s.pushed && Inside(window, lParam);
    SetPushed(window, s, false);
    if (GetCapture() == window)
        ReleaseCapture();
    if (click)
        Clicked(window);
    return 0;
}

LRESULT CaptureLost(HWND window, ButtonState& s)
{
    // Losing the capture cancels the press: the later button-up finds tracking false and does
    // nothing.
    s.tracking = false;
    return SetPushed(window, s, false);
}

LRESULT Key(HWND window, ButtonState& s, WPARAM key, bool down)
{
    if (key != VK_SPACE || KindOf(StyleOf(window)) == Kind::Group)
        return 0;
    if (down)
        return SetPushed(window, s, true);
    // The click comes on release, and only if the button is still pushed; losing the focus in
    // between clears pushed and so cancels it.
    if (s.pushed) {
        SetPushed(window, s, false);
        Clicked(window);
    }
    return 0;
}

// A disabled button takes no click, as it takes no press from the mouse.
LRESULT Click(HWND window)
{
    // Needed here because the messages below are sent straight to the window, past the point where
    // mouse input to a disabled window is held back.
    if ((StyleOf(window) & WS_DISABLED) != 0)
        return 0;
    RECT r{};
    GetClientRect(window, &r);
    // The client area starts at 0, so half of right and bottom is its centre: 100 by 30 gives (50,
    // 15), which passes the Inside test on release.
    const LPARAM centre = MAKELPARAM(r.right / 2, r.bottom / 2);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    SendMessageW(window, WM_LBUTTONUP, 0, centre);
    return 0;
}

LRESULT Focus(HWND window, ButtonState& s, bool gained)
{
    s.focused = gained;
    // Ends a press begun with the space bar, whose key-up would go elsewhere. A mouse press is
    // left alone, as the capture governs it. Setting the field directly is enough because the
    // redraw follows anyway.
    if (!gained && s.pushed && !s.tracking)
        s.pushed = false;
    Redraw(window);
    return 0;
}

LRESULT DialogCode(HWND window)
{
    const DWORD type = TypeOf(StyleOf(window));
    switch (KindOf(StyleOf(window))) {
    // Tells the dialog code which push button is currently the default one. The radio answer below
    // is also what OthersOfGroup looks for.
    case Kind::Push: return DLGC_BUTTON | (type == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case Kind::Radio: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case Kind::Group: return DLGC_STATIC;
    default: return DLGC_BUTTON;
    }
}

LRESULT HitTest(HWND window, WPARAM wp, LPARAM lp)
{
    // Lets the mouse reach the controls that lie inside the group box.
    if (KindOf(StyleOf(window)) == Kind::Group)
        return HTTRANSPARENT;
    return DefWindowProcW(window, WM_NCHITTEST, wp, lp);
}

LRESULT PaintButton(HWND window, const ButtonState& s)
{
    return PaintWith(window, [&](HDC dc) { Paint(window, s, dc); });
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    ButtonState* s = StateOf<ButtonState>(hwnd);
    // Before WM_NCCREATE and after WM_NCDESTROY there is no state, and messages still arrive then.
    // Past this test the handlers may use s without checking it.
    if (s == nullptr && msg != WM_NCCREATE)
        return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE: return CreateControl<ButtonState>(hwnd, lp);
    case WM_NCDESTROY: DestroyState<ButtonState>(hwnd); return 0;
    case WM_PAINT: return PaintButton(hwnd, *s);
    // Claims that the background is erased, so no separate erase shows as flicker before WM_PAINT.
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: return SetTextAndRedraw(hwnd, wp, lp);
    case WM_SETFONT: return SetFont(hwnd, *s, reinterpret_cast<HFONT>(wp), lp != 0);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    // The greyed look comes from WS_DISABLED in the style, so a repaint is all that is needed.
    case WM_ENABLE: Redraw(hwnd); return 0;
    case WM_GETDLGCODE: return DialogCode(hwnd);
    case WM_NCHITTEST: return HitTest(hwnd, wp, lp);
    case WM_LBUTTONDOWN:
    // With CS_DBLCLKS the second press of a fast pair arrives as a double click; treating it as a
    // press lets rapid clicking count every time.
    case WM_LBUTTONDBLCLK: return ButtonDown(hwnd);
    case WM_MOUSEMOVE: return MouseMove(hwnd, *s, lp);
    case WM_LBUTTONUP: return ButtonUp(hwnd, *s, lp);
    case WM_CAPTURECHANGED: return CaptureLost(hwnd, *s);
    case WM_KEYDOWN: return Key(hwnd, *s, wp, true);
    case WM_KEYUP: return Key(hwnd, *s, wp, false);
    case WM_SETFOCUS: return Focus(hwnd, *s, true);
    case WM_KILLFOCUS: return Focus(hwnd, *s, false);
    case BM_GETCHECK: return static_cast<LRESULT>(s->check);
    case BM_SETCHECK: return SetCheck(hwnd, *s, wp);
    case BM_GETSTATE: return GetState(*s);
    case BM_SETSTATE: return SetPushed(hwnd, *s, wp != 0);
    case BM_SETSTYLE: return SetStyle(hwnd, wp, lp != 0);
    case BM_CLICK: return Click(hwnd);
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

} // namespace

// Must run before the first window of class "Button" is created through this layer, since creation
// finds ButtonProc by the class name.
void platform::detail::RegisterButtonClass()
{
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &ButtonProc;
    wc.lpszClassName = L"Button";
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&wc);
}
