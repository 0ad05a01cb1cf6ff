/*
 * Paints images and solid colours onto a DC or an image, one pixel at a time. DrawImage and
 * FillRectangle check their arguments and hand Compose a small function that turns the pixel
 * already there into the new one. Compose cuts the area to the clip, runs that function over it
 * and, for a DC, moves the pixels out and back through a temporary bitmap. When attributes are
 * given, a sampled pixel passes through ImageAttributes::Adjust before Blend lays it over the
 * target.
 */
#include "platform/gdiplus/Graphics.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Gdiplus {

namespace {

// Rectangles that do not meet give one whose right is not past its left, or bottom not past its
// top. Intersecting it again can only shrink it, so it stays empty.
RECT Intersect(const RECT& a, const RECT& b)
{
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

RECT ToRect(const Rect& r)
{
    return RECT{r.X, r.Y, r.X + r.Width, r.Y + r.Height};
}

int Channel(std::uint32_t argb, int shift)
{
    return static_cast<int>((argb >> shift) & 0xFFu);
}

// src over dst, neither premultiplied.
std::uint32_t Blend(std::uint32_t dst, std::uint32_t src)
{
    const int sa = Channel(src, 24);
    if (sa == 255)
        return src;
    if (sa == 0)
        return dst;
    // sa is at least 1 here, so oa is above zero and can divide. For 0x80FF0000 over 0xFF000000, a
    // is 128/255 and oa is 1, so red becomes 128 and the result is 0xFF800000.
    const double a = sa / 255.0, da = Channel(dst, 24) / 255.0;
    const double oa = a + da * (1 - a);
    std::uint32_t out = static_cast<std::uint32_t>(std::lround(oa * 255)) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double c = (Channel(src, shift) * a + Channel(dst, shift) * da * (1 - a)) / oa;
        out |= static_cast<std::uint32_t>(std::clamp<long>(std::lround(c), 0, 255)) << shift;
    }
    return out;
}

} // namespace

Status ImageAttributes::SetRemapTable(UINT mapSize, const ColorMap* map, ColorAdjustType type)
{
    if ((map == nullptr && mapSize != 0) || (type != ColorAdjustTypeDefault && type != ColorAdjustTypeBitmap))
        return InvalidParameter;
    // The entries are copied, so the caller's table need not outlive the call. A size of 0 drops
    // the earlier table.
    remap_.assign(map, map + mapSize);
    return Ok;
}

Status ImageAttributes::SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags flags, ColorAdjustType type)
{
    if (matrix == nullptr || flags != ColorMatrixFlagsDefault ||
        (type != ColorAdjustTypeDefault && type != ColorAdjustTypeBitmap))
        return InvalidParameter;
    matrix_ = *matrix;
    return Ok;
}

std::uint32_t ImageAttributes::Adjust(std::uint32_t argb) const
{
    for (const ColorMap& entry : remap_)
        if (entry.oldColor.GetValue() == argb) {
            // The first match ends the search, so a colour just replaced is not replaced again by
            // a later entry.
            argb = entry.newColor.GetValue();
            break;
        }
    if (!matrix_)
        return argb;
    // Channels in the matrix's order: red, green, blue, alpha.
    const int shifts[4] = {16, 8, 0, 24};
    double in[4];
    for (int i = 0; i < 4; ++i)
        in[i] = Channel(argb, shifts[i]) / 255.0;
    std::uint32_t out = 0;
    for (int j = 0; j < 4; ++j) {
        // Column j makes output channel j. With 0.5 in row 0 of column 0 and zeros in the rest of
        // that column, red 200 comes out as 100.
        double v = matrix_->m[4][j];
        for (int i = 0; i < 4; ++i)
            v += in[i] * matrix_->m[i][j];
        // A sum can leave the range 0 to 1; unclamped, it would spill into the bits of other
        // channels.
        out |= static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)) << shifts[j];
    }
    return out;
}

Graphics::Graphics(HDC hdc) : hdc_(hdc)
{
    if (GetDeviceCaps(hdc, BITSPIXEL) == 0)
        SetStatus(InvalidParameter);
}

Graphics::Graphics(Image* image) : image_(image)
{
    if (image == nullptr || image->GetWidth() == 0)
        SetStatus(InvalidParameter);
}

Status Graphics::SetClip(const Rect& rect, CombineMode mode)
{
    if (mode != CombineModeReplace && mode != CombineModeIntersect)
        return SetStatus(InvalidParameter);
    const RECT r = ToRect(rect);
    // Intersecting with no clip set acts as a replace. A clip that ends up empty stays set and
    // blocks drawing until it is replaced or reset.
    clip_ = mode == CombineModeIntersect && clip_ ? Intersect(*clip_, r) : r;
    return Ok;
}

Status Graphics::ResetClip()
{
    clip_.reset();
    return Ok;
}

