// Metafile and printer helpers of the views' copy and print paths.
#pragma once

#include "platform/gdi/Metafile.h"
#include "platform/owl/Dc.h"

#include <memory>

namespace KVT {

// A size in 0.01 mm as device pixels, from the device's physical size and resolution (HORZRES over
// HORZSIZE, VERTRES over VERTSIZE), in integer arithmetic with the multiplication first.
owl::TSize HiMetricToPixels(const owl::TSize& hiMetric, const owl::TDC& dc);

// The Windows-metafile form (MM_ANISOTROPIC, for the reference DC) of an enhanced metafile; the caller owns
// it. Null for a null metafile or one that has no such form: the caller then offers only the enhanced form.
HMETAFILE EnhToWinMetaFile(HDC reference, HENHMETAFILE metafile);

// A Windows metafile deleted with this object while owns is set; a caller that hands the handle on (to the
// clipboard, say) clears owns.
struct ScopedMetaFile {
    bool owns = true;
    HMETAFILE metafile = nullptr;

    ScopedMetaFile() = default;
    ScopedMetaFile(HMETAFILE handle, bool own = true) : owns(own), metafile(handle) {}
    ~ScopedMetaFile();
    ScopedMetaFile(const ScopedMetaFile&) = delete;
    ScopedMetaFile& operator=(const ScopedMetaFile&) = delete;
};

// A DC of the user's default printer (the "device" entry of the profile's "windows" section, as
// "device,driver,port"); a screen DC when the entry is empty, lacks its driver and port, or names a printer
// that cannot be opened. The caller owns the DC.
std::unique_ptr<owl::TDC> GetDefaultPrinterDC();

} // namespace KVT
