// The toolkit's drawing classes: DCs that put their objects back, GDI objects, DIBs from resources with
// their UI colours, 3-D borders and faces, cel arrays and button bitmaps.
#include "tests/common/MessageLog.h"
#include "platform/gdi/Snapshot.h"
#include "platform/owl/UiHelpers.h"
#include "platform/win32/Library.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

namespace {

using namespace owl;

// Draws with the toolkit's GDI classes and reads single pixels back to see what arrived. Most
// tests share a white memory bitmap, and the fixture compares the number of live DCs and GDI
// objects before and after, so each test must release what it makes and take its own objects out
// of the shared DC before it ends. System colours are asked for at run time rather than written as
// numbers. The last test uses a real window to check DCs borrowed from it.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A white 32 x 32 bitmap in a memory DC, with leak checks of DCs and GDI objects.
class OwlDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Asked for before counting, so that anything the first use of a stock object creates is
        // not taken for a leak.
        GetStockObject(WHITE_BRUSH);
        dcs_ = platform::LiveDCCount();
        objects_ = platform::LiveGdiObjectCount();
        // Lives only until the end of this method, so it no longer counts when TearDown compares.
        TScreenDC screen;
        bitmap = std::make_unique<TBitmap>(screen, 32, 32);
        dc = std::make_unique<TMemoryDC>(*bitmap);
        dc->FillSolidRect(TRect(0, 0, 32, 32), kWhite);
    }
    void TearDown() override
    {
        // The DC goes first, since GDI does not delete a bitmap that is still selected into a DC.
        dc.reset();
        bitmap.reset();
        EXPECT_EQ(platform::LiveDCCount(), dcs_) << "a DC leaked";
        EXPECT_EQ(platform::LiveGdiObjectCount(), objects_) << "a GDI object leaked";
    }

    const HINSTANCE exe = GetModuleHandleW(nullptr);
    std::unique_ptr<TBitmap> bitmap;
    std::unique_ptr<TMemoryDC> dc;

private:
    std::size_t dcs_ = 0;
    std::size_t objects_ = 0;
};

TEST_F(OwlDrawingTest, RestoreObjectsPutsBackWhatTheDcHadFirst)
{
    const HGDIOBJ pen0 = GetCurrentObject(*dc, OBJ_PEN), brush0 = GetCurrentObject(*dc, OBJ_BRUSH);
    const HGDIOBJ font0 = GetCurrentObject(*dc, OBJ_FONT);
    {
        TPen pen(TColor(kRed), 1), pen2(TColor::Black, 3);
        TBrush brush(TColor(0, 0, 255));
        TFont font(L"Tahoma", -11);
        dc->SelectObject(pen);
        dc->SelectObject(pen2); // the first replaced pen is the one to restore
        dc->SelectObject(brush);
        dc->SelectObject(font);
        EXPECT_EQ(GetCurrentObject(*dc, OBJ_PEN), pen2.GetHandle());
        dc->Rectangle(TRect(2, 2, 12, 12));
        EXPECT_EQ(dc->GetPixel(6, 6), RGB(0, 0, 255));
        // Has to happen inside the block: the pens, brush and font delete their handles at its
        // end, and by then none may still be selected.
        dc->RestoreObjects();
    }
    EXPECT_EQ(GetCurrentObject(*dc, OBJ_PEN), pen0);
    EXPECT_EQ(GetCurrentObject(*dc, OBJ_BRUSH), brush0);
    EXPECT_EQ(GetCurrentObject(*dc, OBJ_FONT), font0);
}

