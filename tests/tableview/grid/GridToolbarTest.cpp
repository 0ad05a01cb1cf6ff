// The main grid's show-latest-row toolbar: made only when wanted, placed at the foot of the vertical
// bar and shown with it; its toggle button reaches the grid's owner and shows the mode down or up.
#include "GridTestSupport.h"

#include "controls/UxThemeDLL.h"
#include "platform/gdi/Snapshot.h"
#include "platform/owl/Module.h"
#include "platform/uxtheme/ThemeMode.h"
#include "tableview/grid/SnapGadgetWindowBase.h"
#include "tests/common/RemovedAtEnd.h"

#include <filesystem>

namespace {

using TVF_Grid::SnapGadgetWindowBase;

// Checks the toolbar from outside: where its window sits, whether it is visible, what a click
// reports and which colour the button paints. MakeWanted sets the wish before the windows are
// created, ClickButton clicks the middle of the button, and ClearGlyphPixel samples one pixel, so
// looks can be compared before and after a change. Rectangles are measured in the parent's client
// coordinates. The fixture counts the open themes before a test and again once grid and parent are
// destroyed.
RECT RectIn(HWND child)
{
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A COLORREF holds red in its lowest byte, then green, then blue, so 0, 1 and 2 pick them in that
// order.
int Channel(COLORREF c, int which) { return static_cast<int>((c >> (8 * which)) & 0xFF); }

class GridToolbarTest : public gridtest::GridFixture {
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        platform::SetThemeMode(platform::ThemeMode::On);
        themes_ = platform::LiveThemeCount();
    }
    void TearDown() override
    {
        // Not left to the base class, because the theme count below is compared before the base
        // TearDown runs.
        grid.reset();
        parent.reset();
        // The factory is set on the class and not on one grid, so a replacement would otherwise
        // reach later tests.
        if (previous_)
            TVF_Grid::GridControl::SetToolbarFactory(*previous_);
        EXPECT_EQ(platform::LiveThemeCount(), themes_) << "a theme was left open";
        // The picture test ends with themes off, so the mode is put back for whatever runs next.
        platform::SetThemeMode(platform::ThemeMode::On);
        GridFixture::TearDown();
    }
    // 100 rows and 400 pixels of columns in 400 x 300: both bars (17 pixels), titles 16 high.
    void MakeWanted(bool wanted, int rows = 100)
    {
        Make({.rows = rows, .widths = {80, 80, 80, 80, 80}}, [&] { grid->toolbarWanted = wanted; });
    }
    SnapGadgetWindowBase* Toolbar() const { return TVF_Grid::SnapToolbarOf(*grid); }
    // A point of the button in the toolbar's client coordinates.
    POINT ButtonPoint(int x, int y) const
    {
        const owl::TRect& b = Toolbar()->Button()->GetBounds();
        return POINT{b.left + x, b.top + y};
    }
    void ClickButton()
    {
        const owl::TRect& b = Toolbar()->Button()->GetBounds();
        platform::Click(At(Toolbar()->GetHandle(), (b.left + b.right) / 2, (b.top + b.bottom) / 2));
        // Handles what the click has queued, so the mode and the look are settled before the test
        // checks them.
        Pump();
    }
    // A clear pixel of the glyph (11, 4), inside the pressed tint's inset: image at (4, 6) in the button
    // (borders 3, margins left 1 and top 3).
    COLORREF ClearGlyphPixel()
    {
        // Marks the window dirty and paints it at once, so the sampled pixel shows the button's
        // present state and not an earlier paint.
        InvalidateRect(Toolbar()->GetHandle(), nullptr, TRUE);
        UpdateWindow(Toolbar()->GetHandle());
        const POINT p = ButtonPoint(4 + 11, 6 + 4);
        return platform::PixelAt(Toolbar()->GetHandle(), p.x, p.y);
    }
    void UseFactory(TVF_Grid::GridControl::ToolbarFactory factory)
    {
        // Keeps the earlier factory for TearDown. Call this once per test: a second call would
        // store the first replacement instead.
        previous_ = TVF_Grid::GridControl::SetToolbarFactory(std::move(factory));
    }

    std::optional<TVF_Grid::GridControl::ToolbarFactory> previous_;
    std::size_t themes_ = 0;
};

TEST_F(GridToolbarTest, OnlyAWantedToolbarShortensTheVerticalBar)
{
    MakeWanted(false);
    EXPECT_EQ(grid->Toolbar(), nullptr);
    // e = 300 - (16 + 17 + 1) = 266; the bar is e + 2 high.
    EXPECT_EQ(RectIn(grid->VBar().GetHandle()), (RECT{383, 17, 400, 17 + 268}));

    MakeWanted(true);
    ASSERT_NE(Toolbar(), nullptr);
    EXPECT_TRUE(Toolbar()->IsSetUp());
    // The button: 16 + borders 3 + 3 + margins 3 + 4 = 29 high. x = 400 - 17 - 1, y = 16 + 266 - 29 + 2.
    EXPECT_EQ(RectIn(Toolbar()->GetHandle()), (RECT{382, 255, 382 + 17, 255 + 29}));
    // The bar gives up exactly the button's height: 268 - 29 = 239. Its end at 17 + 239 = 256 lies
    // one pixel below the toolbar's top at 255.
    EXPECT_EQ(RectIn(grid->VBar().GetHandle()), (RECT{383, 17, 400, 17 + 239}));
    EXPECT_EQ(Toolbar()->Button()->GetBounds().Height(), 29);
    // This makes 24, more than the 17 pixels of the toolbar window around it.
    EXPECT_EQ(Toolbar()->Button()->GetBounds().Width(), 16 + 3 + 3 + 1 + 1);
    EXPECT_EQ(std::wstring(Toolbar()->GetClassName()), L"UxGadgetWindow");
    // The mask leaves two bits, so one comparison checks that the window is a child and that it
    // has no border.
    EXPECT_EQ(GetWindowLongW(Toolbar()->GetHandle(), GWL_STYLE) & (WS_CHILD | WS_BORDER), WS_CHILD);
}

TEST_F(GridToolbarTest, HidesAndShowsWithTheVerticalBar)
{
    MakeWanted(true, 3);
    ASSERT_NE(Toolbar(), nullptr);
    EXPECT_FALSE(IsWindowVisible(grid->VBar().GetHandle()));
    EXPECT_FALSE(IsWindowVisible(Toolbar()->GetHandle()));
    // The number is one past the last row: 101 means 100 rows, which need the bar, and the later 3
    // means two rows, which do not.
    grid->SetRowCount(101, 1);
    EXPECT_TRUE(IsWindowVisible(grid->VBar().GetHandle()));
    EXPECT_TRUE(IsWindowVisible(Toolbar()->GetHandle()));
    grid->SetRowCount(3, 1);
    EXPECT_FALSE(IsWindowVisible(Toolbar()->GetHandle()));
}

TEST_F(GridToolbarTest, ClickTogglesTheModeAndTheButtonLook)
{
    MakeWanted(true);
    ASSERT_NE(Toolbar()->Button()->Image(KVTControls::UxSizableButtonGadget::NormalImage), nullptr);
    EXPECT_EQ(Toolbar()->Button()->ImageSize().cx, 16);
    const COLORREF up = ClearGlyphPixel();
    EXPECT_EQ(up, RGB(225, 225, 225)) << "the normal themed face";

    ClickButton();
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"latest 8 -1"}));
    EXPECT_TRUE(grid->showLatestRow);
    EXPECT_EQ(Toolbar()->Button()->GetButtonState(), owl::TButtonGadget::Down);
    // The pressed face (204, 228, 247) under the tint: p - p * 20 / 255 + (0, 126, 210) * 20 / 255.
    const COLORREF down = ClearGlyphPixel();
    // Red is 204 - 16 + 0 = 188, green 228 - 17.9 + 9.9 = 220 and blue 247 - 19.4 + 16.5 = 244,
    // within 1 for rounding.
    EXPECT_NEAR(Channel(down, 0), 188, 1);
    EXPECT_NEAR(Channel(down, 1), 220, 1);
    EXPECT_NEAR(Channel(down, 2), 244, 1);

    ClickButton();
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"latest 8 -1", "latest 8 0"}));
    EXPECT_FALSE(grid->showLatestRow);
    EXPECT_EQ(ClearGlyphPixel(), up);
}

