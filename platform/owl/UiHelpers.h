// Classic 3-D drawing for the toolkit's controls: borders, faces with their text, cel arrays of
// images and button bitmaps.
#pragma once

#include "platform/owl/Dc.h"

#include <memory>
#include <string>

namespace owl {

// A 3-D border around a frame rectangle, two pixels wide.
class TUIBorder {
public:
    enum TStyle { ButtonUp = 6, ButtonDn = 7 };

    TUIBorder(const TRect& frame, TStyle style);

    // Up: highlight and 3-D light top-left, dark shadow and shadow bottom-right; down: the reverse.
    void Paint(TDC& dc) const;
    // The frame inside the border.
    TRect GetClientRect() const;

private:
    TRect Frame;
    TStyle Style;
};

// A control's face with its text.
class TUIFace {
public:
    enum TState { Normal = 0, Down = 1, Disabled = 3 };

    // highlight is the colour of a disabled text's embossing.
    TUIFace(const TRect& face, const std::wstring& text, const TColor& highlight,
            unsigned format = DT_CENTER | DT_VCENTER | DT_WORDBREAK);

    // Draws the text on a transparent background: in the button-text colour when normal (one pixel
    // down and right when down); disabled, embossed: the highlight colour one pixel down and right,
    // then the 3-D shadow colour in place.
    void Paint(TDC& dc, TState state) const;

private:
    TRect Face;
    std::wstring Text;
    TColor Highlight;
    unsigned Format;
};

// numCels images of one size side by side in one bitmap.
class TCelArray {
public:
    // Owns bitmap; celSize 0 x 0: the bitmap's width divided by numCels, and its height.
    TCelArray(std::unique_ptr<TBitmap> bitmap, int numCels, TSize celSize = TSize());

    int NumCels() const { return Count; }
    TSize CelSize() const { return Cel; }
    // The cel's rectangle in the bitmap.
    TRect CelRect(int cel) const { return TRect(TPoint(cel * Cel.cx, 0), Cel); }
    operator const TBitmap&() const { return *Bitmap; }
    // Copies the cel to (x, y) of dc; false for a cel out of range.
    bool BitBlt(int cel, TDC& dc, int x, int y, DWORD rop = SRCCOPY) const;

private:
    std::unique_ptr<TBitmap> Bitmap;
    int Count;
    TSize Cel;
};

// A button glyph: the bitmap resource with its face colour pixels in the system's 3-D face colour.
class TBtnBitmap : public TBitmap {
public:
    static const TColor DefaultFaceColor; // light grey

    TBtnBitmap(HINSTANCE module, LPCWSTR resId, const TColor& faceColor = DefaultFaceColor);
};

inline constexpr TColor TBtnBitmap::DefaultFaceColor = TColor::LtGray;

} // namespace owl
