/*
 * Gives the views their common link to the document and the host's print and copy commands. The
 * document is looked up once on construction; SetupWindow attaches the view to it and
 * CleanupWindow detaches it. Printing wraps the view in a printout for the host's print service.
 * Copying renders the view through RenderToDC into an enhanced metafile, and then also offers a
 * Windows metafile made from it. The derived view supplies the drawing, so both commands work
 * without knowing what it shows.
 */
#include "views/ECGViewBase.h"

#include "controls/PrintHelpers.h"
#include "core/COMPtr.h"
#include "document/ECGDoc.h"
#include "hostframework/HostServices.h"
#include "platform/gdi/Metafile.h"
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/Library.h"
#include "platform/owl/Module.h"
#include "platform/win32/MessageBox.h"
#include "views/ECGPrintout.h"

#include <cstring>

HFW_BEGIN_EVENT_TABLE(ECGViewBase, ViewBase)
    HFW_ON_COMMAND_UPDATE(HostPrintPreviewCommand, CePrintPreview)
    HFW_ON_MESSAGE(HostPrintCommandMessage, MessageIdExact, CmPrint)
    HFW_ON_MESSAGE(HostCopyCommandMessage, MessageIdExact, CmCopy)
    HFW_ON_MESSAGE(HostPrintPreviewCommandMessage, MessageIdExact, CmPrintPreview)
HFW_END_EVENT_TABLE()

namespace {

ECGDoc* DocumentOf(IUnknown* hostDocument)
{
    // The cast holds only while ECGDoc is the one class that answers to this interface; another
    // implementer would yield a wrong pointer.
    KVT::COMPtr<IECGDocInterface> found = KVT::QueryAs<IECGDocInterface>(hostDocument, IID_IECGDocInterface);
    // The interface is the document's own: no reference is kept, the document outlives its views.
    return found ? static_cast<ECGDoc*>(found.Get()) : nullptr;
}

// The pixel size in 0.01 mm, from the screen's physical size and resolution.
LONG ScreenToHiMetric(LONG pixels, HDC screen, int sizeIndex, int resIndex)
{
    const int resolution = GetDeviceCaps(screen, resIndex);
    if (resolution <= 0)
        return 0;
    // With 1920 pixels across 508 mm, 960 pixels give 25400, which is 254 mm. The product is made
    // in 64 bits because it can outgrow a LONG before the division.
    return static_cast<LONG>(static_cast<long long>(pixels) * GetDeviceCaps(screen, sizeIndex) * 100 / resolution);
}

} // namespace

KVT::String ECGViewText(UINT id) { return KVT::String(platform::ThisModuleHandle(), id, true); }

// Registration() belongs to ViewBase, so document can only be found once that base is built.
ECGViewBase::ECGViewBase(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView,
                         IHostView* hostView)
    : ViewBase(parent, module, hostView, viewClass, docView),
      document(DocumentOf(Registration())),
      moduleInstance_(module != nullptr ? module->GetHandle() : platform::ThisModuleHandle())
{
}

void ECGViewBase::SetupWindow()
{
    // The document learns of the view only after the base has set up the window; CleanupWindow
    // undoes the two in reverse order.
    ViewBase::SetupWindow();
    if (document != nullptr)
        document->AttachView(this);
}

void ECGViewBase::CleanupWindow()
{
    if (document != nullptr)
        document->DetachView(this);
    ViewBase::CleanupWindow();
}

void ECGViewBase::GetWindowClass(WNDCLASSW& windowClass)
{
    ViewBase::GetWindowClass(windowClass);
    // A change of width or height repaints the whole window, not just the uncovered part, as
    // content scaled to the window needs.
    windowClass.style |= CS_HREDRAW | CS_VREDRAW;
}

KVT::String ECGViewBase::GetTitle()
{
    KVT::String title;
    KVT::COMPtr<IHostDocumentTitle> host = KVT::QueryAs<IHostDocumentTitle>(Registration(), IID_IHostDocumentTitle);
    BSTR text = nullptr;
    // The host hands over the string, so it is freed here after copying. Without a title the
    // result starts with the colon.
    if (host && SUCCEEDED(host->GetTitle(&text)) && text != nullptr) {
        title = KVT::String(text);
        SysFreeString(text);
    }
    title += KVT::String(L": ");
    title += KVT::String(GetViewName());
    return title;
}

void ECGViewBase::CePrintPreview(ICommandUI& state) { state.Enable(CanPrint() ? VARIANT_TRUE : VARIANT_FALSE); }

LONG ECGViewBase::CmPrint() { return Print(false); }

LONG ECGViewBase::CmPrintPreview() { return Print(true); }

