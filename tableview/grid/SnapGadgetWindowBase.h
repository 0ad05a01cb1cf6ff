// The main grid's toolbar: one themed toggle button at the foot of the vertical scroll bar whose command
// (CmShowLatestRow) switches the grid's show-latest-row mode.
#pragma once

#include "controls/UxGadgets.h"

namespace TVF_Grid {

class GridControl;

class SnapGadgetWindowBase : public KVTControls::UxBorderlessGadgetWindow {
public:
    static constexpr UINT ImageId = 1005; // the button's "PNG" resource

    // A child of grid; module: where the image comes from (null: the grid's).
    explicit SnapGadgetWindowBase(GridControl& grid, owl::TModule* module = nullptr);
    ~SnapGadgetWindowBase() override;

    // The resource's image redrawn into a new 32-bit ARGB bitmap; null when there is none.
    Gdiplus::Bitmap* LoadToolbarImage(UINT id);

    KVTControls::UxCustomButtonGadget* Button() const { return button_; }
    bool IsSetUp() const { return setUp_; }
    // Shows the button down (the mode on) or up.
    void SetButtonDown(bool down);

    bool EvEraseBkgnd(HDC dc);
    void CeShowLatestRow(owl::TCommandEnabler& enabler);

protected:
    void SetupWindow() override;

private:
    KVTControls::UxCustomButtonGadget* button_ = nullptr; // owned by the window's gadget list

    bool setUp_ = false;

    DECLARE_RESPONSE_TABLE(SnapGadgetWindowBase);
};

// The toolbar the grid made, when it is this one; null otherwise.
SnapGadgetWindowBase* SnapToolbarOf(const GridControl& grid);

} // namespace TVF_Grid
