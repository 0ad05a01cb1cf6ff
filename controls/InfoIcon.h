// A small window that explains itself: a balloon on movement and clicks (option 1) and a popup after the
// pointer has rested on it (option 2). It is also an error provider for the numeric edits.
#pragma once

#include "controls/ErrorProvider.h"
#include "controls/Popup.h"
#include "core/String.h"
#include "platform/owl/Window.h"

#include <functional>
#include <memory>

namespace KVTControls {

class InfoIcon : public owl::TWindow, public ErrorProvider {
public:
    static constexpr int BalloonOnMove = 1;
    static constexpr int PopupOnHover = 2;
    static constexpr UINT_PTR HoverTimer = 1;
    static constexpr UINT HoverTick = 50;     // ms
    static constexpr int PopupTime = 5000;    // ms
    static constexpr int BalloonDistance = 3; // pixels, straight line
    static constexpr POINT PopupOffset{-3, 19};

    // A 16 x 16 child of parent at (x, y).
    InfoIcon(owl::TWindow* parent, int x, int y, int options);
    ~InfoIcon() override;

    void SetMessage(const KVT::String& title, int icon, bool show, const KVT::String& text) override;
    // A balloon anchored at the icon with the title and text; it deletes itself when it closes.
    void ShowBalloon();
    void SetClickCallback(std::function<void()> callback) { click_ = std::move(callback); }

    const KVT::Popup* GetPopup() const { return popup_.get(); }
    POINT LastBalloonPosition() const { return lastBalloon_; }
    const KVT::String& Text() const { return text_; }

    void EvMouseMove(UINT modKeys, const owl::TPoint& point);
    void EvLButtonDown(UINT modKeys, const owl::TPoint& point);
    void EvMButtonDown(UINT modKeys, const owl::TPoint& point);
    void EvRButtonDown(UINT modKeys, const owl::TPoint& point);
    void EvMouseLeave();
    void EvTimer(UINT id);

protected:
    void CleanupWindow() override;

private:
    void Click();
    void StartHover();

    int options_;
    KVT::String title_;
    KVT::String text_;
    std::unique_ptr<KVT::Popup> popup_;
    bool popupShown_ = false;
    int hoverTime_ = 0;
    POINT lastBalloon_{-100000, -100000};
    bool tracking_ = false;
    std::function<void()> click_;

    DECLARE_RESPONSE_TABLE(InfoIcon);
};

} // namespace KVTControls
