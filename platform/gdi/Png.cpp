#include "platform/gdi/Png.h"

#include <png.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace platform::gdi {

bool WritePng(const std::string& path, const ImageView& image, bool withAlpha)
{
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return false;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const std::size_t channels = withAlpha ? 4 : 3;
    std::vector<png_byte> row(static_cast<std::size_t>(image.width) * channels);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Level 1 without row filters: several times faster than zlib's default for pictures a few times
    // larger at most; the pixels are the same.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        const std::uint32_t* src = image.pixels + static_cast<std::ptrdiff_t>(y) * image.stride;
        png_byte* out = row.data();
        // One loop for each layout, so that the compiler keeps the choice out of the per-pixel work.
        if (withAlpha) {
            for (int x = 0; x < image.width; ++x, out += 4) {
                const std::uint32_t pixel = src[x];
                out[0] = static_cast<png_byte>(pixel >> 16);
                out[1] = static_cast<png_byte>(pixel >> 8);
                out[2] = static_cast<png_byte>(pixel);
                out[3] = static_cast<png_byte>(pixel >> 24);
            }
        } else {
            // Four pixels at a time: each one's bytes reversed and shifted is R, G, B in memory order,
            // and the four make three words.
            static_assert(std::endian::native == std::endian::little);
            int x = 0;
            for (; x + 4 <= image.width; x += 4, out += 12) {
                const std::uint32_t q0 = __builtin_bswap32(src[x]) >> 8, q1 = __builtin_bswap32(src[x + 1]) >> 8;
                const std::uint32_t q2 = __builtin_bswap32(src[x + 2]) >> 8, q3 = __builtin_bswap32(src[x + 3]) >> 8;
                const std::uint32_t words[3] = {q0 | q1 << 24, q1 >> 8 | q2 << 16, q2 >> 16 | q3 << 8};
                std::memcpy(out, words, sizeof words);
            }
            for (; x < image.width; ++x, out += 3) {
                const std::uint32_t pixel = src[x];
                out[0] = static_cast<png_byte>(pixel >> 16);
                out[1] = static_cast<png_byte>(pixel >> 8);
                out[2] = static_cast<png_byte>(pixel);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fflush(file.get()) == 0;
}

} // namespace platform::gdi
