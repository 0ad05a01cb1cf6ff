/*
 * Arranges, paints and feeds input to lightweight gadgets that share one real window.
 * TGadgetWindow owns the gadgets in tiling order, and each gadget keeps a Window pointer back to
 * it. A change of borders, margins or font goes to LayoutSession, which may resize the window and
 * then has Tile ask each visible gadget for its desired size and give it bounds. Those bounds then
 * serve painting, hit testing and tooltip rectangles. Mouse messages go to the gadget holding the
 * capture, otherwise to the one under the pointer. Gadgets may be inserted before the window
 * exists; SetupWindow then does the first layout and calls Created.
 */
#include "platform/owl/Gadget.h"

#include "platform/ctl/Tooltip.h"
#include "platform/gdi/Frame.h"
#include "platform/owl/CommandEnabler.h"
#include "platform/owl/Module.h"
#include "platform/win32/Input.h"
#include "platform/win32/Library.h"
#include "platform/win32/Resources.h"
#include "platform/win32/WindowPos.h"

#include <algorithm>
#include <utility>

namespace owl {

// Measures on a screen DC, so it works before any window exists. The font is deselected before the
// DC goes out of scope.
TSize GetCharCell(const TFont& font)
{
    TScreenDC dc;
    dc.SelectObject(font);
    TEXTMETRICW metrics{};
    dc.GetTextMetrics(metrics);
    dc.RestoreFont();
    return TSize(metrics.tmAveCharWidth, metrics.tmHeight);
}

// ---- TGadget ---------------------------------------------------------------------------------------

TGadget::TGadget(int id, TBorderStyle borderStyle) : Id(id) { SetBorderStyle(borderStyle); }

TGadget::~TGadget()
{
    // A gadget deleted directly takes itself out of its window's list, where Remove releases the
    // owning pointer so it is not deleted twice. When the window itself is being destroyed it has
    // already cleared Window, and this step is skipped.
    if (Window != nullptr)
        Window->Remove(*this);
}

void TGadget::GetOuterSizes(int& left, int& right, int& top, int& bottom) const
{
    left = Borders.Left + Margins.Left;
    right = Borders.Right + Margins.Right;
    top = Borders.Top + Margins.Top;
    bottom = Borders.Bottom + Margins.Bottom;
}

// The origin is the gadget's own corner, so only the size of Bounds matters. With bounds 100 by
// 20, borders of 1 and margins of 2 on each side, the result is (3, 3, 97, 17).
void TGadget::GetInnerRect(TRect& rect) const
{
    int left, right, top, bottom;
    GetOuterSizes(left, right, top, bottom);
    rect = TRect(left, top, Bounds.Width() - right, Bounds.Height() - bottom);
}

void TGadget::SetBorderStyle(TBorderStyle style)
{
    BorderStyle = style;
    // These widths match what PaintBorder draws: one line for the first three styles, two for the
    // rest. A later SetBorders replaces the widths but leaves the drawn style as it is.
    const int width = style == None ? 0 : (style == Plain || style == Raised || style == Recessed) ? 1 : 2;
    SetBorders({width, width, width, width});
}

void TGadget::SetBorders(const TBorders& borders)
{
    Borders = borders;
    // Window is still null during construction, so the constructor's call through SetBorderStyle
    // starts no layout.
    if (Window != nullptr)
        Window->LayoutSession();
}

void TGadget::SetMargins(const TMargins& margins)
{
    Margins = margins;
    if (Window != nullptr)
        Window->LayoutSession();
}

// Only records the flags; they count from the next layout on.
void TGadget::SetShrinkWrap(bool width, bool height)
{
    ShrinkWrapWidth = width;
    ShrinkWrapHeight = height;
}

void TGadget::SetEnabled(bool enabled)
{
    if (Enabled == enabled)
        return;
    Enabled = enabled;
    Invalidate(true);
}

// Gives the outer sizes alone for a shrink-wrapped direction; a derived gadget calls this first
// and adds its content, as TTextGadget does. A direction that does not shrink-wrap reports the
// present extent, so a layout leaves it unchanged.
void TGadget::GetDesiredSize(TSize& size)
{
    int left, right, top, bottom;
    GetOuterSizes(left, right, top, bottom);
    size.cx = ShrinkWrapWidth ? left + right : Bounds.Width();
    size.cy = ShrinkWrapHeight ? top + bottom : Bounds.Height();
}

void TGadget::SetBounds(const TRect& rect)
{
    // Tile hands out bounds on every layout, often the same ones; returning here keeps a repeated
    // layout from repainting gadgets that did not move.
    if (rect == Bounds)
        return;
    // Invalidate works from the current Bounds, so it has to run once before the assignment and
    // once after it to cover both places. On the first layout the old bounds are empty and
    // InvalidateRect drops the call.
    Invalidate(true); // the old area
    Bounds = rect;
    Invalidate(true);
}

void TGadget::Created() {}

void TGadget::Paint(TDC& dc) { PaintBorder(dc); }

void TGadget::PaintBorder(TDC& dc)
{
    TRect frame(0, 0, Bounds.Width(), Bounds.Height());
    switch (BorderStyle) {
    case None: return;
    case Plain: {
        // A one-pixel frame: the window-frame colour all round.
        const TColor colour = TColor::Sys(COLOR_WINDOWFRAME);
        dc.FillSolidRect(TRect(0, 0, frame.right, 1), colour);
        dc.FillSolidRect(TRect(0, frame.bottom - 1, frame.right, frame.bottom), colour);
        dc.FillSolidRect(TRect(0, 0, 1, frame.bottom), colour);
        dc.FillSolidRect(TRect(frame.right - 1, 0, frame.right, frame.bottom), colour);
        return;
    }
    // The BDR_ edges are a single line and the EDGE_ ones a double line, in step with the border
    // widths 1 and 2 from SetBorderStyle.
    case Raised: dc.DrawEdge(frame, BDR_RAISEDINNER, BF_RECT); return;
    case Recessed: dc.DrawEdge(frame, BDR_SUNKENOUTER, BF_RECT); return;
    case Embossed: dc.DrawEdge(frame, EDGE_BUMP, BF_RECT); return;
    case Grooved: dc.DrawEdge(frame, EDGE_ETCHED, BF_RECT); return;
    case ButtonUp:
    case WndRaised: dc.DrawEdge(frame, EDGE_RAISED, BF_RECT); return;
    case ButtonDn:
    case WndRecessed:
    case WellSet: dc.DrawEdge(frame, EDGE_SUNKEN, BF_RECT); return;
    }
}

void TGadget::MouseEnter(UINT, const TPoint&) {}
void TGadget::MouseMove(UINT, const TPoint&) {}
void TGadget::MouseLeave(UINT, const TPoint&) {}

void TGadget::LButtonDown(UINT, const TPoint&)
{
    // Without TrackMouse a press takes no capture, so the matching release goes to whichever
    // gadget lies under the pointer by then.
    if (TrackMouse && Window != nullptr)
        Window->GadgetSetCapture(*this);
}

void TGadget::LButtonUp(UINT, const TPoint&)
{
    if (TrackMouse && Window != nullptr)
        Window->GadgetReleaseCapture(*this);
}

HWND TGadget::EnablerReceiver() const { return Window != nullptr && Id != 0 ? Window->GetHandle() : nullptr; }

// SendMessageW returns only after the window has handled the message, so the enabler can live on
// the caller's stack, as it does in CommandEnable.
void TGadget::SendEnabler(TCommandEnabler& enabler) const
{
    SendMessageW(enabler.GetReceiver(), WM_COMMAND_ENABLE, 0, reinterpret_cast<LPARAM>(&enabler));
}

void TGadget::CommandEnable()
{
    if (const HWND receiver = EnablerReceiver(); receiver != nullptr) {
        TCommandEnabler enabler(static_cast<UINT>(Id), receiver);
        SendEnabler(enabler);
    }
}

void TGadget::Invalidate(bool erase) { InvalidateRect(TRect(0, 0, Bounds.Width(), Bounds.Height()), erase); }

void TGadget::InvalidateRect(const TRect& rect, bool erase)
{
    if (Window == nullptr || Window->GetHandle() == nullptr || rect.IsEmpty())
        return;
    TRect r = rect;
    // From the gadget's coordinates to the window's client coordinates: a rectangle at (0, 0) in a
    // gadget whose bounds start at (40, 2) is invalidated at (40, 2).
    r.Offset(Bounds.left, Bounds.top);
    Window->InvalidateRect(r, erase);
}

void TGadget::Update()
{
    if (Window != nullptr && Window->GetHandle() != nullptr)
        Window->UpdateWindow();
}

TFont* TGadget::GetFont() const { return Window != nullptr ? &Window->GetFont() : nullptr; }

// ---- TGadgetWindowFont -----------------------------------------------------------------------------

namespace {

LOGFONTW GuiLogFont(int pointSize, bool bold, bool italic)
{
    LOGFONTW logFont{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof logFont, &logFont);
    const HDC screen = GetDC(nullptr);
    // A negative height asks GDI for the character height without internal leading, which is what
    // a point size means. At 96 dots per inch 8 points give MulDiv(8, 96, 72) = 11, hence -11.
    logFont.lfHeight = -MulDiv(pointSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    // Zero lets GDI pick the width that suits the new height, instead of keeping the stock font's
    // width.
    logFont.lfWidth = 0;
    logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    logFont.lfItalic = italic ? 1 : 0;
    return logFont;
}

} // namespace

TGadgetWindowFont::TGadgetWindowFont(int pointSize, bool bold, bool italic) : TFont(GuiLogFont(pointSize, bold, italic))
{}

// ---- TGadgetWindow ---------------------------------------------------------------------------------

// clang-format off
DEFINE_RESPONSE_TABLE1(TGadgetWindow, TWindow)
    EV_WM_SIZE,
    EV_WM_MOUSEMOVE,
    EV_WM_LBUTTONDOWN,
    EV_WM_LBUTTONUP,
    EV_WM_LBUTTONDBLCLK,
    EV_WM_MOUSELEAVE,
    EV_WM_SYSCOLORCHANGE,
    EV_MESSAGE(WM_NOTIFY, EvNotify),
    EV_MESSAGE(WM_CAPTURECHANGED, EvCaptureChanged),
END_RESPONSE_TABLE;
// clang-format on

TGadgetWindow::TGadgetWindow(TWindow* parent, TTileDirection direction, TFont* font, TModule* module)
    : TWindow(parent, nullptr, module), Direction(direction), Font(font != nullptr ? font : new TGadgetWindowFont)
{
    Attr.Style |= WS_CLIPCHILDREN;
}

TGadgetWindow::~TGadgetWindow()
{
    // The window goes first, while its gadgets are still alive. Clearing each Window pointer
    // afterwards keeps the gadgets' destructors from calling Remove on the list that is being torn
    // down.
    Destroy();
    for (auto& gadget : gadgets_)
        gadget->Window = nullptr;
}

// The gadget must come from new and be in no window's list yet, because a unique_ptr takes it over
// here. Inserted runs at once, before any layout; Created waits until the window exists, and is
// called here or from SetupWindow.
void TGadgetWindow::Insert(TGadget& gadget, TPlacement placement, TGadget* sibling)
{
    auto at = std::find_if(gadgets_.begin(), gadgets_.end(), [sibling](const auto& g) { return g.get() == sibling; });
    // A null sibling matches no entry, and neither does one from another window; both fall back to
    // the end or the start of the list.
    if (at == gadgets_.end())
        at = placement == After ? gadgets_.end() : gadgets_.begin();
    else if (placement == After)
        ++at;
    gadgets_.emplace(at, &gadget);
    gadget.Window = this;
    gadget.Inserted();
    if (Handle != nullptr) {
        LayoutSession();
        gadget.Created();
        SyncTools();
    }
}

TGadget* TGadgetWindow::Remove(TGadget& gadget)
{
    const auto at = std::find_if(gadgets_.begin(), gadgets_.end(), [&](const auto& g) { return g.get() == &gadget; });
    if (at == gadgets_.end())
        return nullptr;
    // Must come while Window is still set, as Invalidate does nothing without it.
    gadget.Invalidate(true);
    // Gives up ownership before the entry is erased; erasing alone would delete the gadget, which
    // the caller gets back or which may already be in its destructor.
    at->release();
    gadgets_.erase(at);
    if (capture_ == &gadget) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED straight away;
        // EvCaptureChanged then finds no holder and sends the departing gadget no LButtonUp.
        capture_ = nullptr;
        ReleaseCapture();
    }
    if (atMouse_ == &gadget)
        atMouse_ = nullptr;
    // The gadget can still reach its window in Removed, though it is no longer in the list. When
    // Remove is called from ~TGadget, a derived class's override does not run.
    gadget.Removed();
    gadget.Window = nullptr;
    if (Handle != nullptr) {
        LayoutSession();
        SyncTools();
    }
    return &gadget;
}

TGadget* TGadgetWindow::NextGadget(TGadget& gadget) const
{
    // Writing the bound as i + 1 < size avoids the unsigned wrap that size - 1 would give on an
    // empty list. The last gadget and an unknown one both yield null.
    for (std::size_t i = 0; i + 1 < gadgets_.size(); ++i)
        if (gadgets_[i].get() == &gadget)
            return gadgets_[i + 1].get();
    return nullptr;
}

TGadget* TGadgetWindow::GadgetFromPoint(const TPoint& point) const
{
    for (const auto& gadget : gadgets_)
        if (gadget->IsVisible() && gadget->GetBounds().Contains(point))
            return gadget.get();
    return nullptr;
}

TGadget* TGadgetWindow::GadgetWithId(int id) const
{
    for (const auto& gadget : gadgets_)
        if (gadget->GetId() == id)
            return gadget.get();
    return nullptr;
}

void TGadgetWindow::SetFont(TFont* font)
{
    // The old font is deleted here, so a reference obtained earlier from GetFont must not be used
    // after this call.
    Font.reset(font != nullptr ? font : new TGadgetWindowFont);
    if (Handle != nullptr) {
        LayoutSession();
        Invalidate(true);
    }
}

TSize TGadgetWindow::GetFontHeight() const { return GetCharCell(*Font); }

void TGadgetWindow::SetMargins(const TGadget::TMargins& margins)
{
    Margins = margins;
    if (Handle != nullptr)
        LayoutSession();
}

void TGadgetWindow::SetShrinkWrap(bool width, bool height)
{
    ShrinkWrapWidth = width;
    ShrinkWrapHeight = height;
}

// Hidden gadgets take no room. Two gadgets of 20 by 15 and 30 by 18, tiled horizontally with
// margins of 2, need 20 + 30 + 4 = 54 by 18 + 4 = 22, before the frame is added.
void TGadgetWindow::GetDesiredSize(TSize& size)
{
    int along = 0;
    int across = 0;
    for (const auto& gadget : gadgets_) {
        if (!gadget->IsVisible())
            continue;
        TSize wanted;
        gadget->GetDesiredSize(wanted);
        along += Direction == Horizontal ? wanted.cx : wanted.cy;
        across = std::max(across, Direction == Horizontal ? wanted.cy : wanted.cx);
    }
    size.cx = Margins.Left + Margins.Right + (Direction == Horizontal ? along : across);
    size.cy = Margins.Top + Margins.Bottom + (Direction == Horizontal ? across : along);
    if (Handle != nullptr) {
        RECT window{};
        ::GetWindowRect(Handle, &window);
        const TRect client = GetClientRect();
        // The frame is the difference between the window and client rectangles, as SetWindowPos in
        // LayoutSession takes an outer size.
        size.cx += (window.right - window.left) - client.Width();
        size.cy += (window.bottom - window.top) - client.Height();
    }
}

// Does nothing until the window exists; SetupWindow catches up on changes made before.
void TGadgetWindow::LayoutSession()
{
    if (Handle == nullptr)
        return;
    if (ShrinkWrapWidth || ShrinkWrapHeight) {
        TSize wanted;
        GetDesiredSize(wanted);
        RECT window{};
        ::GetWindowRect(Handle, &window);
        const int w = ShrinkWrapWidth ? wanted.cx : window.right - window.left;
        const int h = ShrinkWrapHeight ? wanted.cy : window.bottom - window.top;
        if (w != window.right - window.left || h != window.bottom - window.top)
            SetWindowPos(nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); // WM_SIZE tiles
    }
    // Needed when the size stayed the same, since no WM_SIZE comes then. After a resize EvSize has
    // already tiled, and this pass finds the bounds unchanged.
    Tile();
}

// Along the direction each gadget gets its desired extent (the gadgets that are as wide as possible
// share what the client area has left); across it, the client area's extent inside the margins.
void TGadgetWindow::Tile()
{
    const TRect client = GetClientRect();
    const bool horizontal = Direction == Horizontal;
    const int space =
        horizontal ? client.Width() - Margins.Left - Margins.Right : client.Height() - Margins.Top - Margins.Bottom;
    std::vector<TSize> wanted(gadgets_.size());
    int used = 0;
    int wide = 0;
    for (std::size_t i = 0; i < gadgets_.size(); ++i) {
        if (!gadgets_[i]->IsVisible())
            continue;
        gadgets_[i]->GetDesiredSize(wanted[i]);
        used += horizontal ? wanted[i].cx : wanted[i].cy;
        wide += gadgets_[i]->WideAsPossible ? 1 : 0;
    }
    // Never negative: gadgets that want more than the space keep their sizes and run past the
    // edge.
    int spare = std::max(0, space - used);
    int at = horizontal ? Margins.Left : Margins.Top;
    const int acrossStart = horizontal ? Margins.Top : Margins.Left;
    const int across =
        horizontal ? client.Height() - Margins.Top - Margins.Bottom : client.Width() - Margins.Left - Margins.Right;
    for (std::size_t i = 0; i < gadgets_.size(); ++i) {
        TGadget& gadget = *gadgets_[i];
        if (!gadget.IsVisible())
            continue;
        int extent = horizontal ? wanted[i].cx : wanted[i].cy;
        if (gadget.WideAsPossible && wide > 0) {
            // Dividing what is left by the gadgets still waiting hands out every pixel. With 10
            // spare and three such gadgets the shares are 10 / 3 = 3, 7 / 2 = 3 and 4 / 1 = 4.
            const int share = spare / wide--;
            extent += share;
            spare -= share;
        }
        gadget.SetBounds(horizontal ? TRect(at, acrossStart, at + extent, acrossStart + across)
                                    : TRect(acrossStart, at, acrossStart + across, at + extent));
        at += extent;
    }
    SyncTools();
}

void TGadgetWindow::GetWindowClass(WNDCLASSW& windowClass)
{
    TWindow::GetWindowClass(windowClass);
    // Win32 takes a system colour index plus one in place of a brush handle, so that index 0 is
    // not mistaken for a null brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
}

// The layout precedes Created so that gadgets find their bounds set, and the tooltip comes last so
// that its tools get laid-out rectangles.
void TGadgetWindow::SetupWindow()
{
    TWindow::SetupWindow();
    LayoutSession();
    for (auto& gadget : gadgets_)
        gadget->Created();
    if (tooltipWanted_)
        EnableTooltip(true);
}

void TGadgetWindow::CleanupWindow()
{
    if (tooltip_ != nullptr)
        ::DestroyWindow(tooltip_);
    // The state tied to the old handle is reset, but tooltipWanted_ stays, so another SetupWindow
    // makes the tooltip again.
    tooltip_ = nullptr;
    capture_ = nullptr;
    atMouse_ = nullptr;
    tracking_ = false;
    TWindow::CleanupWindow();
}

void TGadgetWindow::EnableTooltip(bool enable)
{
    // Before the window exists the wish is only noted; SetupWindow carries it out.
    tooltipWanted_ = enable;
    if (Handle == nullptr)
        return;
    if (!enable) {
        if (tooltip_ != nullptr)
            ::DestroyWindow(tooltip_);
        tooltip_ = nullptr;
        return;
    }
    if (tooltip_ == nullptr)
        tooltip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, L"", WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, Handle, nullptr,
                                   nullptr, nullptr);
    SyncTools();
}