template <class Paint>
Status Graphics::Compose(const RECT& wanted, Paint paint)
{
    RECT area = clip_ ? Intersect(wanted, *clip_) : wanted;
    if (image_ != nullptr) {
        if (image_->GetWidth() == 0)
            return SetStatus(InvalidParameter);
        // Keeps the index into pixels_ within the image. An empty area needs no test on this path,
        // because the loops then run zero times.
        area = Intersect(area, RECT{0, 0, image_->width_, image_->height_});
        for (LONG y = area.top; y < area.bottom; ++y)
            for (LONG x = area.left; x < area.right; ++x) {
                std::uint32_t& p = image_->pixels_[static_cast<std::size_t>(y) * image_->width_ + x];
                p = paint(x, y, p);
            }
        return Ok;
    }
    // Must come before the bitmap is made, since w and h would not be positive for an empty area.
    if (IsEmpty(area))
        return Ok;
    // The DC's pixels under area go through a 32-bit copy and come back blended.
    const int w = area.right - area.left, h = area.bottom - area.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height makes the rows top-down, so row 0 of the copy is area.top and y * w + x
    // finds the pixel. Rows of 32-bit pixels have no padding.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC copy = CreateCompatibleDC(hdc_);
    HBITMAP section = copy != nullptr ? CreateDIBSection(copy, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (section == nullptr) {
        DeleteDC(copy);
        return SetStatus(copy == nullptr ? InvalidParameter : OutOfMemory);
    }
    HGDIOBJ old = SelectObject(copy, section);
    BitBlt(copy, 0, 0, w, h, hdc_, area.left, area.top, SRCCOPY);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t& p = pixels[static_cast<std::size_t>(y) * w + x];
            // The DC's pixels are taken as opaque whatever their top byte holds, so Blend weighs
            // them fully. That byte is cleared again before the copy goes back.
            p = paint(area.left + x, area.top + y, p | 0xFF000000u) & 0x00FFFFFFu;
        }
    BitBlt(hdc_, area.left, area.top, w, h, copy, 0, 0, SRCCOPY);
    // The section has to be out of the DC before DeleteObject, as GDI does not delete a bitmap
    // that is still selected.
    SelectObject(copy, old);
    DeleteObject(section);
    DeleteDC(copy);
    return Ok;
}

Status Graphics::DrawImage(Image* image, const Rect& dest, INT srcX, INT srcY, INT srcWidth, INT srcHeight,
                           Unit unit, const ImageAttributes* attributes, void* callback, void*)
{
    // An image cannot be drawn onto itself: Compose would overwrite pixels that later samples
    // still have to read.
    if (image == nullptr || image == image_ || unit != UnitPixel || callback != nullptr || srcWidth <= 0 ||
        srcHeight <= 0 || dest.Width <= 0 || dest.Height <= 0)
        return SetStatus(InvalidParameter);
    const int iw = image->width_, ih = image->height_;
    return Compose(ToRect(dest), [&](LONG x, LONG y, std::uint32_t under) {
        // Samples at the centre of each target pixel, in whole numbers wide enough for the
        // product. Four source columns drawn into two give columns 1 and 3; two drawn into four
        // give 0, 0, 1, 1.
        const long long sx = srcX + (2LL * (x - dest.X) + 1) * srcWidth / (2LL * dest.Width);
        const long long sy = srcY + (2LL * (y - dest.Y) + 1) * srcHeight / (2LL * dest.Height);
        if (sx < 0 || sy < 0 || sx >= iw || sy >= ih)
            return under;
        std::uint32_t p = image->pixels_[static_cast<std::size_t>(sy) * static_cast<std::size_t>(iw) +
                                         static_cast<std::size_t>(sx)];
        if (attributes != nullptr)
            p = attributes->Adjust(p);
        return Blend(under, p);
    });
}

Status Graphics::DrawImage(Image* image, INT x, INT y)
{
    if (image == nullptr || image->GetWidth() == 0)
        return SetStatus(InvalidParameter);
    return DrawImage(image, Rect(x, y, image->width_, image->height_), 0, 0, image->width_, image->height_,
                     UnitPixel);
}

Status Graphics::FillRectangle(const Brush* brush, const Rect& rect)
{
    // The cast gives null for a null brush as well as for another kind of brush, so one test
    // covers both. Unlike in DrawImage, a width or height of zero is accepted and paints nothing.
    const auto* solid = dynamic_cast<const SolidBrush*>(brush);
    if (solid == nullptr || rect.Width < 0 || rect.Height < 0)
        return SetStatus(InvalidParameter);
    const std::uint32_t colour = solid->GetColor().GetValue();
    return Compose(ToRect(rect), [colour](LONG, LONG, std::uint32_t under) { return Blend(under, colour); });
}

Status Graphics::FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height)
{
    return FillRectangle(brush, Rect(x, y, width, height));
}

} // namespace Gdiplus
