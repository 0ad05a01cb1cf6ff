/*
 * Wraps printer DCs and maps a printer page onto another DC for preview. Both destructors call
 * RestoreObjects first, but only a TPrintDC that owns its handle deletes it.
 */
#include "platform/owl/PrintDc.h"

namespace owl {

namespace {

TSize DrawingArea(HDC dc)
{
    BITMAP bitmap{};
    // A new memory DC holds a 1 by 1 bitmap, which the width test rejects in favour of the device
    // size.
    if (HGDIOBJ selected = ::GetCurrentObject(dc, OBJ_BITMAP);
        selected != nullptr && ::GetObjectW(selected, sizeof bitmap, &bitmap) != 0 && bitmap.bmWidth > 1)
        return TSize(bitmap.bmWidth, bitmap.bmHeight);
    return TSize(::GetDeviceCaps(dc, HORZRES), ::GetDeviceCaps(dc, VERTRES));
}

} // namespace

TPrintDC::TPrintDC(const wchar_t* driver, const wchar_t* device, const wchar_t* output, const DEVMODEW* initData)
    : TDC(::CreateDCW(driver, device, output, initData)), ShouldDelete(true)
{
    if (Handle == nullptr)
        throw TXGdi("printer DC could not be made");
}

TPrintDC::TPrintDC(HDC dc, bool autoDelete) : TDC(dc), ShouldDelete(autoDelete) {}

TPrintDC::~TPrintDC()
{
    RestoreObjects();
    if (ShouldDelete)
        ::DeleteDC(Handle);
}

TPrintPreviewDC::TPrintPreviewDC(const TDC& screen, const TPrintDC& printer)
    : TDC(screen.GetHDC()), Printer(printer)
{
    // A page of 5000 by 7000 on an area of 500 by 1000 is drawn at 500 by 700. In MM_ISOTROPIC the
    // window extent must be set before the viewport extent.
    const TSize area = DrawingArea(Handle);
    ::SetMapMode(Handle, MM_ISOTROPIC);
    ::SetWindowExtEx(Handle, printer.GetDeviceCaps(HORZRES), printer.GetDeviceCaps(VERTRES), nullptr);
    ::SetViewportExtEx(Handle, area.cx, area.cy, nullptr);
    ::SetViewportOrgEx(Handle, 0, 0, nullptr);
}

TPrintPreviewDC::~TPrintPreviewDC()
{
    RestoreObjects();
}

} // namespace owl
