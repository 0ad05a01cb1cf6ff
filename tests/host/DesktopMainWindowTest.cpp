// The desktop dress of the main window, headless: the menu tree read from the menu model's text, the menu
// bar's pop-ups (answered by the pop-up menu responder), the bars' layout and the close box.
#include "host/app/DesktopMainWindow.h"

#include "platform/Windows.h"
#include "platform/gdi/Snapshot.h"
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using testing_support::WindowFixture;

// Indentation gives the level: Plots sits under Cardivue and Trend under Plots. The group line
// makes no menu, so two menus come out. The rest covers what the parser has to drop or split off:
// a placement after "^", descriptions in brackets with and without an image, and a "-" for a
// separator.
constexpr const wchar_t* kMenuText = L"group \"Analysis\" id \"EXT\" order 3\n"
                                     L"Cardivue ^EXTENSION [0, strings 0, flags 0]\n"
                                     L"  A&nalyze Channel [1, strings 110, image 7, flags 0]\n"
                                     L"  -\n"
                                     L"  Analysis &Plots\n"
                                     L"    &Trend [5, strings 150, flags 2]\n"
                                     L"&Help\n"
                                     L"  &About [9, strings 190, flags 0]\n";

TEST(ParseMenuText, BuildsTheTreeWithPathsWithoutPlacementsOrDescriptions)
{
    const std::vector<DesktopMenu> menus = ParseMenuText(kMenuText);
    ASSERT_EQ(menus.size(), 2u);
    const DesktopMenu& cardivue = menus[0];
    EXPECT_EQ(cardivue.text, L"Cardivue");
    ASSERT_EQ(cardivue.items.size(), 3u);
    // The last member is the number of direct children, so Plots expects 1 for Trend and plain
    // commands expect 0.
    struct Expected {
        std::wstring text;
        std::wstring path;
        bool separator;
        std::size_t items;
    };
    const Expected expected[] = {
        {L"A&nalyze Channel", L"Cardivue|A&nalyze Channel", false, 0},
        {L"", L"", true, 0},
        {L"Analysis &Plots", L"Cardivue|Analysis &Plots", false, 1},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cardivue.items[i].text, expected[i].text);
        EXPECT_EQ(cardivue.items[i].separator, expected[i].separator);
        // A separator has no command to run, so its path is left out of the comparison.
        if (!expected[i].separator) {
            EXPECT_EQ(cardivue.items[i].path, expected[i].path);
        }
        EXPECT_EQ(cardivue.items[i].items.size(), expected[i].items);
    }
    // The path joins the texts of all levels with "|" and keeps their ampersands. This exact
    // string is what the run and state callbacks receive, so they must compare against it with the
    // "&" in place.
    EXPECT_EQ(cardivue.items[2].items[0].path, L"Cardivue|Analysis &Plots|&Trend");
    EXPECT_EQ(cardivue.items[0].image, 7u) << "the description's image";
    EXPECT_EQ(cardivue.items[2].items[0].image, 0u) << "a description without one";
    EXPECT_EQ(menus[1].items.at(0).path, L"&Help|&About");
}

class DesktopMainWindowTest : public WindowFixture {};

