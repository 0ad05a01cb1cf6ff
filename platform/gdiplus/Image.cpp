/*
 * Fills images with pixels from PNG streams, GDI bitmaps, bitmap resources or a plain starting
 * colour, and hands out start-up tokens. Each source is checked and decoded into a local buffer
 * first, and only then does Assign move the result into the image. A failure therefore leaves no
 * half-filled image: the constructors note a status, while FromResource returns null. A PNG takes
 * two steps, ReadToEnd to gather the bytes and DecodePng to turn them into pixels.
 */
#include "platform/gdiplus/Image.h"

#include "platform/com/Stream.h"
#include "platform/gdi/Dib.h"
#include "platform/gdi/ObjectInternal.h"
#include "platform/win32/Resources.h"

#include <png.h>

#include <atomic>
#include <cstring>
#include <new>
#include <optional>

namespace Gdiplus {

namespace {

using platform::gdi::kMaxImageSide;

// What a PNG stream may hold at most: the largest image, uncompressed, with room for its chunks.
constexpr std::size_t kMaxStreamBytes = std::size_t{256} << 20;

std::optional<std::vector<BYTE>> ReadToEnd(IStream* stream)
{
    if (stream == nullptr)
        return std::nullopt;
    std::vector<BYTE> bytes;
    BYTE chunk[64 * 1024];
    for (;;) {
        ULONG got = 0;
        const HRESULT hr = stream->Read(chunk, sizeof chunk, &got);
        // A count above the chunk size is refused, because the insert below would read past the
        // buffer.
        if (FAILED(hr) || got > sizeof chunk)
            return std::nullopt;
        // Only a read of zero bytes ends the loop; a short read is kept and followed by another.
        if (got == 0)
            return bytes;
        if (bytes.size() + got > kMaxStreamBytes)
            return std::nullopt;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

struct DecodedImage {
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat24bppRGB;
    std::vector<std::uint32_t> pixels;
};

// A PNG through libpng's checked reader, as 8-bit BGRA (0xAARRGGBB in memory).
std::optional<DecodedImage> DecodePng(const std::vector<BYTE>& bytes)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return std::nullopt;
    // The sizes come from the PNG header, so they are checked before they decide how much memory
    // to allocate.
    if (image.width == 0 || image.height == 0 || image.width > kMaxImageSide || image.height > kMaxImageSide) {
        png_image_free(&image);
        return std::nullopt;
    }
    DecodedImage out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    // Must be read before the next line replaces the file's own format with the one wanted for
    // output.
    out.format = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0 ? PixelFormat32bppARGB : PixelFormat24bppRGB;
    image.format = PNG_FORMAT_BGRA;
    try {
        out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    } catch (const std::bad_alloc&) {
        // libpng's read state is freed by hand on this early exit; a successful
        // png_image_finish_read releases it itself.
        png_image_free(&image);
        return std::nullopt;
    }
    // A row stride of 0 means tightly packed rows, which matches the width * height buffer. Pixels
    // of a PNG without alpha come out with alpha 255.
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

PixelFormat FormatOfBits(int bitsPixel)
{
    return bitsPixel == 32 ? PixelFormat32bppRGB : PixelFormat24bppRGB;
}

// Atomic, so start-ups on several threads still draw different tokens. Counting begins at 1.
std::atomic<ULONG_PTR> nextToken{1};

} // namespace

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput*)
{
    if (token == nullptr || input == nullptr)
        return InvalidParameter;
    if (input->GdiplusVersion != 1)
        return UnsupportedGdiplusVersion;
    *token = nextToken++;
    return Ok;
}

// Start-up keeps nothing but the token counter, so there is nothing to release and the token is
// not checked.
void GdiplusShutdown(ULONG_PTR)
{
}

// The caller must pass exactly width * height pixels: GetPixel and Graphics index by these sizes
// and do not look at the vector's length.
void Image::Assign(int width, int height, PixelFormat format, std::vector<std::uint32_t> pixels)
{
    width_ = width;
    height_ = height;
    format_ = format;
    pixels_ = std::move(pixels);
}

Bitmap::Bitmap(IStream* stream, BOOL)
{
    const std::optional<std::vector<BYTE>> bytes = ReadToEnd(stream);
    if (!bytes) {
        SetStatus(stream == nullptr ? InvalidParameter : Win32Error);
        return;
    }
    // An empty stream reads without error and fails only here, so it reports InvalidParameter and
    // not Win32Error.
    std::optional<DecodedImage> image = DecodePng(*bytes);
    if (!image) {
        SetStatus(InvalidParameter);
        return;
    }
    Assign(image->width, image->height, image->format, std::move(image->pixels));
}

Bitmap::Bitmap(INT width, INT height, PixelFormat format)
{
    const bool known = format == PixelFormat24bppRGB || format == PixelFormat32bppRGB ||
                       format == PixelFormat32bppARGB || format == PixelFormat32bppPARGB;
    if (!known || width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
        SetStatus(InvalidParameter);
        return;
    }
    const bool alpha = format == PixelFormat32bppARGB || format == PixelFormat32bppPARGB;
    Assign(width, height, format,
           std::vector<std::uint32_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                      alpha ? 0u : 0xFF000000u));
}

Bitmap::Bitmap(HBITMAP handle, HPALETTE)
{
    platform::detail::BitmapObject* bitmap = platform::detail::BitmapHandles::Find(handle);
    if (bitmap == nullptr) {
        SetStatus(InvalidParameter);
        return;
    }
    // Both steps have to run before the copy below, which takes bitmap->pixels as they stand at
    // that moment.
    if (bitmap->beforeRead)
        bitmap->beforeRead();
    if (bitmap->IsDibSection())
        bitmap->PullDibBits();
    std::vector<std::uint32_t> pixels(bitmap->pixels);
    // Alpha is forced to 255 in the copy only. A pixel left with alpha 0 would vanish when
    // Graphics blends it.
    for (std::uint32_t& p : pixels)
        p |= 0xFF000000u;
    Assign(bitmap->width, bitmap->height, FormatOfBits(bitmap->bitsPixel), std::move(pixels));
}

Bitmap* Bitmap::FromResource(HINSTANCE module, const WCHAR* name)
{
    HRSRC found = FindResourceW(module, name, RT_BITMAP);
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    // Each lookup step passes null on, so this one test covers a failure in any of them.
    if (data == nullptr)
        return nullptr;
    std::optional<platform::gdi::DecodedDib> dib = platform::gdi::DecodePackedDib(data, SizeofResource(module, found));
    if (!dib)
        return nullptr;
    // The caller owns the returned bitmap and must delete it.
    auto* bitmap = new Bitmap();
    bitmap->Assign(dib->layout.width, dib->layout.height, FormatOfBits(dib->layout.bitCount), std::move(dib->pixels));
    return bitmap;
}

Status Bitmap::GetPixel(INT x, INT y, Color* color) const
{
    // On a 0 x 0 image this refuses every coordinate, so the index below is not reached without
    // pixels.
    if (color == nullptr || x < 0 || y < 0 || x >= width_ || y >= height_)
        return SetStatus(InvalidParameter);
    *color = Color(pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)]);
    return Ok;
}

} // namespace Gdiplus