// One tool per gadget with an id, its rectangle the gadget's bounds.
void TGadgetWindow::SyncTools()
{
    if (tooltip_ == nullptr)
        return;
    for (const auto& gadget : gadgets_) {
        if (gadget->GetId() == 0)
            continue;
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = Handle;
        tool.uId = static_cast<UINT_PTR>(gadget->GetId());
        tool.rect = gadget->GetBounds();
        // The text is not stored in the tool: the tooltip asks for it with TTN_GETDISPINFOW when
        // it is about to show, and EvNotify answers.
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

HINSTANCE TGadgetWindow::GetResourceInstance() const
{
    return GetModule() != nullptr ? GetModule()->GetHandle() : GetModuleHandleW(nullptr);
}

LRESULT TGadgetWindow::EvNotify(WPARAM, LPARAM lParam)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header == nullptr || header->hwndFrom != tooltip_ || header->code != TTN_GETDISPINFOW)
        return DefaultProcessing();
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    wchar_t buffer[256] = {};
    const int length = LoadStringW(GetResourceInstance(), static_cast<UINT>(header->idFrom), buffer, 256);
    // The tooltip reads the text through the pointer after this handler has returned, so it is
    // kept in a member and not in the local buffer. A missing string has length 0 and gives an
    // empty text.
    tipText_.assign(buffer, static_cast<std::size_t>(std::max(length, 0)));
    info->lpszText = tipText_.data();
    return 0;
}

