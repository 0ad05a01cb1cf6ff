// The "ECG QT/Time Plot" view: each average's QT interval against its time, with the comments of the analysed range.
#pragma once

#include "hostframework/HostId.h"
#include "views/IntervalView.h"

class QTView final : public IntervalView {
public:
    static constexpr const GUID& ViewGuid = QTViewGUID;
    static constexpr const wchar_t* ViewName = L"ECG QT/Time Plot";

    QTView(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView, IHostView* hostView)
        : IntervalView(parent, module, viewClass, docView, hostView)
    {
        CreatePlot<QTPlot>();
    }

    ViewKind GetViewKind() const override { return QTViewKind; }
    const wchar_t* GetViewName() const override { return ViewName; }
    void GetCopyCommandText(KVT::String& text) override { text = ECGViewText(148); }
    void GetPrintCommandText(KVT::String& text) override { text = ECGViewText(149); }
    QTPlot& Plot() const { return *static_cast<QTPlot*>(plot); }
};
