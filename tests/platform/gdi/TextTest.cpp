/*
 * Checks text measuring and drawing on a real DC: metrics, extents, alignment, clipping, rotation,
 * the choice of a face and the logical font read back. Layout tests mostly use the face "Test
 * Fixed", whose round cell sizes allow the expected pixels to be worked out by hand, while the
 * sans tests derive theirs from font tables. A test either hands its font to the fixture, which
 * deselects and deletes it at the end, or does both itself. Drawing is judged by reading pixels
 * back, so the surface is cleared to white between two drawings in one test.
 */
#include "GdiFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Height follows CreateFontW: negative asks for the em height, positive for the cell height. The
// escapement, in tenths of a degree, is passed as orientation too, so the glyphs turn together
// with the baseline. The caller has to delete the font.
HFONT MakeFont(int height, const wchar_t* face, int weight = FW_NORMAL, BYTE pitchAndFamily = 0, int escapement = 0)
{
    return CreateFontW(height, 0, escapement, escapement, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, pitchAndFamily, face);
}

// Both ends are inclusive, so a span of one line has first equal to last.
struct Span {
    int first, last;
};

// A DC with a font selected for one test.
class TextTest : public GdiFixture {
protected:
    // Call it at most once in a test: a second call would overwrite the font and the previous
    // object that TearDown needs.
    void Use(HFONT font)
    {
        font_ = font;
        old_ = SelectObject(dc, font);
    }
    void TearDown() override
    {
        if (font_ != nullptr) {
            // The font is deselected first, since a font still selected into a DC must not be
            // deleted. Both steps need dc, so they come before the base teardown.
            SelectObject(dc, old_);
            DeleteObject(font_);
        }
        GdiFixture::TearDown();
    }
    // The rows (or columns) [first, last] in which some pixel is not white; (-1, -1) when none.
    Span Ink(bool rows)
    {
        // Here a counts the lines asked about and b runs along each one; for rows, a is y and b is
        // x. Ink in rows 3, 4 and 7 gives {3, 7}: gaps inside the span are not reported.
        Span span{-1, -1};
        for (int a = 0; a < kSize; ++a)
            for (int b = 0; b < kSize; ++b)
                if (GetPixel(dc, rows ? b : a, rows ? a : b) != kWhite) {
                    if (span.first < 0)
                        span.first = a;
                    span.last = a;
                    // One inked pixel settles this line, so the scan goes on with the next.
                    break;
                }
        return span;
    }
    Span InkRows() { return Ink(true); }
    Span InkColumns() { return Ink(false); }

private:
    HFONT font_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

TEST_F(TextTest, FixedMetricFontLaysOutOnItsGrid)
{
    Use(MakeFont(-11, L"Test Fixed"));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    EXPECT_EQ(tm.tmHeight, 11);
    EXPECT_EQ(tm.tmAscent, 9);
    EXPECT_EQ(tm.tmDescent, 2);
    EXPECT_EQ(tm.tmAveCharWidth, 6);
    EXPECT_EQ(tm.tmInternalLeading, 0);
    EXPECT_EQ(tm.tmExternalLeading, 0);

    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, L"abc", 3, &size));
    EXPECT_EQ(size.cx, 18);
    EXPECT_EQ(size.cy, 11);

    // Four 6-pixel cells fit into 24. "aa bb" needs five, 30 pixels, so each word gets a line of
    // its own: the widest is 2 * 6 = 12, and the height is 3 * 11 = 33.
    RECT box{0, 0, 24, 0};
    const int height = DrawTextW(dc, L"aa bb cc", -1, &box, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(height, 33) << "three lines";
    EXPECT_EQ(box.right - box.left, 12);
    EXPECT_EQ(box.bottom - box.top, 33);
    EXPECT_EQ(InkRows().first, -1) << "DT_CALCRECT draws nothing";
}