bool TGadgetWindow::PreProcessMsg(MSG& msg)
{
    // The tools are registered without TTF_SUBCLASS, so the tooltip sees no mouse input by itself;
    // this relay is what lets it time and show the tips.
    if (tooltip_ != nullptr && msg.hwnd == Handle && msg.message >= WM_MOUSEMOVE && msg.message <= WM_MBUTTONUP)
        ::SendMessageW(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    return TWindow::PreProcessMsg(msg);
}

// The first holder keeps the capture: a second request, even from the same gadget, returns false
// and changes nothing.
bool TGadgetWindow::GadgetSetCapture(TGadget& gadget)
{
    if (capture_ != nullptr)
        return false;
    capture_ = &gadget;
    SetCapture();
    return true;
}

void TGadgetWindow::GadgetReleaseCapture(TGadget& gadget)
{
    if (capture_ != &gadget)
        return;
    // Cleared first, since ReleaseCapture sends WM_CAPTURECHANGED before it returns and
    // EvCaptureChanged would otherwise call the gadget's LButtonUp a second time.
    capture_ = nullptr;
    ReleaseCapture();
}

bool TGadgetWindow::IdleAction(long idleCount)
{
    // A CommandEnable handler must not insert or remove gadgets, as that would invalidate this
    // loop's iterators.
    for (auto& gadget : gadgets_)
        gadget->CommandEnable();
    return TWindow::IdleAction(idleCount);
}

void TGadgetWindow::Paint(TDC& dc, bool, TRect& rect)
{
    for (auto& gadget : gadgets_) {
        const TRect& bounds = gadget->GetBounds();
        // Rectangles that merely share an edge do not overlap, because right and bottom are
        // exclusive.
        const bool touches = bounds.left < rect.right && rect.left < bounds.right && bounds.top < rect.bottom &&
                             rect.top < bounds.bottom;
        if (!gadget->IsVisible() || !touches)
            continue;
        const int saved = dc.SaveDC();
        // The bounds are in client coordinates, so the clip must be set before the origin moves;
        // afterwards the same rectangle would land offset by the gadget's position. RestoreDC
        // undoes both for the next gadget.
        dc.IntersectClipRect(bounds);
        dc.SetViewportOrg(bounds.TopLeft());
        gadget->Paint(dc);
        dc.RestoreDC(saved);
    }
}

void TGadgetWindow::EvSize(UINT sizeType, const TSize& size)
{
    TWindow::EvSize(sizeType, size);
    Tile();
}

namespace {

TPoint Relative(const TGadget& gadget, const TPoint& point)
{
    return TPoint(point.x - gadget.GetBounds().left, point.y - gadget.GetBounds().top);
}

} // namespace

// A TME_LEAVE request ends once WM_MOUSELEAVE is delivered, so it is made again on the first move
// after that. If the request fails, tracking_ stays false and the next move tries again.
void TGadgetWindow::TrackLeave()
{
    if (tracking_)
        return;
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, Handle, 0};
    tracking_ = TrackMouseEvent(&track) != FALSE;
}

