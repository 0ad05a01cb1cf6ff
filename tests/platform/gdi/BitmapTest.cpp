/*
 * Checks bitmaps by writing them one way and reading them another: GDI pixels against raw bits,
 * raw bits against GetPixel, a saved PNG against its header bytes. Drawing goes to the fixture's
 * dc, while a bitmap made in a test is selected into a memory DC of its own and taken out again
 * before it is used elsewhere or deleted. Image headers come from one helper, and the test for
 * refused images spoils its fields case by case.
 */
#include "GdiFixture.h"

#include "platform/win32/Errors.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class BitmapTest : public GdiFixture {};

// A positive height means that the rows run from the bottom up. The image size stays 0, which is
// allowed for BI_RGB, and 24 or 32 bits need no colour table.
BITMAPINFO Header(int width, int height, int bits)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bits);
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

TEST_F(BitmapTest, DibSectionBitsAreBottomUpRowsOfBgr)
{
    const BITMAPINFO info = Header(3, 2, 24);
    void* raw = nullptr;
    // The memory behind raw belongs to the bitmap, so it must not be freed and is gone after
    // DeleteObject.
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    auto* bits = static_cast<unsigned char*>(raw);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, dib);
    SetPixel(mem, 0, 0, RGB(1, 2, 3)); // the top row is the last row of the bits
    SetPixel(mem, 2, 1, kRed);
    // Rows of 3 pixels x 3 bytes padded to 12.
    EXPECT_EQ(bits[12 + 0], 3);
    EXPECT_EQ(bits[12 + 1], 2);
    EXPECT_EQ(bits[12 + 2], 1);
    // Pixel (2, 1) is in the bottom row, which starts at byte 0: 2 x 3 = 6, with red as the third
    // byte of the pixel.
    EXPECT_EQ(bits[6 + 2], 255);
    EXPECT_EQ(bits[6 + 0], 0);
    // What the caller writes into the bits, GDI reads.
    bits[0] = 255; // pixel (0, 1): blue
    EXPECT_EQ(GetPixel(mem, 0, 1), kBlue);
    DIBSECTION ds{};
    // Asking for the full DIBSECTION size gives the section's data; its first member, dsBm, is the
    // plain BITMAP.
    EXPECT_EQ(GetObjectW(dib, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 12);
    EXPECT_EQ(ds.dsBm.bmBits, raw);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
}

TEST_F(BitmapTest, ImpossibleImagesAreRefused)
{
    struct Case {
        const char* what;
        int width, height, bits;
        WORD planes;
        DWORD sizeImage;
    };
    // Each case breaks one thing. In the last one a row takes 4 x 3 = 12 bytes, so four rows need
    // 48 and 47 is one short. The negative height stands for an image stored from the top down.
    const Case cases[] = {
        {"zero width", 0, 4, 24, 1, 0},
        {"too wide", 16385, 1, 24, 1, 0},
        {"too high upside down", 4, -16385, 32, 1, 0},
        {"odd bit count", 4, 4, 17, 1, 0},
        {"two planes", 4, 4, 24, 2, 0},
        {"image size shorter than its rows", 4, 4, 24, 1, 47},
    };
    // These 16384 bytes are fewer than the 49155 of the row 16385 pixels wide, so that header must
    // be refused before its bits are read.
    std::vector<unsigned char> bits(64 * 64 * 4);
    for (const Case& c : cases) {
        BITMAPINFO info = Header(c.width, c.height, c.bits);
        info.bmiHeader.biPlanes = c.planes;
        info.bmiHeader.biSizeImage = c.sizeImage;
        void* raw = nullptr;
        // Clears the code left by the previous case, which would otherwise satisfy the check
        // below.
        SetLastError(0);
        EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what;
        EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 1, 1, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY), 0) << c.what;
    }
    const BITMAPINFO small = Header(4, 4, 24);
    // Starting at x 2 with a width of 4, the source ends at 6 in an image 4 wide.
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 2, 0, 4, 4, bits.data(), &small, DIB_RGB_COLORS, SRCCOPY), 0)
        << "a source rectangle outside the image";
    EXPECT_EQ(CreateBitmap(16385, 1, 1, 32, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(8, 8, 1, 16, nullptr), nullptr);
}

