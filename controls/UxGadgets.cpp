/*
 * Draws toolbar buttons from a theme background, a pressed tint, text and a GDI+ image, and passes
 * them the mouse and theme messages of their window. The gadget window turns mouse moves into
 * MouseEnter and MouseLeave calls; a button records the outcome in bits_, which ThemeState maps to
 * a theme state at paint time. GetDesiredSize loads the image and so fills imageSize_, SetBounds
 * derives imageOrigin_ from that size, and Paint relies on both. Window and buttons hold separate
 * theme handles; a button whose theme_ is null paints the classic border.
 */
#include "controls/UxGadgets.h"

#include "controls/GdiPlusBitmap.h"
#include "controls/UxThemeDLL.h"
#include "controls/WindowsVersion.h"
#include "platform/gdi/Frame.h"
#include "platform/owl/Application.h"
#include "platform/win32/Input.h"

#include <algorithm>
#include <cmath>

namespace KVTControls {

using KVTLinkingUtils::UxThemeDLL;

namespace {

constexpr int kGap = 2;                            // between text and image
constexpr Gdiplus::ARGB kPressedTint = 0x14007ED2; // alpha 20 over RGB(0, 126, 210)
constexpr Gdiplus::ARGB kColourKey = 0xFFC0C0C0;   // light grey: transparent in images without alpha

} // namespace

LPCWSTR ThemeClassOf(int selector) { return selector == 1 ? L"BUTTON" : L"TOOLBAR"; }

// ---- UxGadgetWindow --------------------------------------------------------------------------------

// clang-format off
DEFINE_RESPONSE_TABLE1(UxGadgetWindow, owl::TGadgetWindow)
    EV_WM_MOUSEMOVE,
    EV_WM_MOUSELEAVE,
    EV_MESSAGE(WM_THEMECHANGED, EvThemeChanged),
END_RESPONSE_TABLE;
// clang-format on

UxGadgetWindow::UxGadgetWindow(owl::TWindow* parent, owl::TFont* font, owl::TModule* module)
    : owl::TGadgetWindow(parent, Horizontal, font, module)
{
    // Opened without a window handle here; EvThemeChanged later reopens the theme with the real
    // one.
    if (KVT::IsThemedWindowsVersion())
        theme_ = UxThemeDLL::OpenThemeData(nullptr, ThemeClassOf(1));
    selector_ = 1;
}

UxGadgetWindow::~UxGadgetWindow() { CloseTheme(); }

// Nulling the handle after closing makes a second call do nothing, so the destructor and
// EvThemeChanged can both call this whatever the state.
void UxGadgetWindow::CloseTheme()
{
    if (theme_ != nullptr)
        UxThemeDLL::CloseThemeData(theme_);
    theme_ = nullptr;
}

void UxGadgetWindow::EvMouseMove(UINT modKeys, const owl::TPoint& point)
{
    // Windows drops a leave request once it has delivered WM_MOUSELEAVE, so the flag limits
    // requests to one per visit of the pointer and EvMouseLeave clears it. If the request fails
    // the flag stays false and the next move asks again.
    if (!mouseTracked_) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetHandle(), 0};
        mouseTracked_ = TrackMouseEvent(&track) != FALSE;
    }
    // Runs on every move over a button, not just the first, so MouseEnter must bear repeated
    // calls. The button gets coordinates relative to its own corner: point (50, 10) over a button
    // at (40, 4) arrives as (10, 6).
    if (auto* button = dynamic_cast<UxSizableButtonGadget*>(GadgetFromPoint(point)); button != nullptr) {
        const owl::TRect& bounds = button->GetBounds();
        button->MouseEnter(modKeys, owl::TPoint(point.x - bounds.left, point.y - bounds.top));
    }
    Invalidate(false);
    owl::TGadgetWindow::EvMouseMove(modKeys, point);
}

// The pointer is outside now: every hot image button lets go of its hot look.
void UxGadgetWindow::EvMouseLeave()
{
    // Only buttons with the Hot bit are told to leave. The point (-1, -1) lies outside a gadget in
    // its own coordinates.
    for (owl::TGadget* g = FirstGadget(); g != nullptr; g = NextGadget(*g))
        if (auto* button = dynamic_cast<UxSizableButtonGadget*>(g);
            button != nullptr && (button->StateBits() & UxSizableButtonGadget::Hot) != 0)
            button->MouseLeave(0, owl::TPoint(-1, -1));
    mouseTracked_ = false;
    owl::TGadgetWindow::EvMouseLeave();
}

