#include "tableview/grid/GridFont.h"

#include "platform/gdi/Objects.h"

namespace TVF_Grid {

std::unique_ptr<owl::TFont> MakeGridFont(const owl::TDC& dc, int points, bool bold)
{
    // Points to logical units: by the device's vertical resolution, then by the mapping's horizontal
    // extents (the units of a mapped printer DC).
    int height = MulDiv(points, dc.GetDeviceCaps(LOGPIXELSY), 72);
    SIZE window{1, 1};
    SIZE viewport{1, 1};
    if (GetWindowExtEx(dc, &window) && GetViewportExtEx(dc, &viewport) && viewport.cx != 0)
        height = MulDiv(height, window.cx, viewport.cx);

    const wchar_t* face = L"MS Shell Dlg 2";
    LOGFONTW gui{};
    if (HGDIOBJ stock = GetStockObject(DEFAULT_GUI_FONT); stock != nullptr && GetObjectW(stock, sizeof gui, &gui) != 0)
        face = gui.lfFaceName;
    const bool raster = dc.GetDeviceCaps(TECHNOLOGY) == DT_RASDISPLAY;
    return std::make_unique<owl::TFont>(face, height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL,
                                        static_cast<uint8_t>(VARIABLE_PITCH | FF_ROMAN), false, false, false,
                                        static_cast<uint8_t>(DEFAULT_CHARSET),
                                        static_cast<uint8_t>(raster ? OUT_DEFAULT_PRECIS : OUT_TT_ONLY_PRECIS));
}

} // namespace TVF_Grid
