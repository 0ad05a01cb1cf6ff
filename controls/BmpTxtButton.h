// The help button of the module's dialogs: a push button with a bitmap (and its text, when it has one),
// painted with the system's visual styles when they are available and in the classic 3-D look otherwise.
// While the pointer rests on it, a tooltip popup shows a short text.
#pragma once

#include "controls/Popup.h"
#include "core/String.h"
#include "platform/owl/GlyphButton.h"
#include "platform/uxtheme/UxTheme.h"

#include <memory>

namespace KVTControls {

class TBmpTxtButton : public owl::TGlyphButton {
public:
    static constexpr UINT_PTR HoverTimer = 1;
    static constexpr UINT HoverTick = 500;   // ms
    static constexpr int PopupTime = 5000;   // ms the popup stays
    static constexpr int ControlId = 9;      // the help button of every dialog

    // The button of the parent dialog's control 9; an empty popup text shows no popup.
    TBmpTxtButton(owl::TWindow* parent, const KVT::String& popupText, owl::TModule* module = nullptr);
    ~TBmpTxtButton() override;

    void SetPopupText(const KVT::String& text) { popupText_ = text; }
    // The bitmap resource of the button's module (the module's own image without one) becomes the glyph,
    // its light grey in the 3-D face colour.
    void SetBitmapResource(int resourceId);

    // The popup on screen, null when none.
    const KVT::Popup* GetPopup() const { return popup_.get(); }
    bool IsUnthemed() const { return unthemed_; }

    // Set-up: opens the theme where visual styles exist; the button paints itself.
    void SetupWindow() override;
    void CleanupWindow() override;
    void Paint(owl::TDC& dc, bool erase, owl::TRect& rect) override;

    // Painting steps.
    void PaintFrame(owl::TDC& dc, owl::TRect& rect) override;
    void PaintDefaultRect(owl::TDC& dc, owl::TRect& rect) override;
    void PaintFace(owl::TDC& dc, const owl::TRect& face) override;
    void PaintFocusRect(owl::TDC& dc, const owl::TRect& face) override;
    virtual void PaintUnthemedFace(owl::TDC& dc, const owl::TRect& face);

    // Mouse, keyboard, focus and timer.
    void EvMouseMove(UINT modKeys, const owl::TPoint& point);
    void EvLButtonDown(UINT modKeys, const owl::TPoint& point);
    void EvLButtonUp(UINT modKeys, const owl::TPoint& point);
    void EvLButtonDblClk(UINT modKeys, const owl::TPoint& point);
    void EvKeyUp(UINT key, UINT repeatCount, UINT flags);
    void EvKeyDown(UINT key, UINT repeatCount, UINT flags);
    void EvMouseLeave();
    void EvTimer(UINT timerId);
    LRESULT EvThemeChanged(WPARAM, LPARAM);
    void EvRButtonDown(UINT modKeys, const owl::TPoint& point);
    void EvMButtonDown(UINT modKeys, const owl::TPoint& point);
    // Only a pressed button lets go of the capture; cancel mode and enabling are the glyph button's.
    void EvKillFocus(HWND getFocus);

private:
    // The pointer left the button (or, themed, its client area).
    void PointerLeaves();
    // The hover timer stops and the popup goes.
    void StopPopup();
    void ReleaseHeldCapture();
    void CloseTheme();
    // Glyph and text of the face, in the themed or the classic variant.
    void PaintGlyphAndText(owl::TDC& dc, const owl::TRect& face, bool themed);
    void PaintGlyph(owl::TDC& dc, int cel, const owl::TRect& glyphRect, bool disabled);

    HTHEME theme_ = nullptr;
    bool unthemed_ = true;
    bool hovering_ = false;
    bool clicked_ = false;
    bool keyboardCue_ = false;
    bool tracking_ = false;
    const wchar_t* themeClass_ = L"BUTTON";
    KVT::String popupText_;
    std::unique_ptr<KVT::Popup> popup_;
    bool popupShown_ = false;
    int elapsed_ = 0;
    int popupTime_ = PopupTime;

    DECLARE_RESPONSE_TABLE(TBmpTxtButton);
};

} // namespace KVTControls
