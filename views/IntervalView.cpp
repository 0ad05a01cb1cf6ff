/*
 * Passes the window's size, the document's refresh, the drawing for print and copy and the display
 * settings event on to the one child plot. Until CreatePlot has set the plot, these calls pass
 * nothing on.
 */
#include "views/IntervalView.h"

#include "views/ViewEvents.h"

DEFINE_RESPONSE_TABLE1(IntervalView, ECGViewBase)
    EV_WM_SIZE,
END_RESPONSE_TABLE;

HFW_BEGIN_EVENT_TABLE(IntervalView, ECGViewBase)
    HFW_ON_EVENT(DisplaySettingsChangedEvent, OnDisplaySettingsChanged)
HFW_END_EVENT_TABLE()

IntervalView::IntervalView(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView,
                           IHostView* hostView)
    : ECGViewBase(parent, module, viewClass, docView, hostView)
{
    Attr.Style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
}

void IntervalView::EvSize(UINT sizeType, const owl::TSize& size)
{
    owl::TWindow::EvSize(sizeType, size);
    // An empty size, as when the window is minimised, leaves the plot where it was. FALSE moves it
    // without a repaint.
    if (size.cx > 0 && size.cy > 0 && plot != nullptr && plot->GetHandle() != nullptr)
        ::MoveWindow(plot->GetHandle(), 0, 0, size.cx, size.cy, FALSE);
}

LONG IntervalView::UpdateFromDocument()
{
    if (plot != nullptr)
        plot->UpdateFromDocument();
    return 0;
}

void IntervalView::RenderToDC(HDC dc, HDC attributeDc, const RECT& rect)
{
    if (plot != nullptr)
        plot->RenderToDC(dc, attributeDc, rect);
}

void IntervalView::OnDisplaySettingsChanged()
{
    if (plot != nullptr)
        plot->ApplyDisplaySettings();
}
