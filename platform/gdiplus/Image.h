// GDI+ images: bitmaps decoded from PNG streams, made from GDI bitmaps and RT_BITMAP resources, or new.
//
// Pixels are kept as 32-bit ARGB, not premultiplied, whatever the format the image reports. Decoders
// trust no byte: data that is not a whole, consistent image fails with InvalidParameter, as does any
// image above 16384 pixels a side. A failed constructor leaves an image of 0 x 0 whose GetLastStatus
// tells why.
#pragma once

#include "platform/gdiplus/GdiPlusTypes.h"

#include <cstdint>
#include <vector>

struct IStream;

namespace Gdiplus {

class Graphics;

class Image {
public:
    virtual ~Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    UINT GetWidth() const { return static_cast<UINT>(width_); }
    UINT GetHeight() const { return static_cast<UINT>(height_); }
    PixelFormat GetPixelFormat() const { return format_; }
    // The status of the last call that failed since the last GetLastStatus (Ok when none); resets it.
    Status GetLastStatus() const { return status_.Take(); }

protected:
    Image() = default;
    Status SetStatus(Status status) const { return status_.Note(status); }
    void Assign(int width, int height, PixelFormat format, std::vector<std::uint32_t> pixels);

private:
    friend class Graphics;
    friend class Bitmap;
    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat32bppARGB;
    std::vector<std::uint32_t> pixels_; // 0xAARRGGBB, rows top-down
    LastStatus status_;
};

class Bitmap : public Image {
public:
    // A PNG read from the stream's position to its end: RGB (and grey) give PixelFormat24bppRGB, with
    // alpha (or a transparent colour) PixelFormat32bppARGB.
    explicit Bitmap(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
    // A new image, transparent black (opaque black for formats without alpha). Formats: 24bppRGB,
    // 32bppRGB, 32bppARGB, 32bppPARGB.
    Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
    // A copy of a GDI bitmap's pixels: a 32-bit bitmap answers 32bppRGB, others 24bppRGB.
    Bitmap(HBITMAP bitmap, HPALETTE palette);

    // The RT_BITMAP resource name of module as an image (32-bit DIBs 32bppRGB, others 24bppRGB); null
    // when there is no such resource or its bits do not decode.
    static Bitmap* FromResource(HINSTANCE module, const WCHAR* name);

    // The pixel at (x, y); InvalidParameter outside the image.
    Status GetPixel(INT x, INT y, Color* color) const;

private:
    Bitmap() = default;
};

} // namespace Gdiplus
