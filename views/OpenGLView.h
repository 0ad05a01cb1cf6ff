// The window of the "ECG Waterfall Plot" view: a placeholder until the view shows its content.
#pragma once

#include "hostframework/HostId.h"
#include "views/PlaceholderView.h"

class OpenGLView final : public PlaceholderView {
public:
    static constexpr const GUID& ViewGuid = WaterfallViewGUID;
    static constexpr const wchar_t* ViewName = L"ECG Waterfall Plot";

    OpenGLView(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView, IHostView* hostView)
        : PlaceholderView(parent, module, viewClass, docView, hostView, WaterfallViewKind, ViewName, 192, 193)
    {
    }
};
