// The layer's fonts: logical fonts resolved to the DejaVu faces of the layer's own font set, their
// metrics from the faces' tables, glyph advances, and glyph drawing for the Cairo-based devices.
// Private to platform/gdi.
//
// Face mapping: the UI faces ("MS Shell Dlg 2", "MS Shell Dlg", "Tahoma", "MS Sans Serif"), the stock
// GUI font and unknown faces draw with DejaVu Sans; unknown faces of the roman family with DejaVu Serif;
// unknown fixed-pitch faces with DejaVu Sans Mono. A known face name wins over the family bits. Weights
// from 600 use the bold file; italics draw upright (the font set has no italic faces).
//
// "Test Fixed" (or every face while platform::UseFixedMetricFont is on) has hand-computable metrics:
// cell height h = |lfHeight|, ascent h - h/5, descent h/5, every advance (h + 1) / 2, no leading; its
// glyphs are DejaVu Sans Mono's, placed on that grid.
#pragma once

#include "platform/gdi/Device.h"

#include <memory>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;

namespace platform::gdi {

struct FontMetrics {
    int height = 0;
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int weight = FW_NORMAL;
    BYTE pitchAndFamily = 0;
    BYTE charSet = DEFAULT_CHARSET;
    BYTE italic = 0;
    BYTE underlined = 0;
    BYTE struckOut = 0;
};

// One logical font at one device size. Made once per distinct logical font and kept for the process.
class Font {
public:
    virtual ~Font() = default;
    virtual const FontMetrics& Metrics() const = 0;
    // The advance of each character of text, in device pixels.
    virtual void Advances(std::wstring_view text, std::vector<int>& out) const = 0;
    // Draws run's glyphs (colour, escapement, underline, strike-out) with cr's current clip.
    virtual void Draw(cairo_t* cr, const TextRun& run) const = 0;
    int Width(std::wstring_view text) const;
};

// The font for a logical font whose lfHeight and lfWidth are already device pixels.
const Font& FontFor(const LOGFONTW& deviceFont);

} // namespace platform::gdi
