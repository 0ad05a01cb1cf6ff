// The "ECG RR/Time Plot" view: each average's mean RR interval against its time, with the comments of the analysed range.
#pragma once

#include "hostframework/HostId.h"
#include "views/IntervalView.h"

class RRView final : public IntervalView {
public:
    static constexpr const GUID& ViewGuid = RRViewGUID;
    static constexpr const wchar_t* ViewName = L"ECG RR/Time Plot";

    RRView(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView, IHostView* hostView)
        : IntervalView(parent, module, viewClass, docView, hostView)
    {
        CreatePlot<RRPlot>();
    }

    ViewKind GetViewKind() const override { return RRViewKind; }
    const wchar_t* GetViewName() const override { return ViewName; }
    void GetCopyCommandText(KVT::String& text) override { text = ECGViewText(128); }
    void GetPrintCommandText(KVT::String& text) override { text = ECGViewText(147); }
    RRPlot& Plot() const { return *static_cast<RRPlot*>(plot); }
};
