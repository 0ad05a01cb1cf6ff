// Button gadgets: a glyph (one cel of a bitmap resource) in a 3-D button border, pressed while the left
// button is held over it. A release over the gadget activates it: by its type the button goes down,
// toggles or stays as it is, and its command is posted as WM_COMMAND (the id; no notification code,
// no control handle) to the gadget window's parent, or to the gadget window itself when the gadget
// notifies its own window. Nothing is posted for a disabled gadget.
//
// TButtonTextGadget adds a text beside, above or below the glyph (or instead of it).
#pragma once

#include "platform/owl/CommandEnabler.h"
#include "platform/owl/Gadget.h"
#include "platform/owl/UiHelpers.h"

#include <memory>
#include <string>

namespace owl {

class TButtonGadget : public TGadget {
public:
    // Exclusive: one button of a run of adjacent exclusive buttons is down; semi-exclusive: as
    // exclusive, but a click on the button that is down releases it; non-exclusive: a toggle.
    enum TType { Command, Exclusive, NonExclusive, SemiExclusive };
    enum TState { Up, Down, Indeterminate };
    // The border's right and bottom are 1 + the shadow style wide (the others 2).
    enum TShadowStyle { SingleShadow = 1, DoubleShadow = 2 };

    // glyphResId: the glyph's RT_BITMAP resource in the gadget window's module (null: no glyph).
    // Button gadgets shrink-wrap in both directions until told otherwise.
    TButtonGadget(LPCWSTR glyphResId, int id, TType type = Command, bool enabled = false, TState state = Up,
                  bool sharedGlyph = false);
    ~TButtonGadget() override;

    TType GetButtonType() const { return Type; }
    TState GetButtonState() const { return State; }
    void SetButtonState(TState state);
    void SetShadowStyle(TShadowStyle style);
    TShadowStyle GetShadowStyle() const { return ShadowStyle; }
    void SetNotifyOwnWindow(bool notify) { NotifyOwnWindow = notify; }
    bool GetNotifyOwnWindow() const { return NotifyOwnWindow; }
    bool IsPressed() const { return Pressed; }
    // Command enabling may not set the state of a button that ignores it.
    void SetIgnoreSetCheck(bool ignore) { IgnoreSetCheck = ignore; }

    // The glyph as a DIB with the classic UI colours mapped (null without a glyph or when the resource
    // is missing); ReleaseGlyphDib deletes what GetGlyphDib made.
    virtual TDib* GetGlyphDib();
    virtual void ReleaseGlyphDib(TDib* glyph);
    // Builds the one-cel array of the glyph (null without one).
    virtual std::unique_ptr<TCelArray> BuildCelArray();
    // The glyph's cel size (0 x 0 without one).
    TSize GetCelSize();

    void GetDesiredSize(TSize& size) override;
    void Paint(TDC& dc) override;
    // The button border, up or down by state and press, with the double shadow's extra line.
    void PaintBorder(TDC& dc) override;
    // The face inside the border (inner rectangle): the face colour and the glyph, one pixel down
    // and right while pressed or down.
    virtual void PaintFace(TDC& dc, const TRect& inner);

    void MouseMove(UINT modKeys, const TPoint& point) override;
    void LButtonDown(UINT modKeys, const TPoint& point) override;
    void LButtonUp(UINT modKeys, const TPoint& point) override;
    void CommandEnable() override;
    void SysColorChange() override;

    // A click released over the gadget: the state change of the type, the press ends and the command
    // is posted unless the gadget is disabled or an (semi-)exclusive button is now up.
    virtual void Activate(const TPoint& point);
    virtual void BeginPressed(const TPoint& point);
    virtual void CancelPressed(const TPoint& point);

protected:
    // Puts the other buttons of an exclusive run up.
    void PopOthersUp();
    bool ShowsDown() const { return Pressed || State == Down; }

    LPCWSTR GlyphResId;
    TType Type;
    TState State;
    TShadowStyle ShadowStyle = SingleShadow;
    bool SharedGlyph;
    bool NotifyOwnWindow = false;
    bool IgnoreSetCheck = false;
    bool Pressed = false;
    std::unique_ptr<TCelArray> CelArray;
    bool CelArrayBuilt = false;
};

// The enabler a button gadget sends on the idle pass: enable and check reach the gadget.
class TButtonGadgetEnabler : public TCommandEnabler {
public:
    TButtonGadgetEnabler(HWND receiver, TButtonGadget& gadget);
    void Enable(bool enable = true) override;
    void SetCheck(int state) override;

protected:
    TButtonGadget& Gadget;
};

class TButtonTextGadget : public TButtonGadget {
public:
    enum TStyle { sNone = 0, sBitmap = 1, sText = 2, sBitmapText = sBitmap | sText };
    enum TAlign { aLeft, aCenter, aRight };
    // Where the text goes when both are shown; the glyph takes the rest, 2 pixels apart.
    enum TLayoutStyle { lTextLeft, lTextTop, lTextRight, lTextBottom };

    TButtonTextGadget(int id, LPCWSTR glyphResId, TStyle style = sBitmapText, TType type = Command,
                      bool enabled = false, TState state = Up, bool sharedGlyph = false, unsigned numChars = 4);

    void SetText(const std::wstring& text, bool repaint = true);
    const std::wstring& GetText() const { return Text; }
    void SetStyle(TStyle style);
    TStyle GetStyle() const { return Style; }
    void SetAlign(TAlign align);
    TAlign GetAlign() const { return Align; }
    void SetLayoutStyle(TLayoutStyle layout);
    TLayoutStyle GetLayoutStyle() const { return LayoutStyle; }
    // The text's own font (owned; null: the window's).
    void SetFont(TFont* font);

    // The text room is NumChars average characters by the font's cell height; shrink-wrapping adds
    // the text room and the glyph's cel along the layout direction, the larger of them across it.
    void GetDesiredSize(TSize& size) override;
    void PaintFace(TDC& dc, const TRect& inner) override;
    void CommandEnable() override;
    // Splits the face into the text's and the glyph's rectangles by style and layout.
    virtual void Layout(const TRect& face, TRect& textRect, TRect& glyphRect);

protected:
    TSize TextSize() const;
    TFont* TextFont() const;

    std::wstring Text;
    TStyle Style;
    TAlign Align = aCenter;
    TLayoutStyle LayoutStyle = lTextBottom;
    unsigned NumChars;
    std::unique_ptr<TFont> Font;
};

} // namespace owl
