// The text push buttons of the views' gadget bars ("Clear Edits", "Accept All").
//
// SizableButtonGadget is a button gadget that posts its command; it could repeat the command while held,
// but every button here has a repeat interval of 0 and so never repeats. TextButtonGadget shows a line of
// text instead of a glyph, is disabled until command enabling enables it, and draws its text embossed
// while disabled.
#pragma once

#include "platform/owl/ButtonGadget.h"

#include <optional>
#include <string>

class SizableButtonGadget : public owl::TButtonGadget {
public:
    SizableButtonGadget(LPCWSTR glyphResId, int id, TType type, bool enabled, TState state);

    int repeatInterval = 0; // milliseconds; 0: no repeat
};

class TextButtonGadget : public SizableButtonGadget {
public:
    enum Alignment { AlignLeft = 0, AlignCentre = 1, AlignRight = 2 };
    static constexpr int CommandId = 1000;
    // Pixels between each border and the room for the text.
    static constexpr int TextMargin = 3;

    explicit TextButtonGadget(const wchar_t* text);

    // Repaints only when the text changes; null clears it.
    void SetText(const wchar_t* text);
    const std::optional<std::wstring>& Text() const noexcept { return text_; }

    void GetDesiredSize(owl::TSize& size) override;
    void Paint(owl::TDC& dc) override;

    int alignment = AlignCentre;
    int widthInCharacters = 10;

private:
    std::optional<std::wstring> text_;
};

// The gadget bar of a view: a status text as wide as it can be, then a text button with a double shadow.
struct ViewGadgetBar {
    owl::TGadgetWindow* window = nullptr; // a child of the view
    owl::TTextGadget* status = nullptr;   // the bar's
    TextButtonGadget* button = nullptr;   // the bar's
};
ViewGadgetBar MakeViewGadgetBar(owl::TWindow* view, owl::TModule* module, const wchar_t* buttonText);