// Theme handles go stale when the theme changes, so the old one is closed before a new one is
// opened. This is also where a selector stored by SetThemeSelector takes effect, since the setter
// itself reopens nothing.
LRESULT UxGadgetWindow::EvThemeChanged(WPARAM, LPARAM)
{
    CloseTheme();
    if (KVT::IsThemedWindowsVersion())
        theme_ = UxThemeDLL::OpenThemeData(GetHandle(), ThemeClassOf(selector_));
    // The image buttons hold themes of their own.
    for (owl::TGadget* g = FirstGadget(); g != nullptr; g = NextGadget(*g))
        if (auto* button = dynamic_cast<UxSizableButtonGadget*>(g); button != nullptr)
            button->SysColorChange();
    Invalidate(true);
    return theme_ != nullptr ? 1 : 0;
}

UxBorderlessGadgetWindow::UxBorderlessGadgetWindow(owl::TWindow* parent, owl::TFont* font, owl::TModule* module)
    : UxGadgetWindow(parent, font, module)
{
    // Changes the creation attributes only, so it has to happen before the window is created.
    Attr.Style = (Attr.Style & ~WS_BORDER) | WS_CHILD;
}

// ---- UxThemeUIFace ---------------------------------------------------------------------------------

UxThemeUIFace::UxThemeUIFace(const RECT& rect, Gdiplus::Image* image, SIZE /*frame*/)
    : kind_(Image), rect_(rect), image_(image)
{}

UxThemeUIFace::UxThemeUIFace(const RECT& rect, std::wstring text, UINT format, COLORREF color)
    : kind_(Text), rect_(rect), text_(std::move(text)), format_(format), color_(color)
{}

UxThemeUIFace::~UxThemeUIFace() = default;

// GDI+ multiplies a row vector by this matrix: rows 0 to 2 weigh red, green and blue, row 4 is
// added as an offset. The weights come to about 0.223, 0.223 and 0.246. Black therefore becomes
// 0.4, a mid grey of 0.5 about 0.746, and white about 1.09, which is cut to 1: the disabled image
// looks pale. Alpha passes unchanged through m[3][3].
const Gdiplus::ColorMatrix& UxThemeUIFace::GreyMatrix()
{
    // Grey = r R + g G + b B + 0.4 on each colour channel: a vector of length 0.4 at 0.6632 rad above the
    // red-green diagonal.
    static const Gdiplus::ColorMatrix matrix = [] {
        const float elevation = 0.6632f;
        const float rg = 0.4f * std::cos(elevation) * std::cos(3.14159265f / 4);
        const float b = 0.4f * std::sin(elevation);
        Gdiplus::ColorMatrix m{};
        for (int column = 0; column < 3; ++column) {
            m.m[0][column] = rg;
            m.m[1][column] = rg;
            m.m[2][column] = b;
            m.m[4][column] = 0.4f;
        }
        m.m[3][3] = 1;
        m.m[4][4] = 1;
        return m;
    }();
    return matrix;
}

// A text face ignores origin and state: its colour and format were fixed at construction. An image
// face draws nothing in the Indeterminate state.
void UxThemeUIFace::Paint(HDC dc, POINT origin, State state) const
{
    if (kind_ == Text) {
        // DrawTextW takes a writable rectangle, so it gets a copy and the face stays unchanged.
        RECT r = rect_;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, color_);
        DrawTextW(dc, text_.c_str(), static_cast<int>(text_.size()), &r, format_);
        return;
    }
    if (image_ == nullptr || state == Indeterminate)
        return;
    Gdiplus::Graphics graphics(dc);
    // The whole bitmap is drawn below, so this clip is what keeps an image larger than the
    // rectangle from spilling over its neighbours.
    graphics.SetClip(Gdiplus::Rect(rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top));
    Gdiplus::ImageAttributes attributes;
    // The test is for exactly 32-bit ARGB; in an image of another format, pixels of precisely the
    // key colour turn fully transparent.
    if (image_->GetPixelFormat() != Gdiplus::PixelFormat32bppARGB) {
        const Gdiplus::ColorMap key{Gdiplus::Color(kColourKey), Gdiplus::Color(0x00000000u)};
        attributes.SetRemapTable(1, &key);
    }
    if (state == Disabled)
        attributes.SetColorMatrix(&GreyMatrix());
    const INT w = static_cast<INT>(image_->GetWidth());
    const INT h = static_cast<INT>(image_->GetHeight());
    // Giving the destination a width and height in pixels keeps GDI+ from scaling the image by its
    // stored resolution.
    graphics.DrawImage(image_, Gdiplus::Rect(origin.x, origin.y, w, h), 0, 0, w, h, Gdiplus::UnitPixel, &attributes);
}

