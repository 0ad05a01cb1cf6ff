// The common shape of the three interval plot views: a thin ECG view whose one child is its plot.
#pragma once

// First: the view base's event handler is declared before the window headers rename DispatchMessage.
#include "views/ECGViewBase.h"

#include "views/IntervalPlot.h"

class IntervalView : public ECGViewBase {
public:
    IntervalView(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView,
                 IHostView* hostView);

    LONG UpdateFromDocument() override;
    void RenderToDC(HDC dc, HDC attributeDc, const RECT& rect) override;
    void OnDisplaySettingsChanged();

    IntervalPlotWindow* plot = nullptr; // child window, deleted with this one

protected:
    // Makes the plot as the view's child, on the view's document.
    template <class Plot>
    Plot* CreatePlot()
    {
        auto* made = new Plot(this, GetModule());
        made->document = document;
        plot = made;
        return made;
    }
    void EvSize(UINT sizeType, const owl::TSize& size);

    DECLARE_RESPONSE_TABLE(IntervalView);
    HFW_DECLARE_EVENT_TABLE(IntervalView)
};
