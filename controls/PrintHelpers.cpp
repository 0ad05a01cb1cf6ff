/*
 * Gives copying and printing their pixel sizes, old-style metafiles and output DC through
 * functions that do not depend on each other. A handle from EnhToWinMetaFile can be put in a
 * ScopedMetaFile, which deletes it unless owns is cleared.
 */
#include "controls/PrintHelpers.h"

#include "platform/owl/PrintDc.h"
#include "platform/win32/Profile.h"

#include <string>
#include <vector>

namespace KVT {

owl::TSize HiMetricToPixels(const owl::TSize& hiMetric, const owl::TDC& dc)
{
    // The factor 100 turns the device's millimetres into units of 0.01 mm. On a device 508 mm and
    // 1920 pixels wide, 2540 gives 2540 * 1920 / 50800 = 96; fractions are cut off.
    const int width = hiMetric.cx * dc.GetDeviceCaps(HORZRES) / (dc.GetDeviceCaps(HORZSIZE) * 100);
    const int height = hiMetric.cy * dc.GetDeviceCaps(VERTRES) / (dc.GetDeviceCaps(VERTSIZE) * 100);
    return owl::TSize(width, height);
}

HMETAFILE EnhToWinMetaFile(HDC reference, HENHMETAFILE metafile)
{
    if (metafile == nullptr)
        return nullptr;
    // Without a buffer the call only returns the size needed; the second call fills the bits.
    const UINT size = GetWinMetaFileBits(metafile, 0, nullptr, MM_ANISOTROPIC, reference);
    if (size == 0)
        return nullptr;
    std::vector<BYTE> bits(size);
    if (GetWinMetaFileBits(metafile, size, bits.data(), MM_ANISOTROPIC, reference) == 0)
        return nullptr;
    // The new metafile gets its own copy of the bits, so the vector can go.
    return SetMetaFileBitsEx(size, bits.data());
}

ScopedMetaFile::~ScopedMetaFile()
{
    if (owns && metafile != nullptr)
        DeleteMetaFile(metafile);
}

std::unique_ptr<owl::TDC> GetDefaultPrinterDC()
{
    wchar_t entry[256] = {};
    GetProfileStringW(L"windows", L"device", L"", entry, 256); // at most 255 characters
    const std::wstring text(entry);
    const std::size_t firstComma = text.find(L',');
    // With no first comma the second is npos as well, so one test below covers both. "A,b,c"
    // yields device A and driver b; the port is not used.
    const std::size_t secondComma = firstComma == std::wstring::npos ? firstComma : text.find(L',', firstComma + 1);
    if (secondComma != std::wstring::npos) {
        const std::wstring device = text.substr(0, firstComma);
        const std::wstring driver = text.substr(firstComma + 1, secondComma - firstComma - 1);
        try {
            return std::make_unique<owl::TPrintDC>(driver.c_str(), device.c_str(), nullptr, nullptr);
        } catch (const owl::TXGdi&) {
            // A printer that cannot be opened: copying and printing fall back to the screen.
        }
    }
    return std::make_unique<owl::TScreenDC>();
}

} // namespace KVT
