// The window of the "ECG Beat Classifier View" view: a placeholder until the view shows its content.
#pragma once

#include "hostframework/HostId.h"
#include "views/PlaceholderView.h"

class ClassifierView final : public PlaceholderView {
public:
    static constexpr const GUID& ViewGuid = ClassifierViewGUID;
    static constexpr const wchar_t* ViewName = L"ECG Beat Classifier View";

    ClassifierView(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView, IHostView* hostView)
        : PlaceholderView(parent, module, viewClass, docView, hostView, ClassifierViewKind, ViewName, 154, 155)
    {
    }
};
