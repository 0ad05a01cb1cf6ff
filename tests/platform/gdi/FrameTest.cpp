/*
 * Checks edges, focus rectangles, frame controls and disabled text by drawing them on the
 * fixture's white bitmap and reading pixels back. Where the place of a line is fixed, single
 * pixels are compared; where only a shape matters, matching pixels are counted against a bound.
 * Tests that draw several things clear the bitmap in between, since a count would otherwise take
 * in the ink of the drawing before.
 */
#include "GdiFixture.h"

namespace {

class FrameTest : public GdiFixture {};

// The greys the drawn parts are compared with. kFace serves both as the fill and as the light edge
// colour, so the two look alike in the probes.
constexpr COLORREF kFace = RGB(212, 208, 200), kShadow = RGB(128, 128, 128), kDark = RGB(64, 64, 64);

TEST_F(FrameTest, EdgesDrawTwoRingsAndAdjust)
{
    RECT r{10, 10, 30, 20};
    // BF_ADJUST shrinks r to what the two one-pixel rings leave: left goes from 10 to 12 and
    // bottom from 20 to 18. BF_MIDDLE fills that inside.
    ASSERT_TRUE(DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_MIDDLE));
    EXPECT_EQ(GetPixel(dc, 15, 10), kShadow) << "outer top";
    EXPECT_EQ(GetPixel(dc, 15, 19), kWhite) << "outer bottom: highlight";
    EXPECT_EQ(GetPixel(dc, 15, 11), kDark) << "inner top";
    EXPECT_EQ(GetPixel(dc, 28, 15), kFace) << "inner right: light";
    EXPECT_EQ(GetPixel(dc, 15, 15), kFace) << "middle";
    EXPECT_EQ(GetPixel(dc, 30, 15), kWhite);
    EXPECT_EQ(r.left, 12);
    EXPECT_EQ(r.bottom, 18);

    RECT top{0, 40, 20, 50};
    // Only the top side is asked for, still two rows deep, at 40 and 41.
    DrawEdge(dc, &top, EDGE_RAISED, BF_TOP);
    EXPECT_EQ(GetPixel(dc, 5, 40), kFace) << "raised outer top: light";
    EXPECT_EQ(GetPixel(dc, 5, 41), kWhite) << "raised inner top: highlight";
    EXPECT_EQ(GetPixel(dc, 0, 45), kWhite) << "no left side asked";
}

TEST_F(FrameTest, FocusRectangleTwiceRestores)
{
    const RECT r{2, 2, 12, 8};
    // The dots are inverted pixels. The black ones probed have an even x + y, such as (2, 2) and
    // (11, 7), while (3, 2) is odd and stays white.
    ASSERT_TRUE(DrawFocusRect(dc, &r));
    EXPECT_EQ(GetPixel(dc, 2, 2), kBlack);
    EXPECT_EQ(GetPixel(dc, 3, 2), kWhite) << "every other pixel";
    EXPECT_EQ(GetPixel(dc, 4, 2), kBlack);
    EXPECT_EQ(GetPixel(dc, 11, 7), kBlack);
    EXPECT_EQ(GetPixel(dc, 5, 5), kWhite) << "the inside stays";
    // Inverting the same dots again brings back what was there. The loop runs past both ends of
    // the row to catch strays.
    DrawFocusRect(dc, &r);
    for (int x = 0; x < 14; ++x)
        EXPECT_EQ(GetPixel(dc, x, 2), kWhite) << x;
}

