#include "platform/gdi/Png.h"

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

// The file's pixels as libpng reads them back, RGB or RGBA bytes row after row.
std::vector<png_byte> ReadBack(const std::string& path, int& width, int& height, int& channels)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> pixels;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    width = static_cast<int>(png_get_image_width(png, info));
    height = static_cast<int>(png_get_image_height(png, info));
    channels = png_get_channels(png, info);
    pixels.resize(static_cast<std::size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y)
        png_read_row(png, pixels.data() + static_cast<std::size_t>(y) * width * channels, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return pixels;
}

// Every pixel keeps its red, green, blue (and alpha) bytes, whatever the size: the rows are converted
// four pixels at a time and the rest one by one, from a surface wider than the picture, a few rows at a
// time, and a tall picture is compressed in bands of rows whose data and checksums make one stream; a wide
// picture that hardly compresses makes each band's output grow several times.
TEST(PngFiles, EveryPixelKeepsItsBytesAtAnySize)
{
    const std::string path = ::testing::TempDir() + "gdi-png-" + std::to_string(getpid()) + ".png";
    for (const auto& [width, height] : {std::pair{1, 3}, {3, 3}, {4, 3}, {5, 3}, {7, 3}, {8, 3}, {13, 3}, {1, 300},
                                       {13, 257}, {31, 128}, {700, 300}}) {
        for (const bool alpha : {false, true}) {
            const int stride = width + 2;
            std::vector<std::uint32_t> surface(static_cast<std::size_t>(stride) * height);
            for (std::size_t i = 0; i < surface.size(); ++i)
                surface[i] = 0x01020304u * static_cast<std::uint32_t>(i + 1) ^ 0x80C0E0F0u;
            ASSERT_TRUE(platform::gdi::WritePng(path, {surface.data(), width, height, stride}, alpha));
            int w = 0, h = 0, channels = 0;
            const std::vector<png_byte> pixels = ReadBack(path, w, h, channels);
            ASSERT_EQ(w, width);
            ASSERT_EQ(h, height);
            ASSERT_EQ(channels, alpha ? 4 : 3);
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
    std::remove(path.c_str());
}

} // namespace
