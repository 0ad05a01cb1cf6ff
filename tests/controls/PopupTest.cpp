// The tooltip popup (size, placement in the work area, the host's visibility setting) and the UI fonts.
#include "ControlsHost.h"

#include "../common/MessageLog.h"
#include "controls/Popup.h"
#include "controls/UIFonts.h"
#include "host/app/HostApplication.h"
#include "host/app/HostSettings.h"
#include "platform/gdi/Snapshot.h"
#include "platform/gdi/Text.h"
#include "platform/owl/Application.h"
#include "platform/owl/PrintDc.h"
#include "tests/common/RemovedAtEnd.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testing_support::WindowFixture;

// The fixed-metric test font: the popup's 8-point font is 11 pixels high with advances of 6.
class PopupFixture : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Fixed metrics make the pixel sizes below independent of the fonts installed on the
        // machine.
        platform::UseFixedMetricFont(true);
    }
    void TearDown() override
    {
        // The settings belong to the application object that the test program shares. Putting the
        // value back here, and not only in the test, covers a test that stops halfway.
        TestApplication().Settings().SetBool(L"kvt\\application\\visible", VARIANT_TRUE);
        platform::UseFixedMetricFont(false);
        WindowFixture::TearDown();
    }
    static RECT Bounds(const KVT::Popup& popup)
    {
        RECT rect{};
        GetWindowRect(popup.GetHandle(), &rect);
        return rect;
    }
};

