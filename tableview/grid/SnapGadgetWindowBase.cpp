/*
 * Builds the toolbar's image button during window setup and draws the parent's background behind
 * it. Until SetupWindow has run there is no button, and SetButtonDown does nothing.
 */
#include "tableview/grid/SnapGadgetWindowBase.h"

#include "controls/UxThemeDLL.h"
#include "tableview/grid/GridControl.h"

namespace TVF_Grid {

// clang-format off
DEFINE_RESPONSE_TABLE1(SnapGadgetWindowBase, KVTControls::UxBorderlessGadgetWindow)
    EV_WM_ERASEBKGND,
    EV_COMMAND_ENABLE(CmShowLatestRow, CeShowLatestRow),
END_RESPONSE_TABLE;
// clang-format on

SnapGadgetWindowBase::SnapGadgetWindowBase(GridControl& grid, owl::TModule* module)
    : UxBorderlessGadgetWindow(&grid, new owl::TGadgetWindowFont, module)
{
    // The grid gives the width; the height is the button's.
    SetShrinkWrap(false, true);
}

SnapGadgetWindowBase::~SnapGadgetWindowBase() = default;

Gdiplus::Bitmap* SnapGadgetWindowBase::LoadToolbarImage(UINT id)
{
    return KVTControls::LoadArgbPngResource(id, GetResourceInstance());
}

void SnapGadgetWindowBase::SetupWindow()
{
    // Setup can run again when the window is recreated. Remove takes the old gadget off the list,
    // which leaves its deletion to this code.
    if (button_ != nullptr)
        delete Remove(*button_);
    button_ = new KVTControls::UxCustomButtonGadget(ImageId);
    button_->SetImage(KVTControls::UxSizableButtonGadget::NormalImage, LoadToolbarImage(ImageId));
    button_->SetShrinkWrap(true, true);
    button_->SetMargins(owl::TGadget::TMargins{1, 1, 3, 4});
    button_->SetBorders(owl::TGadget::TBorders{3, 3, 3, 3});
    // The button goes in before the base class sets up the window, so that setup already finds it
    // in the gadget list.
    Insert(*button_);
    UxBorderlessGadgetWindow::SetupWindow();
    setUp_ = true;
}

void SnapGadgetWindowBase::SetButtonDown(bool down)
{
    if (button_ != nullptr)
        button_->SetButtonState(down ? owl::TButtonGadget::Down : owl::TButtonGadget::Up);
}

bool SnapGadgetWindowBase::EvEraseBkgnd(HDC dc)
{
    KVTLinkingUtils::UxThemeDLL::DrawThemeParentBackground(GetHandle(), dc, nullptr);
    // Reports the background as erased, so Windows does not paint over the themed one.
    return true;
}

// The button shows only its image: the text is offered, not painted.
void SnapGadgetWindowBase::CeShowLatestRow(owl::TCommandEnabler& enabler)
{
    enabler.Enable(true);
    enabler.SetText(L"Toggle 'always show latest row when sampling'");
}

SnapGadgetWindowBase* SnapToolbarOf(const GridControl& grid)
{
    // Gives null both for no toolbar and for one of another class.
    return dynamic_cast<SnapGadgetWindowBase*>(grid.Toolbar());
}

} // namespace TVF_Grid
