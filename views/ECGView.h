// The window of the "ECG Averaging View" view: a placeholder until the view shows its content.
#pragma once

#include "hostframework/HostId.h"
#include "views/PlaceholderView.h"

class ECGView final : public PlaceholderView {
public:
    static constexpr const GUID& ViewGuid = AveragingViewGUID;
    static constexpr const wchar_t* ViewName = L"ECG Averaging View";

    ECGView(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView, IHostView* hostView)
        : PlaceholderView(parent, module, viewClass, docView, hostView, AveragingViewKind, ViewName, 152, 153)
    {
    }
};
