// The window of the "ECG RR/Time Plot" view: a placeholder until the view shows its content.
#pragma once

#include "hostframework/HostId.h"
#include "views/PlaceholderView.h"

class RRView final : public PlaceholderView {
public:
    static constexpr const GUID& ViewGuid = RRViewGUID;
    static constexpr const wchar_t* ViewName = L"ECG RR/Time Plot";

    RRView(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView, IHostView* hostView)
        : PlaceholderView(parent, module, viewClass, docView, hostView, RRViewKind, ViewName, 128, 147)
    {
    }
};