TEST_F(BitmapTest, StretchDIBitsReadsBottomUpRows)
{
    // 2 x 2: bottom row red, blue; top row white, black (rows padded to 8 bytes).
    const unsigned char bits[] = {0, 0, 255, 255, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0};
    const BITMAPINFO info = Header(2, 2, 24);
    // The answer counts source rows, so it is 2 although four rows are drawn. Each source pixel
    // covers 2 x 2 on the target, which puts (13, 11) in the top right one, black.
    ASSERT_EQ(StretchDIBits(dc, 10, 10, 4, 4, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(GetPixel(dc, 10, 10), kWhite);
    EXPECT_EQ(GetPixel(dc, 13, 11), kBlack);
    EXPECT_EQ(GetPixel(dc, 11, 12), kRed);
    EXPECT_EQ(GetPixel(dc, 12, 13), kBlue);
    // The source rectangle counts rows from the bottom: (1, 0) is the blue pixel.
    ASSERT_EQ(StretchDIBits(dc, 0, 0, 1, 1, 1, 0, 1, 1, bits, &info, DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(GetPixel(dc, 0, 0), kBlue);
}

TEST_F(BitmapTest, MonochromeBitsAndDimension)
{
    // One bit per pixel from the left, with the top row first: 0xA0 is 1010 0000, so pixels 0 and
    // 2 are white, and 0x40 sets only pixel 1 of the second row.
    const unsigned char rows[] = {0xA0, 0x00, 0x40, 0x00}; // 3 x 2, rows of one 16-bit word
    HBITMAP mono = CreateBitmap(3, 2, 1, 1, rows);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, mono);
    EXPECT_EQ(GetPixel(mem, 0, 0), kWhite);
    EXPECT_EQ(GetPixel(mem, 1, 0), kBlack);
    EXPECT_EQ(GetPixel(mem, 2, 0), kWhite);
    EXPECT_EQ(GetPixel(mem, 1, 1), kWhite);
    BITMAP bm{};
    GetObjectW(mono, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(bm.bmWidthBytes, 2);
    // Starts as 1, 1 so that the 0 below proves the call wrote the old dimension. The dimension is
    // a note kept with the bitmap and does not resize it.
    SIZE before{1, 1}, now{};
    EXPECT_TRUE(SetBitmapDimensionEx(mono, 30, 20, &before));
    EXPECT_EQ(before.cx, 0);
    GetBitmapDimensionEx(mono, &now);
    EXPECT_EQ(now.cx, 30);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(mono);
}

TEST_F(BitmapTest, SaveBitmapPngWritesTheImage)
{
    // The process id keeps test runs going on at the same time from sharing a file.
    const std::string path = ::testing::TempDir() + "gdi-save-" + std::to_string(getpid()) + ".png";
    ASSERT_TRUE(platform::SaveBitmapPng(bitmap, path));
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> head(24);
    in.read(reinterpret_cast<char*>(head.data()), 24);
    EXPECT_EQ(std::memcmp(head.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    // After the 8 signature bytes come a 4-byte length and the 4-byte chunk name, so the width
    // starts at 16 and the height at 20. Both are big-endian, and only the lowest byte is
    // compared, which works while kSize is below 256.
    EXPECT_EQ(head[16 + 3], kSize) << "width in the header";
    EXPECT_EQ(head[20 + 3], kSize) << "height in the header";
    std::remove(path.c_str());
    EXPECT_FALSE(platform::SaveBitmapPng(nullptr, path));
    EXPECT_FALSE(platform::SaveBitmapPng(bitmap, "/nonexistent-dir/x.png"));
}

TEST_F(BitmapTest, IconsAndImageListsDrawWithTheirTransparentPart)
{
    HICON icon = LoadIconW(nullptr, IDI_EXCLAMATION);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconW(nullptr, IDI_EXCLAMATION), icon) << "one shared icon";
    Clear(kBlue);
    // Width and height 0 without DI_DEFAULTSIZE draw the icon at its own size.
    ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(GetPixel(dc, 0, 0), kBlue) << "the corner is transparent";
    EXPECT_EQ(GetPixel(dc, 16, 26), RGB(255, 220, 0)) << "inside the triangle";
    EXPECT_EQ(GetPixel(dc, 16, 12), kBlack) << "the mark";
    EXPECT_TRUE(DestroyIcon(icon)) << "the shared icon stays";
    EXPECT_TRUE(DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL));
    // Loaded without LR_SHARED, so this icon is the caller's to destroy, and a second DestroyIcon
    // finds it gone.
    HANDLE big = LoadImageW(nullptr, IDI_EXCLAMATION, IMAGE_ICON, 48, 48, 0);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(DeleteObject(big)) << "icons go with DestroyIcon";
    EXPECT_TRUE(DestroyIcon(static_cast<HICON>(big)));
    EXPECT_FALSE(DestroyIcon(static_cast<HICON>(big)));

    // Two 2 x 2 images; light grey is the mask colour.
    HBITMAP strip = CreateBitmap(4, 2, 1, 32, nullptr);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, strip);
    const RECT all{0, 0, 4, 2};
    HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
    FillRect(mem, &all, grey);
    // Red falls into image 0. Black at x 3 is pixel (1, 1) of image 1, as each image is 2 wide.
    SetPixel(mem, 0, 0, kRed);
    SetPixel(mem, 3, 1, kBlack);
    // The strip must leave this DC before ImageList_AddMasked, because a bitmap can be selected
    // into only one DC at a time.
    SelectObject(mem, old);
    HIMAGELIST list = ImageList_Create(2, 2, ILC_COLOR32 | ILC_MASK, 2, 0);
    // Answers the index of the first image added, not how many: the strip of 4 pixels gives two
    // images.
    EXPECT_EQ(ImageList_AddMasked(list, strip, RGB(192, 192, 192)), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    Clear(kWhite);
    // Image 1 drawn at (10, 10) puts its black pixel on (11, 11); its grey ones are masked and
    // leave the white ground.
    ASSERT_TRUE(ImageList_Draw(list, 1, dc, 10, 10, ILD_TRANSPARENT));
    EXPECT_EQ(GetPixel(dc, 11, 11), kBlack);
    EXPECT_EQ(GetPixel(dc, 10, 10), kWhite);
    EXPECT_FALSE(ImageList_Draw(list, 2, dc, 0, 0, ILD_NORMAL));
    EXPECT_TRUE(ImageList_Destroy(list));
    DeleteObject(grey);
    // The list holds copies, so the strip is still the test's to delete.
    DeleteObject(strip);
    DeleteDC(mem);
}

} // namespace
