// The printout of an ECG view: one page, drawn by the view's RenderToDC.
#pragma once

#include "hostframework/HFWPrintout.h"

class ECGViewBase;

class ECGPrintout final : public HFWPrintout {
public:
    // The view is not counted: the command that prints it outlives the print.
    ECGPrintout(ECGViewBase* view, const KVT::String& title);

    // The view's content in the page rectangle, with the printer context (if any) for measuring.
    void PrintPageOn(LONG page, owl::TDC& dc, const RECT* value) override;

    ECGViewBase* View() const noexcept { return view_; }

private:
    ECGViewBase* view_;
};
