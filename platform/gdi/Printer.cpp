/*
 * Creates printer and screen DCs by driver name and passes the job calls on a printer DC to its
 * PdfDevice. Each job call finds the device through PrinterOf, which turns away DCs of another
 * kind, and converts the device's bool into the Win32 result through Answer. No job state is kept
 * here; it lives in the device.
 */
#include "platform/gdi/Printer.h"

#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/PrinterInternal.h"
#include "platform/win32/Errors.h"

#include <cwctype>
#include <string_view>

using namespace platform::gdi;

namespace {

bool SameName(LPCWSTR a, std::wstring_view b)
{
    if (a == nullptr)
        return false;
    std::size_t i = 0;
    for (; a[i] != L'\0' && i < b.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    // Both names must end together: "pd" stops with i == 2 against a size of 3, and "pdfx" still
    // has a character left.
    return a[i] == L'\0' && i == b.size();
}

HDC NewPrinterDc(LPCWSTR driver, bool information)
{
    if (SameName(driver, L"DISPLAY"))
        return NewDc(DcKind::Screen, MakeScreenDevice());
    if (!SameName(driver, L"pdf")) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return NewDc(DcKind::Printer, std::make_unique<PdfDevice>(information));
}

PdfDevice* PrinterOf(HDC hdc)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return nullptr;
    // The cast is what tells a printer DC from a screen DC, whose device yields null here.
    auto* device = dynamic_cast<PdfDevice*>(dc->device.get());
    if (device == nullptr)
        SetLastError(ERROR_INVALID_HANDLE);
    return device;
}

// Success is 1 for each call, so StartDocW's job id is 1 for every job.
int Answer(bool ok)
{
    if (!ok)
        SetLastError(ERROR_INVALID_PARAMETER);
    return ok ? 1 : SP_ERROR;
}

} // namespace

HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR /*device*/, LPCWSTR /*output*/, const DEVMODEW* /*initData*/)
{
    return NewPrinterDc(driver, false);
}

HDC WINAPI CreateICW(LPCWSTR driver, LPCWSTR /*device*/, LPCWSTR /*output*/, const DEVMODEW* /*initData*/)
{
    return NewPrinterDc(driver, true);
}

int WINAPI StartDocW(HDC hdc, const DOCINFOW* info)
{
    PdfDevice* printer = PrinterOf(hdc);
    if (printer == nullptr)
        return SP_ERROR;
    // A null info or document name is allowed, but StartDoc takes a std::wstring, which must not
    // be built from null.
    const LPCWSTR name = info != nullptr && info->lpszDocName != nullptr ? info->lpszDocName : L"";
    return Answer(printer->StartDoc(name));
}

int WINAPI StartPage(HDC hdc)
{
    PdfDevice* printer = PrinterOf(hdc);
    return printer == nullptr ? SP_ERROR : Answer(printer->StartPage());
}

int WINAPI EndPage(HDC hdc)
{
    PdfDevice* printer = PrinterOf(hdc);
    return printer == nullptr ? SP_ERROR : Answer(printer->EndPage());
}

int WINAPI EndDoc(HDC hdc)
{
    PdfDevice* printer = PrinterOf(hdc);
    return printer == nullptr ? SP_ERROR : Answer(printer->EndDoc());
}

int WINAPI AbortDoc(HDC hdc)
{
    PdfDevice* printer = PrinterOf(hdc);
    return printer == nullptr ? SP_ERROR : Answer(printer->AbortDoc());
}
