// A push button that paints itself: a glyph from a cel array and the button text side by side on a
// classic 3-D face. The painting is split into virtual steps (frame, default rectangle, face, focus
// rectangle) so a derived button can take over any of them; the state of the button (pressed,
// focused, default, disabled, what it shows) is kept in a set of bits.
#pragma once

#include "platform/owl/Control.h"
#include "platform/owl/UiHelpers.h"

#include <array>
#include <memory>

namespace owl {

class TGlyphButton : public TButton {
public:
    enum TBtnType { btCustom = 16 };
    enum TGlyphType { gtUp = 0, gtDown = 1, gtDisabled = 2 };
    // The state bits.
    enum : unsigned {
        biPushed = 1,
        biFocus = 2,
        biDefault = 4,
        biDisabled = 8,
        biShowText = 16,
        biShowGlyph = 32,
        biDownGlyph = 256,
        biDisabledGlyph = 512,
    };

    // The control of id in the parent dialog's template.
    TGlyphButton(TWindow* parent, int resourceId, TBtnType type = btCustom, TModule* module = nullptr);
    // A button made at a position.
    TGlyphButton(TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h, TBtnType type = btCustom,
                 bool isDefault = false, TModule* module = nullptr);
    ~TGlyphButton() override;

    // The button owns bitmap; null removes the glyph of that kind. The cel array is rebuilt.
    void SetGlyph(TBitmap* bitmap, TGlyphType type = gtUp);

    unsigned GetStyle() const { return Style; }
    bool IsSet(unsigned bits) const { return (Style & bits) == bits; }
    void Set(unsigned bits) { Style |= bits; }
    void Clear(unsigned bits) { Style &= ~bits; }
    const TCelArray* GetCelArray() const { return CelArray.get(); }

    void SetupWindow() override;
    void Paint(TDC& dc, bool erase, TRect& rect) override;

    // Places the text and the glyph in face: side by side (glyph first, two pixels apart), the pair
    // centred across and each centred up and down. An empty rectangle takes no room.
    virtual void LayoutTextGlyph(const TRect& face, TRect& textRect, TRect& glyphRect);
    // The painting steps, called in this order by Paint.
    // rect in: the client rectangle; out: the rectangle inside the frame.
    virtual void PaintFrame(TDC& dc, TRect& rect);
    // A default button's one-pixel black frame; rect becomes the rectangle inside it.
    virtual void PaintDefaultRect(TDC& dc, TRect& rect);
    virtual void PaintFace(TDC& dc, const TRect& rect);
    virtual void PaintFocusRect(TDC& dc, const TRect& face);
    // Cels 0, 1 and 2: the normal, pressed and disabled glyphs (the normal one where the others are
    // missing); no cel array without a normal glyph.
    virtual void BuildCelArray();

    void EvPaint();
    void EvLButtonDown(UINT modKeys, const TPoint& point);
    void EvLButtonDblClk(UINT modKeys, const TPoint& point);
    void EvMouseMove(UINT modKeys, const TPoint& point);
    void EvLButtonUp(UINT modKeys, const TPoint& point);
    void EvKeyDown(UINT key, UINT repeatCount, UINT flags);
    void EvKeyUp(UINT key, UINT repeatCount, UINT flags);
    void EvSetFocus(HWND lostFocus);
    void EvKillFocus(HWND getFocus);
    void EvEnable(bool enabled);
    void EvCancelMode();
    void EvTimer(UINT timerId);
    LRESULT BmSetState(WPARAM wParam, LPARAM lParam);
    LRESULT BmGetState(WPARAM wParam, LPARAM lParam);

protected:
    // Sets or clears the pressed bit and repaints when it changes.
    void SetPushed(bool pushed);
    // The parent gets BN_CLICKED for this button.
    void ClickNotify();

    unsigned Style = biShowText;

private:
    std::array<std::unique_ptr<TBitmap>, 3> Glyphs;
    std::unique_ptr<TCelArray> CelArray;

    DECLARE_RESPONSE_TABLE(TGlyphButton);
};

} // namespace owl
