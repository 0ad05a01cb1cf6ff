// The common shape of a view window that shows nothing yet: a ViewBase with its name and its Copy and
// Print command texts, taken from the module's string table.
#pragma once

#include "hostframework/ViewBase.h"

class PlaceholderView : public ViewBase {
public:
    // copyText and printText are string ids of the module's table.
    PlaceholderView(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView,
                    IHostView* hostView, UINT copyText, UINT printText);

    void GetCopyCommandText(KVT::String& text) override;
    void GetPrintCommandText(KVT::String& text) override;

private:
    UINT copyText_;
    UINT printText_;
};

// A module string-table text, branded.
KVT::String ModuleViewText(UINT id);