void TGadgetWindow::EvMouseMove(UINT modKeys, const TPoint& point)
{
    TrackLeave();
    // While a gadget holds the capture it gets the moves wherever the pointer is, so its
    // coordinates may be negative or beyond its size. No enter or leave is sent meanwhile;
    // atMouse_ is brought up to date by the first move after the release.
    if (capture_ != nullptr) {
        capture_->MouseMove(modKeys, Relative(*capture_, point));
        return;
    }
    TGadget* under = GadgetFromPoint(point);
    // The move that crosses into a gadget arrives as MouseEnter alone; MouseMove starts with the
    // next one.
    if (under != atMouse_) {
        if (atMouse_ != nullptr)
            atMouse_->MouseLeave(modKeys, Relative(*atMouse_, point));
        atMouse_ = under;
        if (under != nullptr)
            under->MouseEnter(modKeys, Relative(*under, point));
    } else if (under != nullptr) {
        under->MouseMove(modKeys, Relative(*under, point));
    }
}

void TGadgetWindow::EvLButtonDown(UINT modKeys, const TPoint& point)
{
    TGadget* gadget = capture_ != nullptr ? capture_ : GadgetFromPoint(point);
    if (gadget != nullptr && gadget->GetEnabled())
        gadget->LButtonDown(modKeys, Relative(*gadget, point));
}