TEST_F(TextTest, FixedMetricFontFollowsItsHeightRules)
{
    struct Case {
        int lfHeight;
        int height, ascent, descent, advance;
    };
    // The numbers fit an ascent of four fifths of the height, rounded (11 gives 8.8, so 9), a
    // descent that takes the rest, and an advance of half the height, rounded up (7 gives 4). A
    // positive and a negative height give the same cell.
    const Case cases[] = {{-11, 11, 9, 2, 6}, {20, 20, 16, 4, 10}, {-7, 7, 6, 1, 4}};
    for (const Case& c : cases) {
        HFONT font = MakeFont(c.lfHeight, L"Test Fixed", FW_BOLD);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        SIZE size{};
        // A wide and a narrow letter must advance equally, and bold must not widen them.
        GetTextExtentPoint32W(dc, L"Wi", 2, &size);
        EXPECT_EQ(tm.tmHeight, c.height) << c.lfHeight;
        EXPECT_EQ(tm.tmAscent, c.ascent) << c.lfHeight;
        EXPECT_EQ(tm.tmDescent, c.descent) << c.lfHeight;
        EXPECT_EQ(size.cx, 2 * c.advance) << c.lfHeight;
        SelectObject(dc, old);
        DeleteObject(font);
    }
}

TEST_F(TextTest, UseFixedMetricFontMapsEveryFace)
{
    Use(MakeFont(-11, L"MS Shell Dlg 2"));
    SIZE sans{};
    GetTextExtentPoint32W(dc, L"abc", 3, &sans);
    // The font was created and selected before the switch, so the switch has to act on fonts
    // already in use. It takes no DC and is not tied to this one, so it is turned off again before
    // the checks.
    platform::UseFixedMetricFont(true);
    SIZE size{};
    GetTextExtentPoint32W(dc, L"abc", 3, &size);
    platform::UseFixedMetricFont(false);
    EXPECT_EQ(size.cx, 18);
    EXPECT_EQ(size.cy, 11);
    // The same logical font measured again once the switch is off is the sans face again.
    SIZE after{};
    GetTextExtentPoint32W(dc, L"abc", 3, &after);
    // Without this difference the test could not tell the two faces apart.
    EXPECT_NE(sans.cx, 18);
    EXPECT_EQ(after.cx, sans.cx);
    EXPECT_EQ(after.cy, sans.cy);
}

TEST_F(TextTest, VerticalCentringNeedsSingleLine)
{
    Use(MakeFont(-11, L"Test Fixed"));
    SetBkMode(dc, TRANSPARENT);
    RECT box{0, 0, 60, 60};
    DrawTextW(dc, L"Hx", -1, &box, DT_VCENTER | DT_CENTER);
    const auto multi = InkRows();
    EXPECT_GE(multi.first, 0);
    EXPECT_LT(multi.last, 11) << "DT_VCENTER without DT_SINGLELINE stays at the top";

    // Ink left from the first drawing would otherwise count in the second span.
    Clear(kWhite);
    DrawTextW(dc, L"Hx", -1, &box, DT_VCENTER | DT_SINGLELINE);
    const auto single = InkRows();
    // The cell (11 px) starts at (60 - 11) / 2 = 24.
    EXPECT_GE(single.first, 24);
    EXPECT_LT(single.last, 35);
}

