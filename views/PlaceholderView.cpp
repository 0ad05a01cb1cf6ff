/*
 * Answers the text queries of a view without content: the constructor keeps the two string ids,
 * and each Copy or Print request looks its text up afresh through ECGViewText.
 */
#include "views/PlaceholderView.h"

PlaceholderView::PlaceholderView(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass,
                                 IDocView2* docView, IHostView* hostView, ViewKind kind, const wchar_t* name,
                                 UINT copyText, UINT printText)
    : ECGViewBase(parent, module, viewClass, docView, hostView), kind_(kind), name_(name), copyText_(copyText),
      printText_(printText)
{
}

void PlaceholderView::GetCopyCommandText(KVT::String& text) { text = ECGViewText(copyText_); }

void PlaceholderView::GetPrintCommandText(KVT::String& text) { text = ECGViewText(printText_); }
