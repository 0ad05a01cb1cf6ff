/*
 * Runs an OWL push button with a glyph, wrapped text and a hover popup, drawn with the visual
 * theme when one opens and in the classic OWL look otherwise. SetupWindow opens the theme and sets
 * unthemed_, which the paint steps and the mouse handling consult. The input handlers change
 * button bits such as biFocus and biPushed, or flags such as hovering_ and clicked_, and Paint
 * turns the bits into a look. Hovering borrows the focus bit to get the hot state. EvLButtonUp
 * sends the click to the parent itself, and hover effects then rest until the pointer leaves.
 */
#include "controls/BmpTxtButton.h"

#include "controls/UxThemeDLL.h"
#include "controls/WindowsVersion.h"
#include "platform/Windows.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/owl/Module.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace KVTControls {

// clang-format off
DEFINE_RESPONSE_TABLE1(TBmpTxtButton, owl::TGlyphButton)
    EV_WM_MOUSEMOVE,
    EV_WM_LBUTTONDOWN,
    EV_WM_LBUTTONUP,
    EV_WM_LBUTTONDBLCLK,
    EV_WM_KEYUP,
    EV_WM_KEYDOWN,
    EV_WM_MOUSELEAVE,
    EV_WM_TIMER,
    EV_MESSAGE(WM_THEMECHANGED, EvThemeChanged),
    EV_WM_RBUTTONDOWN,
    EV_WM_MBUTTONDOWN,
    EV_WM_KILLFOCUS,
END_RESPONSE_TABLE;
// clang-format on

namespace {

// Where the popup opens, from the cursor.
const owl::TPoint kPopupOffset(-3, 19);

constexpr UINT kStyleBits = 0x0E; // a push button that paints itself
constexpr Gdiplus::ARGB kGlyphFace = 0xFFC0C0C0;

// The grey of a disabled glyph: the colours summed with equal weights (slightly more into blue), pale.
Gdiplus::ColorMatrix GreyMatrix()
{
    // Each input channel feeds all three outputs by the same row, so an output is its weight times
    // R+G+B, plus the 0.4 in the last row. The weights come to about 0.223 for red and green and
    // 0.246 for blue. Black becomes 0.4, a mid grey, while white reaches about 1.07 and is clamped
    // to full. Alpha passes through unchanged.
    const long double f = 0.4f;
    const long double tilt = 0.6632251157578453L;
    const float c = static_cast<float>(f * std::cos(tilt) * std::cos(std::numbers::pi_v<long double> / 4));
    const float d = static_cast<float>(f * std::cos(tilt) * std::sin(std::numbers::pi_v<long double> / 4));
    const float e = static_cast<float>(f * std::sin(tilt));
    return Gdiplus::ColorMatrix{{
        {c, d, e, 0, 0},
        {c, d, e, 0, 0},
        {c, d, e, 0, 0},
        {0, 0, 0, 1, 0},
        {0.4f, 0.4f, 0.4f, 0, 1},
    }};
}

// Takes out the mnemonic marks, so "&Open" is measured and drawn as "Open" and DrawText finds no
// prefix to underline.
std::wstring WithoutAmpersands(std::wstring text)
{
    text.erase(std::remove(text.begin(), text.end(), L'&'), text.end());
    return text;
}

} // namespace

// No theme is opened here, because OpenThemeData is given the window handle; SetupWindow does it
// once that exists.
TBmpTxtButton::TBmpTxtButton(owl::TWindow* parent, const KVT::String& popupText, owl::TModule* module)
    : owl::TGlyphButton(parent, ControlId, btCustom, module), popupText_(popupText)
{}

TBmpTxtButton::~TBmpTxtButton()
{
    // The popup was created with this button as its parent, so it goes first, while the button is
    // still whole.
    popup_.reset();
    CloseTheme();
}

void TBmpTxtButton::SetBitmapResource(int resourceId)
{
    const HINSTANCE instance = GetModule() != nullptr ? GetModule()->GetHandle() : platform::ThisModuleHandle();
    SetGlyph(new owl::TBtnBitmap(instance, MAKEINTRESOURCEW(resourceId), owl::TBtnBitmap::DefaultFaceColor), gtUp);
    Invalidate(false);
}

