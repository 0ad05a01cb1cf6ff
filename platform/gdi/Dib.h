// Reading device-independent bitmaps without trusting them. Private to the platform layer.
#pragma once

#include "platform/gdi/GdiTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::gdi {

// Images above this many pixels a side are refused.
constexpr int kMaxImageSide = 16384;

// What a BITMAPINFOHEADER describes, once checked.
struct DibLayout {
    int width = 0;
    int height = 0;     // positive
    bool bottomUp = true;
    int bitCount = 24;
    std::size_t stride = 0;    // bytes per row, padded to 4
    std::size_t imageSize = 0; // stride * height
    std::size_t colours = 0;   // colour-table entries after the header
};

// The layout of header, or nothing when it is impossible: a header size below 40, a width or height
// of 0 or beyond kMaxImageSide, planes other than 1, a compression other than BI_RGB (BI_BITFIELDS for
// 32 bits), a bit count other than 1, 4, 8, 24 or 32, or an image size field smaller than the rows need.
std::optional<DibLayout> CheckDib(const BITMAPINFOHEADER& header);

// The pixels (0xFFRRGGBB, top-down) of a DIB whose bits are bitsSize bytes long; nothing when the bits
// are too short for the layout.
std::optional<std::vector<std::uint32_t>> DecodeDib(const BITMAPINFO& info, const DibLayout& layout,
                                                   const void* bits, std::size_t bitsSize);

// A packed DIB (header, colour table, bits) of size bytes, as in RT_BITMAP resources and the
// clipboard: nothing when any part lies past the end.
struct DecodedDib {
    DibLayout layout;
    std::vector<std::uint32_t> pixels;
};
std::optional<DecodedDib> DecodePackedDib(const void* data, std::size_t size);

} // namespace platform::gdi