TEST_F(TextTest, DrawTextAlignsAndClips)
{
    Use(MakeFont(-11, L"Test Fixed"));
    SetBkMode(dc, TRANSPARENT);
    RECT box{0, 0, 60, 20};
    DrawTextW(dc, L"HH", -1, &box, DT_RIGHT | DT_SINGLELINE);
    const auto right = InkColumns();
    EXPECT_GE(right.first, 48) << "two 6-pixel cells end at the right edge";
    EXPECT_LT(right.last, 60);

    Clear(kWhite);
    RECT narrow{0, 0, 9, 20};
    // The second cell covers columns 6 to 11, so the right edge at 9 cuts through it.
    DrawTextW(dc, L"HHHH", -1, &narrow, DT_SINGLELINE);
    EXPECT_LT(InkColumns().last, 9) << "clipped to the rectangle";

    Clear(kWhite);
    DrawTextW(dc, L"HHHH", -1, &narrow, DT_SINGLELINE | DT_NOCLIP);
    // Column 12 is where the third cell starts, well past the rectangle.
    EXPECT_GE(InkColumns().last, 12);

    RECT calc{0, 0, 30, 0};
    // Eight cells would take 48 pixels. The width of 30 holds five, and three of them go to the
    // dots.
    DrawTextW(dc, L"HHHHHHHH", -1, &calc, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_EQ(calc.right, 30) << "five cells: two characters and the ellipsis";
    RECT prefix{0, 0, 100, 0};
    // Thirteen characters shrink to the eleven of "Open & save".
    DrawTextW(dc, L"&Open && save", -1, &prefix, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(prefix.right, 6 * 11) << "the marker goes, a doubled one stays once";
}

TEST_F(TextTest, TextOutAlignsOnItsReferencePoint)
{
    Use(MakeFont(-10, L"Test Fixed"));
    SetBkColor(dc, kBlue);
    // Opaque background: the cell of "ab" (two 5-pixel advances, 10 high) ends at the reference point.
    SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
    // The cell covers columns 30 to 39 and rows 20 to 29. Two opposite corners are probed, then
    // pixels just beyond its right, left and bottom edges.
    ASSERT_TRUE(TextOutW(dc, 40, 30, L"ab", 2));
    EXPECT_EQ(GetPixel(dc, 30, 20), kBlue);
    EXPECT_EQ(GetPixel(dc, 39, 29), kBlue);
    EXPECT_EQ(GetPixel(dc, 40, 29), kWhite);
    EXPECT_EQ(GetPixel(dc, 29, 25), kWhite);
    EXPECT_EQ(GetPixel(dc, 35, 30), kWhite);

    // ETO_OPAQUE fills the whole rectangle; ETO_CLIPPED keeps the text inside it.
    Clear(kWhite);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    SetBkMode(dc, TRANSPARENT);
    const RECT r{0, 0, 8, 8};
    // The text starts at (2, 2) and would run to column 22. The blue pixels probed below lie above
    // or left of it, so only the rectangle's fill can have coloured them.
    ASSERT_TRUE(ExtTextOutW(dc, 2, 2, ETO_OPAQUE | ETO_CLIPPED, &r, L"WWWW", 4, nullptr));
    EXPECT_EQ(GetPixel(dc, 0, 0), kBlue);
    EXPECT_EQ(GetPixel(dc, 7, 1), kBlue);
    EXPECT_EQ(GetPixel(dc, 1, 7), kBlue);
    for (int y = 0; y < kSize; ++y)
        EXPECT_EQ(GetPixel(dc, 8, y), kWhite) << y;
}

TEST_F(TextTest, EscapementTurnsTheBaseline)
{
    // 900 tenths of a degree is a quarter turn counterclockwise, which sends the text upwards.
    Use(MakeFont(-12, L"Test Fixed", FW_NORMAL, 0, 900));
    SetBkMode(dc, TRANSPARENT);
    ASSERT_TRUE(TextOutW(dc, 20, 60, L"HHHH", 4));
    // Upwards from (20, 60): four 6-pixel cells reach y = 36; the cell's height lies to the right.
    const auto rows = InkRows();
    const auto columns = InkColumns();
    EXPECT_GE(rows.first, 36);
    EXPECT_LE(rows.last, 60);
    // An unturned line is only 12 pixels high, so a longer span shows that the text really runs
    // vertically.
    EXPECT_GT(rows.last - rows.first, 15);
    EXPECT_GE(columns.first, 20);
    EXPECT_LT(columns.last, 32);
}

// DejaVu Sans at an em of 16 pixels, from its tables (units per em 2048): OS/2 winAscent 1901 and
// winDescent 483, xAvgCharWidth 1038, hhea advanceWidthMax 3838, line gap 0; advances of "Hamburgefonts"
// 1540 1255 1995 1300 1298 842 1300 1260 721 1253 1298 803 1067, each rounded to pixels.
constexpr int kSansAscent = 15, kSansDescent = 4, kSansAverage = 8, kSansMax = 30;
// One pixel is 2048 / 16 = 128 units, so 842 gives 6.58, rounded to 7. The sum is 125; rounding
// only the total, 15932 / 128 = 124.47, would give 124, so the expected width depends on rounding
// each advance.
constexpr int kSansWidth = 12 + 10 + 16 + 10 + 10 + 7 + 10 + 10 + 6 + 10 + 10 + 6 + 8;

// A new font is made on each call, so it is set up under whatever font settings the caller has put
// in place.
void ExpectSansMetrics(HDC dc)
{
    HFONT font = MakeFont(-16, L"MS Shell Dlg 2");
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    EXPECT_EQ(tm.tmAscent, kSansAscent);
    EXPECT_EQ(tm.tmDescent, kSansDescent);
    EXPECT_EQ(tm.tmHeight, kSansAscent + kSansDescent);
    // The cell of 19 less the em of 16.
    EXPECT_EQ(tm.tmInternalLeading, 3);
    EXPECT_EQ(tm.tmExternalLeading, 0);
    EXPECT_EQ(tm.tmAveCharWidth, kSansAverage);
    EXPECT_EQ(tm.tmMaxCharWidth, kSansMax);
    EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_SWISS);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH) << "the bit marks a variable-pitch font";
    SIZE size{};
    GetTextExtentPoint32W(dc, L"Hamburgefonts", 13, &size);
    EXPECT_EQ(size.cx, kSansWidth);
    EXPECT_EQ(size.cy, 19);
    SelectObject(dc, old);
    DeleteObject(font);
}