// A quick second click presses the gadget as the first did.
void TGadgetWindow::EvLButtonDblClk(UINT modKeys, const TPoint& point) { EvLButtonDown(modKeys, point); }

void TGadgetWindow::EvLButtonUp(UINT modKeys, const TPoint& point)
{
    TGadget* gadget = capture_ != nullptr ? capture_ : GadgetFromPoint(point);
    // A holder gets its release even if it was disabled during the press; otherwise it would keep
    // the capture.
    if (gadget != nullptr && (gadget == capture_ || gadget->GetEnabled()))
        gadget->LButtonUp(modKeys, Relative(*gadget, point));
}

// The capture was taken away while a gadget held it (WM_CANCELMODE, another window's SetCapture): the
// gadget is let go as if the button came up away from it, so a pressed button pops up and sends no
// command.
LRESULT TGadgetWindow::EvCaptureChanged(WPARAM, LPARAM newCapture)
{
    if (capture_ == nullptr || reinterpret_cast<HWND>(newCapture) == Handle)
        return 0;
    // Emptied before LButtonUp, so that the gadget's call to GadgetReleaseCapture returns early
    // and does not take the capture away from its new owner.
    TGadget* holder = std::exchange(capture_, nullptr);
    holder->LButtonUp(0, TPoint(-1, -1)); // in the gadget's coordinates: just outside it
    return 0;
}