// Everything that depends on the window is set afresh here, so a window created again after
// CleanupWindow starts with no hover, click or popup state left over.
void TBmpTxtButton::SetupWindow()
{
    CloseTheme();
    if (KVT::IsThemedWindowsVersion())
        theme_ = KVTLinkingUtils::UxThemeDLL::OpenThemeData(Handle, themeClass_);
    unthemed_ = theme_ == nullptr;
    hovering_ = clicked_ = keyboardCue_ = tracking_ = popupShown_ = false;
    elapsed_ = 0;
    // The self-painting button type replaces the push-button type, so the default look is taken first.
    const LONG style = GetWindowLongW(Handle, GWL_STYLE);
    // The test needs the untouched style: BS_DEFPUSHBUTTON is 1, and 1 | 0x0E gives 0x0F, which
    // would no longer match.
    const bool isDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    SetWindowLongW(Handle, GWL_STYLE, style | kStyleBits);
    owl::TGlyphButton::SetupWindow();
    if (isDefault)
        Set(biDefault);
}

void TBmpTxtButton::CleanupWindow()
{
    StopPopup();
    CloseTheme();
    owl::TGlyphButton::CleanupWindow();
}

// Clearing theme_ makes a repeated call harmless, which matters because setup, cleanup, theme
// change and the destructor all come through here.
void TBmpTxtButton::CloseTheme()
{
    if (theme_ != nullptr)
        KVTLinkingUtils::UxThemeDLL::CloseThemeData(theme_);
    theme_ = nullptr;
}

// ---- Painting ----------------------------------------------------------------------------------------

void TBmpTxtButton::Paint(owl::TDC& dc, bool, owl::TRect&)
{
    owl::TRect rect = GetClientRect();
    PaintDefaultRect(dc, rect);
    PaintFrame(dc, rect);
    // The face step draws the focus rectangle itself.
    PaintFace(dc, rect);
}

// When themed, this and PaintDefaultRect leave rect as it is, so the face covers the whole client
// area and the theme supplies the border.
void TBmpTxtButton::PaintFrame(owl::TDC& dc, owl::TRect& rect)
{
    if (unthemed_)
        owl::TGlyphButton::PaintFrame(dc, rect);
}

void TBmpTxtButton::PaintDefaultRect(owl::TDC& dc, owl::TRect& rect)
{
    if (unthemed_)
        owl::TGlyphButton::PaintDefaultRect(dc, rect);
}

void TBmpTxtButton::PaintFocusRect(owl::TDC& dc, const owl::TRect& face)
{
    owl::TRect focus = face;
    // The themed inset keeps the rectangle inside the theme's border: a 100 x 30 face gets a 94 x
    // 24 focus rectangle.
    const int inset = unthemed_ ? 2 : 3;
    focus.Inflate(-inset, -inset);
    dc.DrawFocusRect(focus);
    // The cue lasts for one drawing; when themed, the rectangle returns only after another Tab
    // key-up sets it again.
    keyboardCue_ = false;
}

void TBmpTxtButton::PaintFace(owl::TDC& dc, const owl::TRect& face)
{
    using KVTLinkingUtils::UxThemeDLL;
    if (unthemed_) {
        PaintUnthemedFace(dc, face);
        return;
    }
    // Painting uses a handle of its own, opened and closed within this call, and leaves theme_
    // alone. If opening fails, the button stays classic until SetupWindow or a theme change
    // decides again.
    const HTHEME theme = UxThemeDLL::OpenThemeData(Handle, themeClass_);
    if (theme == nullptr) {
        unthemed_ = true;
        PaintUnthemedFace(dc, face);
        return;
    }
    // Later tests override earlier ones, so the order is the priority: disabled beats pressed,
    // pressed beats hot, hot beats default. A focused default button that is held down is
    // therefore drawn as pressed.
    int state = PBS_NORMAL;
    if (IsSet(biDefault))
        state = PBS_DEFAULTED;
    if (IsSet(biFocus))
        state = PBS_HOT;
    if (IsSet(biPushed))
        state = PBS_PRESSED;
    if (IsSet(biDisabled))
        state = PBS_DISABLED;
    // Theme parts may be partly transparent, as at rounded corners, so the parent's background has
    // to be laid down first.
    UxThemeDLL::DrawThemeParentBackground(Handle, dc, &face);
    UxThemeDLL::DrawThemeBackground(theme, dc, BP_PUSHBUTTON, state, &face);
    PaintGlyphAndText(dc, face, true);
    UxThemeDLL::CloseThemeData(theme);
}

void TBmpTxtButton::PaintUnthemedFace(owl::TDC& dc, const owl::TRect& face)
{
    dc.FillRect(face, owl::TBrush(owl::TColor::Sys3dFace));
    PaintGlyphAndText(dc, face, false);
    if (IsSet(biFocus))
        PaintFocusRect(dc, face);
}