TEST_F(DesktopMainWindowTest, MenuBarItemTracksItsPopupAndRunsTheChosenPath)
{
    const HWND main = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 50, 700, 450});
    std::vector<std::wstring> ran;
    DesktopMainWindow desktop(main, ParseMenuText(kMenuText), [&](const std::wstring& path) { ran.push_back(path); });
    std::vector<platform::PopupMenuRequest> requests;
    // The responder stands in for the user: it gets each pop-up as a request and returns the id of
    // the chosen item, or 0 for none. No real menu loop has to be driven. Trend is found although
    // it lies one level down and its text has an ampersand.
    platform::ScopedPopupMenuResponder responder([&](const platform::PopupMenuRequest& request) {
        requests.push_back(request);
        return platform::FindMenuItemByText(request, L"Trend");
    });
    // The first item of the bar ("Cardivue") begins at the client area's left edge.
    RECT client{};
    GetClientRect(main, &client);
    POINT origin{0, 0};
    ClientToScreen(main, &origin);
    // Clicks take screen coordinates, hence the conversion of the client origin. Five pixels in
    // and halfway down the bar is inside the first item, and the pop-up is then expected at that
    // item's lower left corner.
    platform::Click(POINT{origin.x + 5, origin.y + DesktopMainWindow::kMenuBarHeight / 2});
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].point.x, origin.x);
    EXPECT_EQ(requests[0].point.y, origin.y + DesktopMainWindow::kMenuBarHeight);
    ASSERT_EQ(requests[0].items.size(), 3u);
    EXPECT_EQ(requests[0].items[1].kind, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(requests[0].items[2].kind, static_cast<UINT>(MF_POPUP));
    EXPECT_EQ(ran, std::vector<std::wstring>{L"Cardivue|Analysis &Plots|&Trend"});

    // Nothing chosen: nothing runs.
    platform::ScopedPopupMenuResponder none([](const platform::PopupMenuRequest&) { return 0u; });
    platform::Click(POINT{origin.x + 5, origin.y + 5});
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(DesktopMainWindowTest, BarsFollowTheSizeAndTheCloseBoxOnlyAsks)
{
    // A pop-up style window has no frame, so its client area is the whole window. At position 0, 0
    // the screen and client coordinates are then the same, which the rectangles below rely on.
    const HWND main = Create(WS_POPUP | WS_VISIBLE, {0, 0, 500, 300});
    DesktopMainWindow desktop(main, ParseMenuText(kMenuText), {});
    // The menu bar takes 22 pixels at the top and the status bar 20 at the bottom: 300 - 20 = 280
    // here, and 480 - 20 = 460 after the resize.
    EXPECT_EQ(desktop.WorkArea(), (RECT{0, 22, 500, 280}));
    SetWindowPos(main, nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(desktop.WorkArea(), (RECT{0, 22, 640, 460}));
    RECT bar{};
    GetWindowRect(desktop.MenuBar(), &bar);
    EXPECT_EQ(bar, (RECT{0, 0, 640, 22}));
    platform::PumpMessages(); // paints
    EXPECT_EQ(platform::PixelAt(main, 320, 470), GetSysColor(COLOR_BTNFACE)); // the status bar's face

    EXPECT_FALSE(desktop.CloseAsked());
    // The default handling of WM_CLOSE destroys the window. The dress must keep the message from
    // getting that far and only remember that it came.
    SendMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(desktop.CloseAsked());
    EXPECT_TRUE(IsWindow(main));
}

TEST_F(DesktopMainWindowTest, ItemsShowTheModulesImagesPremultiplied)
{
    // The images of tests/data/MenuImages.rc: 62030 16 x 16, 62031 4 x 2 with column 3 at alpha 128,
    // 62032 no PNG, 62039 none at all.
    const wchar_t* text = L"Cardivue [0, strings 0, flags 0]\n"
                          L"  A&nalyze Channel [1, strings 110, image 62030, flags 0]\n"
                          L"  Analysis &Plots [2, strings 120, image 62031, flags 2]\n"
                          L"    &Trend [5, strings 150, image 62032, flags 0]\n"
                          L"  &Settings [6, strings 160, image 62039, flags 0]\n"
                          L"  &Other [7, strings 170, image 62030, flags 0]\n";
    const HWND main = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 50, 700, 450});
    // The run handler is empty, which is fine as the responder below never chooses an item.
    DesktopMainWindow desktop(main, ParseMenuText(text), {});
    desktop.SetImages(platform::ThisModuleHandle());
    std::vector<platform::PopupMenuRequest> requests;
    platform::ScopedPopupMenuResponder responder([&](const platform::PopupMenuRequest& request) {
        requests.push_back(request);
        return 0u;
    });
    POINT origin{0, 0};
    ClientToScreen(main, &origin);
    platform::Click(POINT{origin.x + 5, origin.y + DesktopMainWindow::kMenuBarHeight / 2});
    ASSERT_EQ(requests.size(), 1u);
    const auto& items = requests[0].items;
    ASSERT_EQ(items.size(), 4u);
    // Images are checked by where they sit in the text: Settings is item 2, Trend the child of
    // item 1, and Other is item 3 with the same image number as item 0. An image that can't be
    // loaded leaves the item without a bitmap, and the item is still shown.
    EXPECT_EQ(items[2].image, nullptr) << "no such resource";
    EXPECT_EQ(items[1].items.at(0).image, nullptr) << "a resource that is no PNG";
    EXPECT_EQ(items[3].image, items[0].image) << "one bitmap per image";

    // The pixel (x, y) of an item's image: 0xAARRGGBB, premultiplied.
    auto pixel = [](HBITMAP image, int x, int y) -> std::uint32_t {
        DIBSECTION ds{};
        // GetObject fills a whole DIBSECTION only for a DIB section; for other bitmaps it returns
        // a smaller size. The value returned then matches no row's expected colour, so a missing
        // or wrong bitmap fails the comparison without its bits being read.
        if (image == nullptr || GetObjectW(image, sizeof ds, &ds) != static_cast<int>(sizeof ds))
            return 0xDEADBEEFu;
        // A positive height means the rows are stored from the bottom up, so in a 16-row image the
        // top row y = 0 is stored row 15.
        const int row = ds.dsBmih.biHeight > 0 ? ds.dsBm.bmHeight - 1 - y : y;
        // The stride is in bytes and the pointer steps by 4-byte pixels: a 16-pixel row of 64
        // bytes moves the index by 16.
        return static_cast<const std::uint32_t*>(ds.dsBm.bmBits)[row * ds.dsBm.bmWidthBytes / 4 + x];
    };
    struct Case {
        const char* what;
        HBITMAP image;
        int x, y;
        std::uint32_t argb;
    };
    // The half-transparent pixel is the row that proves the premultiplying: without it the red
    // would stay at FF and the pixel would read 0x80FF0000. For the opaque rows both forms are the
    // same.
    const Case cases[] = {
        {"a transparent top row", items[0].image, 3, 1, 0x00000000},
        {"grey", items[0].image, 2, 5, 0xFF808080},
        {"blue", items[0].image, 12, 8, 0xFF0000FF},
        {"white", items[0].image, 15, 15, 0xFFFFFFFF},
        {"the pop-up's light grey", items[1].image, 0, 1, 0xFFC0C0C0},
        {"red at alpha 128: 255 * 128 / 255", items[1].image, 3, 0, 0x80800000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixel(c.image, c.x, c.y), c.argb) << c.what;
    BITMAP bm{};
    ASSERT_NE(GetObjectW(items[0].image, sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmWidth, 16);
    EXPECT_EQ(bm.bmBitsPixel, 32);
}

TEST_F(DesktopMainWindowTest, CommandsShowWhatTheirStateSays)
{
    const HWND main = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 50, 700, 450});
    std::vector<std::wstring> asked;
    // Each path is noted before anything is decided, so asked shows which commands were queried
    // and in what order, the one that throws included. An empty state means an ordinary, enabled
    // item.
    auto state = [&](const std::wstring& path) -> MenuItemState {
        asked.push_back(path);
        if (path == L"Cardivue|A&nalyze Channel")
            return {false, true, L""};
        // The exception must stay within the dress: the pop-up still has to open, and the other
        // items keep their own states.
        if (path == L"Cardivue|Analysis &Plots|&Trend")
            throw std::runtime_error("its update failed");
        return {};
    };
    DesktopMainWindow desktop(main, ParseMenuText(kMenuText), {}, state);
    std::vector<platform::PopupMenuRequest> requests;
    platform::ScopedPopupMenuResponder responder([&](const platform::PopupMenuRequest& request) {
        requests.push_back(request);
        return 0u;
    });
    EXPECT_FALSE(desktop.OpenMenuByMnemonic(L'C')); // "Cardivue" has no "&": its first letter is not taken
    ASSERT_EQ(requests.size(), 0u) << "a menu without a mnemonic opened";
    ASSERT_TRUE(desktop.OpenMenuByMnemonic(L'h')); // "&Help", case ignored
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].items.at(0).text, L"&About");
    EXPECT_FALSE(requests[0].items.at(0).grayed);

    // The Cardivue menu through its bar item: the states are asked each time it opens.
    POINT origin{0, 0};
    ClientToScreen(main, &origin);
    platform::Click(POINT{origin.x + 5, origin.y + DesktopMainWindow::kMenuBarHeight / 2});
    ASSERT_EQ(requests.size(), 2u);
    const platform::PopupMenuItem& analyse = requests[1].items.at(0);
    EXPECT_TRUE(analyse.grayed);
    EXPECT_TRUE(analyse.checked);
    // A command whose state cannot be read is grayed.
    EXPECT_TRUE(requests[1].items.at(2).items.at(0).grayed);
    // Help was asked when it opened. Opening Cardivue then asked for its commands from the top
    // down, Trend in the submenu included. The separator and the submenu's heading are not
    // commands and are not asked, and the mnemonic that matched no menu asked nothing.
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"&Help|&About", L"Cardivue|A&nalyze Channel",
                                                L"Cardivue|Analysis &Plots|&Trend"}));
}

