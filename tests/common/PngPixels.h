// A PNG file read back pixel by pixel, for tests that check the pictures the program and the views save.
#pragma once

#include "platform/com/MemoryStream.h"
#include "platform/gdiplus/Image.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace testpng {

class PngPixels {
public:
    // An image of 0 x 0 when the file is missing or not a PNG.
    explicit PngPixels(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::vector<BYTE> bytes{std::istreambuf_iterator<char>(in), {}};
        auto* stream = new platform::MemoryStream(STGM_READ, std::move(bytes));
        bitmap_ = std::make_unique<Gdiplus::Bitmap>(stream);
        stream->Release();
    }
    int Width() const { return static_cast<int>(bitmap_->GetWidth()); }
    int Height() const { return static_cast<int>(bitmap_->GetHeight()); }
    // The pixel as a COLORREF (0x00BBGGRR); CLR_INVALID outside the image.
    COLORREF At(int x, int y) const
    {
        Gdiplus::Color c;
        if (bitmap_->GetPixel(x, y, &c) != Gdiplus::Ok)
            return CLR_INVALID;
        return RGB(c.GetR(), c.GetG(), c.GetB());
    }

private:
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
};

} // namespace testpng
