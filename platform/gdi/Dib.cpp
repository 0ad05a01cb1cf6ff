/*
 * Checks a device-independent bitmap's header and turns its pixels into opaque 32-bit values, top
 * row first. CheckDib has to come first: it refuses impossible headers and works out row length,
 * image size and colour count. DecodeDib takes its loop bounds from that layout and checks only
 * that the bits are long enough. DecodePackedDib runs both on a single block after locating the
 * table and bits in it.
 */
#include "platform/gdi/Dib.h"

#include <algorithm>
#include <cstring>

namespace platform::gdi {

std::optional<DibLayout> CheckDib(const BITMAPINFOHEADER& h)
{
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1)
        return std::nullopt;
    // Widened before the sign is turned, because negating the lowest 32-bit height would overflow.
    const long long height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
    if (h.biWidth > kMaxImageSide || height > kMaxImageSide)
        return std::nullopt;
    const int bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return std::nullopt;
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && bits == 32))
        return std::nullopt;
    DibLayout layout;
    layout.width = h.biWidth;
    layout.height = static_cast<int>(height);
    layout.bottomUp = h.biHeight > 0;
    layout.bitCount = bits;
    // Rows are rounded up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // gives 4 units, so 16 bytes hold 15 of data.
    layout.stride = ((static_cast<std::size_t>(h.biWidth) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
    layout.imageSize = layout.stride * static_cast<std::size_t>(height);
    if (h.biSizeImage != 0 && h.biSizeImage < layout.imageSize)
        return std::nullopt;
    if (bits <= 8) {
        const std::size_t most = std::size_t{1} << bits;
        // A count of 0 means the full table, 16 entries at 4 bits.
        layout.colours = h.biClrUsed == 0 ? most : h.biClrUsed;
        if (layout.colours > most)
            return std::nullopt;
    } else if (h.biCompression == BI_BITFIELDS) {
        layout.colours = 3; // the three masks take the colour table's place
    }
    return layout;
}

std::optional<std::vector<std::uint32_t>> DecodeDib(const BITMAPINFO& info, const DibLayout& layout,
                                                   const void* bits, std::size_t bitsSize)
{
    if (bits == nullptr || bitsSize < layout.imageSize)
        return std::nullopt;
    const auto* data = static_cast<const std::uint8_t*>(bits);
    const RGBQUAD* table = info.bmiColors;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(layout.height));
    for (int y = 0; y < layout.height; ++y) {
        // Output row 0 of a bottom-up image 3 rows high comes from stored row 2.
        const int sourceRow = layout.bottomUp ? layout.height - 1 - y : y;
        const std::uint8_t* row = data + static_cast<std::size_t>(sourceRow) * layout.stride;
        std::uint32_t* out = &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(layout.width)];
        for (int x = 0; x < layout.width; ++x) {
            std::uint32_t p = 0;
            switch (layout.bitCount) {
            case 32: p = row[x * 4 + 2] << 16 | row[x * 4 + 1] << 8 | row[x * 4]; break;
            case 24: p = row[x * 3 + 2] << 16 | row[x * 3 + 1] << 8 | row[x * 3]; break;
            default: {
                const int bitsPer = layout.bitCount;
                const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bitsPer);
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 starts at bit 12,
                // so byte 1 is shifted by 8 - 4 - 4 = 0 and its low half is the index.
                const unsigned index = (row[bit / 8] >> (8 - bitsPer - static_cast<int>(bit % 8))) & ((1u << bitsPer) - 1);
                // A short table can leave an index without an entry; that pixel stays black
                // instead of reading past the table.
                if (index < layout.colours) {
                    const RGBQUAD& q = table[index];
                    p = static_cast<std::uint32_t>(q.rgbRed) << 16 | static_cast<std::uint32_t>(q.rgbGreen) << 8 | q.rgbBlue;
                }
                break;
            }
            }
            out[x] = 0xFF000000u | p;
        }
    }
    return pixels;
}

std::optional<DecodedDib> DecodePackedDib(const void* data, std::size_t size)
{
    if (data == nullptr || size < sizeof(BITMAPINFOHEADER))
        return std::nullopt;
    BITMAPINFOHEADER header;
    std::memcpy(&header, data, sizeof header);
    const std::optional<DibLayout> layout = CheckDib(header);
    if (!layout || header.biSize > size)
        return std::nullopt;
    const std::size_t tableBytes = layout->colours * sizeof(RGBQUAD);
    // A 4-bit image with a 40-byte header and a full table has its bits at 40 + 16 * 4 = 104.
    const std::size_t offset = header.biSize + tableBytes;
    if (offset > size)
        return std::nullopt;
    // The colour table may sit unaligned in the block: copy header and table into one BITMAPINFO.
    std::vector<std::uint8_t> infoBytes(sizeof(BITMAPINFOHEADER) + std::max<std::size_t>(tableBytes, sizeof(RGBQUAD)));
    std::memcpy(infoBytes.data(), &header, sizeof header);
    // bmiColors follows a 40-byte header, so the table is moved up against it even when the
    // block's own header is longer.
    std::memcpy(infoBytes.data() + sizeof header, static_cast<const std::uint8_t*>(data) + header.biSize, tableBytes);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(infoBytes.data());
    std::optional<std::vector<std::uint32_t>> pixels =
        DecodeDib(*info, *layout, static_cast<const std::uint8_t*>(data) + offset, size - offset);
    if (!pixels)
        return std::nullopt;
    return DecodedDib{*layout, std::move(*pixels)};
}

} // namespace platform::gdi
