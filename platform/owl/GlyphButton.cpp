/*
 * Runs a push button from a set of state bits: mouse, keyboard, focus and enable handlers change
 * the bits and invalidate the window, and Paint reads them to draw it. Messages reach the handlers
 * through the response table. Painting works from the outside in, with the default rectangle and
 * the frame each shrinking the rectangle that the next step receives. Mouse capture marks a press
 * by mouse, and biPushed without capture one by the space bar or BM_SETSTATE. Glyphs are copied
 * into one strip of cels whenever one is set, so painting only picks an index.
 */
#include "platform/owl/GlyphButton.h"

#include "platform/ctl/Button.h"
#include "platform/win32/Focus.h"
#include "platform/win32/Window.h"

#include <algorithm>
#include <string>

namespace owl {

// clang-format off
DEFINE_RESPONSE_TABLE1(TGlyphButton, TButton)
    EV_WM_PAINT,
    EV_WM_LBUTTONDOWN,
    EV_WM_LBUTTONDBLCLK,
    EV_WM_MOUSEMOVE,
    EV_WM_LBUTTONUP,
    EV_WM_KEYDOWN,
    EV_WM_KEYUP,
    EV_WM_SETFOCUS,
    EV_WM_KILLFOCUS,
    EV_WM_ENABLE,
    EV_WM_CANCELMODE,
    EV_WM_TIMER,
    EV_MESSAGE(BM_SETSTATE, BmSetState),
    EV_MESSAGE(BM_GETSTATE, BmGetState),
END_RESPONSE_TABLE;
// clang-format on

namespace {
constexpr int kGlyphTextGap = 2;
constexpr UINT kSpace = 0x20;
} // namespace

TGlyphButton::TGlyphButton(TWindow* parent, int resourceId, TBtnType, TModule* module)
    : TButton(parent, resourceId, module)
{}

TGlyphButton::TGlyphButton(TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h, TBtnType, bool isDefault,
                           TModule* module)
    : TButton(parent, id, text, x, y, w, h, isDefault, module)
{
    if (isDefault)
        Set(biDefault);
}

TGlyphButton::~TGlyphButton() = default;

void TGlyphButton::SetupWindow()
{
    // The base goes first because the style and enabled state below are read from the window's
    // handle.
    TButton::SetupWindow();
    const LONG style = GetWindowLongW(Handle, GWL_STYLE);
    if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        Set(biDefault);
    if (!IsWindowEnabled(Handle))
        Set(biDisabled);
}

void TGlyphButton::SetGlyph(TBitmap* bitmap, TGlyphType type)
{
    // Indexed by TGlyphType, so the order must follow gtUp, gtDown, gtDisabled.
    static constexpr unsigned kBits[] = {biShowGlyph, biDownGlyph, biDisabledGlyph};
    // Deletes the glyph held before, so the same pointer must not be set twice.
    Glyphs[type].reset(bitmap);
    if (bitmap)
        Set(kBits[type]);
    else
        Clear(kBits[type]);
    BuildCelArray();
}

void TGlyphButton::BuildCelArray()
{
    CelArray.reset();
    if (!Glyphs[gtUp])
        return;
    // The normal glyph sets the size of all three cels; a larger pressed or disabled glyph is cut
    // to it.
    const TSize cel = Glyphs[gtUp]->Size();
    TScreenDC screen;
    auto bitmap = std::make_unique<TBitmap>(screen, cel.cx * 3, cel.cy);
    {
        // The inner block ends this DC's life before the bitmap is handed to the cel array, since
        // GDI lets a bitmap be selected into only one DC at a time.
        TMemoryDC cels(*bitmap);
        for (int i = 0; i < 3; ++i) {
            const TBitmap& glyph = Glyphs[i] ? *Glyphs[i] : *Glyphs[gtUp];
            TMemoryDC source(glyph);
            ::BitBlt(cels, i * cel.cx, 0, cel.cx, cel.cy, source, 0, 0, SRCCOPY);
        }
    }
    CelArray = std::make_unique<TCelArray>(std::move(bitmap), 3, cel);
}

void TGlyphButton::LayoutTextGlyph(const TRect& face, TRect& textRect, TRect& glyphRect)
{
    const int glyphW = glyphRect.IsEmpty() ? 0 : glyphRect.Width();
    const int textW = textRect.IsEmpty() ? 0 : textRect.Width();
    const int gap = glyphW > 0 && textW > 0 ? kGlyphTextGap : 0;
    // In a face 100 wide at left 0, a glyph of 16 and a text of 40 need 58 with the gap, so the
    // glyph starts at 21 and the text at 39. Contents wider than the face start left of it.
    int x = face.left + (face.Width() - (glyphW + gap + textW)) / 2;
    const auto centreDown = [&face](TRect& r, int left) {
        const int h = r.Height();
        const int w = r.Width();
        const int top = face.top + (face.Height() - h) / 2;
        r = TRect(left, top, left + w, top + h);
    };
    if (glyphW > 0) {
        centreDown(glyphRect, x);
        x += glyphW + gap;
    }
    if (textW > 0)
        centreDown(textRect, x);
}

// For a default button, rect arrives already one pixel smaller on each side, so the 3-D border
// lies inside the black frame.
void TGlyphButton::PaintFrame(TDC& dc, TRect& rect)
{
    const TUIBorder border(rect, IsSet(biPushed) ? TUIBorder::ButtonDn : TUIBorder::ButtonUp);
    border.Paint(dc);
    rect = border.GetClientRect();
}

void TGlyphButton::PaintDefaultRect(TDC& dc, TRect& rect)
{
    if (!IsSet(biDefault))
        return;
    const TBrush black(TColor::Black);
    dc.FillRect(TRect(rect.left, rect.top, rect.right, rect.top + 1), black);
    dc.FillRect(TRect(rect.left, rect.bottom - 1, rect.right, rect.bottom), black);
    dc.FillRect(TRect(rect.left, rect.top, rect.left + 1, rect.bottom), black);
    dc.FillRect(TRect(rect.right - 1, rect.top, rect.right, rect.bottom), black);
    rect.Inflate(-1, -1);
}

void TGlyphButton::PaintFace(TDC& dc, const TRect& face)
{
    dc.FillRect(face, TBrush(TColor::Sys3dFace));
    const bool pushed = IsSet(biPushed);
    const bool disabled = IsSet(biDisabled);

    // Pressed wins over disabled. A state without a glyph of its own keeps cel 0.
    int cel = 0;
    if (pushed && IsSet(biDownGlyph))
        cel = 1;
    else if (disabled && IsSet(biDisabledGlyph))
        cel = 2;
    TRect glyphRect;
    if (IsSet(biShowGlyph) && CelArray)
        glyphRect = TRect(TPoint(0, 0), CelArray->CelSize());

    // The extra character leaves room for the terminator; the resize below then cuts the string to
    // the characters actually copied.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(Handle)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(Handle, text.data(), static_cast<int>(text.size()))));
    // The button's own font, else its parent's, else the default GUI font.
    auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(Handle, WM_GETFONT, 0, 0));
    if (!font)
        font = reinterpret_cast<HGDIOBJ>(SendMessageW(GetParentH(), WM_GETFONT, 0, 0));
    if (!font)
        font = GetStockObject(DEFAULT_GUI_FONT);
    // Selected before the text is measured, because DT_CALCRECT uses the DC's current font.
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    TRect textRect;
    if (IsSet(biShowText) && !text.empty()) {
        // Text wraps in the width the glyph leaves: a face of 80 with a glyph of 16 gives 64. The
        // large height is only a placeholder that DT_CALCRECT replaces with the measured one.
        textRect = TRect(0, 0, std::max(0, face.Width() - glyphRect.Width()), 32767);
        dc.DrawText(text.c_str(), -1, textRect, DT_CALCRECT | DT_WORDBREAK);
    }
    if (!textRect.IsEmpty() || !glyphRect.IsEmpty())
        LayoutTextGlyph(face, textRect, glyphRect);
    if (pushed) {
        // A pressed glyph of its own is drawn in place, while the normal one shifts with the text
        // to suggest movement.
        if (cel != 1)
            glyphRect.Offset(1, 1);
        textRect.Offset(1, 1);
    }
    // A non-empty glyphRect implies that CelArray exists, as it was sized from it above.
    if (!glyphRect.IsEmpty())
        CelArray->BitBlt(cel, dc, glyphRect.left, glyphRect.top);
    if (!textRect.IsEmpty()) {
        const TUIFace uiFace(textRect, text, TColor::Sys3dHilight);
        uiFace.Paint(dc, disabled ? TUIFace::Disabled : TUIFace::Normal);
    }
    // The font is not owned here, so it is only deselected, never deleted.
    if (oldFont)
        ::SelectObject(dc, oldFont);
}

