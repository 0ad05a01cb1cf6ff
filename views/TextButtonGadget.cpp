/*
 * Sizes and draws a push button that carries a line of text, and builds the gadget bar that holds
 * it beside a status text. SetText stores the text and asks for a repaint, GetDesiredSize measures
 * it for the layout, and Paint draws it. Measuring and painting both use the gadget window's font,
 * so the width reserved matches the text drawn.
 */
#include "views/TextButtonGadget.h"

#include "platform/gdi/Frame.h"
#include "platform/win32/System.h"

#include <algorithm>

SizableButtonGadget::SizableButtonGadget(LPCWSTR glyphResId, int id, TType type, bool enabled, TState state)
    : owl::TButtonGadget(glyphResId, id, type, enabled, state)
{
    SetNotifyOwnWindow(false);
}

TextButtonGadget::TextButtonGadget(const wchar_t* text)
    : SizableButtonGadget(nullptr, CommandId, Command, false, Up)
{
    // The text is painted 3 pixels inside the gadget's edges, one pixel further right and down while
    // pressed, and disabled with an embossed copy one pixel right and down: margins of 3 keep all of
    // it off the border (a right border with a double shadow is 3 pixels wide).
    SetMargins({TextMargin, TextMargin, 0, 0});
    SetText(text);
}

void TextButtonGadget::SetText(const wchar_t* text)
{
    // Null becomes an empty optional, which differs from an empty string, so going from one to the
    // other counts as a change.
    const std::optional<std::wstring> next = text != nullptr ? std::optional<std::wstring>(text) : std::nullopt;
    if (next == text_)
        return;
    text_ = next;
    // The constructor calls this before the gadget is inserted in a bar, when there is no window
    // to repaint.
    if (GetGadgetWindow() != nullptr && GetGadgetWindow()->GetHandle() != nullptr)
        Invalidate();
}

void TextButtonGadget::GetDesiredSize(owl::TSize& size)
{
    owl::TGadget::GetDesiredSize(size);
    owl::TGadgetWindow* window = GetGadgetWindow();
    if (window == nullptr)
        return;
    const owl::TFont& font = window->GetFont();
    const owl::TSize cell = owl::GetCharCell(font);
    if (GetShrinkWrapWidth()) {
        int textWidth = 0;
        if (text_ && !text_->empty()) {
            // No paint context is passed in here, so a screen one with the window's font selected
            // measures the text.
            owl::TScreenDC dc;
            dc.SelectObject(font);
            textWidth = dc.GetTextExtent(text_->c_str(), static_cast<int>(text_->size())).cx;
        }
        size.cx += std::max(GetCelSize().cx, textWidth);
    } else {
        int left = 0, right = 0, top = 0, bottom = 0;
        GetOuterSizes(left, right, top, bottom);
        // With 10 characters and a cell 7 pixels wide this adds 70 plus the outer sizes, whatever
        // the text.
        size.cx = widthInCharacters * cell.cx + left + right;
    }
    if (GetShrinkWrapHeight())
        size.cy += std::max(GetCelSize().cy, cell.cy + 2);
}

void TextButtonGadget::Paint(owl::TDC& dc)
{
    PaintBorder(dc);
    const owl::TRect bounds = GetBounds();
    owl::TRect inner(0, 0, bounds.Width(), bounds.Height());
    inner.Inflate(-3, -3);
    owl::TGadgetWindow* window = GetGadgetWindow();
    // The font must be selected before the extent is taken, or the centring would use another
    // font's widths.
    if (window != nullptr)
        dc.SelectObject(window->GetFont());
    const std::wstring text = text_.value_or(std::wstring());
    const owl::TSize extent = dc.GetTextExtent(text.c_str(), static_cast<int>(text.size()));
    const bool down = ShowsDown();
    int x = inner.left + (down ? 1 : 0);
    const int y = inner.top + (inner.Height() - extent.cy) / 2 + (down ? 1 : 0);
    const int spare = inner.Width() - extent.cx;
    // In bounds 80 wide, inner runs from 3 to 77; text 50 wide leaves 24 spare, so centred it
    // starts at 15, or 16 while pressed. Text wider than inner starts at its left edge and is
    // clipped.
    if (spare > 0)
        x += alignment == AlignCentre ? spare / 2 : alignment == AlignRight ? spare : 0;
    dc.SetBkColor(GetSysColor(State == Down && !Pressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE));
    dc.SetTextColor(GetSysColor(GetEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // ETO_OPAQUE fills the whole inner rectangle, which also wipes the former text.
    dc.ExtTextOut(x, y, ETO_CLIPPED | ETO_OPAQUE, &inner, text.c_str(), static_cast<int>(text.size()));
    if (!GetEnabled())
        DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(text.c_str()), static_cast<WPARAM>(text.size()),
                   x, y, extent.cx, extent.cy, DST_TEXT | DSS_DISABLED);
}

ViewGadgetBar MakeViewGadgetBar(owl::TWindow* view, owl::TModule* module, const wchar_t* buttonText)
{
    ViewGadgetBar bar;
    bar.window = new owl::TGadgetWindow(view, owl::TGadgetWindow::Horizontal, nullptr, module);
    bar.window->SetShrinkWrap(false, false);
    bar.status = new owl::TTextGadget(0, owl::TGadget::Recessed, owl::TTextGadget::Left, 10, L"");
    bar.status->SetShrinkWrap(true, false);
    bar.status->WideAsPossible = true;
    bar.button = new TextButtonGadget(buttonText);
    bar.button->SetShadowStyle(owl::TButtonGadget::DoubleShadow);
    // The width follows the text, so widthInCharacters plays no part for this button.
    bar.button->SetShrinkWrap(true, false);
    bar.window->Insert(*bar.status);
    bar.window->Insert(*bar.button);
    return bar;
}
