// The window of the "ECG QT/Time Plot" view: a placeholder until the view shows its content.
#pragma once

#include "hostframework/HostId.h"
#include "views/PlaceholderView.h"

class QTView final : public PlaceholderView {
public:
    static constexpr const GUID& ViewGuid = QTViewGUID;
    static constexpr const wchar_t* ViewName = L"ECG QT/Time Plot";

    QTView(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView, IHostView* hostView)
        : PlaceholderView(parent, module, viewClass, docView, hostView, QTViewKind, ViewName, 148, 149)
    {
    }
};
