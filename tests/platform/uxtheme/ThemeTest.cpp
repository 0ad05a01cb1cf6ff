// The theme library as the module reaches it: loaded by its bare name from the program's folder and
// bound by name; the theme modes, WM_THEMECHANGED, what each class draws and the draw log.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Snapshot.h"
#include "platform/uxtheme/ThemeMode.h"
#include "platform/uxtheme/UxTheme.h"
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using platform::ThemeMode;
using testing_support::WindowFixture;

// The library's functions, bound by name.
struct Theme {
    // Must stay the first member: members are initialised in declaration order, and the Bind calls
    // below use this handle. The struct does not free it, so that is left to the fixture's
    // TearDown.
    HMODULE library = LoadLibraryW(L"uxtheme.dll");
    template <class F>
    F* Bind(const char* name) const
    {
        // GetProcAddress gives null for a name the library does not export, so a failed binding
        // shows as a null pointer and not as an error here.
        return reinterpret_cast<F*>(GetProcAddress(library, name));
    }
    // decltype takes the signature from the header without using the function itself, so the test
    // program need not be linked against the library.
    decltype(&OpenThemeData) open = Bind<decltype(OpenThemeData)>("OpenThemeData");
    decltype(&CloseThemeData) close = Bind<decltype(CloseThemeData)>("CloseThemeData");
    decltype(&DrawThemeBackground) background = Bind<decltype(DrawThemeBackground)>("DrawThemeBackground");
    decltype(&DrawThemeText) text = Bind<decltype(DrawThemeText)>("DrawThemeText");
    decltype(&GetThemePartSize) partSize = Bind<decltype(GetThemePartSize)>("GetThemePartSize");
    decltype(&GetThemeTextExtent) textExtent = Bind<decltype(GetThemeTextExtent)>("GetThemeTextExtent");
    decltype(&GetThemeBackgroundRegion) region = Bind<decltype(GetThemeBackgroundRegion)>("GetThemeBackgroundRegion");
    decltype(&IsThemeActive) active = Bind<decltype(IsThemeActive)>("IsThemeActive");
    decltype(&IsAppThemed) appThemed = Bind<decltype(IsAppThemed)>("IsAppThemed");
    decltype(&DrawThemeParentBackground) parentBackground =
        Bind<decltype(DrawThemeParentBackground)>("DrawThemeParentBackground");
};

// Gives each test an open popup window with its DC, themes switched on and an empty draw log.
class ThemeTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_NE(theme.library, nullptr);
        ASSERT_NE(theme.parentBackground, nullptr);
        // The mode and the draw log belong to the process and not to the fixture, so both are
        // reset here whatever ran before.
        platform::SetThemeMode(ThemeMode::On);
        platform::ClearThemeDrawLog();
        window = Popup({0, 0, 120, 80});
        // Handles the messages left over from creating the window before a test starts to draw or
        // to count messages.
        platform::PumpMessages();
        dc = GetDC(window);
    }
    void TearDown() override
    {
        ReleaseDC(window, dc);
        // Tests may leave another mode behind, so it is put back for whatever runs next in the
        // process.
        platform::SetThemeMode(ThemeMode::On);
        WindowFixture::TearDown();
        // Comes last, so that the library stays loaded while the base class tears down.
        FreeLibrary(theme.library);
    }

    // GoogleTest builds a new fixture for each test, so the library is loaded and bound anew each
    // time, before SetUp runs.
    Theme theme;
    HWND window = nullptr;
    HDC dc = nullptr;
};

