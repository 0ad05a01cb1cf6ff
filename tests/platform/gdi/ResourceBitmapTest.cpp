// Bitmaps loaded from the image's RT_BITMAP resources (tests/data/Bitmaps.rc).
#include "GdiFixture.h"

#include "platform/win32/Errors.h"
#include "platform/win32/Library.h"

namespace {

// The handle is that of the running test program, so the resources come from its own image.
// GetModuleHandleW adds no reference, and nothing has to be freed.
class ResourceBitmapTest : public GdiFixture {
protected:
    const HINSTANCE exe = GetModuleHandleW(nullptr);
};

TEST_F(ResourceBitmapTest, LoadsThePackedDibTopRowFirst)
{
    // Both loaders must give the same bitmap. A width and height of 0 without LR_DEFAULTSIZE ask
    // LoadImageW for the stored size, 4 x 2.
    for (bool viaImage : {false, true}) {
        HBITMAP glyph = viaImage ? static_cast<HBITMAP>(LoadImageW(exe, MAKEINTRESOURCEW(110), IMAGE_BITMAP, 0, 0, 0))
                                 : LoadBitmapW(exe, MAKEINTRESOURCEW(110));
        ASSERT_NE(glyph, nullptr) << viaImage;
        BITMAP info{};
        ASSERT_EQ(GetObjectW(glyph, sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_EQ(info.bmWidth, 4);
        EXPECT_EQ(info.bmHeight, 2);
        HDC mem = CreateCompatibleDC(dc);
        // Pixels are read through a DC, so the bitmap is selected into a memory DC. It has to be
        // deselected again before DeleteObject, which refuses a bitmap still in use.
        HGDIOBJ old = SelectObject(mem, glyph);
        // The file's rows are stored bottom-up; the bitmap shows the top row at y = 0.
        EXPECT_EQ(GetPixel(mem, 1, 0), RGB(128, 128, 128));
        EXPECT_EQ(GetPixel(mem, 3, 0), kWhite);
        EXPECT_EQ(GetPixel(mem, 0, 1), kRed);
        EXPECT_EQ(GetPixel(mem, 2, 1), kBlue);
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(glyph);
    }
}

TEST_F(ResourceBitmapTest, MissingOrImpossibleBitmapsFail)
{
    SetLastError(0);
    EXPECT_EQ(LoadBitmapW(exe, MAKEINTRESOURCEW(999)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    SetLastError(0);
    EXPECT_EQ(LoadBitmapW(exe, MAKEINTRESOURCEW(111)), nullptr); // 20000 pixels claimed over 4 bytes
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    // The resource is 4 x 2; a request for 8 x 4 is expected to fail instead of stretching the
    // bitmap.
    EXPECT_EQ(LoadImageW(exe, MAKEINTRESOURCEW(110), IMAGE_BITMAP, 8, 4, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

} // namespace