void TGadgetWindow::EvMouseLeave()
{
    tracking_ = false;
    // During a capture atMouse_ is kept, and a later EvMouseMove sends the leave if the pointer is
    // no longer over that gadget.
    if (atMouse_ != nullptr && capture_ == nullptr) {
        TGadget* left = atMouse_;
        atMouse_ = nullptr;
        left->MouseLeave(0, TPoint(-1, -1));
    }
}

void TGadgetWindow::EvSysColorChange()
{
    for (auto& gadget : gadgets_)
        gadget->SysColorChange();
    Invalidate(true);
}

// ---- TTextGadget -----------------------------------------------------------------------------------

TTextGadget::TTextGadget(int id, TBorderStyle border, TAlign align, unsigned numChars, LPCWSTR text, TFont* font)
    : TGadget(id, border), Align(align), NumChars(numChars), OwnFont(font), text_(text != nullptr ? text : L"")
{}

// Null counts as empty text. No layout is needed, because the desired width depends on NumChars
// and not on the text.
void TTextGadget::SetText(LPCWSTR text)
{
    const std::wstring next = text != nullptr ? text : L"";
    if (next == text_)
        return;
    text_ = next;
    Invalidate(true);
}

void TTextGadget::SetAlign(TAlign align)
{
    Align = align;
    Invalidate(true);
}