TEST_F(ThemeTest, LoadsFromTheProgramsFolderAndFailsWhereItIsMissing)
{
    wchar_t path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(theme.library, path, MAX_PATH), 0u);
    EXPECT_TRUE(std::wstring(path).ends_with(L"/bin/uxtheme.dll")) << "beside the test program";
    // A program in a folder without the library cannot load it.
    const int status = std::system(THEME_PROBE);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST_F(ThemeTest, ModesDecideWhatOpens)
{
    struct Case {
        ThemeMode mode;
        BOOL active;
        bool opens;
    };
    // OpenFails is the case apart: themes are reported as active, yet no class opens. An active
    // theme therefore does not promise a handle.
    const Case cases[] = {{ThemeMode::On, TRUE, true}, {ThemeMode::OpenFails, TRUE, false}, {ThemeMode::Off, FALSE, false}};
    const RECT r{0, 0, 20, 20};
    for (const Case& c : cases) {
        platform::SetThemeMode(c.mode);
        EXPECT_EQ(theme.active(), c.active);
        EXPECT_EQ(theme.appThemed(), c.active);
        HTHEME button = theme.open(window, L"BUTTON");
        EXPECT_EQ(button != nullptr, c.opens);
        // Without a handle, drawing must fail with E_HANDLE. With one, closing it is enough here,
        // because the log has to stay empty to the end.
        if (button == nullptr)
            EXPECT_EQ(theme.background(button, dc, BP_PUSHBUTTON, PBS_NORMAL, &r, nullptr), E_HANDLE);
        else
            EXPECT_EQ(theme.close(button), S_OK);
    }
    EXPECT_TRUE(platform::ThemeDrawLog().empty()) << "nothing was drawn without an open theme";
}

TEST_F(ThemeTest, ModeChangesReachEveryWindow)
{
    const HWND child = Child(window, {5, 5, 20, 20});
    // Drops the messages from creating the windows, so that the counts below cover the mode
    // changes only.
    log.Clear();
    platform::SetThemeMode(ThemeMode::Off);
    platform::SetThemeMode(ThemeMode::Off); // no change, no message
    // No messages are pumped after the change, so the notice must have been delivered by the time
    // SetThemeMode returns.
    EXPECT_EQ(log.Messages(window, {WM_THEMECHANGED}).size(), 1u);
    EXPECT_EQ(log.Messages(child, {WM_THEMECHANGED}).size(), 1u);
}

TEST_F(ThemeTest, ClassListsOpenTheirFirstKnownClass)
{
    // Names are tried from left to right. The first is unknown and is skipped, toolbar matches
    // despite its lower case, and BUTTON is not reached.
    HTHEME listed = theme.open(window, L"Explorer::Nothing;toolbar;BUTTON");
    ASSERT_NE(listed, nullptr);
    SIZE size{};
    EXPECT_EQ(theme.partSize(listed, dc, TP_BUTTON, 1, nullptr, TS_TRUE, &size), S_OK) << "a toolbar";
    // Part numbers have a meaning only within their class. TP_BUTTON and BP_PUSHBUTTON are both 1,
    // so the check above would pass for a button too. It is the refusal of the check box part that
    // proves a toolbar was opened.
    EXPECT_EQ(theme.partSize(listed, dc, BP_CHECKBOX, 1, nullptr, TS_TRUE, &size), E_INVALIDARG);
    EXPECT_EQ(theme.close(listed), S_OK);
    EXPECT_EQ(theme.close(listed), E_HANDLE) << "closed twice";
    // A list without a known class gives null.
    EXPECT_EQ(theme.open(window, L"EDIT"), nullptr);
}