// ---- UxSizableButtonGadget -------------------------------------------------------------------------

Gdiplus::Bitmap* LoadArgbPngResource(UINT id, HINSTANCE module)
{
    // The decoded bitmap belongs to this local object, so the pixels are copied into a new bitmap,
    // which the caller must delete.
    TGdiPlusBitmapResource resource;
    if (!resource.Load(id, module))
        return nullptr;
    Gdiplus::Bitmap* source = resource.Get();
    auto* argb = new Gdiplus::Bitmap(static_cast<INT>(source->GetWidth()), static_cast<INT>(source->GetHeight()),
                                     Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(argb);
    graphics.DrawImage(source, 0, 0);
    return argb;
}

UxSizableButtonGadget::UxSizableButtonGadget(UINT glyphId)
    : owl::TButtonTextGadget(CommandId, MAKEINTRESOURCEW(glyphId), sBitmap, NonExclusive, true, Up, false, 4)
{
    // GDI+ has to be running before a bitmap is created or loaded, so this comes first. The theme
    // is opened now only if the main window already exists; otherwise Created does it.
    GdiplusStarter::EnsureStarted();
    const owl::TApplication* app = owl::GetApplicationObject();
    if (app != nullptr && app->GetMainWindowHandle() != nullptr && KVT::IsThemedWindowsVersion())
        OpenTheme(app->GetMainWindowHandle());
}

UxSizableButtonGadget::~UxSizableButtonGadget() { CloseTheme(); }

// Closing first means the button holds at most one handle, however often this is called.
void UxSizableButtonGadget::OpenTheme(HWND window)
{
    CloseTheme();
    theme_ = UxThemeDLL::OpenThemeData(window, ThemeClassOf(selector_));
}

void UxSizableButtonGadget::CloseTheme()
{
    if (theme_ != nullptr)
        UxThemeDLL::CloseThemeData(theme_);
    theme_ = nullptr;
}

void UxSizableButtonGadget::Created()
{
    owl::TButtonTextGadget::Created();
    // A theme opened by the constructor is kept; this covers buttons built before there was a main
    // window.
    if (theme_ == nullptr && KVT::IsThemedWindowsVersion() && Window != nullptr)
        OpenTheme(Window->GetHandle());
}

// Also called by UxGadgetWindow::EvThemeChanged. When themes have been switched off, theme_ stays
// null and the next PaintBorder takes the classic path.
void UxSizableButtonGadget::SysColorChange()
{
    CloseTheme();
    if (Window != nullptr && UxThemeDLL::IsAppThemed() && UxThemeDLL::IsThemeActive())
        OpenTheme(Window->GetHandle());
    Invalidate(true);
}

int UxSizableButtonGadget::FrameCount() const
{
    // An image of 64 by 16 counts as 4 frames, one of 16 by 24 divides to 0 and is raised to 1.
    // The height test prevents a division by zero while no image is loaded.
    return imageSize_.cy > 0 ? std::max(1, static_cast<int>(imageSize_.cx / imageSize_.cy)) : 1;
}

SIZE UxSizableButtonGadget::FrameSize() const { return SIZE{imageSize_.cx / FrameCount(), imageSize_.cy}; }

void UxSizableButtonGadget::RefreshImageSize()
{
    imageSize_ = normal_ != nullptr
                     ? SIZE{static_cast<LONG>(normal_->GetWidth()), static_cast<LONG>(normal_->GetHeight())}
                     : SIZE{0, 0};
}

// Loading waits until the button has a window, because the resource module comes from there. An
// image given earlier through SetImage prevents the load.
SIZE UxSizableButtonGadget::ImageDesiredSize()
{
    if (normal_ == nullptr && !imageLoadTried_ && Window != nullptr && GlyphResId != nullptr) {
        // Set before the attempt, so that a missing resource is not searched for again at every
        // size query.
        imageLoadTried_ = true;
        const HINSTANCE module = Window->GetResourceInstance();
        const UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(GlyphResId));
        Gdiplus::Bitmap* image = LoadArgbPngResource(id, module);
        // The id is tried as a PNG resource first and as an ordinary bitmap resource second.
        if (image == nullptr)
            image = Gdiplus::Bitmap::FromResource(module, GlyphResId);
        normal_.reset(image);
        RefreshImageSize();
    }
    return imageSize_;
}