void TTextGadget::SetNumChars(unsigned numChars)
{
    NumChars = numChars;
    if (Window != nullptr)
        Window->LayoutSession();
}

// Without a font of its own the gadget must be in a window, as Window is dereferenced;
// GetDesiredSize and Paint check that first.
TFont& TTextGadget::FontToUse() const { return OwnFont != nullptr ? *OwnFont : Window->GetFont(); }

// Shrink-wrapped both ways with 10 characters, a cell of 6 by 13, borders of 1 and no margins, the
// gadget asks for 2 + 60 = 62 by 2 + 13 = 15.
void TTextGadget::GetDesiredSize(TSize& size)
{
    TGadget::GetDesiredSize(size);
    if (Window == nullptr)
        return;
    const TSize cell = GetCharCell(FontToUse());
    if (ShrinkWrapWidth)
        size.cx += static_cast<int>(NumChars) * cell.cx;
    if (ShrinkWrapHeight)
        size.cy += cell.cy;
}

void TTextGadget::Paint(TDC& dc)
{
    PaintBorder(dc);
    if (Window == nullptr)
        return;
    TRect inner = GetInnerRect();
    dc.SelectObject(FontToUse());
    dc.SetTextColor(TColor::Sys(COLOR_BTNTEXT));
    dc.SetBkColor(TColor::Sys(COLOR_BTNFACE));
    const UINT align = Align == Left ? DT_LEFT : Align == Center ? DT_CENTER : DT_RIGHT;
    // The whole inner rectangle is filled first, so a shorter text leaves nothing of the longer
    // one before it.
    dc.FillSolidRect(inner, TColor::Sys(COLOR_BTNFACE));
    // DT_NOPREFIX draws an ampersand as it is instead of underlining the next character;
    // DT_VCENTER takes effect only together with DT_SINGLELINE.
    dc.DrawText(text_.c_str(), -1, inner, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc.RestoreFont();
}

} // namespace owl
