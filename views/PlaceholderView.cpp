#include "views/PlaceholderView.h"

#include "platform/win32/Library.h"

PlaceholderView::PlaceholderView(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass,
                                 IDocView2* docView, IHostView* hostView, UINT copyText, UINT printText)
    : ViewBase(parent, module, hostView, viewClass, docView), copyText_(copyText), printText_(printText)
{
}

void PlaceholderView::GetCopyCommandText(KVT::String& text) { text = ModuleViewText(copyText_); }

void PlaceholderView::GetPrintCommandText(KVT::String& text) { text = ModuleViewText(printText_); }

KVT::String ModuleViewText(UINT id) { return KVT::String(platform::ThisModuleHandle(), id, true); }