TEST_F(DesktopMainWindowTest, AltMnemonicsAndCtrlChordsComeFromTheProgramsWindowsOnly)
{
    const HWND main = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 50, 700, 450});
    const HWND child = Create(WS_CHILD | WS_VISIBLE, {10, 40, 200, 200}, main);
    const HWND other = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {800, 50, 1000, 250}); // a dialog's place
    std::vector<std::pair<UINT, HWND>> chords;
    // Returns whether the chord was taken. Only 'C' is, but 'Q' has to be offered as well, so both
    // appear in chords.
    DesktopMainWindow desktop(main, ParseMenuText(kMenuText), {}, {}, [&](UINT key, HWND window) {
        chords.emplace_back(key, window);
        return key == 'C';
    });
    int opened = 0;
    platform::ScopedPopupMenuResponder responder([&](const platform::PopupMenuRequest&) {
        ++opened;
        return 0u;
    });
    // The modifier is let go again within the chord, so that it can't still count as held when the
    // plain 'C' is pressed later.
    auto chord = [](UINT modifier, UINT key) {
        platform::KeyDown(modifier);
        platform::PressKey(key);
        platform::KeyUp(modifier);
        platform::PumpMessages();
    };
    // The focus is in a child, not in the main window itself, so the keys have to be caught on
    // their way to another window of the program.
    SetFocus(child);
    chord(VK_MENU, 'H');
    EXPECT_EQ(opened, 1);
    chord(VK_CONTROL, 'C');
    chord(VK_CONTROL, 'Q');
    platform::PressKey('C'); // no Ctrl: typing
    platform::PumpMessages();
    // This window is top-level and does not belong to the main window. The same two chords must
    // now leave both the pop-up count and the list of chords as they were.
    SetFocus(other);
    chord(VK_MENU, 'H');
    chord(VK_CONTROL, 'C');
    EXPECT_EQ(opened, 1);
    // The handler is given the window that had the focus, so it can act on that one and not on the
    // main window.
    EXPECT_EQ(chords, (std::vector<std::pair<UINT, HWND>>{{'C', child}, {'Q', child}}));
}

