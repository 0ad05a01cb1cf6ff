/*
 * Checks what a device context remembers and answers: saved states, selected objects, mapping,
 * clip and screen measures, and the results for dead handles. The tests work in steps on one DC,
 * where an expected value often comes from calls several lines earlier, so moving a line can
 * change what a later one proves. The MulDiv cases at the end are plain arithmetic and need no
 * fixture.
 */
#include "GdiFixture.h"

#include "platform/win32/Errors.h"

namespace {

class DcTest : public GdiFixture {};

TEST_F(DcTest, RestoreDCBringsBackSavedStates)
{
    SetTextColor(dc, kRed);
    EXPECT_EQ(SaveDC(dc), 1);
    SetTextColor(dc, kBlue);
    SetMapMode(dc, MM_ANISOTROPIC);
    EXPECT_EQ(SaveDC(dc), 2);
    SetTextColor(dc, kWhite);
    EXPECT_EQ(SaveDC(dc), 3);
    // A negative number counts back from the newest save, so -1 takes level 3, where the text was
    // white.
    ASSERT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetTextColor(dc), kWhite);
    // A positive number names the level itself. Level 1 was saved before the blue text and the
    // mapping mode, so both are undone together.
    ASSERT_TRUE(RestoreDC(dc, 1)) << "back to the first save, dropping the second";
    EXPECT_EQ(GetTextColor(dc), kRed);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    EXPECT_FALSE(RestoreDC(dc, -1)) << "nothing left to restore";
    EXPECT_FALSE(RestoreDC(dc, 0));
}

TEST_F(DcTest, SelectObjectAnswersThePreviousObjectOfItsKind)
{
    HPEN pen = CreatePen(PS_DASHDOT, 2, kRed);
    // A new DC starts with the stock black pen and white brush. The kind of the object passed in
    // decides which of them is replaced and answered.
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, GetStockObject(LTGRAY_BRUSH)), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), pen);
    // A pen deleted while selected leaves the DC drawing with its values.
    SelectObject(dc, pen);
    EXPECT_TRUE(DeleteObject(pen));
    MoveToEx(dc, 0, 10, nullptr);
    LineTo(dc, 20, 10);
    EXPECT_EQ(GetPixel(dc, 5, 10), kRed);
    // Takes the deleted pen out, so that the attempt below has to select it by its handle again.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, pen), nullptr) << "a dead handle";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(DcTest, ABitmapLivesInOneDCAtATime)
{
    HDC other = CreateCompatibleDC(dc);
    // The fixture already has this bitmap selected into dc.
    EXPECT_EQ(SelectObject(other, bitmap), nullptr);
    EXPECT_FALSE(DeleteObject(bitmap)) << "selected bitmaps are not deleted";
    HBITMAP mine = CreateCompatibleBitmap(dc, 4, 4);
    HGDIOBJ first = SelectObject(other, mine);
    ASSERT_NE(first, nullptr);
    // Deletes the DC with the bitmap still selected, on purpose: that alone must release it.
    DeleteDC(other);
    EXPECT_TRUE(DeleteObject(mine)) << "free again once its DC is gone";
}

TEST_F(DcTest, DeadHandlesFailCleanly)
{
    HDC gone = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(DeleteDC(gone));
    EXPECT_FALSE(DeleteDC(gone));
    EXPECT_FALSE(LineTo(gone, 1, 1));
    EXPECT_EQ(GetPixel(gone, 0, 0), CLR_INVALID);
    EXPECT_EQ(GetDeviceCaps(gone, HORZRES), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SaveDC(reinterpret_cast<HDC>(bitmap)), 0) << "a handle of another kind";
}

TEST_F(DcTest, ScreenMeasuresAndDrawsNowhere)
{
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    struct Cap {
        int index, value;
    };
    const Cap caps[] = {{HORZRES, 1920}, {VERTRES, 1080}, {HORZSIZE, 527}, {VERTSIZE, 296}, {LOGPIXELSX, 96},
                        {LOGPIXELSY, 96}, {BITSPIXEL, 32}, {PLANES, 1}, {TECHNOLOGY, DT_RASDISPLAY}};
    for (const Cap& c : caps)
        EXPECT_EQ(GetDeviceCaps(screen, c.index), c.value) << c.index;
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96) << "memory DCs answer as the screen";
    {
        // The changed measures last as long as the object that SetScreenMetrics returns. It needs
        // a name, since a temporary would end on the same line, and the braces set where it ends.
        platform::ScreenMetrics metrics;
        metrics.horzRes = 1024;
        metrics.logPixelsY = 120;
        metrics.bitsPixel = 8;
        auto scope = platform::SetScreenMetrics(metrics);
        EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1024);
        EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 120);
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8);
    }
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1920) << "the scope ends, the screen comes back";
    // Drawing on the screen DC reports success, yet there are no pixels to read back.
    EXPECT_TRUE(LineTo(screen, 10, 10));
    EXPECT_EQ(GetPixel(screen, 1, 1), CLR_INVALID);
    HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Test Fixed");
    HGDIOBJ old = SelectObject(screen, font);
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(screen, L"abcd", 4, &size));
    // Four characters of 6 pixels.
    EXPECT_EQ(size.cx, 24);
    SelectObject(screen, old);
    DeleteObject(font);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    // The DC was given back on the line before, so there is nothing left to release.
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
}

