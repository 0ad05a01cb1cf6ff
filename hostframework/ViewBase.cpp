/*
 * Connects a view window to the host's copy and print commands and draws a size grip in its
 * corner. The command handlers set menu text and enabled state, and the print ones reach the
 * host's print service through the host view and its application. Painting and hit testing share
 * GripRect and IsFrameMaximised, so the drawn grip and the area that reacts to the mouse coincide.
 */
#include "hostframework/ViewBase.h"

#include "core/COMPtr.h"
#include "hostframework/HostServices.h"
#include "platform/gdi/Frame.h"
#include "platform/win32/System.h"
#include "platform/win32/WindowPos.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

DEFINE_RESPONSE_TABLE1(ViewBase, owl::TWindow)
    EV_WM_NCHITTEST,
END_RESPONSE_TABLE;

// Copy and print updates set both text and state, the preview update sets the state alone, and the
// print message goes to EvPrintMessage.
HFW_BEGIN_EVENT_TABLE(ViewBase, HFWCppEventHandler)
    HFW_ON_COMMAND_UPDATE(HostCopyCommand, CeTextCommand)
    HFW_ON_COMMAND_UPDATE(HostPrintCommand, CePrint)
    HFW_ON_COMMAND_UPDATE(HostPrintPreviewCommand, CeEnableCommand)
    HFW_ON_MESSAGE(HostPrintMessage, MessageIdExact, EvPrintMessage)
HFW_END_EVENT_TABLE()

namespace {

// The BSTR belongs to this function once the getter succeeds, so it is freed after copying.
// Without a class or a name the result is empty.
KVT::String DefaultNameOf(IDocViewClass* viewClass)
{
    KVT::String name;
    BSTR text = nullptr;
    if (viewClass != nullptr && SUCCEEDED(viewClass->GetDefaultName(&text)) && text != nullptr) {
        name = KVT::String(text);
        SysFreeString(text);
    }
    return name;
}

void Enable(ICommandUI& state, bool enabled) { state.Enable(enabled ? VARIANT_TRUE : VARIANT_FALSE); }

// The print text in the user-interface language: Spanish languages (primary language 0x0A) read
// "&Imprimir" for a leading "&Print".
KVT::String LocalisedPrintText(KVT::String text)
{
    static constexpr wchar_t english[] = L"&Print";
    // std::size counts the terminating null, so 7 - 1 gives 6.
    constexpr int englishLength = static_cast<int>(std::size(english)) - 1;
    IHostApplication* application = GetHostApplication();
    LANGID language = 0;
    // The low byte holds the primary language: 0x0C0A gives 0x0A and goes on, while 0x0409 gives
    // 0x09 and returns the text unchanged.
    if (application == nullptr || FAILED(application->GetUILanguage(&language)) || (language & 0xFF) != 0x0A)
        return text;
    // The length test must come first, since the view reads 6 characters without looking for the
    // end of the string.
    if (text.Length() < englishLength || std::wstring_view(text.c_str(), englishLength) != english)
        return text;
    text.Replace(englishLength, 0, KVT::String(L"&Imprimir"));
    return text;
}

} // namespace

ViewBase::ViewBase(owl::TWindow* parent, owl::TModule* module, IHostView* hostObject, IDocViewClass* viewClass,
                   IDocView2* docView)
    : owl::TWindow(parent, DefaultNameOf(viewClass).c_str(), module), module_(module), hostObject_(hostObject),
      viewClass_(viewClass), docView_(docView), title_(GetCaption())
{
    // The registration fetched here is released in the destructor.
    if (hostObject_ != nullptr)
        hostObject_->GetRegistration(&registration_);
}

ViewBase::~ViewBase()
{
    title_ = KVT::String();
    if (IUnknown* registration = std::exchange(registration_, nullptr))
        registration->Release();
}

// Returns a reference the caller must release, or null when a step on the way fails. The
// application is released on return by its COMPtr.
IHostPrintService* ViewBase::PrintService() const
{
    if (hostObject_ == nullptr)
        return nullptr;
    KVT::COMPtr<IHostApplication> application;
    if (FAILED(hostObject_->GetHostApplication(application.ReleaseAndGetAddressOf())) || !application)
        return nullptr;
    IHostPrintService* service = nullptr;
    if (FAILED(application->GetPrintService(&service)))
        return nullptr;
    return service;
}

bool ViewBase::CanPrint()
{
    KVT::COMPtr<IHostPrintService> service;
    // Attach takes over the reference PrintService returned without adding another, so the service
    // is released exactly once.
    service.Attach(PrintService());
    VARIANT_BOOL canPrint = VARIANT_FALSE;
    return service && SUCCEEDED(service->CanPrint(&canPrint)) && canPrint != VARIANT_FALSE;
}

void ViewBase::CeTextCommand(ICommandUI& state)
{
    KVT::String text;
    GetCopyCommandText(text);
    state.SetText(text.GetInterface());
    Enable(state, CanCopy());
}

void ViewBase::CePrint(ICommandUI& state)
{
    KVT::String text;
    GetPrintCommandText(text);
    // The translated text must stay alive until SetText has returned, hence the named local.
    const KVT::String shown = LocalisedPrintText(text);
    state.SetText(shown.GetInterface());
    Enable(state, CanPrint());
}

void ViewBase::CeEnableCommand(ICommandUI& state) { Enable(state, CanPrintPreview()); }

LONG ViewBase::EvPrintMessage()
{
    KVT::COMPtr<IHostPrintService> service;
    service.Attach(PrintService());
    if (service)
        service->PrintRequested();
    // The result is 1 even when no print service was found.
    return 1;
}

owl::TRect ViewBase::GripRect() const
{
    // The larger scroll bar size makes the grip square: with 17 and a client area of 400 by 300 it
    // spans (383, 283) to (400, 300).
    const int g = std::max(GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
    const owl::TRect client = GetClientRect();
    return owl::TRect(client.right - g, client.bottom - g, client.right, client.bottom);
}

bool ViewBase::IsFrameMaximised() const
{
    const HWND parent = GetParentH();
    if (parent == nullptr)
        return false;
    // The frame is taken to be the grandparent window, or the parent when that has no parent of
    // its own.
    const HWND grandParent = ::GetParent(parent);
    return IsZoomed(grandParent != nullptr ? grandParent : parent) != FALSE;
}

void ViewBase::Paint(owl::TDC& dc, bool erase, owl::TRect& rect)
{
    if (sizeGrip_) {
        owl::TRect grip = GripRect();
        // A maximised frame gets a plain button-face square instead of a grip, matching
        // EvNCHitTest, which then offers no resize corner.
        if (IsFrameMaximised())
            dc.FillRect(grip, GetSysColorBrush(COLOR_BTNFACE));
        else
            dc.DrawFrameControl(grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    }
    owl::TWindow::Paint(dc, erase, rect);
}

UINT ViewBase::EvNCHitTest(const owl::TPoint& screenPoint)
{
    POINT point{screenPoint.x, screenPoint.y};
    // The point arrives in screen coordinates but GripRect is in client ones, so it is converted
    // first; if that fails, the base class decides. HTBOTTOMRIGHT makes Windows treat the spot as
    // a sizing corner.
    if (!IsFrameMaximised() && ScreenToClient(GetHandle(), &point) && GripRect().Contains(owl::TPoint(point.x, point.y)))
        return static_cast<UINT>(HTBOTTOMRIGHT);
    return owl::TWindow::EvNCHitTest(screenPoint);
}
