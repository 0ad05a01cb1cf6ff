/*
 * Builds fonts whose height suits the DC they are meant for. MakeUIFont and CreateUIFont replace a
 * null DC by the screen through DcOrScreen, then take the height from PointsToLogical;
 * MakeDefaultGuiFont needs a real DC and borrows its face from a stock font. The height is fixed
 * at creation, so a font made for one resolution or mapping has the wrong size under another.
 */
#include "controls/UIFonts.h"

#include "platform/gdi/Objects.h"
#include "platform/owl/Application.h"

#include <optional>

namespace KVT {

namespace {

constexpr wchar_t kUIFace[] = L"MS Shell Dlg 2";

// Raster displays can use any font; printers and metafiles get TrueType outlines.
BYTE OutputPrecisionFor(const owl::TDC& dc)
{
    return dc.GetDeviceCaps(TECHNOLOGY) == DT_RASDISPLAY ? OUT_DEFAULT_PRECIS : OUT_TT_ONLY_PRECIS;
}

// The DC given, or the screen's while this object lives.
class DcOrScreen {
public:
    explicit DcOrScreen(const owl::TDC* dc)
    {
        if (dc == nullptr)
            screen_.emplace();
    }
    explicit DcOrScreen(HDC dc)
    {
        if (dc == nullptr)
            screen_.emplace();
        else
            given_.emplace(dc);
    }
    // A holder built from a pointer does not keep it, so Get must be passed the same pointer
    // again. Built from an HDC, one of the two optionals is set and null will do. The reference
    // must not outlive the holder.
    const owl::TDC& Get(const owl::TDC* dc) const { return screen_ ? *screen_ : given_ ? *given_ : *dc; }

private:
    std::optional<owl::TScreenDC> screen_;
    std::optional<owl::TDC> given_;
};

} // namespace

int PointsToLogical(const owl::TDC& dc, int points)
{
    // At 96 dots per inch, 10 points are 10 * 96 / 72 = 13.33, rounded to 13. A window extent of 2
    // to a viewport extent of 1 then makes that 26 logical units.
    const int pixels = MulDiv(points, dc.GetDeviceCaps(LOGPIXELSY), 72);
    owl::TSize window(1, 1);
    owl::TSize viewport(1, 1);
    dc.GetWindowExt(window);
    dc.GetViewportExt(viewport);
    return MulDiv(pixels, window.cx, viewport.cx);
}

int PointsToLogical(HDC dc, int points) { return PointsToLogical(owl::TDC(dc), points); }

int DefaultUIPointSize()
{
    const owl::TApplication* application = owl::GetApplicationObject();
    if (application == nullptr)
        return 10;
    // The sublanguage is dropped, so regional variants of the two languages count as well.
    const WORD primary = PRIMARYLANGID(application->GetLangId());
    return primary == LANG_CHINESE || primary == LANG_JAPANESE ? 12 : 10;
}

void MakeUIFont(std::unique_ptr<owl::TFont>& font, const owl::TDC* dc, bool bold, bool underline)
{
    const DcOrScreen holder(dc);
    const owl::TDC& target = holder.Get(dc);
    // The assignment deletes the font held before, which must therefore not be selected into a DC
    // any more.
    font = std::make_unique<owl::TFont>(kUIFace, PointsToLogical(target, DefaultUIPointSize()), 0, 0, 0,
                                        bold ? FW_BOLD : FW_NORMAL, static_cast<uint8_t>(VARIABLE_PITCH | FF_SWISS),
                                        false, underline, false, DEFAULT_CHARSET, OutputPrecisionFor(target));
}

bool CreateUIFont(int points, HDC dc, HFONT* font, int escapement)
{
    if (font == nullptr)
        return false;
    const DcOrScreen holder(dc);
    const owl::TDC& target = holder.Get(nullptr);
    // The height is positive, which GDI matches against the character cell, internal leading
    // included.
    const int height = PointsToLogical(target, points != 0 ? points : DefaultUIPointSize());
    // Bitmap fonts cannot be turned freely, so an escapement calls for outlines even on the
    // screen.
    const BYTE precision = escapement != 0 ? OUT_TT_ONLY_PRECIS : OutputPrecisionFor(target);
    *font = CreateFontW(height, 0, escapement, escapement, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        precision, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, kUIFace);
    // True says only that font was not null; *font holds whatever CreateFontW returned.
    return true;
}

std::unique_ptr<owl::TFont> MakeDefaultGuiFont(const owl::TDC& dc, int points, bool bold)
{
    LOGFONTW gui{};
    // Only the face name is used from the stock font; size and weight come from the arguments.
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
    return std::make_unique<owl::TFont>(gui.lfFaceName, PointsToLogical(dc, points), 0, 0, 0,
                                        bold ? FW_BOLD : FW_NORMAL, static_cast<uint8_t>(VARIABLE_PITCH | FF_ROMAN),
                                        false, false, false, DEFAULT_CHARSET, OutputPrecisionFor(dc));
}

} // namespace KVT
