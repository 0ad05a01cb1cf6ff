// Drawing at the edges of what a DC may touch: lines against clip rectangles and regions, the clip
// following every call that changes it, unstretched copies with their raster operations and source
// edges, DIB sections whose bits the caller writes between calls, and metafiles recording the clip.
#include "GdiFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

class DrawPathTest : public GdiFixture {};

// Draws from (x0, y0) up to but not including (x1, y1), since LineTo leaves out its end point. The
// coordinates are logical, so the viewport origin moves them. The probes below count on the
// missing end pixel.
void Line(HDC dc, int x0, int y0, int x1, int y1)
{
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

constexpr COLORREF kCyan = RGB(0, 255, 255); // white XOR red

TEST_F(DrawPathTest, OnePixelLinesStopExactlyAtTheClip)
{
    // Each drawing may leave its clip, origin and modes set, because ExpectPixels restores the DC
    // afterwards. The probes are then read in plain bitmap coordinates, even where the drawing
    // moved the origin.
    const PixelCase cases[] = {
        {"a line across both sides of a clip rectangle",
         [](HDC dc) {
             // Clip rectangles leave out their right and bottom edges, so this one covers columns
             // and rows 10 to 19. Column 19 is painted and column 20 is not.
             IntersectClipRect(dc, 10, 10, 20, 20);
             Line(dc, 5, 12, 25, 12);
         },
         {{9, 12, kWhite}, {10, 12, kBlack}, {19, 12, kBlack}, {20, 12, kWhite}}},
        {"a line inside the clip leaves out its end",
         [](HDC dc) {
             IntersectClipRect(dc, 10, 10, 20, 20);
             Line(dc, 11, 15, 19, 15);
         },
         {{10, 15, kWhite}, {11, 15, kBlack}, {18, 15, kBlack}, {19, 15, kWhite}}},
        {"a line ending on the clip's right edge",
         [](HDC dc) {
             IntersectClipRect(dc, 10, 10, 20, 20);
             // Column 20 is left out twice over, as the line's end and as the clip's edge; column
             // 19 must still be painted.
             Line(dc, 12, 11, 20, 11);
         },
         {{11, 11, kWhite}, {12, 11, kBlack}, {19, 11, kBlack}}},
        {"a vertical line along the clip's first column",
         [](HDC dc) {
             IntersectClipRect(dc, 10, 10, 20, 20);
             Line(dc, 10, 5, 10, 25);
         },
         {{10, 9, kWhite}, {10, 10, kBlack}, {10, 19, kBlack}, {10, 20, kWhite}, {11, 15, kWhite}}},
        {"lines through and inside a clip of two rectangles",
         [](HDC dc) {
             HRGN left = CreateRectRgn(0, 0, 10, 64);
             HRGN right = CreateRectRgn(20, 0, 30, 64);
             // The union covers columns 0 to 9 and 20 to 29 and leaves a gap between them. A line
             // from 5 to 25 must therefore appear as two pieces, 5 to 9 and 20 to 24.
             CombineRgn(left, left, right, RGN_OR);
             SelectClipRgn(dc, left);
             // SelectClipRgn works with a copy of the region, so both handles can go before the
             // lines are drawn.
             DeleteObject(left);
             DeleteObject(right);
             Line(dc, 5, 5, 25, 5);
             Line(dc, 22, 8, 27, 8);
         },
         {{5, 5, kBlack}, {9, 5, kBlack}, {10, 5, kWhite}, {19, 5, kWhite}, {20, 5, kBlack}, {24, 5, kBlack},
          {25, 5, kWhite}, {21, 8, kWhite}, {22, 8, kBlack}, {26, 8, kBlack}, {27, 8, kWhite}}},
        {"a viewport origin moves an unclipped line",
         [](HDC dc) {
             SetViewportOrgEx(dc, 30, 30, nullptr);
             // Logical columns 0 to 3 land on 30 to 33; the end, logical 4, would be 34.
             Line(dc, 0, 0, 4, 0);
         },
         {{29, 30, kWhite}, {30, 30, kBlack}, {33, 30, kBlack}, {34, 30, kWhite}, {0, 0, kWhite}}},
        {"a viewport origin moves the clip set after it",
         [](HDC dc) {
             SetViewportOrgEx(dc, 30, 30, nullptr);
             // The rectangle is given in logical units, so with the origin at 30 it clips to
             // columns 30 to 34. The line runs from device column 25 to 39 and is cut on both
             // sides.
             IntersectClipRect(dc, 0, 0, 5, 5);
             Line(dc, -5, 2, 10, 2);
         },
         {{29, 32, kWhite}, {30, 32, kBlack}, {34, 32, kBlack}, {35, 32, kWhite}}},
        {"an XOR pen inside and across the clip",
         [](HDC dc) {
             IntersectClipRect(dc, 10, 10, 20, 20);
             // XOR makes the result depend on what was there: FFFFFF xor FF0000 is 00FFFF, the
             // cyan of the probes.
             SetROP2(dc, R2_XORPEN);
             WithPen(dc, PS_SOLID, 1, kRed, [dc] {
                 Line(dc, 12, 14, 16, 14);
                 Line(dc, 5, 16, 25, 16);
             });
         },
         {{12, 14, kCyan}, {15, 14, kCyan}, {16, 14, kWhite}, {9, 16, kWhite}, {10, 16, kCyan}, {19, 16, kCyan},
          {20, 16, kWhite}}},
        {"a dotted pen keeps its pattern where the clip cuts it off",
         [](HDC dc) {
             SetBkMode(dc, TRANSPARENT);
             IntersectClipRect(dc, 13, 0, 64, 64);
             // The dots are counted from the line's start, not from the clip: columns 10, 12, 14
             // up to 20 are black. The clip begins at 13, a gap. If the pattern began afresh at
             // the clip, 13 would be black and 14 white.
             WithPen(dc, PS_DOT, 1, kBlack, [dc] { Line(dc, 10, 40, 21, 40); });
         },
         {{12, 40, kWhite}, {13, 40, kWhite}, {14, 40, kBlack}, {15, 40, kWhite}, {16, 40, kBlack}, {20, 40, kBlack},
          {21, 40, kWhite}}},
        {"a dotted pen inside the clip fills its gaps when opaque",
         [](HDC dc) {
             // In opaque mode the gaps of a styled pen take the background colour, so columns 31
             // and 33 turn blue rather than staying white.
             SetBkMode(dc, OPAQUE);
             SetBkColor(dc, kBlue);
             IntersectClipRect(dc, 20, 20, 60, 60);
             WithPen(dc, PS_DOT, 1, kBlack, [dc] { Line(dc, 30, 44, 35, 44); });
         },
         {{30, 44, kBlack}, {31, 44, kBlue}, {32, 44, kBlack}, {33, 44, kBlue}, {34, 44, kBlack}, {35, 44, kWhite}}},
        {"PolyPolyline parts on both sides of the clip's edge",
         [](HDC dc) {
             IntersectClipRect(dc, 0, 0, 32, 64);
             const POINT points[] = {{28, 50}, {36, 50}, {10, 52}, {14, 52}};
             // Two points belong to each part, so (36, 50) and (10, 52) are not joined. The first
             // part is cut at column 32, and the second lies wholly inside.
             const DWORD counts[] = {2, 2};
             PolyPolyline(dc, points, counts, 2);
         },
         {{28, 50, kBlack}, {31, 50, kBlack}, {32, 50, kWhite}, {10, 52, kBlack}, {13, 52, kBlack}, {14, 52, kWhite}}},
        {"leftward and upward lines across the clip leave out their end pixel",
         [](HDC dc) {
             IntersectClipRect(dc, 10, 10, 40, 40);
             // Run from right to left, the line would cover 45 down to 21. The clip keeps 39 to
             // 21, and the left-out end is now the leftmost pixel, 20.
             Line(dc, 45, 20, 20, 20);
             // Upwards the rows run from 35 to 6; the clip stops them at 10, well before the end
             // point.
             Line(dc, 30, 35, 30, 5);
         },
         {{40, 20, kWhite}, {39, 20, kBlack}, {21, 20, kBlack}, {20, 20, kWhite}, {30, 36, kWhite}, {30, 35, kBlack},
          {30, 10, kBlack}, {30, 9, kWhite}}},
        {"an upward line from below the bitmap through a clip of two stacked rectangles",
         [](HDC dc) {
             HRGN upper = CreateRectRgn(0, 0, 64, 10);
             HRGN lower = CreateRectRgn(0, 20, 64, 30);
             CombineRgn(upper, upper, lower, RGN_OR);
             SelectClipRgn(dc, upper);
             DeleteObject(upper);
             DeleteObject(lower);
             // Both ends lie outside the 64 rows of the bitmap. What is left is rows 20 to 29 and
             // then 0 to 9, met in the opposite order to the way the region was put together.
             Line(dc, 7, 100, 7, -50);
         },
         {{7, 0, kBlack}, {7, 9, kBlack}, {7, 10, kWhite}, {7, 19, kWhite}, {7, 20, kBlack}, {7, 29, kBlack},
          {7, 30, kWhite}, {7, 63, kWhite}, {8, 5, kWhite}}},
        {"an inverting pen along a row from right to left turns each pixel once",
         [](HDC dc) {
             // R2_NOT inverts the pixel that is there. A pixel visited twice would be white again,
             // so black at both ends of the run shows that none of the probed ones was repeated.
             SetROP2(dc, R2_NOT);
             Line(dc, 50, 60, 40, 60);
         },
         {{51, 60, kWhite}, {50, 60, kBlack}, {41, 60, kBlack}, {40, 60, kWhite}}},
    };
    ExpectPixels(cases);
}

// Sets, narrows, restores and drops clips on target with a pixel inside and outside each: the clip in
// force at each call decides, whatever the DC's kind.
void StepThroughClips(HDC target)
{
    // The steps below build on one another: this clip is the one saved, narrowed and brought back,
    // so their order matters. It covers columns and rows 0 to 7.
    IntersectClipRect(target, 0, 0, 8, 8);
    // SetPixel returns the colour it set, or CLR_INVALID when the point is clipped away. The
    // return value thus tells the outcome even for a DC whose pixels can't be read.
    EXPECT_EQ(SetPixel(target, 3, 3, kBlue), kBlue);
    EXPECT_EQ(SetPixel(target, 12, 5, kBlue), CLR_INVALID);
    SaveDC(target);
    // Intersecting can only shrink the clip: it is now 0 to 3 in both directions, which shuts out
    // (5, 5) but keeps (2, 2).
    IntersectClipRect(target, 0, 0, 4, 4);
    EXPECT_EQ(SetPixel(target, 5, 5, kBlue), CLR_INVALID) << "narrowed";
    EXPECT_EQ(SetPixel(target, 2, 2, kRed), kRed);
    // -1 stands for the last saved state, which holds the clip of 8 x 8.
    RestoreDC(target, -1);
    EXPECT_EQ(SetPixel(target, 5, 5, kRed), kRed) << "the saved clip is back";
    // A null region takes the clip away altogether, which intersecting could not do.
    SelectClipRgn(target, nullptr);
    SetViewportOrgEx(target, 10, 0, nullptr);
    // With the origin at column 10 this point is (30, 20) on the device, the place looked up by
    // both tests that use this helper.
    EXPECT_EQ(SetPixel(target, 20, 20, kBlue), kBlue) << "no clip";
    // The origin is put back because the caller goes on in plain coordinates with the same DC.
    SetViewportOrgEx(target, 0, 0, nullptr);
}

TEST_F(DrawPathTest, TheClipFollowsEveryCallThatChangesIt)
{
    // After the steps (5, 5) must be red: the blue attempt was clipped away and the red one came
    // after the restore. (12, 5) was refused and keeps the fixture's white.
    StepThroughClips(dc);
    for (const Probe& p : {Probe{3, 3, kBlue}, Probe{2, 2, kRed}, Probe{5, 5, kRed}, Probe{30, 20, kBlue},
                           Probe{12, 5, kWhite}})
        EXPECT_EQ(GetPixel(dc, p.x, p.y), p.colour) << p.x << "," << p.y;

    HRGN region = CreateRectRgn(20, 20, 30, 30);
    SelectClipRgn(dc, region);
    OffsetRgn(region, 10, 10); // the DC keeps its own copy
    EXPECT_EQ(SetPixel(dc, 25, 25, kRed), kRed);
    EXPECT_EQ(SetPixel(dc, 35, 35, kRed), CLR_INVALID);
    EXPECT_EQ(SetPixel(dc, 6, 6, kRed), CLR_INVALID) << "a selected region replaces the clip";
    DeleteObject(region);
    SelectClipRgn(dc, nullptr);
    EXPECT_EQ(SetPixel(dc, 50, 50, kRed), kRed) << "no clip: the whole bitmap";
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    // With no clip the box is the bitmap itself, so its right edge is the width, 64.
    EXPECT_EQ(box.right, kSize);

    // Calls alternating between two DCs each get their own clip; a deleted DC fails.
    HDC other = CreateCompatibleDC(dc);
    // The second DC needs a bitmap of its own, large enough that (5, 5) is refused because of the
    // clip and not for lack of a pixel.
    HBITMAP otherBitmap = CreateBitmap(16, 16, 1, 32, nullptr);
    HGDIOBJ oldBitmap = SelectObject(other, otherBitmap);
    IntersectClipRect(other, 0, 0, 2, 2);
    EXPECT_EQ(SetPixel(other, 5, 5, kRed), CLR_INVALID);
    // The same point that failed on the other DC must work here. Taking turns between the two DCs
    // would show a clip kept over from the previous call.
    EXPECT_EQ(SetPixel(dc, 5, 5, kRed), kRed);
    EXPECT_EQ(SetPixel(other, 1, 1, kRed), kRed);
    EXPECT_EQ(GetPixel(other, 1, 1), kRed);
    // The bitmap is selected out before it is deleted, and both it and the DC must be gone before
    // the fixture counts what is left.
    SelectObject(other, oldBitmap);
    DeleteObject(otherBitmap);
    DeleteDC(other);
    // The handle is used after its deletion on purpose: the call has to report failure, and the
    // first DC must still answer on the next line.
    EXPECT_EQ(SetPixel(other, 1, 1, kRed), CLR_INVALID) << "a dead DC";
    EXPECT_EQ(GetPixel(dc, 5, 5), kRed);
}

// A plain source bitmap of 8 x 8 in one colour with another at (0, 0), in a DC of its own.
struct Source {
    // Owns the DC and the bitmap until the end of its scope. A local in a test body is destroyed
    // before TearDown runs, so the fixture's leak counts come out even.
    Source(HDC like, COLORREF fill, COLORREF corner)
    {
        dc = CreateCompatibleDC(like);
        bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
        old = SelectObject(dc, bitmap);
        HBRUSH brush = CreateSolidBrush(fill);
        const RECT all{0, 0, 8, 8};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        // Set after the fill, which would otherwise paint over it. The odd corner marks source (0,
        // 0), so a copy that is off by one pixel shows.
        SetPixel(dc, 0, 0, corner);
    }
    ~Source()
    {
        // Undone in reverse: the old bitmap goes back in, then the bitmap is free to be deleted,
        // then the DC.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

TEST_F(DrawPathTest, UnstretchedCopiesKeepTheSourceEdgesAndTheClip)
{
    const Source src(dc, kRed, kBlue);
    // Starting at source -2, destination columns 10 and 11 have no source pixel and 12 takes
    // source column 0. The call still succeeds, and the uncovered strip keeps its white.
    ASSERT_TRUE(BitBlt(dc, 10, 10, 8, 8, src.dc, -2, -2, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 10, 10), kWhite) << "before the source's first column";
    EXPECT_EQ(GetPixel(dc, 11, 14), kWhite);
    EXPECT_EQ(GetPixel(dc, 14, 11), kWhite) << "above the source's first row";
    EXPECT_EQ(GetPixel(dc, 12, 12), kBlue) << "source (0, 0)";
    EXPECT_EQ(GetPixel(dc, 13, 12), kRed);
    EXPECT_EQ(GetPixel(dc, 17, 17), kRed);
    // Source columns 4 to 7 fill destination 30 to 33; 34 would need source column 8, which
    // doesn't exist.
    ASSERT_TRUE(BitBlt(dc, 30, 30, 8, 8, src.dc, 4, 4, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 33, 33), kRed) << "source (7, 7)";
    EXPECT_EQ(GetPixel(dc, 34, 33), kWhite) << "past the source's last column";
    EXPECT_EQ(GetPixel(dc, 33, 34), kWhite) << "past the source's last row";

    SaveDC(dc);
    // The clip is set before the origin moves, so it stays at device column 40. The copy then goes
    // from logical 32 to device 36 and loses columns 40 to 43.
    IntersectClipRect(dc, 0, 0, 40, 40);
    SetViewportOrgEx(dc, 4, 0, nullptr);
    ASSERT_TRUE(BitBlt(dc, 32, 0, 8, 8, src.dc, 0, 0, SRCCOPY));
    // Restored before the reads, because GetPixel too goes through the origin and the clip: with
    // both in force, (40, 1) would be looked up outside the clip.
    RestoreDC(dc, -1);
    EXPECT_EQ(GetPixel(dc, 36, 0), kBlue) << "moved by the viewport origin";
    EXPECT_EQ(GetPixel(dc, 39, 1), kRed);
    EXPECT_EQ(GetPixel(dc, 40, 1), kWhite) << "clipped";
    EXPECT_EQ(GetPixel(dc, 35, 1), kWhite);
}

TEST_F(DrawPathTest, RasterOperationsCombineEachPixel)
{
    // Destination F0 0F 55, source 3C 3C FF (red, green, blue).
    const COLORREF d = RGB(0xF0, 0x0F, 0x55);
    const Source src(dc, RGB(0x3C, 0x3C, 0xFF), RGB(0x3C, 0x3C, 0xFF));
    // Worked on the red byte, F0 with source 3C: or gives FC, and gives 30, xor gives CC. SRCERASE
    // is source and not destination, 3C and 0F, so 0C. NOTSRCERASE is the inverse of the or, 03.
    // MERGEPAINT is the inverted source or destination, C3 or F0, so F3.
    const struct {
        DWORD rop;
        COLORREF expected;
    } cases[] = {
        {SRCCOPY, RGB(0x3C, 0x3C, 0xFF)},     {SRCPAINT, RGB(0xFC, 0x3F, 0xFF)},
        {SRCAND, RGB(0x30, 0x0C, 0x55)},      {SRCINVERT, RGB(0xCC, 0x33, 0xAA)},
        {SRCERASE, RGB(0x0C, 0x30, 0xAA)},    {NOTSRCCOPY, RGB(0xC3, 0xC3, 0x00)},
        {NOTSRCERASE, RGB(0x03, 0xC0, 0x00)}, {MERGEPAINT, RGB(0xF3, 0xCF, 0x55)},
    };
    for (const auto& c : cases) {
        // Each operation needs the original destination, as the previous case has already changed
        // these pixels.
        Clear(d);
        ASSERT_TRUE(BitBlt(dc, 4, 4, 8, 8, src.dc, 0, 0, c.rop));
        EXPECT_EQ(GetPixel(dc, 4, 4), c.expected) << std::hex << c.rop;
        // (4, 4) and (11, 11) are the first and last pixels of the 8 x 8 copy, and column 12 is
        // the first one past it.
        EXPECT_EQ(GetPixel(dc, 11, 11), c.expected) << std::hex << c.rop;
        EXPECT_EQ(GetPixel(dc, 12, 11), d) << std::hex << c.rop;
    }
}

// A 16 x 16 DIB section in a DC of its own, and the bytes of its pixels.
struct Section {
    // like is only passed on to CreateCompatibleDC. bits is 24 or 32 in this document's test, so
    // depth is 3 or 4 bytes a pixel.
    Section(HDC like, int bits, bool bottomUp) : depth(bits / 8), bottomUp(bottomUp)
    {
        BITMAPINFO info{};
        // The sign of the height sets the row order: positive stores the bottom row first,
        // negative the top row first.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), kSide, bottomUp ? kSide : -kSide, 1, static_cast<WORD>(bits),
                          BI_RGB, 0, 0, 0, 0, 0};
        dc = CreateCompatibleDC(like);
        // raw receives the address of the pixels. They belong to the bitmap, so the pointer is
        // good only until the destructor deletes it.
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
        old = SelectObject(dc, bitmap);
        // Rows are rounded up to four bytes: 16 pixels take 48 bytes at 24 bits and 64 at 32, both
        // already whole.
        stride = (kSide * depth + 3) / 4 * 4;
    }
    ~Section()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    std::uint8_t* At(int x, int y) const
    {
        // In a bottom-up section row y is stored at 15 - y. For a 24-bit one, (3, 3) lies at 12 *
        // 48 + 3 * 3 = 585. The coordinates aren't checked, so callers must stay within 0 to 15.
        return static_cast<std::uint8_t*>(raw) + (bottomUp ? kSide - 1 - y : y) * stride + x * depth;
    }
    // What the caller writes by hand: blue, green, red bytes (and 0 in a 32-bit pixel's fourth).
    void Write(int x, int y, COLORREF c) const
    {
        std::uint8_t* p = At(x, y);
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
        if (depth == 4)
            p[3] = 0;
    }
    COLORREF Read(int x, int y) const
    {
        const std::uint8_t* p = At(x, y);
        // Reads the memory itself rather than asking GetPixel, so it shows what a drawing call
        // really left in the caller's bytes.
        return RGB(p[2], p[1], p[0]);
    }

    static constexpr int kSide = 16;
    int depth;
    bool bottomUp;
    int stride = 0;
    void* raw = nullptr;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

TEST_F(DrawPathTest, DibSectionBitsWrittenByHandSurviveDrawingElsewhere)
{
    const COLORREF kGreen = RGB(0, 255, 0);
    const struct {
        const char* what;
        int bits;
        bool bottomUp;
    } formats[] = {{"32-bit top-down", 32, false}, {"32-bit bottom-up", 32, true}, {"24-bit bottom-up", 24, true}};
    for (const auto& f : formats) {
        // A new section for each format, released at the end of the pass, so no hand-written pixel
        // carries over.
        const Section s(dc, f.bits, f.bottomUp);
        ASSERT_NE(s.bitmap, nullptr) << f.what;
        HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        const RECT all{0, 0, Section::kSide, Section::kSide};
        FillRect(s.dc, &all, white);
        EXPECT_EQ(s.Read(15, 15), kWhite) << f.what;

        s.Write(3, 3, kBlue);
        // The blue pixel was written without any GDI call in between. If drawing worked on an
        // older copy of the bitmap and stored it back whole, (3, 3) would turn white again.
        EXPECT_EQ(SetPixel(s.dc, 5, 5, kRed), kRed) << f.what;
        EXPECT_EQ(s.Read(5, 5), kRed) << f.what;
        EXPECT_EQ(s.Read(3, 3), kBlue) << f.what << ": a call elsewhere leaves the caller's pixel";
        EXPECT_EQ(GetPixel(s.dc, 3, 3), kBlue) << f.what;
        if (s.depth == 4) {
            EXPECT_EQ(s.At(5, 5)[3], 0) << f.what << ": GDI writes the unused byte as 0";
        }

        // A line up to a hand-written pixel leaves it out (the end pixel); one over it paints it.
        s.Write(8, 2, kGreen);
        s.Write(8, 9, kGreen);
        // Row 2 covers columns 0 to 7 and stops short of the green pixel; row 9 covers 0 to 11 and
        // runs over it.
        Line(s.dc, 0, 2, 8, 2);
        Line(s.dc, 0, 9, 12, 9);
        EXPECT_EQ(s.Read(7, 2), kBlack) << f.what;
        EXPECT_EQ(s.Read(8, 2), kGreen) << f.what;
        EXPECT_EQ(s.Read(8, 9), kBlack) << f.what;

        // Raster operations read what the caller wrote.
        s.Write(10, 12, RGB(0xF0, 0x0F, 0x55));
        // DSTINVERT uses only the destination, so F0 0F 55 must become 0F F0 AA. Any other result
        // means the hand-written value wasn't the one read.
        EXPECT_TRUE(PatBlt(s.dc, 10, 12, 1, 1, DSTINVERT)) << f.what;
        EXPECT_EQ(s.Read(10, 12), RGB(0x0F, 0xF0, 0xAA)) << f.what;

        // A copy out of the section reads the caller's pixels, a copy into it writes only its rectangle.
        s.Write(14, 1, kBlue);
        ASSERT_TRUE(BitBlt(dc, 0, 0, Section::kSide, Section::kSide, s.dc, 0, 0, SRCCOPY)) << f.what;
        EXPECT_EQ(GetPixel(dc, 3, 3), kBlue) << f.what;
        EXPECT_EQ(GetPixel(dc, 8, 2), kGreen) << f.what;
        EXPECT_EQ(GetPixel(dc, 14, 1), kBlue) << f.what;
        EXPECT_EQ(GetPixel(dc, 5, 5), kRed) << f.what;
        // Lies outside the next copy, which covers columns 0 to 3 of rows 12 to 15. It is used
        // again as the source of the last copy in this pass.
        s.Write(13, 13, kGreen);
        const Source src(dc, kRed, kBlue);
        ASSERT_TRUE(BitBlt(s.dc, 0, 12, 4, 4, src.dc, 0, 0, SRCCOPY)) << f.what;
        EXPECT_EQ(s.Read(0, 12), kBlue) << f.what;
        EXPECT_EQ(s.Read(3, 15), kRed) << f.what;
        EXPECT_EQ(s.Read(4, 15), kWhite) << f.what;
        EXPECT_EQ(s.Read(13, 13), kGreen) << f.what;
        // Pixels a copy cannot give a value (no source there, outside the clip) keep the caller's.
        s.Write(8, 12, kGreen);
        s.Write(9, 13, kGreen);
        // Source columns start at -1, so destination column 8 has nothing to take and keeps its
        // green. Column 9 gets source column 0: blue at its top, then red over the green written
        // there.
        ASSERT_TRUE(BitBlt(s.dc, 8, 12, 4, 4, src.dc, -1, 0, SRCCOPY)) << f.what;
        EXPECT_EQ(s.Read(8, 12), kGreen) << f.what << ": left of the source";
        EXPECT_EQ(s.Read(9, 12), kBlue) << f.what;
        EXPECT_EQ(s.Read(9, 13), kRed) << f.what;
        HRGN twoParts = CreateRectRgn(0, 4, 2, 8);
        HRGN second = CreateRectRgn(4, 4, 6, 8);
        CombineRgn(twoParts, twoParts, second, RGN_OR);
        // The clip is columns 0 to 1 and 4 to 5 of rows 4 to 7. The copy spans columns 0 to 5, so
        // the green pixel in column 3 lies inside its rectangle but outside the clip.
        SelectClipRgn(s.dc, twoParts);
        s.Write(3, 5, kGreen);
        ASSERT_TRUE(BitBlt(s.dc, 0, 4, 6, 4, src.dc, 2, 2, SRCCOPY)) << f.what;
        // Taken off again so that the calls after it are limited by the bitmap alone.
        SelectClipRgn(s.dc, nullptr);
        DeleteObject(second);
        DeleteObject(twoParts);
        EXPECT_EQ(s.Read(3, 5), kGreen) << f.what << ": between the clip's parts";
        EXPECT_EQ(s.Read(1, 5), kRed) << f.what;
        EXPECT_EQ(s.Read(4, 7), kRed) << f.what;
        // The far ends of the coordinate range reach no pixel.
        EXPECT_EQ(SetPixel(s.dc, INT_MAX, INT_MAX, kRed), CLR_INVALID) << f.what;
        EXPECT_EQ(GetPixel(s.dc, INT_MIN, INT_MAX), CLR_INVALID) << f.what;
        // Adding a width or an origin to such coordinates must not wrap round into the bitmap.
        // Copying nothing still counts as success, and (0, 0) has to stay white.
        EXPECT_TRUE(BitBlt(s.dc, INT_MIN, 0, 4, 4, src.dc, 0, 0, SRCCOPY)) << f.what;
        EXPECT_TRUE(BitBlt(s.dc, 0, 0, 4, 4, src.dc, INT_MIN, 0, SRCCOPY)) << f.what;
        EXPECT_EQ(s.Read(0, 0), kWhite) << f.what;
        // Within the section, the copy sees the caller's pixels at its source.
        ASSERT_TRUE(BitBlt(s.dc, 12, 0, 2, 2, s.dc, 13, 13, SRCCOPY)) << f.what;
        // Source and destination are the same DC here; (12, 0) gets the green written by hand at
        // (13, 13).
        EXPECT_EQ(s.Read(12, 0), kGreen) << f.what;
    }
}

TEST_F(DrawPathTest, MetafilesRecordTheClipInForceAtEachCall)
{
    // The frame is in units of 0.01 mm, so 64 * 25 is 16 mm each way.
    const RECT frame{0, 0, 64 * 25, 64 * 25};
    HDC mf = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
    ASSERT_NE(mf, nullptr);
    // The same steps as on the bitmap, with the same return values expected, though here the calls
    // are recorded instead of painted.
    StepThroughClips(mf);
    HENHMETAFILE emf = CloseEnhMetaFile(mf);
    ASSERT_NE(emf, nullptr);
    // The pixels outside their clip are not recorded.
    const std::vector<std::string> expected = {
        "SetPixel (3,3) #0000FF clip [0,0,8,8]",
        "SetPixel (2,2) #FF0000 clip [0,0,4,4]",
        "SetPixel (5,5) #FF0000 clip [0,0,8,8]",
        "SetPixel (30,20) #0000FF",
    };
    // Of the six SetPixel calls two were refused, which leaves four. Each carries the clip of its
    // own moment, so (5, 5) shows the wider one again after the restore. The last has no clip and
    // is listed with the origin already added.
    EXPECT_EQ(platform::DescribeMetafile(emf), expected);
    DeleteEnhMetaFile(emf);
}

} // namespace
