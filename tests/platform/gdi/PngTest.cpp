#include "platform/gdi/Png.h"
#include "tests/common/RemovedAtEnd.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

namespace {

// A PNG file as libpng reads it back: RGB or RGBA bytes row after row, or `failed` with nothing when the
// file is missing or damaged.
struct Decoded {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<png_byte> pixels;
    bool failed = true;
};

// Reads into *out, which lives outside this frame: what libpng's error jump leaves behind is only what
// went through the pointer.
void Decode(FILE* file, Decoded* out)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        *out = Decoded{};
        return;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    out->width = static_cast<int>(png_get_image_width(png, info));
    out->height = static_cast<int>(png_get_image_height(png, info));
    out->channels = png_get_channels(png, info);
    out->pixels.resize(static_cast<std::size_t>(out->width) * out->height * out->channels);
    for (int y = 0; y < out->height; ++y)
        png_read_row(png, out->pixels.data() + static_cast<std::size_t>(y) * out->width * out->channels, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    out->failed = false;
}

Decoded ReadBack(const std::string& path)
{
    Decoded decoded;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (file)
        Decode(file.get(), &decoded);
    return decoded;
}

// Every pixel keeps its red, green, blue (and alpha) bytes, whatever the size: the rows are converted
// four pixels at a time and the rest one by one, from a surface wider than the picture, a few rows at a
// time, and a tall picture is compressed in bands of rows whose data and checksums make one stream; a wide
// picture that hardly compresses makes each band's output grow several times.
TEST(PngFiles, EveryPixelKeepsItsBytesAtAnySize)
{
    const std::string path = ::testing::TempDir() + "gdi-png-" + std::to_string(getpid()) + ".png";
    const testfiles::RemovedAtEnd removed(path);
    for (const auto& [width, height] : {std::pair{1, 3}, {3, 3}, {4, 3}, {5, 3}, {7, 3}, {8, 3}, {13, 3}, {1, 300},
                                       {13, 257}, {31, 128}, {700, 300}}) {
        for (const bool alpha : {false, true}) {
            const int stride = width + 2;
            std::vector<std::uint32_t> surface(static_cast<std::size_t>(stride) * height);
            for (std::size_t i = 0; i < surface.size(); ++i)
                surface[i] = 0x01020304u * static_cast<std::uint32_t>(i + 1) ^ 0x80C0E0F0u;
            ASSERT_TRUE(platform::gdi::WritePng(path, {surface.data(), width, height, stride}, alpha));
            const Decoded read = ReadBack(path);
            ASSERT_FALSE(read.failed) << "libpng cannot read the file of " << width << " x " << height;
            ASSERT_EQ(read.width, width);
            ASSERT_EQ(read.height, height);
            const int channels = read.channels;
            ASSERT_EQ(channels, alpha ? 4 : 3);
            const std::vector<png_byte>& pixels = read.pixels;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const std::uint32_t pixel = surface[static_cast<std::size_t>(y) * stride + x];
                    const png_byte* got = &pixels[(static_cast<std::size_t>(y) * width + x) * channels];
                    EXPECT_EQ(got[0], (pixel >> 16) & 0xFF) << width << " wide, at " << x << "," << y;
                    EXPECT_EQ(got[1], (pixel >> 8) & 0xFF) << width << " wide, at " << x << "," << y;
                    EXPECT_EQ(got[2], pixel & 0xFF) << width << " wide, at " << x << "," << y;
                    if (alpha) {
                        EXPECT_EQ(got[3], pixel >> 24) << width << " wide, at " << x << "," << y;
                    }
                }
        }
    }
}

} // namespace
