// The "ECG QT/RR Plot" view: each average's QT interval against its mean RR interval.
#pragma once

#include "hostframework/HostId.h"
#include "views/IntervalView.h"

class QTRRView final : public IntervalView {
public:
    static constexpr const GUID& ViewGuid = QTRRViewGUID;
    static constexpr const wchar_t* ViewName = L"ECG QT/RR Plot";

    QTRRView(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView, IHostView* hostView)
        : IntervalView(parent, module, viewClass, docView, hostView)
    {
        CreatePlot<QTRRPlot>();
    }

    ViewKind GetViewKind() const override { return QTRRViewKind; }
    const wchar_t* GetViewName() const override { return ViewName; }
    void GetCopyCommandText(KVT::String& text) override { text = ECGViewText(150); }
    void GetPrintCommandText(KVT::String& text) override { text = ECGViewText(151); }
    QTRRPlot& Plot() const { return *static_cast<QTRRPlot*>(plot); }
};