TEST_F(OwlDrawingTest, ObjectsOverHandlesDeleteThemOnlyWhenTheyOwnThem)
{
    HFONT handle = CreateFontW(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    { TFont borrowed(handle, false); EXPECT_EQ(borrowed.GetObject().lfWeight, FW_BOLD); }
    LOGFONTW described{};
    // GetObject answers 0 for a handle that no longer exists, so it serves here as a test of
    // whether the font is alive.
    EXPECT_NE(GetObjectW(handle, sizeof described, &described), 0) << "a borrowed font was deleted";
    { TFont owned(handle, true); }
    EXPECT_EQ(GetObjectW(handle, sizeof described, &described), 0);
    // Constructors that cannot get their object throw. The counts in TearDown also catch anything
    // left behind by such a half-finished construction.
    EXPECT_THROW(TPen(TColor::Black, 1, 12345), TXGdi);
    EXPECT_THROW(TBitmap(exe, MAKEINTRESOURCEW(999)), TXGdi);
    EXPECT_THROW(TDib(exe, MAKEINTRESOURCEW(111)), TXGdi); // a header that claims more than its bits
}

TEST_F(OwlDrawingTest, SystemColoursResolveWhenUsed)
{
    // Compared with the system's current value, so the test holds under any colour scheme.
    EXPECT_EQ(TColor::Sys3dFace.GetValue(), GetSysColor(COLOR_3DFACE));
    EXPECT_TRUE(TColor::Sys3dShadow.IsSysColor());
    EXPECT_FALSE(TColor::LtGray.IsSysColor());
    EXPECT_EQ(static_cast<COLORREF>(TColor(1, 2, 3)), RGB(1, 2, 3));
    TScreenDC screen;
    EXPECT_EQ(screen.GetDeviceCaps(LOGPIXELSX), 96);
}

TEST_F(OwlDrawingTest, DibMapsTheClassicUiColoursToTheSystemOnes)
{
    // The glyph's top row: black, grey 128, light grey 192, white; the bottom row starts red.
    struct Case {
        unsigned flags;
        COLORREF expected[4];
    };
    const COLORREF face = GetSysColor(COLOR_3DFACE), shadow = GetSysColor(COLOR_3DSHADOW);
    const COLORREF text = GetSysColor(COLOR_BTNTEXT), highlight = GetSysColor(COLOR_3DHIGHLIGHT);
    const Case cases[] = {
        {0, {RGB(0, 0, 0), RGB(128, 128, 128), RGB(192, 192, 192), kWhite}},
        {TDib::MapFace, {RGB(0, 0, 0), RGB(128, 128, 128), face, kWhite}},
        {TDib::MapText | TDib::MapShadow | TDib::MapFace | TDib::MapHighlight, {text, shadow, face, highlight}},
    };
    for (const Case& c : cases) {
        // Loaded anew for each case, because mapping rewrites the colours in place and a second
        // pass would no longer find the original ones.
        TDib dib(exe, MAKEINTRESOURCEW(110));
        dib.MapUIColors(c.flags);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dib.GetPixel(x, 0), c.expected[x]) << "flags " << c.flags << " x " << x;
        // Red is none of the four classic colours, so it must survive every combination of flags.
        EXPECT_EQ(dib.GetPixel(0, 1), kRed);
    }
    TDib dib(exe, MAKEINTRESOURCEW(110));
    const TColor own(1, 2, 3);
    // A colour passed in takes the place of the system face: light grey 192 at x 2 becomes 1, 2,
    // 3.
    dib.MapUIColors(TDib::MapFace, &own);
    EXPECT_EQ(dib.GetPixel(2, 0), RGB(1, 2, 3));
    TBitmap fromDib(dib);
    EXPECT_EQ(fromDib.Size(), TSize(4, 2));
}