TEST_F(PopupFixture, SizedToTheTextAndPlacedInsideTheWorkArea)
{
    // "Hello": 5 x 6 = 30 by 11 pixels, so the window is 35 x 13. The work area is 1920 x 1040.
    struct Case {
        const char* what;
        POINT point;
        RECT expected;
    };
    // The window normally starts at the point + (2, 2) and adds 5 to the text's width and 2 to its
    // height. At the right edge 1902 + 35 = 1937 passes 1920, so it is moved in; at the bottom
    // 1037 + 13 = 1050 passes 1040 in the same way.
    const Case cases[] = {
        {"free", {100, 100}, {102, 102, 137, 115}},
        // 20 from the right: x = 1920 - 35 - 10 = 1875, i.e. right - w - 15.
        {"right edge", {1900, 100}, {1875, 102, 1910, 115}},
        // 1037 + 13 passes 1040: y = 1037 - 13 - 3 = 1021, i.e. (point + 2) - h - 5.
        {"bottom edge", {100, 1035}, {102, 1021, 137, 1034}},
        // Left and top are not clamped.
        {"off the top left", {-50, -50}, {-48, -48, -13, -35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KVT::Popup popup(owl::TPoint(c.point.x, c.point.y), nullptr, KVT::String(L"Hello"));
        // GetPosition gives the point + (2, 2) even where the window itself was moved: in the
        // right edge case it reports 1902 while the window begins at 1875.
        EXPECT_EQ(popup.GetPosition(), owl::TPoint(c.point.x + 2, c.point.y + 2));
        const RECT bounds = Bounds(popup);
        EXPECT_EQ(bounds.left, c.expected.left);
        EXPECT_EQ(bounds.top, c.expected.top);
        EXPECT_EQ(bounds.right, c.expected.right);
        EXPECT_EQ(bounds.bottom, c.expected.bottom);
        EXPECT_TRUE(IsWindowVisible(popup.GetHandle()));
        // A disabled window takes no mouse or keyboard input, so the tip cannot draw clicks or
        // focus to itself.
        EXPECT_FALSE(IsWindowEnabled(popup.GetHandle()));
    }
}

TEST_F(PopupFixture, LongTextWrapsAt300PixelsOnPaleYellow)
{
    // Ten words of 9 characters: five to a line (49 characters, 294 pixels), two lines of 11.
    std::wstring text;
    for (int i = 0; i < 10; ++i)
        text += (i == 0 ? L"" : L" ") + std::wstring(L"abcdefghi");
    // This is the fixture's helper that makes a plain window, not the KVT::Popup under test. It is
    // made active first, so that a popup which stole the activation would be noticed.
    const HWND active = Popup({0, 0, 50, 50});
    SetActiveWindow(active);
    KVT::Popup popup(owl::TPoint(200, 200), nullptr, KVT::String(text.c_str()));
    const RECT bounds = Bounds(popup);
    // A sixth word would make 59 characters or 354 pixels, beyond the limit of 300, so the line
    // breaks after five. The width then follows the longest line, not the limit.
    EXPECT_EQ(bounds.right - bounds.left, 294 + 5);
    EXPECT_EQ(bounds.bottom - bounds.top, 22 + 2);
    EXPECT_EQ(GetActiveWindow(), active) << "shown without activation";

    const std::filesystem::path png = std::filesystem::temp_directory_path() / "cardivue_popup.png";
    const testfiles::RemovedAtEnd removed(png);
    ASSERT_TRUE(platform::SaveWindowPng(popup.GetHandle(), png.string()));
    // Right of the first line's text (x 296 inside the border), the background shows.
    EXPECT_EQ(platform::PixelAt(popup.GetHandle(), 296, 5), RGB(255, 255, 225));
}

TEST_F(PopupFixture, HiddenWhileTheHostSettingIsOff)
{
    TestApplication().Settings().SetBool(L"kvt\\application\\visible", VARIANT_FALSE);
    KVT::Popup popup(owl::TPoint(10, 10), nullptr, KVT::String(L"tip"));
    // The setting suppresses only the showing: the window is created all the same, and its handle
    // stays usable.
    EXPECT_TRUE(IsWindow(popup.GetHandle()));
    EXPECT_FALSE(IsWindowVisible(popup.GetHandle()));
    EXPECT_FALSE(KVT::PopupsAllowed());
    TestApplication().Settings().SetBool(L"kvt\\application\\visible", VARIANT_TRUE);
    EXPECT_TRUE(KVT::PopupsAllowed());

    // The setting is read through a pointer kept without a reference: the application holds the only one,
    // so nothing needs releasing at module exit, when the host may be gone.
    HostSettings& settings = TestApplication().Settings();
    // AddRef returns the new count, so 2 means the application's reference plus this one. The
    // Release after it must stay, or the count would be off for the rest of the program.
    EXPECT_EQ(settings.AddRef(), 2u);
    settings.Release();
}

TEST(UIFontsTest, PointSizeFollowsTheApplicationsLanguage)
{
    // Holds only while no owl::TApplication exists, which is why the ones below live inside the
    // loop.
    EXPECT_EQ(KVT::DefaultUIPointSize(), 10) << "no application";
    struct Case {
        LANGID language;
        int points;
    };
    // Japanese (0x0411) and simplified Chinese (0x0804) get 12 points, US English (0x0409) and
    // German (0x0407) the usual 10.
    const Case cases[] = {{0x0411, 12}, {0x0804, 12}, {0x0409, 10}, {0x0407, 10}};
    for (const Case& c : cases) {
        owl::TApplication application(L"Test");
        application.SetLangId(c.language);
        EXPECT_EQ(KVT::DefaultUIPointSize(), c.points) << std::hex << c.language;
    }
}

TEST(UIFontsTest, PointsToLogicalUsesResolutionAndMapping)
{
    owl::TScreenDC screen; // 96 dpi
    // Points * 96 / 72, rounded to the nearest: 8 gives 10.67 and so 11, 10 gives 13.33 and so 13,
    // and 24 gives exactly 32.
    const int cases[][2] = {{8, 11}, {10, 13}, {24, 32}};
    for (const auto& c : cases) {
        EXPECT_EQ(KVT::PointsToLogical(screen, c[0]), c[1]) << c[0];
        EXPECT_EQ(KVT::PointsToLogical(screen.GetHDC(), c[0]), c[1]) << c[0];
    }
    // Two logical units per pixel across: 10 points become 26 units.
    owl::TMemoryDC memory;
    // The mode comes first, because the extents are ignored in the fixed mapping modes. The two
    // axes are scaled differently on purpose: 200 units over 100 pixels across, 100 over 300 down.
    // 10 points are 13 pixels, and 13 * 2 = 26 shows that the horizontal scale is the one used.
    memory.SetMapMode(MM_ANISOTROPIC);
    memory.SetWindowExt(owl::TSize(200, 100));
    memory.SetViewportExt(owl::TSize(100, 300));
    EXPECT_EQ(KVT::PointsToLogical(memory, 10), 26);
}

LOGFONTW Describe(HFONT font)
{
    LOGFONTW logFont{};
    GetObjectW(font, sizeof logFont, &logFont);
    return logFont;
}

TEST(UIFontsTest, CreateUIFontTurnsTrueTypeOnly)
{
    // Without a place to store the font the call must fail, as nobody could delete what it made.
    EXPECT_FALSE(KVT::CreateUIFont(10, nullptr, nullptr, 0));

    HFONT font = nullptr;
    // Size 0 and a null face ask for the defaults, 10 points with no application and MS Shell Dlg
    // 2. The angle is in tenths of a degree, so 900 is a quarter turn. The caller owns the font
    // and deletes it.
    ASSERT_TRUE(KVT::CreateUIFont(0, nullptr, &font, 900));
    LOGFONTW turned = Describe(font);
    DeleteObject(font);
    EXPECT_STREQ(turned.lfFaceName, L"MS Shell Dlg 2");
    EXPECT_EQ(turned.lfHeight, 13);
    EXPECT_EQ(turned.lfEscapement, 900);
    EXPECT_EQ(turned.lfOrientation, 900);
    EXPECT_EQ(turned.lfWeight, FW_NORMAL);
    EXPECT_EQ(turned.lfOutPrecision, OUT_TT_ONLY_PRECIS);
    EXPECT_EQ(turned.lfPitchAndFamily, VARIABLE_PITCH | FF_SWISS);

    // Created only now, so that the font above was still measured without an application's
    // language.
    owl::TApplication japanese(L"Test");
    japanese.SetLangId(0x0411);
    ASSERT_TRUE(KVT::CreateUIFont(0, nullptr, &font, 0));
    const LOGFONTW upright = Describe(font);
    DeleteObject(font);
    EXPECT_EQ(upright.lfHeight, 16) << "12 points at 96 dpi";
    EXPECT_EQ(upright.lfOutPrecision, OUT_DEFAULT_PRECIS);
}

TEST(UIFontsTest, MakeUIFontIsTrueTypeOnlyOffTheScreen)
{
    std::unique_ptr<owl::TFont> font;
    // A null DC stands for the screen. The two flags are bold and underline, in that order.
    KVT::MakeUIFont(font, nullptr, true, true);
    LOGFONTW screen = font->GetObject();
    EXPECT_STREQ(screen.lfFaceName, L"MS Shell Dlg 2");
    EXPECT_EQ(screen.lfHeight, 13);
    EXPECT_EQ(screen.lfWeight, FW_BOLD);
    EXPECT_TRUE(screen.lfUnderline);
    EXPECT_FALSE(screen.lfItalic);
    EXPECT_EQ(screen.lfOutPrecision, OUT_DEFAULT_PRECIS);

    owl::TPrintDC printer(L"pdf", L"PDF Printer", nullptr, nullptr); // 300 dpi
    // The same pointer is filled again, which frees the screen font, so screen was copied out of
    // it before.
    KVT::MakeUIFont(font, &printer, false, false);
    const LOGFONTW paper = font->GetObject();
    EXPECT_EQ(paper.lfHeight, 42); // 10 * 300 / 72 = 41.7
    EXPECT_EQ(paper.lfWeight, FW_NORMAL);
    EXPECT_EQ(paper.lfOutPrecision, OUT_TT_ONLY_PRECIS);

    // Takes its face from the stock GUI font, not from MS Shell Dlg 2, but scales by the printer's
    // resolution like the font above.
    const std::unique_ptr<owl::TFont> gui = KVT::MakeDefaultGuiFont(printer, 8, true);
    const LOGFONTW guiFont = gui->GetObject();
    LOGFONTW stock{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof stock, &stock);
    EXPECT_STREQ(guiFont.lfFaceName, stock.lfFaceName);
    EXPECT_EQ(guiFont.lfHeight, 33); // 8 * 300 / 72 = 33.3
    EXPECT_EQ(guiFont.lfWeight, FW_BOLD);
    EXPECT_EQ(guiFont.lfPitchAndFamily, VARIABLE_PITCH | FF_ROMAN);
}

} // namespace
