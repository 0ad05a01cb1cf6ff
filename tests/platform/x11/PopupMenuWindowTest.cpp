// The desktop's own pop-up menu windows, headless: the user's keys and pointer injected while the menu
// waits, and the command each sequence chooses.
#include "platform/x11/PopupMenuWindow.h"

#include "platform/Windows.h"
#include "platform/gdi/Snapshot.h"
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <variant>

namespace {

using testing_support::WindowFixture;

// A key, or the pointer moved to a screen point.
using Step = std::variant<UINT, POINT>;

class PopupMenuWindowTest : public WindowFixture {
protected:
    // The menu at (50, 60): items 20 px high and separators 8 inside a one-pixel border, so the items'
    // screen rows are First 61-80, Grayed 89-108, Second 109-128, Show 129-148 (sharing Second's letter),
    // More 149-168.
    platform::PopupMenuRequest Request(HWND owner) const
    {
        return Request(owner, nullptr);
    }
    // The same, First and Second showing image, Second checked.
    platform::PopupMenuRequest Request(HWND owner, HBITMAP image) const
    {
        platform::PopupMenuRequest request;
        request.owner = owner;
        request.point = POINT{50, 60};
        auto command = [](UINT id, const wchar_t* text, bool grayed = false) {
            platform::PopupMenuItem item;
            item.id = id;
            item.text = text;
            item.grayed = grayed;
            return item;
        };
        platform::PopupMenuItem separator;
        separator.kind = MF_SEPARATOR;
        platform::PopupMenuItem more;
        more.kind = MF_POPUP;
        more.text = L"&More";
        more.items = {command(21, L"&Inner"), command(22, L"In&ner two")};
        request.items = {command(11, L"&First"), separator,           command(12, L"&Grayed", true),
                         command(13, L"&Second"), command(14, L"&Show"), more};
        if (image != nullptr) {
            request.items[0].image = image;
            request.items[3].image = image;
            request.items[3].checked = true;
        }
        return request;
    }

    // Shows the menu and plays the steps, one per round while it waits; the command chosen. A menu still
    // open after the steps is closed with Esc (and the test fails).
    UINT Play(std::deque<Step> steps, const std::function<void()>& whileOpen = {}, HBITMAP image = nullptr)
    {
        const HWND owner = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 400, 300});
        return platform::ShowPopupMenu(Request(owner, image), [&](const std::function<bool()>& done) {
            int idle = 0;
            while (!done()) {
                if (!steps.empty()) {
                    const Step step = steps.front();
                    steps.pop_front();
                    if (const UINT* key = std::get_if<UINT>(&step))
                        platform::PressKey(*key);
                    else
                        platform::MouseMoveTo(std::get<POINT>(step));
                } else if (whileOpen) {
                    whileOpen();
                    platform::PressKey(VK_ESCAPE);
                } else {
                    ADD_FAILURE() << "the menu is still open after the steps";
                    platform::PressKey(VK_ESCAPE);
                }
                platform::PumpMessages();
                if (++idle > 100)
                    break;
            }
        });
    }
};

