/*
 * Checks the GDI drawing calls pixel by pixel on a bitmap behind the fixture's `dc`. The first
 * test is a table: each entry pairs a drawing function with the pixels it must set and the
 * neighbours it must leave alone, and ExpectPixels takes the whole table. The later tests need
 * steps in between, such as drawing the same line twice or preparing a source bitmap, so they draw
 * and read back with GetPixel themselves. Coordinates are chosen at edges, where an error of one
 * pixel shows.
 */
#include "GdiFixture.h"

#include <functional>
#include <vector>

namespace {

class PixelTest : public GdiFixture {};

TEST_F(PixelTest, DrawingCallsSetExactlyTheirPixels)
{
    // Entries leave brushes, pens, mapping modes and clips set in the DC and expect white where
    // nothing was drawn, so each one counts on starting from a white bitmap and default DC state.
    // The probes are bitmap pixels, not logical coordinates.
    const PixelCase cases[] = {
        {"FillRect leaves out its right column and bottom row",
         [](HDC dc) {
             HBRUSH red = CreateSolidBrush(kRed);
             const RECT r{10, 10, 20, 20};
             FillRect(dc, &r, red);
             DeleteObject(red);
         },
         {{10, 10, kRed}, {19, 19, kRed}, {20, 15, kWhite}, {15, 20, kWhite}, {9, 10, kWhite}}},
        {"LineTo leaves out its end pixel",
         [](HDC dc) {
             // The first line stops at (14, 5); the corner (15, 5) is black only because the
             // second line starts there, from the current position the first one left. The second
             // ends at (15, 8).
             MoveToEx(dc, 5, 5, nullptr);
             LineTo(dc, 15, 5);
             LineTo(dc, 15, 9);
         },
         {{5, 5, kBlack}, {14, 5, kBlack}, {15, 5, kBlack}, {15, 8, kBlack}, {15, 9, kWhite}, {16, 5, kWhite}}},
        {"a diagonal one-pixel line steps one pixel a column",
         [](HDC dc) {
             // The slope is 1/2, so the exact rows for columns 0 to 3 are 0, 0.5, 1 and 1.5; the
             // halves go to the upper row, giving 0, 0, 1, 1.
             MoveToEx(dc, 0, 0, nullptr);
             LineTo(dc, 4, 2);
         },
         {{0, 0, kBlack}, {1, 0, kBlack}, {2, 1, kBlack}, {3, 1, kBlack}, {4, 2, kWhite}, {1, 1, kWhite}}},
        {"a one-pixel dotted pen alternates, gaps in the background colour when opaque",
         [](HDC dc) {
             // Row 30 is drawn in the default opaque mode, so its odd columns turn blue; row 31 is
             // drawn after the switch to TRANSPARENT, so its gaps keep the white beneath.
             SetBkColor(dc, kBlue);
             WithPen(dc, PS_DOT, 1, kBlack, [dc] {
                 MoveToEx(dc, 0, 30, nullptr);
                 LineTo(dc, 10, 30);
                 SetBkMode(dc, TRANSPARENT);
                 MoveToEx(dc, 0, 31, nullptr);
                 LineTo(dc, 10, 31);
             });
         },
         {{0, 30, kBlack}, {1, 30, kBlue}, {2, 30, kBlack}, {9, 30, kBlue}, {10, 30, kWhite},
          {0, 31, kBlack}, {1, 31, kWhite}, {2, 31, kBlack}}},
        {"a dotted pen of width 4 draws solid",
         [](HDC dc) {
             // Four neighbouring columns are probed because a single one could miss a gap; rows 39
             // and 41 show that the line is really wide.
             WithPen(dc, PS_DOT, 4, kRed, [dc] {
                 MoveToEx(dc, 10, 40, nullptr);
                 LineTo(dc, 40, 40);
             });
         },
         {{20, 40, kRed}, {21, 40, kRed}, {22, 40, kRed}, {23, 40, kRed}, {21, 41, kRed}, {21, 39, kRed},
          {21, 44, kWhite}}},
        {"Rectangle: outline at right - 1 and bottom - 1, brush inside",
         [](HDC dc) {
             // The outline takes columns 2 and 7 and rows 2 and 5, leaving columns 3 to 6 of rows
             // 3 and 4 for the brush. The old brush goes back in before the red one is deleted, as
             // a selected object must not be deleted.
             HBRUSH red = CreateSolidBrush(kRed);
             HGDIOBJ old = SelectObject(dc, red);
             Rectangle(dc, 2, 2, 8, 6);
             SelectObject(dc, old);
             DeleteObject(red);
         },
         {{2, 2, kBlack}, {7, 2, kBlack}, {7, 5, kBlack}, {2, 5, kBlack}, {3, 3, kRed}, {6, 4, kRed},
          {8, 3, kWhite}, {4, 6, kWhite}}},
        {"PolyPolyline draws each polyline apart",
         [](HDC dc) {
             // The counts split the five points into two and three. Were they joined, the line
             // from (10, 50) to (0, 52) would pass through (5, 51), which must stay white.
             const POINT points[] = {{0, 50}, {10, 50}, {0, 52}, {3, 55}, {3, 58}};
             const DWORD counts[] = {2, 3};
             PolyPolyline(dc, points, counts, 2);
         },
         {{0, 50, kBlack}, {9, 50, kBlack}, {10, 50, kWhite}, {0, 52, kBlack}, {1, 53, kBlack}, {3, 55, kBlack},
          {3, 57, kBlack}, {3, 58, kWhite}, {5, 51, kWhite}}},
        {"Polygon fills pixel centres inside and outlines with the pen",
         [](HDC dc) {
             // Without a pen only the fill shows: centres from 40.5 to 49.5 lie inside the square,
             // so columns and rows 40 to 49 are set and 50 is not.
             SelectObject(dc, GetStockObject(BLACK_BRUSH));
             SelectObject(dc, GetStockObject(NULL_PEN));
             const POINT square[] = {{40, 40}, {50, 40}, {50, 50}, {40, 50}};
             Polygon(dc, square, 4);
         },
         {{40, 40, kBlack}, {49, 49, kBlack}, {50, 45, kWhite}, {45, 50, kWhite}, {39, 45, kWhite}}},
        {"SetPixel sets one pixel",
         [](HDC dc) { SetPixel(dc, 33, 33, kBlue); },
         {{33, 33, kBlue}, {34, 33, kWhite}, {33, 34, kWhite}}},
        {"PatBlt PATINVERT with a white brush inverts",
         [](HDC dc) {
             // PATINVERT XORs the brush with what is there, so white turns red (255, 0, 0) into
             // (0, 255, 255). Only 2 x 2 of the 4 x 4 red pixels are covered, and (2, 2) stays
             // red.
             HBRUSH red = CreateSolidBrush(kRed);
             const RECT r{0, 0, 4, 4};
             FillRect(dc, &r, red);
             DeleteObject(red);
             SelectObject(dc, GetStockObject(WHITE_BRUSH));
             PatBlt(dc, 0, 0, 2, 2, PATINVERT);
         },
         {{0, 0, RGB(0, 255, 255)}, {1, 1, RGB(0, 255, 255)}, {2, 2, kRed}}},
        {"a viewport origin moves what is drawn",
         [](HDC dc) {
             SetViewportOrgEx(dc, 10, 20, nullptr);
             SetPixel(dc, 1, 1, kRed);
         },
         {{11, 21, kRed}, {1, 1, kWhite}}},
        {"anisotropic mapping scales coordinates",
         [](HDC dc) {
             // The mode comes first because the extents have no effect in MM_TEXT. They scale x by
             // 50 / 100 and y by 25 / 100, so 20..40 across and 40..80 down both become 10..20.
             SetMapMode(dc, MM_ANISOTROPIC);
             SetWindowExtEx(dc, 100, 100, nullptr);
             SetViewportExtEx(dc, 50, 25, nullptr);
             HBRUSH red = CreateSolidBrush(kRed);
             const RECT r{20, 40, 40, 80};
             FillRect(dc, &r, red);
             DeleteObject(red);
         },
         {{10, 10, kRed}, {19, 19, kRed}, {20, 10, kWhite}, {10, 20, kWhite}, {9, 10, kWhite}}},
        {"a round-rect clip keeps the corners out",
         [](HDC dc) {
             HRGN round = CreateRoundRectRgn(0, 0, 20, 20, 10, 10);
             SelectClipRgn(dc, round);
             DeleteObject(round); // the DC keeps its own copy
             HBRUSH red = CreateSolidBrush(kRed);
             const RECT r{0, 0, 64, 64};
             FillRect(dc, &r, red);
             DeleteObject(red);
         },
         // Corner radius 5: the top row starts where 5 (1 - sqrt(1 - 0.9^2)) = 2.8 lies left of the centre
         // of pixel 3; column 0 starts at row 3.
         {{0, 0, kWhite}, {2, 0, kWhite}, {3, 0, kRed}, {0, 2, kWhite}, {0, 3, kRed}, {10, 10, kRed},
          {19, 19, kWhite}, {16, 19, kRed}, {19, 10, kRed}, {20, 10, kWhite}}},
        {"FrameRgn paints the region's border",
         [](HDC dc) {
             // The one-pixel frame lies within the region: (29, 30) outside and (32, 32) in the
             // interior stay white. (45, 45) is beyond the slanted side, where x + y = 80.
             const POINT triangle[] = {{30, 30}, {50, 30}, {30, 50}};
             HRGN region = CreatePolygonRgn(triangle, 3, ALTERNATE);
             HBRUSH blue = CreateSolidBrush(kBlue);
             FrameRgn(dc, region, blue, 1, 1);
             DeleteObject(blue);
             DeleteObject(region);
         },
         {{30, 30, kBlue}, {40, 30, kBlue}, {30, 40, kBlue}, {32, 32, kWhite}, {29, 30, kWhite}, {45, 45, kWhite}}},
        {"IntersectClipRect keeps drawing inside",
         [](HDC dc) {
             IntersectClipRect(dc, 0, 0, 5, 5);
             HBRUSH red = CreateSolidBrush(kRed);
             const RECT r{0, 0, 10, 10};
             FillRect(dc, &r, red);
             DeleteObject(red);
         },
         {{4, 4, kRed}, {5, 4, kWhite}, {4, 5, kWhite}}},
    };
    ExpectPixels(cases);
}

TEST_F(PixelTest, NotPenTwiceRestoresWhatWasThere)
{
    // R2_NOT ignores the pen colour and inverts the destination: (10, 200, 30) becomes (245, 55,
    // 225), and a second pass brings it back. A pixel touched twice in one call would therefore
    // look untouched, which is what the corner probe catches.
    Clear(RGB(10, 200, 30));
    SetROP2(dc, R2_NOT);
    EXPECT_EQ(GetROP2(dc), R2_NOT);
    const POINT line[] = {{0, 10}, {40, 10}, {40, 30}};
    Polyline(dc, line, 3);
    EXPECT_EQ(GetPixel(dc, 20, 10), RGB(245, 55, 225));
    EXPECT_EQ(GetPixel(dc, 40, 10), RGB(245, 55, 225)) << "the corner is drawn once";
    // A wide pen goes through Cairo; the same rule holds.
    WithPen(dc, PS_SOLID, 3, kBlack, [this] {
        MoveToEx(dc, 0, 50, nullptr);
        LineTo(dc, 30, 50);
        MoveToEx(dc, 0, 50, nullptr);
        LineTo(dc, 30, 50);
    });
    // The same polyline again undoes the one above, as the operation is still R2_NOT. The probes
    // cover both its segments, its corner, and two rows of the wide line.
    Polyline(dc, line, 3);
    for (POINT p : {POINT{20, 10}, POINT{40, 10}, POINT{40, 20}, POINT{15, 50}, POINT{15, 51}})
        EXPECT_EQ(GetPixel(dc, p.x, p.y), RGB(10, 200, 30)) << p.x << "," << p.y;
}

TEST_F(PixelTest, StretchBltHalvesExactly)
{
    // Source: left half red, right half blue, and a one-pixel black and white checker in the bottom rows.
    HDC src = CreateCompatibleDC(dc);
    // The bitmap is made from `dc`, not from `src`: a new memory DC holds a monochrome bitmap, and
    // a bitmap compatible with it would lose the colours.
    HBITMAP image = CreateCompatibleBitmap(dc, 40, 40);
    HGDIOBJ old = SelectObject(src, image);
    HBRUSH red = CreateSolidBrush(kRed), blue = CreateSolidBrush(kBlue);
    const RECT left{0, 0, 20, 40}, right{20, 0, 40, 40};
    FillRect(src, &left, red);
    FillRect(src, &right, blue);
    // Source rows 36 to 39 become rows 18 and 19 at half size. Each 2 x 2 block has two white and
    // two black pixels, so its average is 127.5, rounded to 128. The colour border at column 20
    // falls exactly on column 10, so nothing mixes there.
    for (int y = 36; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            SetPixel(src, x, y, (x + y) % 2 ? kWhite : kBlack);

    SetStretchBltMode(dc, HALFTONE);
    ASSERT_TRUE(StretchBlt(dc, 0, 0, 20, 20, src, 0, 0, 40, 40, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
    EXPECT_EQ(GetPixel(dc, 9, 5), kRed);
    EXPECT_EQ(GetPixel(dc, 10, 5), kBlue);
    EXPECT_EQ(GetPixel(dc, 19, 17), kBlue);
    EXPECT_EQ(GetPixel(dc, 5, 18), RGB(128, 128, 128)) << "each 2 x 2 checker block averages";
    EXPECT_EQ(GetPixel(dc, 20, 5), kWhite);

    // Nearest sampling at half size takes one pixel of each block.
    SetStretchBltMode(dc, COLORONCOLOR);
    // The copy starts at column 30, so (35, 18) comes from the source block at (10, 36), inside
    // the checker. Either colour passes, since the test does not fix which pixel of the block is
    // taken; a grey would mean averaging.
    ASSERT_TRUE(StretchBlt(dc, 30, 0, 20, 20, src, 0, 0, 40, 40, SRCCOPY));
    const COLORREF sampled = GetPixel(dc, 35, 18);
    EXPECT_TRUE(sampled == kBlack || sampled == kWhite);

    SelectObject(src, old);
    DeleteObject(image);
    DeleteObject(red);
    DeleteObject(blue);
    DeleteDC(src);
}

TEST_F(PixelTest, TransparentBltLeavesOutTheKeyColour)
{
    // Stretching 4 x 1 to 8 x 2 makes each source pixel a 2 x 2 block: columns 2 and 3 red, 6 and
    // 7 blue. Columns 0, 1, 4 and 5 carry the key colour and must keep the black that Clear put
    // there.
    HDC src = CreateCompatibleDC(dc);
    HBITMAP image = CreateCompatibleBitmap(dc, 4, 1);
    HGDIOBJ old = SelectObject(src, image);
    SetPixel(src, 0, 0, RGB(192, 192, 192));
    SetPixel(src, 1, 0, kRed);
    SetPixel(src, 2, 0, RGB(192, 192, 192));
    SetPixel(src, 3, 0, kBlue);
    Clear(kBlack);
    ASSERT_TRUE(TransparentBlt(dc, 0, 0, 8, 2, src, 0, 0, 4, 1, RGB(192, 192, 192)));
    EXPECT_EQ(GetPixel(dc, 0, 0), kBlack);
    EXPECT_EQ(GetPixel(dc, 2, 1), kRed);
    EXPECT_EQ(GetPixel(dc, 3, 0), kRed);
    EXPECT_EQ(GetPixel(dc, 5, 1), kBlack);
    EXPECT_EQ(GetPixel(dc, 7, 0), kBlue);
    SelectObject(src, old);
    DeleteObject(image);
    DeleteDC(src);
}

TEST_F(PixelTest, BitBltCopiesBetweenAndWithinDCs)
{
    // The copy moves the pair one column right, onto itself. Writing (2, 1) before reading it
    // would carry red on to (3, 1), where blue belongs.
    SetPixel(dc, 1, 1, kRed);
    SetPixel(dc, 2, 1, kBlue);
    ASSERT_TRUE(BitBlt(dc, 2, 1, 4, 4, dc, 1, 1, SRCCOPY)) << "overlapping copy within one bitmap";
    EXPECT_EQ(GetPixel(dc, 2, 1), kRed);
    EXPECT_EQ(GetPixel(dc, 3, 1), kBlue);
    ASSERT_TRUE(BitBlt(dc, 0, 0, 64, 64, nullptr, 0, 0, WHITENESS)) << "no source needed";
    EXPECT_EQ(GetPixel(dc, 3, 1), kWhite);
    // SRCCOPY does read a source, so a value that is no DC handle must make the call fail, unlike
    // the null source with WHITENESS.
    EXPECT_FALSE(BitBlt(dc, 0, 0, 4, 4, reinterpret_cast<HDC>(0x1234), 0, 0, SRCCOPY));
}

} // namespace