LONG ECGViewBase::Print(bool preview)
{
    if (!CanPrint())
        return 1;
    auto* printout = new ECGPrintout(this, GetTitle());
    // This reference keeps the printout alive through the calls below, whatever the service does
    // with its own; the Release at the end gives it up.
    printout->AddRef();
    IHostApplication* application = document != nullptr ? document->GetHostApplication() : nullptr;
    KVT::COMPtr<IHostPrintService> service;
    if (application != nullptr)
        application->GetPrintService(service.ReleaseAndGetAddressOf());
    if (service) {
        if (preview)
            service->PrintPreview(printout);
        else
            service->Print(printout, 1);
    }
    printout->Release();
    return 1;
}

LONG ECGViewBase::CmCopy()
{
    if (ICopyHostService* copyService = GetCopyHostService())
        copyService->BeforeCopy(0);
    owl::TClipboard clipboard(GetHandle());
    if (clipboard.IsOpen()) {
        // Emptying makes this window the clipboard's owner and must come before any format is set,
        // or it would throw that format away.
        clipboard.EmptyClipboard();
        PrepareCopy(clipboard);
        CopyAsMetafile(clipboard);
        clipboard.CloseClipboard();
        UpdateFromDocument();
    } else {
        TellCopyFailed();
    }
    return 1;
}

void ECGViewBase::TellCopyFailed()
{
    // The texts are loaded at the first failure and kept for later ones.
    static const KVT::String text = ECGViewText(140);
    static const KVT::String caption = ECGViewText(141);
    MessageBox(text.c_str(), caption.c_str(), MB_OK);
}

void ECGViewBase::CopyAsMetafile(owl::TClipboard& clipboard)
{
    owl::TScreenDC screen;
    const std::unique_ptr<owl::TDC> reference = KVT::GetDefaultPrinterDC();
    const owl::TRect client = GetClientRect();
    // The frame is in 0.01 mm, the unit CreateEnhMetaFileW expects, so the picture keeps the size
    // it has on the screen.
    const RECT frame{0, 0, ScreenToHiMetric(client.Width(), screen, HORZSIZE, HORZRES),
                     ScreenToHiMetric(client.Height(), screen, VERTSIZE, VERTRES)};
    const HDC metafileDc = CreateEnhMetaFileW(*reference, nullptr, &frame, nullptr);
    if (metafileDc == nullptr) {
        TellCopyFailed();
        return;
    }
    // Drawing uses the printer's pixels: at 600 dots per inch a frame 2540 wide becomes 600
    // pixels.
    const owl::TSize size = KVT::HiMetricToPixels(owl::TSize(frame.right, frame.bottom), *reference);
    RenderToDC(metafileDc, metafileDc, RECT{0, 0, size.cx, size.cy});
    const HENHMETAFILE metafile = CloseEnhMetaFile(metafileDc);
    if (metafile == nullptr)
        return;
    ENHMETAHEADER header{};
    GetEnhMetaFileHeader(metafile, sizeof(header), &header);
    // On success the clipboard owns the metafile, and it must not be deleted here; on failure it
    // is still ours.
    if (clipboard.SetClipboardData(CF_ENHMETAFILE, metafile) == nullptr) {
        DeleteEnhMetaFile(metafile);
        return;
    }
    // The picture form only with a metafile to hold: a block with a null handle would offer nothing.
    KVT::ScopedMetaFile windowsMetafile(KVT::EnhToWinMetaFile(*reference, metafile));
    // The enhanced metafile is on the clipboard by now, so each return from here on still leaves a
    // usable copy.
    if (windowsMetafile.metafile == nullptr)
        return;
    const HGLOBAL block = GlobalAlloc(GHND, sizeof(METAFILEPICT));
    if (block == nullptr)
        return;
    auto* picture = static_cast<METAFILEPICT*>(GlobalLock(block));
    if (picture == nullptr) {
        GlobalFree(block);
        return;
    }
    picture->mm = MM_ANISOTROPIC;
    // In this mapping mode the extents are a suggested size in 0.01 mm, the unit of rclFrame. The
    // frame starts at 0, so right and bottom serve as width and height.
    picture->xExt = header.rclFrame.right;
    picture->yExt = header.rclFrame.bottom;
    picture->hMF = windowsMetafile.metafile;
    GlobalUnlock(block);
    // Once accepted, the block and the metafile in it belong to the clipboard, so the scoped
    // holder must let go. If refused, the block is freed here and the holder deletes the metafile.
    if (clipboard.SetClipboardData(CF_METAFILEPICT, block) != nullptr)
        windowsMetafile.owns = false;
    else
        GlobalFree(block);
}