TEST_F(DcTest, MappingModes)
{
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 1000, 1000, nullptr);
    SetViewportExtEx(dc, 100, -50, nullptr);
    SetViewportOrgEx(dc, 0, 50, nullptr);
    POINT p[] = {{500, 500}, {1000, 0}};
    // x is 500 x 100 / 1000 = 50. The negative extent turns y upwards: 500 x -50 / 1000 + 50 = 25,
    // and y 0 lands on the origin at 50.
    ASSERT_TRUE(LPtoDP(dc, p, 2));
    EXPECT_EQ(p[0].x, 50);
    EXPECT_EQ(p[0].y, 25);
    EXPECT_EQ(p[1].x, 100);
    EXPECT_EQ(p[1].y, 50);
    // Converts only the first point, back to where it started.
    ASSERT_TRUE(DPtoLP(dc, p, 1));
    EXPECT_EQ(p[0].x, 500);
    EXPECT_EQ(p[0].y, 500);
    POINT before{};
    OffsetViewportOrgEx(dc, 5, 5, &before);
    EXPECT_EQ(before.y, 50);
    // Isotropic: the shorter unit wins on both axes.
    SetMapMode(dc, MM_ISOTROPIC);
    // In MM_ISOTROPIC the window extent has to be set before the viewport extent, which is then
    // adjusted to it: 200 / 100 = 2 and 50 / 100 = 0.5, so x shrinks from 200 to 50.
    SetWindowExtEx(dc, 100, 100, nullptr);
    SetViewportExtEx(dc, 200, 50, nullptr);
    SIZE ext{};
    GetViewportExtEx(dc, &ext);
    EXPECT_EQ(ext.cx, 50);
    EXPECT_EQ(ext.cy, 50);
    SetMapMode(dc, MM_TEXT);
    // The call succeeds but has no effect in this mode.
    EXPECT_TRUE(SetWindowExtEx(dc, 7, 7, nullptr));
    GetWindowExtEx(dc, &ext);
    EXPECT_EQ(ext.cx, 1) << "MM_TEXT keeps unit extents";
}

TEST_F(DcTest, ClipBoxFollowsTheClip)
{
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, kSize);
    EXPECT_EQ(IntersectClipRect(dc, 10, 10, 30, 20), SIMPLEREGION);
    // Moves the origin, not the clip: device 10 to 30 now reads as 5 to 25.
    SetViewportOrgEx(dc, 5, 0, nullptr);
    GetClipBox(dc, &box);
    EXPECT_EQ(box.left, 5) << "logical coordinates";
    EXPECT_EQ(box.right, 25);
    // The two rectangles don't meet, so nothing of the clip is left.
    EXPECT_EQ(IntersectClipRect(dc, 100, 100, 200, 200), NULLREGION);
}

TEST(MulDivTest, RoundsHalfAwayFromZero)
{
    struct Case {
        int n, num, den, expected;
    };
    // 30 / 4 = 7.5 gives 8 and -7.5 gives -8, while 672 / 72 = 9.33 gives 9. Division by zero and
    // a result that doesn't fit in an int both answer -1. In the last case the product 0x100000000
    // is too big for 32 bits but the quotient fits, so the product has to be kept in 64 bits.
    const Case cases[] = {{10, 3, 4, 8},       {-10, 3, 4, -8},      {5, 1, 2, 3}, {-5, 1, 2, -3},
                          {7, 96, 72, 9},      {1, 1, 0, -1},        {0x40000000, 4, 1, -1},
                          {0x40000000, 4, 8, 0x20000000}};
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.n, c.num, c.den), c.expected) << c.n << "*" << c.num << "/" << c.den;
}

} // namespace