TEST_F(PopupMenuWindowTest, KeysMoveTheHighlightOpenSubMenusAndChoose)
{
    using platform::MenuExit;
    struct Case {
        const char* name;
        std::deque<Step> steps;
        UINT chosen;
        MenuExit exit = MenuExit::None; // what the menu asks of a menu bar
    };
    const Case cases[] = {
        {"Down from none takes the first item", {UINT{VK_DOWN}, UINT{VK_RETURN}}, 11},
        {"Down skips the separator, Enter on a grayed item does nothing",
         {UINT{VK_DOWN}, UINT{VK_DOWN}, UINT{VK_RETURN}, UINT{VK_DOWN}, UINT{VK_RETURN}}, 13},
        {"Up from none wraps to the last, Right opens it", {UINT{VK_UP}, UINT{VK_RIGHT}, UINT{VK_DOWN}, UINT{VK_RETURN}}, 21},
        {"Left closes the sub-menu only", {UINT{VK_UP}, UINT{VK_RIGHT}, UINT{VK_LEFT}, UINT{VK_UP}, UINT{VK_RETURN}}, 14},
        {"Left in a sub-menu asks nothing of the menu bar",
         {UINT{VK_UP}, UINT{VK_RIGHT}, UINT{VK_LEFT}, UINT{VK_ESCAPE}}, 0},
        {"Left in the menu asks for the menu bar's previous menu", {UINT{VK_DOWN}, UINT{VK_LEFT}}, 0, MenuExit::Left},
        {"Right on a command asks for the menu bar's next menu", {UINT{VK_DOWN}, UINT{VK_RIGHT}}, 0, MenuExit::Right},
        {"Down wraps from the last to the first", {UINT{VK_UP}, UINT{VK_DOWN}, UINT{VK_RETURN}}, 11},
        {"a mnemonic of one item chooses it", {UINT{'F'}}, 11},
        {"a letter two items share selects the first, Enter chooses it", {UINT{'S'}, UINT{VK_RETURN}}, 13},
        {"the letter again selects the next", {UINT{'S'}, UINT{'S'}, UINT{VK_RETURN}}, 14},
        {"and then the first again", {UINT{'S'}, UINT{'S'}, UINT{'S'}, UINT{VK_RETURN}}, 13},
        {"the next after the one highlighted", {UINT{VK_DOWN}, UINT{VK_DOWN}, UINT{'S'}, UINT{VK_RETURN}}, 13},
        {"a grayed item's mnemonic does nothing", {UINT{'G'}, UINT{VK_ESCAPE}}, 0},
        {"a mnemonic opens a sub-menu and one picks in it", {UINT{'M'}, UINT{'N'}}, 22},
        {"Esc chooses nothing", {UINT{VK_ESCAPE}}, 0},
        {"the pointer's item is what Enter chooses", {POINT{100, 118}, UINT{VK_RETURN}}, 13},
        {"a separator under the pointer keeps the highlight", {POINT{100, 70}, POINT{100, 84}, UINT{VK_RETURN}}, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::SetLastMenuExit(MenuExit::None);
        EXPECT_EQ(Play(c.steps), c.chosen);
        EXPECT_EQ(platform::LastMenuExit(), c.exit);
    }
}

// Each item's mnemonic letter is underlined: a row of text pixels one below the baseline under that letter
// only ("&First": under F, not under the rest).
TEST_F(PopupMenuWindowTest, MnemonicLettersAreUnderlined)
{
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SIZE letter{}, word{};
    GetTextExtentPoint32W(screen, L"F", 1, &letter);
    GetTextExtentPoint32W(screen, L"First", 5, &word);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    std::vector<COLORREF> under, after;
    Play({POINT{390, 290}}, [&] {
        const HWND menu = GetCapture();
        ASSERT_NE(menu, nullptr);
        // First's text starts 22 pixels in and is centred on its 20 rows.
        const int row = (20 - metrics.tmHeight) / 2 + metrics.tmAscent + 1;
        for (int x = 22; x < 22 + letter.cx; ++x)
            under.push_back(platform::PixelAt(menu, x, row));
        for (int x = 22 + letter.cx + 1; x < 22 + word.cx; ++x)
            after.push_back(platform::PixelAt(menu, x, row));
    });
    EXPECT_EQ(under, std::vector<COLORREF>(static_cast<std::size_t>(letter.cx), GetSysColor(COLOR_BTNTEXT)));
    EXPECT_EQ(after, std::vector<COLORREF>(after.size(), GetSysColor(COLOR_BTNFACE)));
}

TEST_F(PopupMenuWindowTest, TheHighlightedItemIsDrawnInTheHighlightColours)
{
    COLORREF second = 0, first = 0;
    Play({POINT{100, 118}}, [&] {
        const HWND menu = GetCapture(); // the open menu holds the capture
        ASSERT_NE(menu, nullptr);
        // Client (x, y) of the menu is screen (51 + x, 61 + y); Second's rows are 48-67 of the client.
        second = platform::PixelAt(menu, 4, 50);
        first = platform::PixelAt(menu, 4, 2);
    });
    EXPECT_EQ(second, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(first, GetSysColor(COLOR_BTNFACE));
}

TEST_F(PopupMenuWindowTest, ItemImagesShowInTheIndentBlendedOverTheFace)
{
    // 16 x 16 premultiplied ARGB, top-down: the left half opaque red; the right half's top half blue at
    // alpha 128, its bottom half transparent.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 16;
    info.bmiHeader.biHeight = -16;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP image = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(image, nullptr);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pixels[y * 16 + x] = x < 8 ? 0xFFFF0000u : y < 8 ? 0x80000080u : 0u;

    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Blue 128 at alpha 128 over the face: each channel keeps 127/255 of the face's.
    auto half = [](unsigned channel) { return (channel * 127 + 127) / 255; };
    const COLORREF blended = RGB(half(GetRValue(face)), half(GetGValue(face)), 128 + half(GetBValue(face)));
    struct Point {
        const char* what;
        int x, y; // the menu's client coordinates
        COLORREF colour;
    };
    // The image's top left is client (3, 2) in First (rows 0-19) and (3, 50) in Second (rows 48-67).
    const Point points[] = {
        {"First's image, red part", 3 + 2, 2 + 2, RGB(255, 0, 0)},
        {"First's image, the last red column", 3 + 7, 2 + 15, RGB(255, 0, 0)},
        {"First's image, blended blue", 3 + 12, 2 + 3, blended},
        {"First's image, transparent part", 3 + 12, 2 + 12, face},
        {"left of the image", 2, 2 + 4, face},
        {"right of the image", 3 + 16, 2 + 4, face},
        {"Second's image", 3 + 2, 50 + 2, RGB(255, 0, 0)},
        {"Second is checked: its image is framed", 2, 50 + 8, GetSysColor(COLOR_BTNTEXT)},
        {"the frame's top", 3 + 8, 49, GetSysColor(COLOR_BTNTEXT)},
        {"no check mark beside the image", 3 + 12, 50 + 12, face},
    };
    std::vector<COLORREF> seen;
    // One round with the pointer away from the menu (nothing highlighted) paints it first.
    Play({POINT{390, 290}}, [&] {
        const HWND menu = GetCapture();
        ASSERT_NE(menu, nullptr);
        for (const Point& p : points)
            seen.push_back(platform::PixelAt(menu, p.x, p.y));
    }, image);
    ASSERT_EQ(seen.size(), std::size(points));
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], points[i].colour) << points[i].what;
    DeleteObject(image);
}

} // namespace