TEST_F(OwlDrawingTest, ButtonBitmapShowsItsFaceColourInTheSystemFace)
{
    TBtnBitmap glyph(exe, MAKEINTRESOURCEW(110));
    TMemoryDC source(glyph);
    EXPECT_EQ(source.GetPixel(2, 0), GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(source.GetPixel(1, 0), RGB(128, 128, 128));
    // With red named as the face colour, the red pixel is the one replaced and light grey stays as
    // it is. Without that argument, light grey is the face.
    TBtnBitmap redFace(exe, MAKEINTRESOURCEW(110), TColor(kRed));
    TMemoryDC red(redFace);
    EXPECT_EQ(red.GetPixel(0, 1), GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(red.GetPixel(2, 0), RGB(192, 192, 192));
}

TEST_F(OwlDrawingTest, CelArrayCopiesOneCel)
{
    // The bitmap is 4 x 2, so two cels are 2 x 2 each and cel 1 starts at x 2. Its pixel (0, 0) is
    // therefore the light grey of the top row, and it lands at (10, 20).
    TCelArray cels(std::make_unique<TBitmap>(exe, MAKEINTRESOURCEW(110)), 2);
    EXPECT_EQ(cels.CelSize(), TSize(2, 2));
    EXPECT_EQ(cels.CelRect(1), TRect(2, 0, 4, 2));
    ASSERT_TRUE(cels.BitBlt(1, *dc, 10, 20));
    EXPECT_EQ(dc->GetPixel(10, 20), RGB(192, 192, 192));
    EXPECT_EQ(dc->GetPixel(11, 21), RGB(255, 0, 255));
    // One pixel right of the copied cel, still white, so nothing beyond its two columns was
    // copied.
    EXPECT_EQ(dc->GetPixel(12, 20), kWhite);
    // Valid indexes are 0 and 1; the one past the end is refused.
    EXPECT_FALSE(cels.BitBlt(2, *dc, 0, 0));
}

TEST_F(OwlDrawingTest, BordersDrawTwoRingsLitFromTheTopLeft)
{
    const COLORREF hi = GetSysColor(COLOR_3DHIGHLIGHT), light = GetSysColor(COLOR_3DLIGHT);
    const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW), shadow = GetSysColor(COLOR_3DSHADOW);
    struct Probe {
        int x, y;
        // The colour expected at this point for a raised and for a pressed border. Pressing swaps
        // the lit and the dark side of each ring, and the corners at top right and bottom left
        // belong to the bottom-right side.
        COLORREF up, down;
    };
    // Frame (4, 4, 14, 12): outer ring on x 4 / 13 and y 4 / 11, inner ring one pixel in.
    const Probe probes[] = {
        {4, 4, hi, dark},      {8, 4, hi, dark},    {4, 10, hi, dark},  {4, 11, dark, hi},
        {13, 4, dark, hi},     {13, 11, dark, hi},  {8, 11, dark, hi},  {5, 5, light, shadow},
        {12, 5, shadow, light}, {8, 10, shadow, light}, {8, 8, kWhite, kWhite},
    };
    for (auto style : {TUIBorder::ButtonUp, TUIBorder::ButtonDn}) {
        dc->FillSolidRect(TRect(0, 0, 32, 32), kWhite);
        TUIBorder border(TRect(4, 4, 14, 12), style);
        border.Paint(*dc);
        // Two rings take two pixels from each edge, so (4, 4, 14, 12) leaves (6, 6, 12, 10).
        EXPECT_EQ(border.GetClientRect(), TRect(6, 6, 12, 10));
        for (const Probe& p : probes)
            EXPECT_EQ(dc->GetPixel(p.x, p.y), style == TUIBorder::ButtonUp ? p.up : p.down)
                << "style " << style << " at " << p.x << ", " << p.y;
    }
}

TEST_F(OwlDrawingTest, DisabledFaceEmbossesItsText)
{
    // Switches the font metrics for the whole process, so it is turned on before the font is made
    // and off again at the end, or later tests would inherit it.
    platform::UseFixedMetricFont(true);
    TFont font(L"Test Fixed", -12);
    dc->SelectObject(font);
    auto reddish = [&](int x, int y) {
        const COLORREF c = dc->GetPixel(x, y);
        return GetRValue(c) > 200 && GetGValue(c) < 80 && GetBValue(c) < 80;
    };
    auto anyReddish = [&] {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (reddish(x, y))
                    return true;
        return false;
    };
    // A full block (six pixels wide, rows 1 to 12 of its cell at this size): disabled, the shadow copy
    // covers the highlight copy but for its column and row one pixel right and down.
    TUIFace face(TRect(0, 0, 20, 20), L"\u2588", TColor(kRed), DT_LEFT | DT_TOP | DT_SINGLELINE);
    face.Paint(*dc, TUIFace::Disabled);
    EXPECT_EQ(dc->GetPixel(2, 5), GetSysColor(COLOR_3DSHADOW));
    // The block fills columns 0 to 5 and its highlight copy is moved one to the right, so column 6
    // is where red shows beside the shadow copy.
    EXPECT_TRUE(reddish(6, 5));
    dc->FillSolidRect(TRect(0, 0, 32, 32), kWhite);
    face.Paint(*dc, TUIFace::Normal);
    EXPECT_EQ(dc->GetPixel(2, 5), GetSysColor(COLOR_BTNTEXT));
    // The highlight colour belongs to the disabled look alone; a normal face must leave no trace
    // of it.
    EXPECT_FALSE(anyReddish());
    dc->FillSolidRect(TRect(0, 0, 32, 32), kWhite);
    face.Paint(*dc, TUIFace::Down);
    EXPECT_EQ(dc->GetPixel(0, 5), kWhite) << "a pressed face moves its text one pixel right";
    EXPECT_EQ(dc->GetPixel(3, 5), GetSysColor(COLOR_BTNTEXT));
    // The font is a local of this test and is deleted when it ends, so it must leave the shared DC
    // before that.
    dc->RestoreFont();
    platform::UseFixedMetricFont(false);
}

class OwlWindowDcTest : public testing_support::WindowFixture {};

TEST_F(OwlWindowDcTest, ClientAndPaintDcsGiveTheirDcBack)
{
    const HWND window = Popup({0, 0, 40, 30});
    // Gets the first paint over with, so the count taken next is a steady baseline.
    UpdateWindow(window);
    const std::size_t dcs = platform::LiveDCCount();
    {
        TClientDC client(window);
        client.FillSolidRect(TRect(0, 0, 10, 10), kRed);
        EXPECT_EQ(platform::LiveDCCount(), dcs + 1);
    }
    EXPECT_EQ(platform::LiveDCCount(), dcs);
    EXPECT_EQ(platform::PixelAt(window, 5, 5), kRed);
    // Marks the whole client area, which is why the paint rectangle below must be the full 40 x
    // 30.
    InvalidateRect(window, nullptr, FALSE);
    {
        TPaintDC paint(window);
        EXPECT_EQ(TRect(paint.Ps.rcPaint), TRect(0, 0, 40, 30));
    }
    EXPECT_EQ(platform::LiveDCCount(), dcs);
    // The paint DC has validated the window, so no update region may remain.
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
}

} // namespace
