#include "views/ECGPrintout.h"

#include "core/COMPtr.h"
#include "document/ECGDoc.h"
#include "views/ECGViewBase.h"

namespace {

// The host object the view's document keeps for printing, as its print settings; null without one.
IUnknown* PrintSettingsOf(ECGViewBase* view)
{
    if (view == nullptr || view->document == nullptr)
        return nullptr;
    return view->document->HostObjectLink();
}

} // namespace

ECGPrintout::ECGPrintout(ECGViewBase* view, const KVT::String& title)
    : HFWPrintout(title, PrintSettingsOf(view)), view_(view)
{
}

void ECGPrintout::PrintPageOn(LONG, owl::TDC& dc, const RECT* value)
{
    if (view_ == nullptr || value == nullptr)
        return;
    const owl::TPrintDC* printer = PrinterContext();
    view_->RenderToDC(dc, printer != nullptr ? printer->GetHDC() : nullptr, *value);
}
