// The common shape of a view window that shows nothing yet: an ECG view with its kind, its name and its
// Copy and Print command texts, taken from the module's string table. It attaches to the document like
// every view, prints and copies an empty page.
#pragma once

#include "views/ECGViewBase.h"

class PlaceholderView : public ECGViewBase {
public:
    // copyText and printText are string ids of the module's table; name lives as long as the program.
    PlaceholderView(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView,
                    IHostView* hostView, ViewKind kind, const wchar_t* name, UINT copyText, UINT printText);

    void GetCopyCommandText(KVT::String& text) override;
    void GetPrintCommandText(KVT::String& text) override;
    ViewKind GetViewKind() const override { return kind_; }
    const wchar_t* GetViewName() const override { return name_; }
    LONG UpdateFromDocument() override { return 0; }
    void RenderToDC(HDC, HDC, const RECT&) override {}

private:
    ViewKind kind_;
    const wchar_t* name_;
    UINT copyText_;
    UINT printText_;
};