TEST_F(TextTest, SansMetricsComeFromTheFontTables)
{
    ExpectSansMetrics(dc);
}

TEST_F(TextTest, SansMetricsIgnoreUserFontSettingsAndOtherFonts)
{
    // A user configuration that installs another font, renames families and changes hinting.
    const std::filesystem::path home = std::filesystem::temp_directory_path() / ("gdi-fonts-" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "fonts");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", home / "fonts" / "Other.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    {
        // The inner scope closes the stream, so the file is completely written before anything is
        // told to read it.
        std::ofstream conf(home / "fonts.conf");
        conf << "<?xml version=\"1.0\"?><fontconfig><dir>" << (home / "fonts").string() << "</dir>"
             << "<match target=\"pattern\"><edit name=\"family\" mode=\"prepend\" binding=\"strong\">"
             << "<string>DejaVu Serif</string></edit></match>"
             << "<match target=\"font\"><edit name=\"hintstyle\" mode=\"assign\"><const>hintfull</const></edit>"
             << "<edit name=\"antialias\" mode=\"assign\"><bool>false</bool></edit></match></fontconfig>";
    }
    const char* oldHome = std::getenv("HOME");
    // The value is copied because setenv may invalidate the string that getenv returned. Later the
    // old pointer serves only to tell whether HOME was set.
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    // Both variables have to be in place before ExpectSansMetrics creates its font.
    setenv("FONTCONFIG_FILE", (home / "fonts.conf").c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    ExpectSansMetrics(dc);
    unsetenv("FONTCONFIG_FILE");
    if (oldHome != nullptr)
        setenv("HOME", savedHome.c_str(), 1);
    std::filesystem::remove_all(home);
}

TEST_F(TextTest, FaceMapping)
{
    struct Case {
        const wchar_t* face;
        BYTE pitchAndFamily;
        BYTE family;
    };
    const Case cases[] = {
        {L"MS Shell Dlg", 0, FF_SWISS},
        {L"Tahoma", FF_ROMAN, FF_SWISS}, // a known face wins over the family
        {L"Unknown Face", FF_ROMAN | VARIABLE_PITCH, FF_ROMAN},
        {L"Unknown Face", FIXED_PITCH, FF_MODERN},
        {L"Unknown Face", VARIABLE_PITCH | FF_SWISS, FF_SWISS},
    };
    for (const Case& c : cases) {
        HFONT font = MakeFont(-12, c.face, FW_NORMAL, c.pitchAndFamily);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        // The high four bits hold the family and the low ones the pitch flags, which are masked
        // off. The value comes from the metrics of the selected font, so it shows the face chosen
        // and not the request.
        EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, c.family) << c.pitchAndFamily;
        SelectObject(dc, old);
        DeleteObject(font);
    }
}

TEST_F(TextTest, GetObjectAnswersTheLogicalFont)
{
    HFONT font = CreateFontW(-13, 0, 900, 900, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, L"Tahoma");
    LOGFONTW lf{};
    // No DC is involved: the answer is the request as it was made, and the return value is the
    // number of bytes written.
    EXPECT_EQ(GetObjectW(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_EQ(lf.lfHeight, -13);
    EXPECT_EQ(lf.lfEscapement, 900);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfOutPrecision, OUT_TT_ONLY_PRECIS);
    EXPECT_EQ(std::wstring(lf.lfFaceName), L"Tahoma");
    DeleteObject(font);
    EXPECT_EQ(GetObjectW(font, sizeof lf, &lf), 0);
}

} // namespace
