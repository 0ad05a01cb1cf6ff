// Packed DIBs (resources, the clipboard) are read without trusting their headers.
#include "platform/gdi/Dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using platform::gdi::DecodePackedDib;

// A packed 8-bit DIB of width x height with a two-colour table; pixel (x, y) (top-down) has index
// (x + y) % 2. size shortens the block.
std::vector<unsigned char> PackedEightBit(int width, int height, DWORD clrUsed = 2)
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biClrUsed = clrUsed;
    // Rows are padded to a multiple of four bytes: width 3 gives a stride of 4, width 8 gives 8.
    const std::size_t stride = (static_cast<std::size_t>(width) + 3) / 4 * 4;
    // Room is made for two table entries whatever clrUsed says, so a header can claim more colours
    // than the block holds.
    std::vector<unsigned char> block(sizeof h + 2 * sizeof(RGBQUAD) + stride * static_cast<std::size_t>(height));
    std::memcpy(block.data(), &h, sizeof h);
    // An RGBQUAD is stored as blue, green, red, reserved, so 255 in the third byte is red.
    const RGBQUAD table[2] = {{0, 0, 255, 0}, {255, 0, 0, 0}}; // red, blue
    std::memcpy(block.data() + sizeof h, table, sizeof table);
    unsigned char* bits = block.data() + sizeof h + sizeof table;
    // A positive height means the rows are stored bottom-up: with height 2, the top row y = 0 goes
    // into stored row 1.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bits[static_cast<std::size_t>(height - 1 - y) * stride + x] = static_cast<unsigned char>((x + y) % 2);
    return block;
}

TEST(DibTest, PackedDibDecodesThroughItsColourTable)
{
    const std::vector<unsigned char> block = PackedEightBit(3, 2);
    const auto dib = DecodePackedDib(block.data(), block.size());
    ASSERT_TRUE(dib.has_value());
    EXPECT_EQ(dib->layout.width, 3);
    // Decoded pixels are 0xAARRGGBB, opaque although the table's fourth byte is 0. Their rows
    // carry no padding, so at width 3 the second row starts at pixel 3.
    EXPECT_EQ(dib->pixels[0], 0xFFFF0000u) << "top-left: index 0, red";
    EXPECT_EQ(dib->pixels[1], 0xFF0000FFu) << "index 1, blue";
    EXPECT_EQ(dib->pixels[3], 0xFF0000FFu) << "second row starts with index 1";
}

TEST(DibTest, ImpossiblePackedDibsFail)
{
    // The intact block has 40 + 8 + 64 = 112 bytes. A table of 200 colours alone would need 800,
    // and 5000 rows of 8 bytes need 40000.
    const std::vector<unsigned char> good = PackedEightBit(8, 8);
    struct Case {
        const char* what;
        std::size_t size;
        LONG height;
        DWORD clrUsed;
    };
    const Case cases[] = {
        {"bits cut short", good.size() - 1, 8, 2},
        {"only the header", sizeof(BITMAPINFOHEADER), 8, 2},
        {"less than a header", 10, 8, 2},
        {"a height far past the bits", good.size(), 5000, 2},
        {"a colour table past the end", good.size(), 8, 200},
        {"more colours than the bit count allows", good.size(), 8, 257},
        {"a height above the limit", good.size(), 16385, 2},
    };
    for (const Case& c : cases) {
        // Each case patches a fresh copy, so one case's header values don't reach the next.
        std::vector<unsigned char> block = good;
        BITMAPINFOHEADER h;
        std::memcpy(&h, block.data(), sizeof h);
        h.biHeight = c.height;
        h.biClrUsed = c.clrUsed;
        std::memcpy(block.data(), &h, sizeof h);
        // The length is passed separately: the vector keeps all its bytes while the decoder is
        // told of fewer.
        EXPECT_FALSE(DecodePackedDib(block.data(), c.size).has_value()) << c.what;
    }
    EXPECT_FALSE(DecodePackedDib(nullptr, 100).has_value());
}

} // namespace
