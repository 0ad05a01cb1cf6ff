// The base window of every ECG view: a ViewBase joined to its ECG document.
//
// The view finds its document through the host document it shows, answers the document's refresh calls,
// and answers the host's Print, Print Preview and Copy messages alike for every view: printing hands an
// ECGPrintout to the host's print service, copying puts the view's drawing on the clipboard as an enhanced
// metafile and as a metafile picture.
#pragma once

#include "document/ECGViewLink.h"
// Before the window headers, which rename DispatchMessage.
#include "hostframework/HFWEventHandlerT.h"
#include "hostframework/ViewBase.h"
#include "platform/owl/Clipboard.h"

class ECGDoc;

// The host messages every ECG view answers.
inline constexpr HostId HostPrintCommandMessage = 0x8001000bu;
inline constexpr HostId HostCopyCommandMessage = 0x80010008u;
inline constexpr HostId HostPrintPreviewCommandMessage = 0x8001000cu;

class ECGViewBase : public ViewBase, public ECGViewLink {
public:
    // The document is the host document's ECG document (null when it is none).
    ECGViewBase(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView,
                IHostView* hostView);

    // The document's calls.
    void Invalidate(bool eraseBackground) override { owl::TWindow::Invalidate(eraseBackground); }

    // Does nothing in every view.
    virtual void OnAnalysisCleared() {}
    // The host document's title, ": " and the view's name.
    virtual KVT::String GetTitle();
    // Draws the view's content into dc inside rect (printing and copying); attributeDc may be null.
    virtual void RenderToDC(HDC dc, HDC attributeDc, const RECT& rect) = 0;
    // Called with the open clipboard before CopyAsMetafile.
    virtual void PrepareCopy(owl::TClipboard&) {}
    // Puts the view's drawing on the open clipboard as CF_ENHMETAFILE and CF_METAFILEPICT.
    virtual void CopyAsMetafile(owl::TClipboard& clipboard);

    // The view's name ("ECG Averaging View", ...).
    virtual const wchar_t* GetViewName() const = 0;

    bool CanCopy() override { return true; }
    bool CanPrintPreview() override { return false; }

    // Print Preview is enabled exactly when Print is.
    void CePrintPreview(ICommandUI& state);
    // Each answers 1: the host's message goes on.
    LONG CmPrint();
    LONG CmPrintPreview();
    LONG CmCopy();

    ECGDoc* document = nullptr;
    HINSTANCE ModuleInstance() const noexcept { return moduleInstance_; }

protected:
    // Attaches to the document after OWL's set-up, detaches before OWL's clean-up.
    void SetupWindow() override;
    void CleanupWindow() override;
    void GetWindowClass(WNDCLASSW& windowClass) override;

private:
    LONG Print(bool preview);
    // "Unable to copy to the clipboard" over the view.
    void TellCopyFailed();

    HINSTANCE moduleInstance_ = nullptr;

    HFW_DECLARE_EVENT_TABLE(ECGViewBase)
};

// A module string-table text, branded.
KVT::String ECGViewText(UINT id);
