// The toolkit's scroll bar: a SCROLLBAR control whose notices (WM_HSCROLL / WM_VSCROLL, which its
// parent window passes on to it) become calls of SBLineUp ... SBEndScroll. The defaults move the
// position by the line and page magnitudes, to the thumb, or to either end.
//
// The notices carry the thumb position in 16 bits; ranges beyond 65535 need the whole value, so
// SBThumbTrack and SBThumbPosition get the 32-bit track position the control reports (SIF_TRACKPOS).
#pragma once

#include "platform/owl/Window.h"
#include "platform/win32/ScrollBar.h"

namespace owl {

class TScrollBar : public TWindow {
public:
    // A horizontal or vertical bar at (x, y) in the parent's client area; a zero thickness becomes the
    // system's (SM_CYHSCROLL, SM_CXVSCROLL).
    TScrollBar(TWindow* parent, int id, int x, int y, int w, int h, bool isHScrollBar, TModule* module = nullptr);

    void GetRange(int& min, int& max) const;
    void SetRange(int min, int max, bool redraw = true);
    int GetPosition() const;
    // The control keeps the position within the range and the last full page.
    void SetPosition(int position, bool redraw = true);
    // Moves the position by delta; answers the new position.
    int DeltaPos(int delta);

    int GetLineMagnitude() const { return lineMagnitude_; }
    void SetLineMagnitude(int magnitude) { lineMagnitude_ = magnitude; }
    int GetPageMagnitude() const { return pageMagnitude_; }
    // Also the control's page (the thumb's share of the range).
    void SetPageMagnitude(int magnitude);

    // Notices.
    virtual void SBLineUp();
    virtual void SBLineDown();
    virtual void SBPageUp();
    virtual void SBPageDown();
    virtual void SBThumbPosition(int thumbPos);
    virtual void SBThumbTrack(int thumbPos);
    virtual void SBTop();
    virtual void SBBottom();
    virtual void SBEndScroll();

    void EvHScroll(UINT scrollCode, UINT thumbPos, HWND control);
    void EvVScroll(UINT scrollCode, UINT thumbPos, HWND control);
    // The control class paints the bar.
    void EvPaint();

protected:
    LPCWSTR GetClassName() override;
    void SetupWindow() override;

private:
    void Notice(UINT scrollCode, UINT thumbPos);
    // The thumb position of a drag notice: the control's 32-bit track position, or the notice's own
    // 16 bits when the control cannot say.
    int TrackPosition(UINT thumbPos) const;

    int lineMagnitude_ = 1;
    int pageMagnitude_ = 10;

    DECLARE_RESPONSE_TABLE(TScrollBar);
};

} // namespace owl
