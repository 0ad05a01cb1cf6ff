/*
 * Implements push buttons that live as gadgets inside a gadget window, one kind showing a glyph
 * and the other text, a glyph or both. Mouse handlers keep a transient pressed look apart from the
 * lasting State; a release over the button goes through Activate, which updates State by button
 * type and posts WM_COMMAND. Painting and sizing share a glyph image that is built on first need
 * and dropped when system colours change. In the other direction, CommandEnable sends out a
 * short-lived enabler object whose calls set the gadget's enabled state, check state and text.
 */
#include "platform/owl/ButtonGadget.h"

#include "platform/gdi/Frame.h"

#include <algorithm>

namespace owl {

namespace {

constexpr int kGap = 2; // between text and glyph

} // namespace

// ---- TButtonGadget ---------------------------------------------------------------------------------

TButtonGadget::TButtonGadget(LPCWSTR glyphResId, int id, TType type, bool enabled, TState state, bool sharedGlyph)
    : TGadget(id, ButtonUp), GlyphResId(glyphResId), Type(type), State(state), SharedGlyph(sharedGlyph)
{
    Enabled = enabled;
    TrackMouse = true;
    ShrinkWrapWidth = ShrinkWrapHeight = true;
}

TButtonGadget::~TButtonGadget() = default;

// Changes the lasting state without posting a command, so command enabling can call it too. An
// unchanged state returns early, which avoids a needless repaint.
void TButtonGadget::SetButtonState(TState state)
{
    if (State == state)
        return;
    State = state;
    if (State == Down && (Type == Exclusive || Type == SemiExclusive))
        PopOthersUp();
    Invalidate(true);
}

// Raises the other buttons in this button's group, a group being an unbroken run of Exclusive or
// SemiExclusive gadgets in window order. Any other gadget ends a run. With A, B, separator, C, D
// and this = D, the run {A, B} is discarded at the separator and {C, D} is kept, so only C can be
// raised.
void TButtonGadget::PopOthersUp()
{
    if (Window == nullptr)
        return;
    auto exclusive = [](TGadget* g) {
        auto* button = dynamic_cast<TButtonGadget*>(g);
        return button != nullptr && (button->Type == Exclusive || button->Type == SemiExclusive) ? button : nullptr;
    };
    // The run of adjacent exclusive buttons this one belongs to.
    std::vector<TButtonGadget*> run;
    for (TGadget* g = Window->FirstGadget(); g != nullptr; g = Window->NextGadget(*g)) {
        TButtonGadget* button = exclusive(g);
        if (button == nullptr) {
            // The run just ended holds this button, so it is the whole group and must not be
            // cleared or extended.
            if (std::find(run.begin(), run.end(), this) != run.end())
                break;
            run.clear();
            continue;
        }
        run.push_back(button);
    }
    for (TButtonGadget* button : run)
        if (button != this && button->State == Down) {
            // State is written directly rather than through SetButtonState; the neighbours go up
            // without any WM_COMMAND.
            button->State = Up;
            button->Invalidate(true);
        }
}

void TButtonGadget::SetShadowStyle(TShadowStyle style)
{
    ShadowStyle = style;
    TBorders borders = Borders;
    // The face shrinks as the shadow widens: the right and bottom borders are one more than the
    // style's numeric value.
    borders.Right = borders.Bottom = 1 + static_cast<int>(style);
    SetBorders(borders);
}

// Loads a new DIB with its standard colours mapped to the current system colours. The answer is
// null without a resource id or window, or when a TXGdi is thrown; otherwise the caller hands it
// back to ReleaseGlyphDib.
TDib* TButtonGadget::GetGlyphDib()
{
    if (GlyphResId == nullptr || Window == nullptr)
        return nullptr;
    try {
        auto* dib = new TDib(Window->GetResourceInstance(), GlyphResId);
        dib->MapUIColors(TDib::MapFace | TDib::MapText | TDib::MapShadow | TDib::MapHighlight);
        return dib;
    } catch (const TXGdi&) {
        return nullptr;
    }
}

void TButtonGadget::ReleaseGlyphDib(TDib* glyph) { delete glyph; }

std::unique_ptr<TCelArray> TButtonGadget::BuildCelArray()
{
    TDib* glyph = GetGlyphDib();
    if (glyph == nullptr)
        return nullptr;
    // The DIB is turned into a bitmap owned by the cel array, so it can be released right after.
    auto cels = std::make_unique<TCelArray>(std::make_unique<TBitmap>(*glyph), 1);
    ReleaseGlyphDib(glyph);
    return cels;
}

// Also the place where the glyph image is built, so painting code calls it before looking at
// CelArray. CelArrayBuilt is set even when no image results, which stops a missing glyph from
// being loaded again on each call. Without a window nothing is marked, and a later call tries
// again.
TSize TButtonGadget::GetCelSize()
{
    if (!CelArrayBuilt && Window != nullptr) {
        CelArray = BuildCelArray();
        CelArrayBuilt = true;
    }
    return CelArray != nullptr ? CelArray->CelSize() : TSize(0, 0);
}

void TButtonGadget::GetDesiredSize(TSize& size)
{
    TGadget::GetDesiredSize(size);
    const TSize cel = GetCelSize();
    if (ShrinkWrapWidth)
        size.cx += cel.cx;
    if (ShrinkWrapHeight)
        size.cy += cel.cy;
}

void TButtonGadget::Paint(TDC& dc)
{
    PaintBorder(dc);
    PaintFace(dc, GetInnerRect());
}

void TButtonGadget::PaintBorder(TDC& dc)
{
    // Coordinates are relative to the gadget, not the window. For a raised 24 by 22 double-shadow
    // button the dark lines take column 23 and row 21, and the edge is drawn in the remaining 23
    // by 21.
    TRect frame(0, 0, Bounds.Width(), Bounds.Height());
    if (ShadowStyle == DoubleShadow && !ShowsDown()) {
        // The outer line of the double shadow; the 3-D border goes inside it.
        const TColor dark = TColor::Sys(COLOR_3DDKSHADOW);
        dc.FillSolidRect(TRect(frame.right - 1, 0, frame.right, frame.bottom), dark);
        dc.FillSolidRect(TRect(0, frame.bottom - 1, frame.right, frame.bottom), dark);
        frame.right -= 1;
        frame.bottom -= 1;
    }
    dc.DrawEdge(frame, ShowsDown() ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
}

void TButtonGadget::PaintFace(TDC& dc, const TRect& inner)
{
    dc.FillSolidRect(inner, TColor::Sys(COLOR_BTNFACE));
    const TSize cel = GetCelSize();
    if (CelArray == nullptr || State == Indeterminate)
        return;
    // A button that shows down moves its glyph one pixel right and down. A 16-pixel cel in a
    // 20-pixel face starts 2 pixels in when up and 3 when down.
    const int shift = ShowsDown() ? 1 : 0;
    const int x = inner.left + (inner.Width() - cel.cx) / 2 + shift;
    const int y = inner.top + (inner.Height() - cel.cy) / 2 + shift;
    CelArray->BitBlt(0, dc, x, y);
}

void TButtonGadget::BeginPressed(const TPoint&)
{
    Pressed = true;
    Invalidate(false);
}

void TButtonGadget::CancelPressed(const TPoint&)
{
    Pressed = false;
    Invalidate(false);
}

void TButtonGadget::LButtonDown(UINT modKeys, const TPoint& point)
{
    TGadget::LButtonDown(modKeys, point);
    BeginPressed(point);
}

// While the mouse is held the button looks pressed only with the pointer over it.
void TButtonGadget::MouseMove(UINT modKeys, const TPoint& point)
{
    TGadget::MouseMove(modKeys, point);
    // Only a press this gadget still holds: once the capture was taken away, a held button moving
    // over the gadget presses nothing.
    if (Window == nullptr || !Window->GadgetHasCapture(*this))
        return;
    const bool inside = TRect(0, 0, Bounds.Width(), Bounds.Height()).Contains(point);
    if (inside && !Pressed)
        BeginPressed(point);
    else if (!inside && Pressed)
        CancelPressed(point);
}

void TButtonGadget::LButtonUp(UINT modKeys, const TPoint& point)
{
    // Read before the base handler runs, so the decision rests on the press as it stood when the
    // mouse button came up.
    const bool wasPressed = Pressed;
    TGadget::LButtonUp(modKeys, point);
    if (wasPressed && TRect(0, 0, Bounds.Width(), Bounds.Height()).Contains(point))
        Activate(point);
    else if (wasPressed)
        CancelPressed(point);
}

// Completes a click. An Exclusive button goes down and stays down when clicked again, the
// NonExclusive and SemiExclusive types toggle, and Command keeps its state.
void TButtonGadget::Activate(const TPoint& point)
{
    switch (Type) {
    case Exclusive:
        if (State != Down)
            SetButtonState(Down);
        break;
    case NonExclusive:
    case SemiExclusive: SetButtonState(State == Down ? Up : Down); break;
    case Command: break;
    }
    CancelPressed(point);
    // A SemiExclusive button that was just clicked up posts nothing, while a NonExclusive one
    // posts for both directions. An Exclusive button posts again even if it was down already.
    if (!Enabled || Window == nullptr || ((Type == Exclusive || Type == SemiExclusive) && State != Down))
        return;
    const HWND target = NotifyOwnWindow ? Window->GetHandle() : Window->GetParentH();
    // Posted rather than sent, so the command is handled after this mouse handling has returned.
    // The zero LPARAM means no control handle is passed.
    if (target != nullptr)
        PostMessageW(target, WM_COMMAND, static_cast<WPARAM>(static_cast<UINT>(Id)), 0);
}

void TButtonGadget::CommandEnable()
{
    if (const HWND receiver = EnablerReceiver(); receiver != nullptr) {
        // The enabler lives on the stack and refers to this gadget, so it must not be kept beyond
        // this call.
        TButtonGadgetEnabler enabler(receiver, *this);
        SendEnabler(enabler);
    }
}

void TButtonGadget::SysColorChange()
{
    // The glyph's mapped colours follow the new scheme.
    CelArray.reset();
    // Must be cleared along with the image; otherwise GetCelSize would not rebuild it and the
    // glyph would stay blank.
    CelArrayBuilt = false;
    Invalidate(true);
}

TButtonGadgetEnabler::TButtonGadgetEnabler(HWND receiver, TButtonGadget& gadget)
    : TCommandEnabler(static_cast<UINT>(gadget.GetId()), receiver), Gadget(gadget)
{}

void TButtonGadgetEnabler::Enable(bool enable)
{
    TCommandEnabler::Enable(enable);
    Gadget.SetEnabled(enable);
}

// Command buttons have no lasting state and ignore checks. For the others, a value that is neither
// Checked nor Indeterminate means Up, and setting Down on an exclusive type also raises its
// neighbours.
void TButtonGadgetEnabler::SetCheck(int state)
{
    TCommandEnabler::SetCheck(state);
    if (Gadget.GetButtonType() == TButtonGadget::Command)
        return;
    Gadget.SetButtonState(state == Checked         ? TButtonGadget::Down
                          : state == Indeterminate ? TButtonGadget::Indeterminate
                                                   : TButtonGadget::Up);
}

// ---- TButtonTextGadget -----------------------------------------------------------------------------

namespace {

// Its text follows command enabling's SetText when the gadget shows text.
class TButtonTextGadgetEnabler : public TButtonGadgetEnabler {
public:
    TButtonTextGadgetEnabler(HWND receiver, TButtonTextGadget& gadget) : TButtonGadgetEnabler(receiver, gadget) {}
    void SetText(LPCWSTR text) override
    {
        TCommandEnabler::SetText(text);
        // The cast holds because the constructor accepts only a TButtonTextGadget.
        auto& gadget = static_cast<TButtonTextGadget&>(Gadget);
        if ((gadget.GetStyle() & TButtonTextGadget::sText) != 0)
            gadget.SetText(text != nullptr ? text : L"");
    }
};

} // namespace

TButtonTextGadget::TButtonTextGadget(int id, LPCWSTR glyphResId, TStyle style, TType type, bool enabled, TState state,
                                     bool sharedGlyph, unsigned numChars)
    : TButtonGadget(glyphResId, id, type, enabled, state, sharedGlyph), Style(style), NumChars(numChars)
{}

// No layout is requested, since the width reserved for text comes from NumChars and not from the
// text itself.
void TButtonTextGadget::SetText(const std::wstring& text, bool repaint)
{
    if (text == Text)
        return;
    Text = text;
    if (repaint)
        Invalidate(true);
}

void TButtonTextGadget::SetStyle(TStyle style)
{
    Style = style;
    if (Window != nullptr)
        Window->LayoutSession();
}

void TButtonTextGadget::SetAlign(TAlign align)
{
    Align = align;
    Invalidate(true);
}

void TButtonTextGadget::SetLayoutStyle(TLayoutStyle layout)
{
    LayoutStyle = layout;
    if (Window != nullptr)
        Window->LayoutSession();
}

// Takes ownership of font and deletes the previous one; null goes back to the font from GetFont.
void TButtonTextGadget::SetFont(TFont* font)
{
    Font.reset(font);
    if (Window != nullptr)
        Window->LayoutSession();
}

TFont* TButtonTextGadget::TextFont() const { return Font != nullptr ? Font.get() : GetFont(); }

// Space reserved for text: NumChars average cells wide and one cell high. Ten characters in a 7 by
// 16 cell give 70 by 16, whatever the current text is.
TSize TButtonTextGadget::TextSize() const
{
    TFont* font = TextFont();
    if ((Style & sText) == 0 || font == nullptr)
        return TSize(0, 0);
    const TSize cell = GetCharCell(*font);
    return TSize(static_cast<int>(NumChars) * cell.cx, cell.cy);
}

void TButtonTextGadget::GetDesiredSize(TSize& size)
{
    TGadget::GetDesiredSize(size);
    const TSize glyph = (Style & sBitmap) != 0 ? GetCelSize() : TSize(0, 0);
    const TSize text = TextSize();
    TSize content = (Style & sText) == 0 ? glyph : (Style & sBitmap) == 0 ? text : TSize();
    // Text of 70 by 16 and a 16 by 16 glyph need 88 by 16 side by side, or 70 by 34 stacked, the
    // gap of 2 included.
    if (Style == sBitmapText) {
        const bool sideBySide = LayoutStyle == lTextLeft || LayoutStyle == lTextRight;
        content = sideBySide ? TSize(text.cx + kGap + glyph.cx, std::max(text.cy, glyph.cy))
                             : TSize(std::max(text.cx, glyph.cx), text.cy + kGap + glyph.cy);
    }
    if (ShrinkWrapWidth)
        size.cx += content.cx;
    if (ShrinkWrapHeight)
        size.cy += content.cy;
}

// Splits the face between text and glyph. With both shown, the part named by the layout style gets
// its own size and the other takes the rest: with lTextLeft, a face from 0 to 100 and text 70
// wide, text spans 0 to 70 and the glyph area 72 to 100. A rectangle left empty tells PaintFace to
// skip that part.
void TButtonTextGadget::Layout(const TRect& face, TRect& textRect, TRect& glyphRect)
{
    textRect = glyphRect = TRect();
    if (Style == sBitmap) {
        glyphRect = face;
        return;
    }
    if (Style == sText) {
        textRect = face;
        return;
    }
    if (Style != sBitmapText)
        return;
    const TSize text = TextSize();
    const TSize glyph = GetCelSize();
    switch (LayoutStyle) {
    case lTextLeft:
        textRect = TRect(face.left, face.top, face.left + text.cx, face.bottom);
        glyphRect = TRect(textRect.right + kGap, face.top, face.right, face.bottom);
        break;
    case lTextTop:
        textRect = TRect(face.left, face.top, face.right, face.top + text.cy);
        glyphRect = TRect(face.left, textRect.bottom + kGap, face.right, face.bottom);
        break;
    case lTextRight:
        // Here the glyph's width is the fixed one, and the text receives what remains.
        glyphRect = TRect(face.left, face.top, face.left + glyph.cx, face.bottom);
        textRect = TRect(glyphRect.right + kGap, face.top, face.right, face.bottom);
        break;
    case lTextBottom:
        textRect = TRect(face.left, face.bottom - text.cy, face.right, face.bottom);
        glyphRect = TRect(face.left, face.top, face.right, textRect.top - kGap);
        break;
    }
}

void TButtonTextGadget::PaintFace(TDC& dc, const TRect& inner)
{
    dc.FillSolidRect(inner, TColor::Sys(COLOR_BTNFACE));
    TRect textRect, glyphRect;
    Layout(inner, textRect, glyphRect);
    const int shift = ShowsDown() ? 1 : 0;
    if (!glyphRect.IsEmpty()) {
        // Called before CelArray is tested because this call may build it.
        const TSize cel = GetCelSize();
        if (CelArray != nullptr && State != Indeterminate)
            CelArray->BitBlt(0, dc, glyphRect.left + (glyphRect.Width() - cel.cx) / 2 + shift,
                             glyphRect.top + (glyphRect.Height() - cel.cy) / 2 + shift);
    }
    TFont* font = TextFont();
    if (textRect.IsEmpty() || Text.empty() || font == nullptr)
        return;
    textRect.Offset(shift, shift);
    dc.SelectObject(*font);
    dc.SetBkMode(TRANSPARENT);
    if (Enabled) {
        const UINT align = Align == aLeft ? DT_LEFT : Align == aCenter ? DT_CENTER : DT_RIGHT;
        dc.SetTextColor(TColor::Sys(COLOR_BTNTEXT));
        dc.DrawText(Text.c_str(), static_cast<int>(Text.size()), textRect,
                    align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    } else {
        // Etched: placed as the enabled text would be.
        const TSize extent = dc.GetTextExtent(Text.c_str(), static_cast<int>(Text.size()));
        // Clamped at zero so that text wider than its rectangle starts at the left edge under
        // every alignment. With 20 spare pixels, centred text moves 10 and right-aligned text 20.
        const int spare = std::max(0, textRect.Width() - extent.cx);
        const int x = textRect.left + (Align == aLeft ? 0 : Align == aCenter ? spare / 2 : spare);
        const int y = textRect.top + (textRect.Height() - extent.cy) / 2;
        DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(Text.c_str()), static_cast<WPARAM>(Text.size()), x, y,
                   extent.cx, extent.cy, DST_TEXT | DSS_DISABLED);
    }
    // Pairs with SelectObject above; the early return comes before the font is selected, so it
    // needs no restore.
    dc.RestoreFont();
}

// Replaces the base version only to send an enabler that also carries text changes to the gadget.
void TButtonTextGadget::CommandEnable()
{
    if (const HWND receiver = EnablerReceiver(); receiver != nullptr) {
        TButtonTextGadgetEnabler enabler(receiver, *this);
        SendEnabler(enabler);
    }
}

} // namespace owl