TEST_F(GridToolbarTest, ButtonIsEnabledByItsToolbarAndShowsNoText)
{
    MakeWanted(true);
    KVTControls::UxCustomButtonGadget& button = *Toolbar()->Button();
    button.SetEnabled(false);
    button.CommandEnable();
    EXPECT_TRUE(button.GetEnabled());
    EXPECT_EQ(button.GetText(), L"") << "an image-only button keeps no text";
}

TEST_F(GridToolbarTest, SettingTheModeFromOutsideShowsTheButtonDown)
{
    MakeWanted(true);
    const COLORREF up = ClearGlyphPixel();
    Toolbar()->SetButtonDown(true);
    EXPECT_EQ(Toolbar()->Button()->GetButtonState(), owl::TButtonGadget::Down);
    EXPECT_NE(ClearGlyphPixel(), up);
    EXPECT_TRUE(handler.calls.empty()) << "the owner set it: nothing is reported back";
    Toolbar()->SetButtonDown(false);
    EXPECT_EQ(ClearGlyphPixel(), up);
}

TEST_F(GridToolbarTest, MissingImageLeavesTheToggleWorking)
{
    // A module without resources: the theme library.
    owl::TModule empty{L"NoImages", KVTLinkingUtils::UxThemeDLL::Instance().Module()};
    ASSERT_NE(empty.GetHandle(), nullptr);
    // Hands the toolbar the module without images. It must be set before MakeWanted, which creates
    // the toolbar.
    UseFactory([&empty](TVF_Grid::GridControl& owner) { return new SnapGadgetWindowBase(owner, &empty); });
    MakeWanted(true);
    ASSERT_NE(Toolbar(), nullptr);
    EXPECT_EQ(Toolbar()->Button()->Image(KVTControls::UxSizableButtonGadget::NormalImage), nullptr);
    EXPECT_EQ(Toolbar()->LoadToolbarImage(SnapGadgetWindowBase::ImageId), nullptr);
    ClickButton();
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"latest 8 -1"}));
    EXPECT_EQ(Toolbar()->Button()->GetButtonState(), owl::TButtonGadget::Down);
    // The toolbar was given a pointer to the local module, so the grid is destroyed here, before
    // that module goes out of scope, and not in TearDown.
    grid.reset();
}

TEST_F(GridToolbarTest, PicturesWithThemesOnAndOff)
{
    for (const auto& [mode, name] : {std::pair{platform::ThemeMode::On, "grid-toolbar-themed.png"},
                                     std::pair{platform::ThemeMode::Off, "grid-toolbar-classic.png"}}) {
        platform::SetThemeMode(mode);
        // The grid is built anew after the mode is set, so one click puts the new button down in
        // both rounds.
        MakeWanted(true);
        ClickButton();
        const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
        const testfiles::RemovedAtEnd removed(path);
        EXPECT_TRUE(platform::SaveWindowPng(grid->GetHandle(), path.string()));
        EXPECT_EQ(Toolbar()->Button()->Theme() != nullptr, mode == platform::ThemeMode::On);
        // Even with the button down, the classic look shows the plain face here, without the tint
        // of the themed one.
        if (mode == platform::ThemeMode::Off) {
            // The classic face at the clear pixel, with the glyph drawn over it elsewhere.
            EXPECT_EQ(ClearGlyphPixel(), GetSysColor(COLOR_BTNFACE));
        }
    }
}

} // namespace
