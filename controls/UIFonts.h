// The module windows' user-interface fonts: "MS Shell Dlg 2" at 10 points, 12 points when the application's
// language is Chinese or Japanese.
#pragma once

#include "platform/owl/Dc.h"

#include <memory>

namespace KVT {

// points as logical units of the DC: by its vertical resolution, then by its mapping (the horizontal window
// and viewport extents stand for the vertical ones).
int PointsToLogical(const owl::TDC& dc, int points);
int PointsToLogical(HDC dc, int points);

// 12 when the toolkit application's language is Chinese or Japanese, else 10 (also without an application).
int DefaultUIPointSize();

// The UI font at the default size for the DC (the screen when dc is null); the caller owns it.
void MakeUIFont(std::unique_ptr<owl::TFont>& font, const owl::TDC* dc, bool bold, bool underline);

// A GDI font "MS Shell Dlg 2" of points (the default size for 0) for the DC (the screen when null), with the
// escapement and orientation given in tenths of a degree; false when font is null. A turned font is TrueType
// only. The caller deletes the font.
bool CreateUIFont(int points, HDC dc, HFONT* font, int escapement = 0);

// The toolkit's default GUI face at points for the DC; the caller owns it.
std::unique_ptr<owl::TFont> MakeDefaultGuiFont(const owl::TDC& dc, int points, bool bold);

} // namespace KVT