void TGlyphButton::PaintFocusRect(TDC& dc, const TRect& face)
{
    TRect focus = face;
    // DrawFocusRect combines by XOR, so a second call over the same pixels would erase it;
    // refilling the face before each paint keeps it visible.
    focus.Inflate(-2, -2);
    dc.DrawFocusRect(focus);
}

void TGlyphButton::Paint(TDC& dc, bool, TRect&)
{
    TRect rect = GetClientRect();
    PaintDefaultRect(dc, rect);
    PaintFrame(dc, rect);
    PaintFace(dc, rect);
    if (IsSet(biFocus))
        PaintFocusRect(dc, rect);
}

void TGlyphButton::EvPaint() { TWindow::EvPaint(); }

void TGlyphButton::SetPushed(bool pushed)
{
    // Stops repeated mouse moves and key repeats from repainting a button whose state has not
    // changed.
    if (pushed == IsSet(biPushed))
        return;
    pushed ? Set(biPushed) : Clear(biPushed);
    Invalidate(false);
}

// Posted rather than sent, so the handler that calls this does not wait for the parent to act on
// the click.
void TGlyphButton::ClickNotify()
{
    ::PostMessageW(GetParentH(), WM_COMMAND, MAKEWPARAM(GetId(), BN_CLICKED), reinterpret_cast<LPARAM>(Handle));
}