TEST_F(ThemeTest, EveryThemedDrawIsLoggedAndPainted)
{
    const RECT all{0, 0, 120, 80};
    // A white ground makes pixels that no draw has touched recognisable.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HTHEME button = theme.open(window, L"BUTTON");
    HTHEME toolbar = theme.open(window, L"TOOLBAR");
    HTHEME tooltip = theme.open(window, L"TOOLTIP");
    struct Case {
        HTHEME theme;
        const wchar_t* className;
        int part, state;
        RECT rect;
    };
    // The rectangles do not overlap, so each pixel read below belongs to a single draw.
    const Case cases[] = {
        {button, L"BUTTON", BP_PUSHBUTTON, PBS_NORMAL, {2, 2, 30, 20}},
        {button, L"BUTTON", BP_PUSHBUTTON, PBS_PRESSED, {32, 2, 60, 20}},
        {button, L"BUTTON", BP_CHECKBOX, CBS_CHECKEDNORMAL, {62, 2, 80, 20}},
        {toolbar, L"TOOLBAR", TP_BUTTON, 3, {82, 2, 100, 20}},
        {tooltip, L"TOOLTIP", TTP_BALLOON, 1, {2, 30, 60, 70}},
        {tooltip, L"TOOLTIP", TTP_BALLOONSTEM, 1, {62, 30, 82, 50}},
        {tooltip, L"TOOLTIP", TTP_CLOSE, 2, {84, 30, 98, 44}},
    };
    for (const Case& c : cases)
        ASSERT_EQ(theme.background(c.theme, dc, c.part, c.state, &c.rect, nullptr), S_OK) << c.part;
    const std::vector<platform::ThemeDraw>& drawn = platform::ThemeDrawLog();
    // Fatal, because the loop indexes cases by the length of the log.
    ASSERT_EQ(drawn.size(), std::size(cases));
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].call, "DrawThemeBackground");
        EXPECT_EQ(drawn[i].className, cases[i].className);
        EXPECT_EQ(drawn[i].part, cases[i].part);
        EXPECT_EQ(drawn[i].state, cases[i].state);
        EXPECT_EQ(drawn[i].rect, cases[i].rect);
    }
    // A normal push button: light face, grey frame on its outer pixels; pressed is bluish.
    EXPECT_EQ(platform::PixelAt(window, 16, 11), RGB(225, 225, 225));
    // The rectangle runs from 2 to 30 with its right edge excluded, so the frame is on columns 2
    // and 29, and 30 is still white.
    EXPECT_EQ(platform::PixelAt(window, 2, 11), RGB(173, 173, 173));
    EXPECT_EQ(platform::PixelAt(window, 29, 11), RGB(173, 173, 173));
    EXPECT_EQ(platform::PixelAt(window, 46, 11), RGB(204, 228, 247));
    EXPECT_EQ(platform::PixelAt(window, 30, 11), RGB(255, 255, 255)) << "right edge excluded";
    // A clip rectangle keeps the drawing inside it.
    const RECT wide{0, 72, 120, 80}, clip{0, 72, 10, 80};
    // The button would cover columns 0 to 119, but the clip ends at 10: column 5 gets the face
    // colour and column 50 stays white.
    theme.background(button, dc, BP_PUSHBUTTON, PBS_NORMAL, &wide, &clip);
    EXPECT_EQ(platform::PixelAt(window, 50, 76), RGB(255, 255, 255));
    EXPECT_EQ(platform::PixelAt(window, 5, 76), RGB(225, 225, 225));
    for (HTHEME t : {button, toolbar, tooltip})
        theme.close(t);
}

