// The base window of every module view: an OWL window joined to the host framework.
//
// The host's commands, notifications and messages reach the view through its event tables (the document
// view connects its proxy to the view's handler). ViewBase states the host's Copy, Print and Print Preview
// commands, asks the host whether it can print, passes the host's print message to the print service and
// draws a size grip in its bottom-right corner, through which the frame is sized.
#pragma once

#include "core/CComObjectRoot.h"
#include "core/String.h"
#include "hostframework/HFWCppEventHandler.h"
#include "platform/hostsdk/Views.h"
#include "platform/owl/Window.h"

// Host commands every view states.
inline constexpr HostId HostCopyCommand = 0x80170004u;
inline constexpr HostId HostPrintCommand = 0x80170000u;
inline constexpr HostId HostPrintPreviewCommand = 0x80170001u;
// The host's print message.
inline constexpr HostId HostPrintMessage = 0x8001000du;

class ViewBase : public owl::TWindow, public HFWCppEventHandler, public KVT::CComObjectRoot {
public:
    // The title is the view class's default name; the registration object is asked of hostObject.
    ViewBase(owl::TWindow* parent, owl::TModule* module, IHostView* hostObject, IDocViewClass* viewClass,
             IDocView2* docView);
    ~ViewBase() override;

    // Command texts and states; every view supplies its texts.
    virtual void GetCopyCommandText(KVT::String& text) = 0;
    virtual void GetPrintCommandText(KVT::String& text) = 0;
    // The host print service's answer; false without one.
    virtual bool CanPrint();
    virtual bool CanCopy() { return true; }
    virtual bool CanPrintPreview() { return false; }

    // Enablers of the host's Copy, Print and Print Preview commands.
    void CeTextCommand(ICommandUI& state);
    void CePrint(ICommandUI& state);
    void CeEnableCommand(ICommandUI& state);
    // The host's print message: the print service hears of it; 1 lets the message go on.
    LONG EvPrintMessage();

    // The size-grip square in client coordinates.
    owl::TRect GripRect() const;
    // The frame is the parent of the view's parent (the view's parent when that has none).
    bool IsFrameMaximised() const;

    const KVT::String& Title() const noexcept { return title_; }
    IHostView* HostObject() const noexcept { return hostObject_; }
    IDocViewClass* ViewClass() const noexcept { return viewClass_; }
    IDocView2* DocView() const noexcept { return docView_; }
    IUnknown* Registration() const noexcept { return registration_; }
    owl::TModule* OwlModule() const noexcept { return module_; }
    bool HasSizeGrip() const noexcept { return sizeGrip_; }
    void SetSizeGrip(bool on) noexcept { sizeGrip_ = on; }

protected:
    void Paint(owl::TDC& dc, bool erase, owl::TRect& rect) override;
    UINT EvNCHitTest(const owl::TPoint& screenPoint);

private:
    // The print service, from the host object's application (one reference for the caller), or null.
    IHostPrintService* PrintService() const;

    owl::TModule* module_;
    IHostView* hostObject_;
    IDocViewClass* viewClass_;
    IDocView2* docView_;
    IUnknown* registration_ = nullptr;
    bool sizeGrip_ = true;
    KVT::String title_;

    DECLARE_RESPONSE_TABLE(ViewBase);
    HFW_DECLARE_EVENT_TABLE(ViewBase)
};