void TBmpTxtButton::PaintGlyphAndText(owl::TDC& dc, const owl::TRect& face, bool themed)
{
    const bool pushed = IsSet(biPushed);
    const bool disabled = IsSet(biDisabled);
    // Cel 0 is the normal picture. The down and disabled cels are used only if their bits say they
    // exist, and pushed is asked before disabled.
    int cel = 0;
    if (pushed && IsSet(biDownGlyph))
        cel = 1;
    else if (disabled && IsSet(biDisabledGlyph))
        cel = 2;
    owl::TRect glyphRect;
    if (IsSet(biShowGlyph) && GetCelArray() != nullptr)
        glyphRect = owl::TRect(owl::TPoint(0, 0), GetCelArray()->CelSize());

    // One extra character makes room for the terminator that GetWindowTextW writes; the resize
    // then cuts the string to the count really copied, which is 0 for an empty caption.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(Handle)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(Handle, text.data(), static_cast<int>(text.size()))));
    text = WithoutAmpersands(text);
    // The button's own font is preferred, then the parent's, then the stock GUI font, so the
    // measuring below has a font selected.
    auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(Handle, WM_GETFONT, 0, 0));
    if (font == nullptr)
        font = reinterpret_cast<HGDIOBJ>(SendMessageW(GetParentH(), WM_GETFONT, 0, 0));
    if (font == nullptr)
        font = GetStockObject(DEFAULT_GUI_FONT);
    const HGDIOBJ oldFont = ::SelectObject(dc, font);

    owl::TRect textRect;
    if (IsSet(biShowText) && !text.empty()) {
        // The text may use the width the glyph leaves, never less than 0. The large height is only
        // a starting bound, as DT_CALCRECT replaces it with the height of the wrapped lines.
        textRect = owl::TRect(0, 0, std::max(0, face.Width() - glyphRect.Width()), 32767);
        dc.DrawText(text.c_str(), -1, textRect, DT_CALCRECT | DT_WORDBREAK);
    }
    const int measuredHeight = textRect.Height();
    // Disabled text: the 3-D shadow colour, as the system always has the 3-D look here.
    const owl::TColor textColour = disabled ? owl::TColor::Sys3dShadow : owl::TColor::SysBtnText;

    if (!textRect.IsEmpty() || !glyphRect.IsEmpty())
        LayoutTextGlyph(face, textRect, glyphRect);
    // If the layout cut the text's height, the measured height is restored and centred on the
    // face. With a face from 0 to 20 and a text 26 high, the top is 10 - 13 = -3 and the bottom
    // 23.
    if (themed && !textRect.IsEmpty() && textRect.Height() < measuredHeight) {
        textRect.top = (face.top + face.bottom) / 2 - static_cast<int>(std::floor(measuredHeight * 0.5 + 0.5));
        textRect.bottom = textRect.top + measuredHeight;
    }
    // The classic look shows a press by moving the contents one pixel right and down. A glyph
    // drawn from the down cel stays put, since that cel already shows the pressed picture.
    if (!themed && pushed) {
        if (cel != 1)
            glyphRect.Offset(1, 1);
        textRect.Offset(1, 1);
    }
    if (!glyphRect.IsEmpty())
        PaintGlyph(dc, cel, glyphRect, disabled);
    if (!textRect.IsEmpty()) {
        if (disabled) {
            owl::TUIFace(textRect, text, owl::TColor::Sys3dHilight).Paint(dc, owl::TUIFace::Disabled);
        } else {
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(textColour);
            dc.DrawText(text.c_str(), -1, textRect, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
        }
    }
    // The font belongs to the window or the system, so it must not stay selected in the caller's
    // DC.
    if (oldFont != nullptr)
        ::SelectObject(dc, oldFont);
    if (themed && IsSet(biFocus) && keyboardCue_)
        PaintFocusRect(dc, face);
}