TEST_F(ThemeTest, TextIsDrawnWholeAndMeasuredInTheDcsFont)
{
    // Switches the font metrics for the whole process, so the last line of the test must switch
    // them back.
    platform::UseFixedMetricFont(true);
    // A negative height asks for the character height itself, here 11 pixels.
    HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Test Fixed");
    HGDIOBJ old = SelectObject(dc, font);
    HTHEME button = theme.open(window, L"BUTTON");
    RECT extent{};
    // Every advance (11 + 1) / 2 = 6, the cell 11 high.
    ASSERT_EQ(theme.textExtent(button, dc, BP_PUSHBUTTON, PBS_NORMAL, L"abc", -1, DT_LEFT, nullptr, &extent), S_OK);
    // Three characters of 6 make 18.
    EXPECT_EQ(extent, (RECT{0, 0, 18, 11}));
    const RECT all{0, 0, 120, 80};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const RECT line{0, 0, 120, 20};
    // Ten characters of 6 fill 60 columns, so text that was cut short would leave the last six
    // without ink.
    ASSERT_EQ(theme.text(button, dc, BP_PUSHBUTTON, PBS_NORMAL, L"mmmmmmmmmm", -1, DT_LEFT | DT_SINGLELINE, 0, &line), S_OK);
    bool inkAtTheEnd = false; // the tenth character covers columns 54 to 59
    for (int x = 54; x < 60; ++x)
        for (int y = 0; y < 11; ++y)
            inkAtTheEnd = inkAtTheEnd || platform::PixelAt(window, x, y) != RGB(255, 255, 255);
    EXPECT_TRUE(inkAtTheEnd);
    // The earlier measuring call left no entry: only drawing is logged.
    ASSERT_EQ(platform::ThemeDrawLog().size(), 1u);
    EXPECT_EQ(platform::ThemeDrawLog()[0].call, "DrawThemeText");
    EXPECT_EQ(GetBkMode(dc), OPAQUE) << "the DC's state comes back";
    theme.close(button);
    // The old font goes back first, since a font should not be deleted while it is selected into a
    // DC.
    SelectObject(dc, old);
    DeleteObject(font);
    platform::UseFixedMetricFont(false);
}

TEST_F(ThemeTest, RegionsFollowThePartsShape)
{
    HTHEME tooltip = theme.open(window, L"TOOLTIP");
    const RECT r{0, 0, 40, 30};
    HRGN balloon = nullptr;
    // The call creates the region and hands it to the caller, who deletes it.
    ASSERT_EQ(theme.region(tooltip, dc, TTP_BALLOON, 1, &r, &balloon), S_OK);
    EXPECT_FALSE(PtInRegion(balloon, 0, 0)) << "a rounded corner";
    EXPECT_TRUE(PtInRegion(balloon, 20, 15));
    DeleteObject(balloon);
    SIZE close{};
    EXPECT_EQ(theme.partSize(tooltip, dc, TTP_CLOSE, 1, nullptr, TS_TRUE, &close), S_OK);
    EXPECT_EQ(close.cx, 14);
    theme.close(tooltip);
}

TEST_F(ThemeTest, ParentBackgroundIsPaintedByTheParent)
{
    // The child covers 40 x 30 pixels, with its corner at (30, 20) of the parent.
    const HWND child = Child(window, {30, 20, 70, 50});
    platform::PumpMessages();
    // The parent fills its columns 40 to 50 blue, in its own coordinates.
    log.On(WM_ERASEBKGND, [this](HWND h, UINT, WPARAM wp, LPARAM) -> LRESULT {
        // The handler sees other windows' messages too. Returning 1 says the background is already
        // erased, so nothing else is painted there.
        if (h != window)
            return 1;
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        const RECT band{40, 0, 50, 80};
        FillRect(reinterpret_cast<HDC>(wp), &band, blue);
        DeleteObject(blue);
        return 1;
    });
    HDC childDc = GetDC(child);
    const RECT all{0, 0, 40, 30};
    FillRect(childDc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Clears the recorded messages only. The handler set above has to stay in force for the call
    // below.
    log.Clear();
    ASSERT_EQ(theme.parentBackground(child, childDc, &all), S_OK);
    // The parent must paint with its origin moved to its own corner: child column 10 is parent
    // column 30 + 10 = 40, and child column 20 is 50, just past the band.
    EXPECT_EQ(platform::PixelAt(child, 10, 5), RGB(0, 0, 255)) << "parent column 40";
    EXPECT_EQ(platform::PixelAt(child, 19, 5), RGB(0, 0, 255));
    EXPECT_EQ(platform::PixelAt(child, 20, 5), RGB(255, 255, 255));
    // Both messages are expected, the erase first and then the client area.
    EXPECT_EQ(log.Messages(window, {WM_ERASEBKGND, WM_PRINTCLIENT}), (std::vector<UINT>{WM_ERASEBKGND, WM_PRINTCLIENT}));
    ReleaseDC(child, childDc);
}

} // namespace