void UxSizableButtonGadget::GetDesiredSize(owl::TSize& size)
{
    // Calls TGadget directly, skipping the TButtonTextGadget level, since the content is measured
    // here from the GDI+ image.
    owl::TGadget::GetDesiredSize(size);
    const SIZE image = (Style & sBitmap) != 0 ? ImageDesiredSize() : SIZE{0, 0};
    const owl::TSize text = TextSize();
    owl::TSize content(image.cx, image.cy);
    if (Style == sText)
        content = text;
    else if (Style == sBitmapText) {
        const bool sideBySide = LayoutStyle == lTextLeft || LayoutStyle == lTextRight;
        // With text of 40 by 13 and an image of 16 by 16, side by side gives 58 by 16 and stacked
        // gives 40 by 31.
        content = sideBySide ? owl::TSize(text.cx + kGap + image.cx, std::max<int>(text.cy, image.cy))
                             : owl::TSize(std::max<int>(text.cx, image.cx), text.cy + kGap + image.cy);
    } else if (Style == sNone)
        content = owl::TSize(0, 0);
    if (ShrinkWrapWidth)
        size.cx += content.cx;
    if (ShrinkWrapHeight)
        size.cy += content.cy;
}

// The toolkit's split, with the image's size where the glyph's would be.
void UxSizableButtonGadget::Layout(const owl::TRect& inner, owl::TRect& textRect, owl::TRect& imageRect)
{
    owl::TButtonTextGadget::Layout(inner, textRect, imageRect);
    // Only text to the right of the image is recomputed; other layouts keep the base result. With
    // inner.left 4 and an image 16 wide, the image takes 4 to 20 and the text starts at 22.
    if (Style == sBitmapText && LayoutStyle == lTextRight) {
        imageRect = owl::TRect(inner.left, inner.top, inner.left + imageSize_.cx, inner.bottom);
        textRect = owl::TRect(imageRect.right + kGap, inner.top, inner.right, inner.bottom);
    }
}

// The one place that computes imageOrigin_. Paint refreshes the rectangles but not the origin, so
// a new image size needs another call, as SetImage does.
void UxSizableButtonGadget::SetBounds(const owl::TRect& rect)
{
    owl::TButtonTextGadget::SetBounds(rect);
    const owl::TRect inner = GetInnerRect();
    Layout(inner, textRect_, imageRect_);
    const owl::TRect& area = (Style & sText) != 0 && !imageRect_.IsEmpty() ? imageRect_ : inner;
    // Centres the image: 16 pixels in an area of 24 starting at 4 begin at 8. An image larger than
    // the area gets an origin before its edge and is clipped when painted.
    imageOrigin_ =
        POINT{area.left + (area.Width() - imageSize_.cx) / 2, area.top + (area.Height() - imageSize_.cy) / 2};
}

Gdiplus::Bitmap* UxSizableButtonGadget::SetImage(ImageKind which, Gdiplus::Bitmap* image)
{
    std::unique_ptr<Gdiplus::Bitmap>& slot = which == NormalImage ? normal_ : down_;
    // release, not a plain reset, so the old bitmap survives and ownership passes to the caller.
    Gdiplus::Bitmap* previous = slot.release();
    slot.reset(image);
    // Only the normal image determines size and position; a down image is drawn at the same origin
    // without affecting either.
    if (which == NormalImage) {
        RefreshImageSize();
        if (Window != nullptr)
            SetBounds(Bounds);
    }
    if (Window != nullptr && Window->GetHandle() != nullptr && Enabled)
        RepaintImage();
    return previous;
}

void UxSizableButtonGadget::RepaintImage()
{
    owl::TClientDC dc(Window->GetHandle());
    // Paint works in coordinates relative to the gadget, so the origin moves to its corner first;
    // the clip rectangle that follows is then read in those coordinates too.
    dc.SetViewportOrg(Bounds.TopLeft());
    dc.IntersectClipRect(imageRect_);
    Paint(dc);
}

void UxSizableButtonGadget::CommandEnable()
{
    if (Window == nullptr || Window->GetHandle() == nullptr)
        return;
    UxSizableButtonGadgetEnabler enabler(Window->GetHandle(), *this);
    SendEnabler(enabler);
}