void TGlyphButton::EvLButtonDown(UINT, const TPoint&)
{
    // Capture keeps move and release messages coming when the pointer leaves the button.
    SetCapture();
    if (::GetFocus() != Handle)
        SetFocus();
    SetPushed(true);
}

// The second press of a quick pair arrives as a double click, so it is treated as an ordinary
// press.
void TGlyphButton::EvLButtonDblClk(UINT modKeys, const TPoint& point) { EvLButtonDown(modKeys, point); }

void TGlyphButton::EvMouseMove(UINT, const TPoint& point)
{
    // During a mouse press the button rises when the pointer leaves it and sinks again when it
    // returns.
    if (::GetCapture() == Handle)
        SetPushed(GetClientRect().Contains(point));
}

void TGlyphButton::EvLButtonUp(UINT, const TPoint& point)
{
    if (::GetCapture() != Handle)
        return;
    ::ReleaseCapture();
    // Decided before SetPushed clears the bit it depends on.
    const bool click = IsSet(biPushed) && GetClientRect().Contains(point);
    SetPushed(false);
    if (click)
        ClickNotify();
}

void TGlyphButton::EvKeyDown(UINT key, UINT, UINT)
{
    // The space bar is ignored while a mouse press is under way, so the two cannot both produce a
    // click.
    if (key == kSpace && ::GetCapture() != Handle)
        SetPushed(true);
}

void TGlyphButton::EvKeyUp(UINT key, UINT, UINT)
{
    // Without biPushed the press was cancelled, for example by losing focus, and the release must
    // not click.
    if (key != kSpace || !IsSet(biPushed) || ::GetCapture() == Handle)
        return;
    SetPushed(false);
    ClickNotify();
}

void TGlyphButton::EvSetFocus(HWND)
{
    Set(biFocus);
    Invalidate(false);
}

void TGlyphButton::EvKillFocus(HWND)
{
    Clear(biFocus);
    // Dropping both the capture and the pressed bit makes a later mouse or key release do nothing.
    if (::GetCapture() == Handle)
        ::ReleaseCapture();
    Clear(biPushed);
    Invalidate(false);
}

void TGlyphButton::EvEnable(bool enabled)
{
    if (enabled) {
        Clear(biDisabled);
    } else {
        // A button disabled in mid-press gives up the mouse and forgets the press, so no click
        // follows.
        if (::GetCapture() == Handle)
            ::ReleaseCapture();
        Clear(biPushed);
        Set(biDisabled);
    }
    Invalidate(false);
}

void TGlyphButton::EvCancelMode()
{
    if (::GetCapture() == Handle)
        ::ReleaseCapture();
    SetPushed(false);
}

void TGlyphButton::EvTimer(UINT) { DefaultProcessing(); }

LRESULT TGlyphButton::BmSetState(WPARAM wParam, LPARAM)
{
    // Changes only the look; the parent is not notified.
    SetPushed(wParam != 0);
    return 0;
}

LRESULT TGlyphButton::BmGetState(WPARAM, LPARAM)
{
    return (IsSet(biPushed) ? BST_PUSHED : 0) | (IsSet(biFocus) ? BST_FOCUS : 0);
}

} // namespace owl
