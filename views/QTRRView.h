// The window of the "ECG QT/RR Plot" view: a placeholder until the view shows its content.
#pragma once

#include "hostframework/HostId.h"
#include "views/PlaceholderView.h"

class QTRRView final : public PlaceholderView {
public:
    static constexpr const GUID& ViewGuid = QTRRViewGUID;
    static constexpr const wchar_t* ViewName = L"ECG QT/RR Plot";

    QTRRView(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView, IHostView* hostView)
        : PlaceholderView(parent, module, viewClass, docView, hostView, QTRRViewKind, ViewName, 150, 151)
    {
    }
};