TEST_F(DesktopMainWindowTest, TheStatusButtonSitsAtTheRightAndRunsItsHandler)
{
    const HWND main = Create(WS_POPUP | WS_VISIBLE, {0, 0, 500, 300});
    DesktopMainWindow desktop(main, ParseMenuText(kMenuText), {});
    int clicks = 0;
    const HWND button = desktop.SetStatusButton(L"Sample", [&] { ++clicks; });
    RECT r{};
    GetWindowRect(button, &r);
    // The button is 80 pixels wide and as high as the status bar: 500 - 80 = 420 and 300 - 20 =
    // 280. The clicks at 460, 290 hit its middle.
    EXPECT_EQ(r, (RECT{420, 280, 500, 300}));
    platform::Click(POINT{460, 290});
    platform::PumpMessages();
    EXPECT_EQ(clicks, 1);
    // A second call relabels the one button and replaces its handler.
    EXPECT_EQ(desktop.SetStatusButton(L"Stop", [&] { clicks += 10; }), button);
    wchar_t text[16] = {};
    GetWindowTextW(button, text, 16);
    EXPECT_STREQ(text, L"Stop");
    platform::Click(POINT{460, 290});
    platform::PumpMessages();
    // 1 from the first handler and 10 from the second. The old handler alone would have given 2,
    // and both together 12.
    EXPECT_EQ(clicks, 11);
}

// Each document dresses the main window anew (File|Open): the title names the document before the program's
// name only, and the dress takes its status button with it. The work window has the focus whenever the main
// window gets it.
TEST_F(DesktopMainWindowTest, EachDressNamesItsDocumentLeavesNoButtonAndGivesTheWorkWindowTheFocus)
{
    const HWND main = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 500, 300});
    SetWindowTextW(main, L"Wavemill");
    auto text = [](HWND window) {
        wchar_t title[64] = {};
        GetWindowTextW(window, title, 64);
        return std::wstring(title);
    };
    // The dress is made and destroyed once per round on the same main window. In the second round
    // the title must be "101 - Wavemill", without the 100 of the round before, and coming back to
    // "100" shows that nothing was kept.
    for (const wchar_t* name : {L"100", L"101", L"100"}) {
        DesktopMainWindow desktop(main, ParseMenuText(kMenuText), {});
        desktop.SetDocument(name, L"file");
        EXPECT_EQ(text(main), std::wstring(name) + L" - Wavemill");
        const HWND button = desktop.SetStatusButton(L"Sample", [] {});
        // The test creates this child itself, so the test must also destroy it. Left alive, it
        // would turn up in the search for leftover windows after the loop.
        const HWND work = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, main, nullptr,
                                          nullptr, nullptr);
        SetFocus(main);
        // The main window already has the focus here, so setting the work window has to move the
        // focus at once and not wait for the next change.
        desktop.SetWorkWindow(work);
        EXPECT_EQ(GetFocus(), work) << "the work window set";
        // Taking the focus away first makes the SetFocus on the main window a real change, which
        // is what the dress must react to by passing it on.
        SetFocus(nullptr);
        SetActiveWindow(main);
        SetFocus(main);
        EXPECT_EQ(GetFocus(), work) << "the main window given the focus";
        platform::PumpMessages();
        int buttons = 0;
        // Walks the direct children of the main window. A button left from an earlier round has
        // another handle but the same text, so it would bring the count to 2.
        for (HWND child = GetWindow(main, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
            buttons += child == button || text(child) == L"Sample";
        EXPECT_EQ(buttons, 1) << name;
        DestroyWindow(work);
    }
    // By now the last dress is gone and must have put the title back to what it was before the
    // first one.
    EXPECT_EQ(text(main), L"Wavemill");
    EXPECT_EQ(GetWindow(main, GW_CHILD), nullptr) << "the dress left a window behind";
}

} // namespace