// The order of the tests is the priority: Disabled beats Pressed, which beats Hot. With bits_ at 3
// (Pressed and Hot) the answer is PBS_PRESSED, at 11 it is PBS_DISABLED. A toggle that is latched
// down looks pressed without the bit.
int UxSizableButtonGadget::ThemeState() const
{
    if ((bits_ & Disabled) != 0)
        return PBS_DISABLED;
    if ((bits_ & Pressed) != 0 || State == Down)
        return PBS_PRESSED;
    return (bits_ & Hot) != 0 ? PBS_HOT : PBS_NORMAL;
}

// Copies Enabled into the Disabled bit. The background painters call it before ThemeState, which
// reads the bit and not Enabled itself.
void UxSizableButtonGadget::SyncDisabled(bool clearHot)
{
    if (Enabled)
        bits_ &= ~Disabled;
    else {
        bits_ |= Disabled;
        if (clearHot)
            bits_ &= ~Hot;
    }
}

void UxSizableButtonGadget::FillPressed(owl::TDC& dc)
{
    if (!Enabled || ((bits_ & Pressed) == 0 && State != Down))
        return;
    owl::TRect inner = GetInnerRect();
    // Stays 2 pixels inside the inner rectangle on each side, so 20 by 20 tints 16 by 16; a very
    // small button may have nothing left to fill.
    inner.Inflate(-2, -2);
    if (inner.IsEmpty())
        return;
    Gdiplus::Graphics graphics(dc.GetHDC());
    const Gdiplus::SolidBrush tint{Gdiplus::Color(kPressedTint)};
    graphics.FillRectangle(&tint, inner.left, inner.top, inner.Width(), inner.Height());
}

void UxSizableButtonGadget::PaintThemedBackground(owl::TDC& dc)
{
    SyncDisabled(true);
    const RECT all{0, 0, Bounds.Width(), Bounds.Height()};
    if (Window != nullptr) {
        const RECT under = Bounds;
        // The parent's background goes down first, so that it shows through where the themed
        // button is transparent.
        UxThemeDLL::DrawThemeParentBackground(Window->GetHandle(), dc, &under);
    }
    UxThemeDLL::DrawThemeBackground(theme_, dc, BP_PUSHBUTTON, ThemeState(), &all);
    FillPressed(dc);
}

void UxCustomButtonGadget::PaintThemedBackground(owl::TDC& dc)
{
    if (Window == nullptr)
        return;
    // The Hot bit kept here stays invisible while Disabled outranks it in ThemeState, and counts
    // again once the button is enabled.
    SyncDisabled(false);
    const RECT all{0, 0, Bounds.Width(), Bounds.Height()};
    UxThemeDLL::DrawThemeBackground(theme_, dc, BP_PUSHBUTTON, ThemeState(), &all);
    FillPressed(dc);
}

void UxSizableButtonGadget::PaintBorder(owl::TDC& dc)
{
    if (theme_ != nullptr)
        PaintThemedBackground(dc);
    else {
        dc.FillSolidRect(GetInnerRect(), owl::TColor::Sys(COLOR_BTNFACE));
        owl::TButtonGadget::PaintBorder(dc);
    }
}

void UxSizableButtonGadget::Paint(owl::TDC& dc)
{
    if (!IsVisible())
        return;
    // The background covers the whole button, so it must precede text and image.
    PaintBorder(dc);
    Layout(GetInnerRect(), textRect_, imageRect_);
    if ((Style & sText) != 0)
        PaintText(dc, textRect_);
    if ((Style & sBitmap) != 0)
        PaintFace(dc, imageRect_);
}

void UxSizableButtonGadget::PaintFace(owl::TDC& dc, const owl::TRect& imageRect)
{
    // Without a down image, a pressed toggle keeps showing the normal one.
    Gdiplus::Bitmap* image = down_ != nullptr && State == Down ? down_.get() : normal_.get();
    if (image == nullptr)
        return;
    const UxThemeUIFace face(imageRect, image, FrameSize());
    // Enabled is tested first, so a disabled button in the indeterminate state still shows its
    // grey image, while an enabled one shows none.
    const UxThemeUIFace::State state = !Enabled                 ? UxThemeUIFace::Disabled
                                       : State == Indeterminate ? UxThemeUIFace::Indeterminate
                                                                : UxThemeUIFace::Normal;
    face.Paint(dc, imageOrigin_, state);
}

