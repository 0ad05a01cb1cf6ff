#include "platform/gdi/Png.h"
#include "platform/gdi/FileOutput.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace platform::gdi {

namespace {

constexpr int kBandRows = 64;   // the fewest rows a band compressed on a thread of its own holds
constexpr unsigned kBands = 6;  // at most

// Row y as the PNG stores it: filter type 0 (none), then R, G, B (and A) bytes.
void RowBytes(const ImageView& image, int y, bool withAlpha, unsigned char* out)
{
    const std::uint32_t* src = image.pixels + static_cast<std::ptrdiff_t>(y) * image.stride;
    *out++ = 0;
    if (withAlpha) {
        for (int x = 0; x < image.width; ++x, out += 4) {
            const std::uint32_t pixel = src[x];
            out[0] = static_cast<unsigned char>(pixel >> 16);
            out[1] = static_cast<unsigned char>(pixel >> 8);
            out[2] = static_cast<unsigned char>(pixel);
            out[3] = static_cast<unsigned char>(pixel >> 24);
        }
        return;
    }
    // Four pixels at a time: each one's bytes reversed and shifted is R, G, B in memory order, and the
    // four make three words.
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
        out[0] = static_cast<unsigned char>(pixel >> 16);
        out[1] = static_cast<unsigned char>(pixel >> 8);
        out[2] = static_cast<unsigned char>(pixel);
    }
}

// A band of rows as raw deflate data at level 1, ending on a byte boundary (a sync flush) unless it is
// the last, which ends the stream; its Adler-32 too.
struct Band {
    int first = 0;
    int rows = 0;
    bool last = false;
    std::vector<unsigned char> out;
    uLong adler = 1;
    bool ok = false;
};

void Compress(const ImageView& image, bool withAlpha, Band& band)
{
    // Rows are converted a few at a time into a small buffer that stays in the cache, and the output grows
    // as the deflate data come: neither is as large as the band.
    constexpr int kRowsAtOnce = 16;
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(image.width) * (withAlpha ? 4 : 3);
    std::vector<unsigned char> raw(rowBytes * static_cast<std::size_t>(std::min(kRowsAtOnce, band.rows)));
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    band.out.resize(std::max<std::size_t>(4096, rowBytes * static_cast<std::size_t>(band.rows) / 32));
    z.next_out = band.out.data();
    z.avail_out = static_cast<uInt>(band.out.size());
    int result = Z_OK;
    for (int r = 0; r < band.rows && result != Z_STREAM_ERROR;) {
        const int n = std::min(kRowsAtOnce, band.rows - r);
        for (int i = 0; i < n; ++i)
            RowBytes(image, band.first + r + i, withAlpha, raw.data() + rowBytes * static_cast<std::size_t>(i));
        r += n;
        const std::size_t bytes = rowBytes * static_cast<std::size_t>(n);
        band.adler = adler32_z(band.adler, raw.data(), bytes);
        z.next_in = raw.data();
        z.avail_in = static_cast<uInt>(bytes);
        const int flush = r < band.rows ? Z_NO_FLUSH : band.last ? Z_FINISH : Z_SYNC_FLUSH;
        // Until deflate leaves output space unused: then it took all the input (and finished the flush).
        do {
            if (z.avail_out == 0) {
                const std::size_t used = band.out.size();
                band.out.resize(used * 2);
                z.next_out = band.out.data() + used;
                z.avail_out = static_cast<uInt>(band.out.size() - used);
            }
            result = deflate(&z, flush);
        } while (z.avail_out == 0 && result != Z_STREAM_ERROR);
    }
    band.ok = band.last ? result == Z_STREAM_END : result == Z_OK && z.avail_in == 0;
    band.out.resize(band.out.size() - z.avail_out);
    deflateEnd(&z);
}

void PutWord(std::vector<unsigned char>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

// One chunk: its length, type, data and CRC of type and data.
void PutChunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data, std::size_t size)
{
    PutWord(out, static_cast<std::uint32_t>(size));
    out.insert(out.end(), type, type + 4);
    uLong crc = crc32_z(0, reinterpret_cast<const unsigned char*>(type), 4);
    if (size > 0) { // a null buffer would restart the CRC
        crc = crc32_z(crc, data, size);
        out.insert(out.end(), data, data + size);
    }
    PutWord(out, static_cast<std::uint32_t>(crc));
}

// Writes bytes to a file the writer opens itself, never through a symbolic link at path; false with
// errno the system's reason when it cannot.
bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    const int fd = OpenOutputFile(path.c_str());
    if (fd < 0)
        return false;
    if (const int cause = WriteAll(fd, bytes.data(), bytes.size()); cause != 0) {
        ::close(fd);
        errno = cause;
        return false;
    }
    return ::close(fd) == 0;
}

} // namespace

bool WritePng(const std::string& path, const ImageView& image, bool withAlpha)
{
    // A failure the system has no reason for leaves errno 0.
    errno = 0;
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return false;
    // Each band of rows is compressed on its own thread (level 1, no row filters: several times faster
    // than zlib's default for pictures a few times larger at most); the bands' deflate data make one
    // stream, whose checksum is combined from theirs. The pixels are the same whatever the bands.
    const unsigned bands = std::clamp<unsigned>(static_cast<unsigned>(image.height / kBandRows), 1,
                                                std::min(kBands, std::max(1u, std::thread::hardware_concurrency())));
    std::vector<Band> parts(bands);
    for (unsigned k = 0; k < bands; ++k) {
        parts[k].first = static_cast<int>(static_cast<long long>(image.height) * k / bands);
        parts[k].rows = static_cast<int>(static_cast<long long>(image.height) * (k + 1) / bands) - parts[k].first;
        parts[k].last = k + 1 == bands;
    }
    {
        std::vector<std::jthread> workers;
        unsigned k = 1;
        try {
            for (; k < bands; ++k)
                workers.emplace_back([&image, withAlpha, &parts, k] { Compress(image, withAlpha, parts[k]); });
        } catch (const std::system_error&) {
            for (; k < bands; ++k)
                Compress(image, withAlpha, parts[k]);
        }
        Compress(image, withAlpha, parts[0]);
    }
    std::vector<unsigned char> stream{0x78, 0x01}; // deflate, 32 kB window, fastest level
    uLong adler = 1;
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(image.width) * (withAlpha ? 4 : 3);
    for (const Band& band : parts) {
        if (!band.ok) {
            errno = 0;
            return false;
        }
        stream.insert(stream.end(), band.out.begin(), band.out.end());
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(rowBytes * static_cast<std::size_t>(band.rows)));
    }
    PutWord(stream, static_cast<std::uint32_t>(adler));

    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    PutWord(header, static_cast<std::uint32_t>(image.width));
    PutWord(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, static_cast<unsigned char>(withAlpha ? 6 : 2), 0, 0, 0});
    std::vector<unsigned char> file(kSignature, kSignature + sizeof kSignature);
    file.reserve(stream.size() + 1024);
    PutChunk(file, "IHDR", header.data(), header.size());
    // IDAT chunks of at most 1 MB.
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    for (std::size_t at = 0; at < stream.size(); at += kChunk)
        PutChunk(file, "IDAT", stream.data() + at, std::min(kChunk, stream.size() - at));
    PutChunk(file, "IEND", nullptr, 0);
    return WriteFileBytes(path, file);
}

} // namespace platform::gdi
