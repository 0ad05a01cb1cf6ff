/*
 * Puts bitmaps into a static control and reads its size and pixels back, then clicks on labels and
 * looks at which presses reach the parent. The control only borrows a bitmap, so the test deletes
 * its bitmaps itself once the window is gone.
 */
#include "tests/platform/ctl/ControlFixture.h"

using testing_support::ControlFixture;

namespace {

class StaticTest : public ControlFixture {
protected:
    // The caller owns the bitmap and must delete it.
    static HBITMAP Solid(int width, int height, COLORREF colour)
    {
        HDC screen = GetDC(nullptr);
        // The screen DC matters: a new memory DC holds a monochrome bitmap, and a bitmap
        // compatible with it would lose the colour.
        const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        HDC dc = CreateCompatibleDC(nullptr);
        const HGDIOBJ old = SelectObject(dc, bitmap);
        const HBRUSH brush = CreateSolidBrush(colour);
        const RECT all{0, 0, width, height};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        // Takes the bitmap out of the DC, so that the control can select it later.
        SelectObject(dc, old);
        DeleteDC(dc);
        return bitmap;
    }
};

TEST_F(StaticTest, BitmapPictureSizesTheControlAndAnswersThePreviousImage)
{
    const HWND picture = Control(L"Static", SS_BITMAP, RECT{10, 10, 200, 200}, 1035);
    const HBITMAP red = Solid(40, 30, RGB(255, 0, 0));
    const HBITMAP blue = Solid(20, 10, RGB(0, 0, 255));

    EXPECT_EQ(SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(red)), 0);
    RECT r{};
    GetClientRect(picture, &r);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 30);
    // Lets the pending paint happen before a pixel is read. (39, 29) is the last pixel of the 40 x
    // 30 picture.
    platform::PumpMessages();
    EXPECT_EQ(platform::PixelAt(picture, 39, 29), RGB(255, 0, 0));

    EXPECT_EQ(SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(blue)),
              reinterpret_cast<LRESULT>(red));
    EXPECT_EQ(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(blue));
    EXPECT_EQ(SendMessageW(picture, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(red)), 0) << "another type";
    EXPECT_EQ(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(blue));
    platform::PumpMessages();
    EXPECT_EQ(platform::PixelAt(picture, 5, 5), RGB(0, 0, 255));

    DestroyWindow(picture);
    EXPECT_TRUE(DeleteObject(red)) << "the caller still owns its bitmaps";
    EXPECT_TRUE(DeleteObject(blue));
}

TEST_F(StaticTest, AnOrdinalTextIsNoText)
{
    // In resource data 0xFFFF says that a number follows instead of a string, here 107.
    const wchar_t ordinal[] = {0xFFFF, 107, 0};
    const HWND picture = Control(L"Static", SS_BITMAP, RECT{10, 10, 50, 50}, 1035, ordinal);
    EXPECT_EQ(GetWindowTextLengthW(picture), 0);
}

TEST_F(StaticTest, LabelsLetTheMouseThroughUnlessTheyNotify)
{
    const HWND label = Control(L"Static", SS_LEFT, RECT{10, 10, 110, 30}, 1, L"&Preset:");
    const HWND notifying = Control(L"Static", SS_LEFT | SS_NOTIFY, RECT{10, 40, 110, 60}, 2, L"Notify");
    platform::Click(Centre(label));
    EXPECT_EQ(log.Messages(parent_, {WM_LBUTTONDOWN}).size(), 1u) << "the parent got the press";
    // Drops the press on the first label, which would otherwise fail the check for an empty list.
    log.Clear();
    platform::Click(Centre(notifying));
    EXPECT_TRUE(log.Messages(parent_, {WM_LBUTTONDOWN}).empty());
    EXPECT_EQ(SendMessageW(label, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    // The ampersand marks the access key when drawn but stays in the window text.
    EXPECT_EQ(Text(label), L"&Preset:");
}

} // namespace