void TBmpTxtButton::PaintGlyph(owl::TDC& dc, int cel, const owl::TRect& glyphRect, bool disabled)
{
    const owl::TCelArray& cels = *GetCelArray();
    const owl::TSize celSize = cels.CelSize();
    const owl::TBitmap& source = cels;
    // The cel is copied to the corner of a bitmap of its own, so both drawing paths below read
    // from 0, 0 and the shared cel array stays unchanged. The copy's top left pixel names the
    // colour treated as transparent.
    owl::TBitmap copy(dc, source.Width(), source.Height());
    COLORREF transparent = 0;
    {
        owl::TMemoryDC memory(copy);
        cels.BitBlt(cel, memory, 0, 0, SRCCOPY);
        transparent = memory.GetPixel(0, 0);
    }
    if (!disabled) {
        owl::TMemoryDC memory(copy);
        TransparentBlt(dc, glyphRect.left, glyphRect.top, celSize.cx, celSize.cy, memory, 0, 0, celSize.cx,
                       celSize.cy, transparent);
        return;
    }
    // The memory DC above has already gone out of scope: GDI+ must not be given a bitmap that is
    // still selected into a DC.
    Gdiplus::Bitmap image(static_cast<HBITMAP>(copy), nullptr);
    Gdiplus::ImageAttributes attributes;
    if (image.GetPixelFormat() != Gdiplus::PixelFormat32bppPARGB) {
        const Gdiplus::ColorMap faceToClear{Gdiplus::Color(kGlyphFace), Gdiplus::Color(0x00000000)};
        attributes.SetRemapTable(1, &faceToClear);
    }
    const Gdiplus::ColorMatrix grey = GreyMatrix();
    attributes.SetColorMatrix(&grey);
    Gdiplus::Graphics graphics(dc.GetHDC());
    graphics.DrawImage(&image, Gdiplus::Rect(glyphRect.left, glyphRect.top, celSize.cx, celSize.cy), 0, 0,
                       celSize.cx, celSize.cy, Gdiplus::UnitPixel, &attributes);
}

// ---- Mouse, keyboard, focus and timer -------------------------------------------------------------------

void TBmpTxtButton::EvMouseMove(UINT modKeys, const owl::TPoint& point)
{
    // TME_LEAVE reports one leave and then ends, so it is requested once per visit; EvMouseLeave
    // clears tracking_ to allow the next request.
    if (!tracking_) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, Handle, 0};
        TrackMouseEvent(&track);
        tracking_ = true;
    }
    // Setting a timer that already runs restarts it, so the popup waits until the pointer has
    // rested for a whole HoverTick.
    if (!popupShown_ && !popupText_.IsEmpty() && !clicked_)
        SetTimer(HoverTimer, HoverTick);
    // After a click the hover handling is skipped until EvMouseLeave clears clicked_, which keeps
    // the button from turning hot again at once.
    if (clicked_) {
        owl::TGlyphButton::EvMouseMove(modKeys, point);
        return;
    }
    const bool inside = GetClientRect().Contains(point);
    // The classic look has no hot state, so only the flag is kept and nothing is repainted for a
    // hover.
    if (unthemed_) {
        if (inside) {
            hovering_ = true;
        } else if (hovering_) {
            hovering_ = false;
            if (IsSet(biPushed))
                SendMessageW(Handle, BM_SETSTATE, 0, 0);
        }
        return;
    }
    if (inside && !hovering_) {
        hovering_ = true;
        owl::TGlyphButton::EvSetFocus(nullptr); // the focus bit draws as the hot state
        Invalidate(false);
    } else if (!inside && hovering_) {
        PointerLeaves();
    }
}

void TBmpTxtButton::PointerLeaves()
{
    hovering_ = false;
    if (IsSet(biPushed))
        SendMessageW(Handle, BM_SETSTATE, 0, 0);
    // Called directly to drop the focus bit that hovering set; the keyboard focus itself is not
    // moved.
    EvKillFocus(nullptr);
    Invalidate(false);
}

void TBmpTxtButton::EvLButtonDown(UINT modKeys, const owl::TPoint& point)
{
    owl::TGlyphButton::EvLButtonDown(modKeys, point);
    // With the capture held, the button-up arrives here even when the pointer has left the button,
    // and EvLButtonUp can then tell a click from a cancelled press.
    SetCapture();
    if (!popupText_.IsEmpty() && popupShown_) {
        StopPopup();
        popupShown_ = false;
    }
    hovering_ = true;
    Invalidate(false);
}

void TBmpTxtButton::EvLButtonUp(UINT, const owl::TPoint& point)
{
    // Without the capture no click is sent, and a release outside the client area only lifts the
    // button.
    if (::GetCapture() == Handle) {
        SendMessageW(Handle, BM_SETSTATE, 0, 0);
        if (GetClientRect().Contains(point)) {
            // The click is sent while the capture is still held; the parent may delete the button.
            const auto alive = AliveFlag();
            // The flag is fetched before the message because no member may be touched once the
            // parent has deleted the button; this returns at once in that case.
            SendMessageW(GetParentH(), WM_COMMAND, MAKEWPARAM(GetId(), BN_CLICKED), reinterpret_cast<LPARAM>(Handle));
            if (!*alive)
                return;
        }
    }
    ReleaseHeldCapture();
    clicked_ = true;
    Invalidate(false);
}

