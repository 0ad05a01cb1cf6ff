// The window of the "Cardivue Table View" view: a placeholder until the view shows its content.
#pragma once

#include "hostframework/HostId.h"
#include "views/PlaceholderView.h"

class ECGTableViewEx final : public PlaceholderView {
public:
    static constexpr const GUID& ViewGuid = TableViewGUID;
    static constexpr const wchar_t* ViewName = L"Cardivue Table View";

    ECGTableViewEx(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView, IHostView* hostView)
        : PlaceholderView(parent, module, viewClass, docView, hostView, TableViewKind, ViewName, 156, 157)
    {
    }
};
