// GDI+ drawing: a Graphics over a DC or an image, solid brushes, and the colour adjustments of image
// drawing (a remap table and a 5 x 5 colour matrix).
//
// Everything is alpha-blended (source over). Coordinates are the DC's logical ones (MM_TEXT) or the
// image's pixels; an image is sampled at the nearest pixel when its size changes.
#pragma once

#include "platform/gdiplus/Image.h"

#include <optional>
#include <vector>

namespace Gdiplus {

enum ColorAdjustType {
    ColorAdjustTypeDefault = 0,
    ColorAdjustTypeBitmap = 1,
    ColorAdjustTypeBrush = 2,
    ColorAdjustTypePen = 3,
    ColorAdjustTypeText = 4,
};
enum ColorMatrixFlags { ColorMatrixFlagsDefault = 0, ColorMatrixFlagsSkipGrays = 1, ColorMatrixFlagsAltGray = 2 };

// Row vector times matrix: (r g b a 1) x m, channels from 0 to 1; row 4 adds constants.
struct ColorMatrix {
    REAL m[5][5];
};

struct ColorMap {
    Color oldColor;
    Color newColor;
};

// How DrawImage changes each source pixel: first the remap table (exact ARGB matches), then the
// colour matrix. Only the default and bitmap adjustment kinds are kept (they are one here).
class ImageAttributes {
public:
    Status SetRemapTable(UINT mapSize, const ColorMap* map, ColorAdjustType type = ColorAdjustTypeDefault);
    Status SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags flags = ColorMatrixFlagsDefault,
                          ColorAdjustType type = ColorAdjustTypeDefault);

private:
    friend class Graphics;
    std::uint32_t Adjust(std::uint32_t argb) const;
    std::vector<ColorMap> remap_;
    std::optional<ColorMatrix> matrix_;
};

class Brush {
public:
    virtual ~Brush() = default;

protected:
    Brush() = default;
};

class SolidBrush : public Brush {
public:
    explicit SolidBrush(const Color& color) : color_(color) {}
    Color GetColor() const { return color_; }

private:
    Color color_;
};

class Graphics {
public:
    // Draws on the DC (its bitmap or window); the DC must outlive the Graphics.
    explicit Graphics(HDC hdc);
    // Draws on the image's pixels.
    explicit Graphics(Image* image);
    static Graphics* FromHDC(HDC hdc) { return new Graphics(hdc); }
    static Graphics* FromImage(Image* image) { return new Graphics(image); }
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // Only pixel units exist; the source rectangle is in the image's pixels and may lie partly
    // outside it (those parts draw nothing).
    Status DrawImage(Image* image, const Rect& dest, INT srcX, INT srcY, INT srcWidth, INT srcHeight, Unit unit,
                     const ImageAttributes* attributes = nullptr, void* callback = nullptr, void* data = nullptr);
    // The whole image at its own size.
    Status DrawImage(Image* image, INT x, INT y);
    Status FillRectangle(const Brush* brush, const Rect& rect);
    Status FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height);
    // Drawing stays inside rect (replace) or inside what was left of the clip and rect (intersect).
    Status SetClip(const Rect& rect, CombineMode mode = CombineModeReplace);
    Status ResetClip();
    Status GetLastStatus() const { return status_.Take(); }

private:
    // Runs paint over the pixels of area (clipped) as ARGB rows, for the DC through a copy.
    template <class Paint>
    Status Compose(const RECT& area, Paint paint);
    Status SetStatus(Status status) const { return status_.Note(status); }

    HDC hdc_ = nullptr;
    Image* image_ = nullptr;
    std::optional<RECT> clip_;
    LastStatus status_;
};

} // namespace Gdiplus