// The second press of a double click comes in place of a button-down. The first release has given
// up the capture, so this path normally sends no second BN_CLICKED.
void TBmpTxtButton::EvLButtonDblClk(UINT modKeys, const owl::TPoint& point) { EvLButtonUp(modKeys, point); }

void TBmpTxtButton::EvKeyUp(UINT key, UINT repeatCount, UINT flags)
{
    owl::TGlyphButton::EvKeyUp(key, repeatCount, flags);
    // A Tab key-up usually means that the focus has just arrived by keyboard, so the next themed
    // paint may show the focus rectangle.
    if (key == VK_TAB) {
        keyboardCue_ = true;
        Clear(biDefault);
    }
    Invalidate(false);
}

void TBmpTxtButton::EvKeyDown(UINT key, UINT repeatCount, UINT flags)
{
    owl::TGlyphButton::EvKeyDown(key, repeatCount, flags);
    if (!popupText_.IsEmpty())
        StopPopup();
    Invalidate(false);
}

void TBmpTxtButton::EvMouseLeave()
{
    if (!popupText_.IsEmpty()) {
        StopPopup();
        popupShown_ = false;
    }
    if (hovering_)
        PointerLeaves();
    tracking_ = false;
    clicked_ = false;
    // Each hover gets the whole popup time.
    elapsed_ = 0;
}

// The first tick of a hover opens the popup and later ticks count its life. If HoverTick were 500
// and popupTime_ 5000, tick 1 would open it and tick 11, at 5500, would close it. popupShown_
// stays set after that, so the popup does not reopen until the pointer leaves.
void TBmpTxtButton::EvTimer(UINT timerId)
{
    if (timerId != HoverTimer) {
        owl::TGlyphButton::EvTimer(timerId);
        return;
    }
    if (IsSet(biPushed) || clicked_) {
        StopPopup();
        return;
    }
    if (popupText_.IsEmpty())
        return;
    elapsed_ += static_cast<int>(HoverTick);
    if (elapsed_ > popupTime_) {
        KillTimer(HoverTimer);
        elapsed_ = 0;
        popup_.reset();
    } else if (!popupShown_) {
        popupShown_ = true;
        POINT cursor{0, 0};
        GetCursorPos(&cursor);
        // The old popup is destroyed before the new one is built; the assignment alone would build
        // the new one first and have both exist for a moment.
        popup_.reset();
        // A cursor at 100, 200 gives a popup at 97, 219, just below the pointer.
        popup_ = std::make_unique<KVT::Popup>(owl::TPoint(cursor.x + kPopupOffset.x, cursor.y + kPopupOffset.y),
                                              this, popupText_);
    }
}

LRESULT TBmpTxtButton::EvThemeChanged(WPARAM, LPARAM)
{
    // Handles opened before the change belong to the old theme, so the handle is renewed. This
    // also lets a button that fell back to the classic look become themed again.
    CloseTheme();
    if (KVT::IsThemedWindowsVersion())
        theme_ = KVTLinkingUtils::UxThemeDLL::OpenThemeData(Handle, themeClass_);
    // Classic unless the theme could be opened.
    unthemed_ = theme_ == nullptr;
    Invalidate(true);
    return 0;
}

// popupShown_ is left alone: a popup that was already open stays away for the rest of this hover,
// while one still waiting can be started again by the next mouse move.
void TBmpTxtButton::EvRButtonDown(UINT, const owl::TPoint&)
{
    DefaultProcessing();
    if (!popupText_.IsEmpty())
        StopPopup();
}

void TBmpTxtButton::EvMButtonDown(UINT, const owl::TPoint&)
{
    DefaultProcessing();
    if (!popupText_.IsEmpty())
        StopPopup();
}

void TBmpTxtButton::EvKillFocus(HWND)
{
    Clear(biFocus);
    // A press interrupted by losing the focus is dropped without a click, and the capture is given
    // up so the mouse is not left tied to this button.
    if (IsSet(biPushed)) {
        ReleaseHeldCapture();
        Clear(biPushed);
    }
    Invalidate(false);
}

// Stops the timer as well as the popup, since a running timer could open it again. Callers that
// want a new popup in the same hover must clear popupShown_ themselves.
void TBmpTxtButton::StopPopup()
{
    KillTimer(HoverTimer);
    popup_.reset();
}

void TBmpTxtButton::ReleaseHeldCapture()
{
    // The click handler may have passed the capture to another window, and ReleaseCapture would
    // take it from any window of this thread, so ownership is checked first.
    if (::GetCapture() == Handle)
        ::ReleaseCapture();
}

} // namespace KVTControls