void UxSizableButtonGadget::PaintText(owl::TDC& dc, const owl::TRect& textRect)
{
    owl::TFont* font = TextFont();
    if (Text.empty() || font == nullptr || textRect.IsEmpty())
        return;
    dc.SelectObject(*font);
    dc.SetBkMode(TRANSPARENT);
    const UINT align = Align == aLeft ? DT_LEFT : Align == aCenter ? DT_CENTER : DT_RIGHT;
    const bool sideBySide = Style == sBitmapText && (LayoutStyle == lTextLeft || LayoutStyle == lTextRight);
    const UINT format = align | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP | (sideBySide ? DT_VCENTER : 0);
    owl::TRect r = textRect;
    if (Enabled) {
        dc.SetTextColor(owl::TColor::Sys(COLOR_BTNTEXT));
        dc.DrawText(Text.c_str(), static_cast<int>(Text.size()), r, format);
    } else {
        // Etched where the enabled text would stand.
        const owl::TSize extent = dc.GetTextExtent(Text.c_str(), static_cast<int>(Text.size()));
        // DrawStateW does not take the DT_ alignment flags, so the position is worked out by hand.
        // Text 40 wide in a rectangle of 60 leaves 20 spare: 0, 10 or 20 is added for left, centre
        // and right. Text that is too wide starts at the left edge.
        const int spare = std::max(0, r.Width() - extent.cx);
        const int x = r.left + (Align == aLeft ? 0 : Align == aCenter ? spare / 2 : spare);
        const int y = sideBySide ? r.top + (r.Height() - extent.cy) / 2 : r.top;
        DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(Text.c_str()), static_cast<WPARAM>(Text.size()), x, y,
                   extent.cx, extent.cy, DST_TEXT | DSS_DISABLED);
    }
    // Undoes the SelectObject above, so the DC does not keep this gadget's font.
    dc.RestoreFont();
}

void UxSizableButtonGadget::MouseEnter(UINT modKeys, const owl::TPoint& point)
{
    owl::TButtonTextGadget::MouseEnter(modKeys, point);
    if (Enabled)
        bits_ |= Hot;
    Invalidate(false);
}

void UxSizableButtonGadget::MouseLeave(UINT modKeys, const owl::TPoint& point)
{
    owl::TButtonTextGadget::MouseLeave(modKeys, point);
    bits_ &= ~Hot;
    Invalidate(false);
}

void UxSizableButtonGadget::LButtonDown(UINT modKeys, const owl::TPoint& point)
{
    owl::TButtonTextGadget::LButtonDown(modKeys, point);
    // Hot is dropped on the press, but a later move can set it again while Pressed holds;
    // ThemeState still answers pressed. After the release the hot look returns with the next
    // MouseEnter.
    bits_ = (bits_ & ~Hot) | Pressed;
    Invalidate(false);
}

void UxSizableButtonGadget::LButtonUp(UINT modKeys, const owl::TPoint& point)
{
    owl::TButtonTextGadget::LButtonUp(modKeys, point);
    bits_ &= ~Pressed;
    Invalidate(false);
}

// ---- UxSizableButtonGadgetEnabler ------------------------------------------------------------------

UxSizableButtonGadgetEnabler::UxSizableButtonGadgetEnabler(HWND receiver, UxSizableButtonGadget& gadget)
    : owl::TCommandEnabler(static_cast<UINT>(gadget.GetId()), receiver), gadget_(gadget)
{}

void UxSizableButtonGadgetEnabler::Enable(bool enable)
{
    owl::TCommandEnabler::Enable(enable);
    // Repaints only on a real change, so repeated enabling passes cause no flicker.
    if (gadget_.GetEnabled() != enable) {
        gadget_.SetEnabled(enable);
        gadget_.Invalidate(false);
    }
}

void UxSizableButtonGadgetEnabler::SetText(LPCWSTR text)
{
    owl::TCommandEnabler::SetText(text);
    // An image-only button ignores the text; a null text becomes empty for the gadget.
    if ((gadget_.GetStyle() & owl::TButtonTextGadget::sText) != 0)
        gadget_.SetText(text != nullptr ? text : L"", true);
}

void UxSizableButtonGadgetEnabler::SetCheck(int state)
{
    owl::TCommandEnabler::SetCheck(state);
    // The base enabler has been told already; only the button's own state is left alone.
    if (gadget_.IgnoresSetCheck())
        return;
    gadget_.SetButtonState(state == Checked         ? owl::TButtonGadget::Down
                           : state == Indeterminate ? owl::TButtonGadget::Indeterminate
                                                    : owl::TButtonGadget::Up);
}

} // namespace KVTControls
