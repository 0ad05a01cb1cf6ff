// The tooltip popup near the cursor: a borderless-looking, disabled window with word-wrapped text on a pale
// yellow background, kept inside the work area of its monitor, shown only while the host allows popups.
#pragma once

#include "core/String.h"
#include "platform/owl/Window.h"

#include <memory>

namespace KVT {

// The popups' background.
extern const COLORREF PopupBackground;

class Popup : public owl::TWindow {
public:
    // Made and (when PopupsAllowed) shown at point + (2, 2), sized to the text wrapped at 300 pixels plus
    // (5, 2). The caller owns the popup and deletes it to close it.
    Popup(const owl::TPoint& point, owl::TWindow* parent, const KVT::String& text);
    ~Popup() override;

    // Moves the window left and above the point as needed to stay inside the work area.
    void SetupWindow() override;
    // Makes the window and shows it without activating it when popups are allowed.
    bool Create() override;
    void Paint(owl::TDC& dc, bool erase, owl::TRect& rect) override;
    LPCWSTR GetClassName() override { return L"KVTPopup"; }

    const owl::TPoint& GetPosition() const { return position_; }

private:
    KVT::String text_;
    std::unique_ptr<owl::TFont> font_;
    owl::TPoint position_;
};

// Whether popups are shown: the host setting "kvt\application\visible" (true when the host has no
// application or settings object, or no such setting).
bool PopupsAllowed();

} // namespace KVT