TEST_F(FrameTest, FrameControls)
{
    RECT grip{0, 0, 17, 17};
    ASSERT_TRUE(DrawFrameControl(dc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP));
    EXPECT_EQ(GetPixel(dc, 1, 1), kFace);
    EXPECT_EQ(GetPixel(dc, 17, 17), kWhite);
    int shadows = 0;
    // Adds one for each shadow pixel of row 16, the last row inside the rectangle. Only a minimum
    // is asked, as the exact columns don't matter.
    for (int x = 0; x < 17; ++x)
        shadows += GetPixel(dc, x, 16) == kShadow;
    EXPECT_GE(shadows, 3) << "the grip's lines reach the bottom row";

    Clear(kWhite);
    RECT check{20, 20, 40, 40};
    ASSERT_TRUE(DrawFrameControl(dc, &check, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | DFCS_MONO | DFCS_CHECKED));
    // A 13-pixel box centred in 20 x 20: from (23, 23) to (35, 35), black frame.
    EXPECT_EQ(GetPixel(dc, 23, 23), kBlack);
    // (20 - 13) / 2 is 3 in whole numbers, so the box starts at 20 + 3 and its last pixel is 23 +
    // 12 = 35.
    EXPECT_EQ(GetPixel(dc, 35, 35), kBlack);
    EXPECT_EQ(GetPixel(dc, 22, 23), kWhite);
    EXPECT_EQ(GetPixel(dc, 24, 24), kWhite) << "white inside";
    int ink = 0;
    // Runs over 24 to 34 only, inside the frame, so that the frame's own black doesn't count as
    // part of the tick.
    for (int y = 24; y < 35; ++y)
        for (int x = 24; x < 35; ++x)
            ink += GetPixel(dc, x, y) == kBlack;
    EXPECT_GT(ink, 10) << "the tick";

    Clear(kWhite);
    RECT close{0, 0, 16, 14};
    ASSERT_TRUE(DrawFrameControl(dc, &close, DFC_CAPTION, DFCS_CAPTIONCLOSE | DFCS_FLAT));
    EXPECT_EQ(GetPixel(dc, 0, 0), kFace);
    int cross = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 16; ++x)
            cross += GetPixel(dc, x, y) == kBlack;
    EXPECT_GT(cross, 10);
    // A state that is none of the single menu glyphs has to be refused.
    EXPECT_FALSE(DrawFrameControl(dc, &close, DFC_MENU, 7));
}

// The menu glyphs are drawn shapes in the text colour on what was there, never a filled square.
TEST_F(FrameTest, MenuGlyphsAreTheirShapes)
{
    struct Case {
        const char* what;
        UINT state;
        POINT ink;   // a point the glyph covers
        POINT clear; // a point inside the middle square it leaves
    };
    const Case cases[] = {
        {"check: the tick's foot and its empty top-left", DFCS_MENUCHECK, {6, 9}, {4, 3}},
        {"bullet: the middle and an empty corner", DFCS_MENUBULLET, {8, 8}, {5, 5}},
        {"arrow: the point's base and its empty top-right", DFCS_MENUARROW, {6, 8}, {11, 4}},
    };
    for (const Case& c : cases) {
        Clear(kWhite);
        RECT box{0, 0, 16, 16};
        ASSERT_TRUE(DrawFrameControl(dc, &box, DFC_MENU, c.state)) << c.what;
        EXPECT_EQ(GetPixel(dc, c.ink.x, c.ink.y), kBlack) << c.what;
        EXPECT_EQ(GetPixel(dc, c.clear.x, c.clear.y), kWhite) << c.what;
        int ink = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ink += GetPixel(dc, x, y) == kBlack;
        // Between 5 and 63 of the 256 pixels may be black: enough for a shape, under a quarter of
        // the box.
        EXPECT_GT(ink, 4) << c.what;
        EXPECT_LT(ink, 16 * 16 / 4) << c.what << ": not a filled square";
        EXPECT_EQ(GetPixel(dc, 0, 0), kWhite) << c.what << ": nothing behind the glyph";
    }
}

TEST_F(FrameTest, DisabledTextIsEmbossed)
{
    HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Test Fixed");
    HGDIOBJ old = SelectObject(dc, font);
    Clear(kFace);
    // A null brush and callback go with plain text, and length 0 means the string ends at its null
    // character.
    ASSERT_TRUE(DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(L"H"), 0, 10, 10, 0, 0,
                           DST_TEXT | DSS_DISABLED));
    int highlight = 0, shadow = 0;
    for (int y = 10; y < 24; ++y)
        for (int x = 10; x < 18; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            // The face's red is 212, so anything above it leans to the white highlight. The shadow
            // limit of 170 is halfway between 212 and 128, which lets softened glyph edges count
            // too.
            highlight += GetRValue(c) > GetRValue(kFace); // towards the highlight
            shadow += GetRValue(c) < 170;                 // towards the shadow
        }
    EXPECT_GT(highlight, 0);
    EXPECT_GT(shadow, 0);
    EXPECT_EQ(GetBkMode(dc), OPAQUE) << "the DC's modes come back";
    SelectObject(dc, old);
    DeleteObject(font);
}

} // namespace
