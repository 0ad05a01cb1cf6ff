// The balloon help window on the 1920 x 1040 work area: quadrants, size and placement, its region, the
// closing events, the fades and the classic drawing when the theme cannot be used.
#include "ControlsHost.h"

#include "../common/MessageLog.h"
#include "controls/BalloonHelp.h"
#include "platform/Windows.h"
#include "platform/gdi/Snapshot.h"
#include "platform/gdi/Text.h"
#include "platform/uxtheme/ThemeMode.h"
#include "platform/win32/Input.h"
#include "tests/common/RemovedAtEnd.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using KVTControls::CBalloonHelp;

// SetUp puts the pointer, the font metrics, the theme mode and the tooltip effects into a known
// state. Open then leaves the handles of the latest anchor and balloon in the members, where Rect
// and the tests read them. A test closes one balloon before it opens the next, because Open
// overwrites both handles.
class BalloonFixture : public testing_support::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        platform::ResetInputState();
        platform::UseFixedMetricFont(true);
        platform::SetThemeMode(platform::ThemeMode::On);
        platform::SetTooltipEffects(false, false);
        // The pointer rests where Open puts the backdrop, and the mouse tests count their offsets
        // from this point.
        platform::MouseMoveTo(POINT{1000, 500});
    }
    void TearDown() override
    {
        // A closing balloon goes through a posted WM_CLOSE, so the queue is emptied while the
        // test's settings and the base fixture still stand.
        platform::PumpMessages();
        platform::SetTooltipEffects(false, false);
        platform::SetThemeMode(platform::ThemeMode::On);
        platform::UseFixedMetricFont(false);
        platform::ResetInputState();
        WindowFixture::TearDown();
    }
    // A 2 x 2 anchor window centred on point; a balloon made over it deletes itself when closed. A window
    // under the pointer at (1000, 500) receives the mouse input the hooks watch.
    CBalloonHelp* Open(POINT at, const wchar_t* content = L"Some help", const wchar_t* title = L"Title")
    {
        // One backdrop serves all the balloons of a test; the anchor below is new on each call.
        if (backdrop == nullptr)
            backdrop = Popup(RECT{900, 400, 1100, 600});
        // For (300, 200) this gives 299..301 by 199..201, whose middle is the point itself.
        anchor = Popup(RECT{at.x - 1, at.y - 1, at.x + 1, at.y + 1});
        // Nothing here deletes the object. The returned pointer is dead once the window is
        // destroyed, so tests finish with the window handle.
        auto* balloon = new CBalloonHelp;
        // EXPECT rather than ASSERT: the ASSERT macros return without a value, which a function
        // with a result cannot do.
        EXPECT_TRUE(balloon->Create(content, anchor, title));
        window = balloon->GetHandle();
        return balloon;
    }
    RECT Rect() const
    {
        // Screen coordinates, asked for anew on each call so that a move of the balloon is seen.
        RECT r{};
        GetWindowRect(window, &r);
        return r;
    }
    // The fixed-metric default GUI font: cell height and advance.
    static SIZE Cell()
    {
        LOGFONTW font{};
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
        // LOGFONT gives a character height as a negative number, so the sign is dropped. A height
        // of -11 would give a cell 6 wide, (11 + 1) / 2, and 11 high.
        const int h = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
        return SIZE{(h + 1) / 2, h};
    }

    HWND backdrop = nullptr;
    HWND anchor = nullptr;
    HWND window = nullptr;
};

// The four anchors lie in the four quarters of the work area, whose middle is (960, 520).
// Quadrants count from 0 at the top right, through the top left and bottom left, to 3 at the
// bottom right. In the lower half the balloon stands above its anchor, in the upper half it hangs
// below.
TEST_F(BalloonFixture, QuadrantsPlaceTheBalloonAndItsTail)
{
    struct Case {
        POINT anchor;
        int quadrant;
        bool above;
        bool right;
    };
    const Case cases[] = {
        {{1500, 200}, 0, false, true},
        {{300, 200}, 1, false, false},
        {{300, 800}, 2, true, false},
        {{1500, 800}, 3, true, true},
    };
    const SIZE cell = Cell();
    // Header: 8 + "Title" (5 cells); content "Some help" (9 cells); 16 wide of margins; 44 high of margins
    // and tail.
    const int w = 9 * cell.cx + 16;
    // With a cell of 6 x 11 the text takes 54 and the header 8 + 30 = 38, so the text sets the
    // width, 54 + 16 = 70, and the height is 11 + 11 + 44 = 66.
    const int h = cell.cy + cell.cy + 44;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quadrant);
        CBalloonHelp* balloon = Open(c.anchor);
        EXPECT_EQ(balloon->Quadrant(), c.quadrant);
        const RECT r = Rect();
        EXPECT_EQ(r.right - r.left, w);
        EXPECT_EQ(r.bottom - r.top, h);
        EXPECT_EQ(c.above ? r.bottom : r.top, c.anchor.y) << "the tail's tip ends at the anchor";
        // The tail's points are relative to the window: tail[0] is the tip, tail[1] a point where
        // it leaves the body. Adding r.left makes the tip comparable with the anchor on the
        // screen.
        const POINT* tail = balloon->Tail();
        EXPECT_EQ(r.left + tail[0].x, c.anchor.x);
        // The body's edge lies 20 pixels in from the side the tail points to, so the tail takes 20
        // of the window's height.
        EXPECT_EQ(tail[1].y, c.above ? h - 20 : 20) << "the tail leaves the nearer edge";
        EXPECT_EQ(tail[1].x > w / 2, c.right) << "in the quarter on the anchor's side";
        EXPECT_TRUE(IsWindowVisible(window));
        DestroyWindow(window);
    }
}

// The anchor is 5 pixels from the right edge and 10 from the bottom. The body has to shift to fit,
// while the tip must keep its x of 1915.
TEST_F(BalloonFixture, StaysInsideTheWorkAreaWithTheTipOnTheAnchor)
{
    CBalloonHelp* balloon = Open(POINT{1915, 1030}, L"A longer text that needs room");
    const RECT r = Rect();
    EXPECT_LE(r.right, 1920);
    EXPECT_LE(r.bottom, 1040);
    EXPECT_EQ(r.left + balloon->Tail()[0].x, 1915);
    // The shape: the rounded corner is cut away, the tail's tip and the body's middle are the balloon's.
    EXPECT_NE(WindowFromPoint(POINT{r.left, r.top}), window);
    // The anchor is in the lower half, so the body is at the top of the window and the tail at the
    // bottom; 20 pixels down is inside the body.
    EXPECT_EQ(WindowFromPoint(POINT{(r.left + r.right) / 2, r.top + 20}), window);
    DestroyWindow(window);
}

// The tolerance is 3 pixels, taken for each axis by itself: (3, 3) stays open although its
// diagonal is about 4.2, and 4 on one axis closes.
TEST_F(BalloonFixture, MouseMovesBeyondTheToleranceOnEitherAxisClose)
{
    struct Case {
        POINT by;
        bool closes;
    };
    const Case cases[] = {{{4, 0}, true}, {{0, -4}, true}, {{3, 0}, false}, {{3, 3}, false}};
    for (const Case& c : cases) {
        // Gives the four cases different numbers: 40, -4, 30 and 33.
        SCOPED_TRACE(c.by.x * 10 + c.by.y);
        // The round before left the pointer displaced, and the offsets count from here.
        platform::MouseMoveTo(POINT{1000, 500});
        Open(POINT{300, 200});
        platform::MouseMoveTo(POINT{1000 + c.by.x, 500 + c.by.y});
        platform::PumpMessages();
        EXPECT_EQ(IsWindow(window) == FALSE, c.closes);
        // A balloon within the tolerance survives, and would otherwise still be open in the next
        // round.
        if (IsWindow(window))
            DestroyWindow(window);
    }
}

TEST_F(BalloonFixture, KeyClickAndDeactivationCloseAndTheBalloonDeletesItself)
{
    struct Case {
        const char* what;
        void (*act)(HWND balloon);
    };
    const Case cases[] = {
        {"key", [](HWND) { platform::PressKey('A'); }},
        {"left click",
         [](HWND) {
             // On the backdrop, away from the balloon, and exactly where the pointer already
             // rests, so the press closes it and not a mouse move.
             platform::Click(POINT{1000, 500});
         }},
        {"right click",
         [](HWND) {
             platform::Click(POINT{1000, 500}, platform::MouseButton::Right);
         }},
        {"deactivation", [](HWND b) { SendMessageW(b, WM_ACTIVATEAPP, FALSE, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::MouseMoveTo(POINT{1000, 500});
        Open(POINT{300, 200});
        c.act(window);
        // The window goes while the messages are handled, so the check has to come after them.
        platform::PumpMessages();
        EXPECT_FALSE(IsWindow(window));
    }
    // A leaked object would show under the leak checker; the hooks are all gone.
}

TEST_F(BalloonFixture, FadesOnlyWhenTheTooltipEffectsAreOn)
{
    for (const bool effects : {false, true}) {
        SCOPED_TRACE(effects);
        platform::SetTooltipEffects(effects, effects);
        CBalloonHelp* balloon = Open(POINT{300, 200});
        // Clears both options that forbid a fade, so the system's tooltip effects are the one
        // thing that differs between the two rounds.
        balloon->SetOptions(balloon->Options() & ~(CBalloonHelp::DisableFadeIn | CBalloonHelp::DisableFadeOut));
        // Open has already shown the balloon. It is hidden so that Show has something to do, and
        // the log is cleared afterwards so that it holds the calls of Show and Close alone.
        ShowWindow(window, SW_HIDE);
        platform::ClearAnimateWindowCalls();
        balloon->Show();
        EXPECT_TRUE(IsWindowVisible(window));
        balloon->Close();
        const auto calls = platform::AnimateWindowCalls();
        if (!effects) {
            EXPECT_TRUE(calls.empty());
        } else {
            // An ASSERT, since the lines below index both entries: first the fade in from Show,
            // then the fade out from Close, which carries AW_HIDE.
            ASSERT_EQ(calls.size(), 2u);
            EXPECT_EQ(calls[0].time, 200u);
            EXPECT_EQ(calls[0].flags, static_cast<DWORD>(AW_BLEND));
            EXPECT_EQ(calls[1].time, 200u);
            EXPECT_EQ(calls[1].flags, static_cast<DWORD>(AW_HIDE | AW_BLEND));
        }
        EXPECT_TRUE(IsWindow(window)) << "closed by the posted WM_CLOSE";
        platform::PumpMessages();
        EXPECT_FALSE(IsWindow(window));
    }
}

TEST_F(BalloonFixture, ThemedAndClassicDrawing)
{
    // Themed: the balloon and its stem from the tooltip theme.
    CBalloonHelp* balloon = Open(POINT{1500, 800});
    balloon->SetOptions(balloon->Options() | CBalloonHelp::ShowCloseButton);
    // The option came after Create, so the layout is done again with the close button in it.
    balloon->Layout();
    // Cleared right before the snapshot, so the parts found below come from this drawing.
    platform::ClearThemeDrawLog();
    const std::filesystem::path themed = std::filesystem::temp_directory_path() / "balloon-themed.png";
    const testfiles::RemovedAtEnd themedRemoved(themed);
    ASSERT_TRUE(platform::SaveWindowPng(window, themed.string()));
    bool balloonPart = false;
    bool stemPart = false;
    // One draw of each part is enough, in whatever order and among whatever others.
    for (const auto& draw : platform::ThemeDrawLog()) {
        balloonPart = balloonPart || (draw.className == L"TOOLTIP" && draw.part == TTP_BALLOON);
        stemPart = stemPart || (draw.className == L"TOOLTIP" && draw.part == TTP_BALLOONSTEM);
    }
    EXPECT_TRUE(balloonPart);
    EXPECT_TRUE(stemPart);
    DestroyWindow(window);

    // No theme: the close button keeps 14 x 14 and everything is drawn in the tooltip colours.
    platform::SetThemeMode(platform::ThemeMode::OpenFails);
    balloon = Open(POINT{1500, 800});
    balloon->SetOptions(balloon->Options() | CBalloonHelp::ShowCloseButton | CBalloonHelp::ShowInnerShadow);
    balloon->Layout();
    EXPECT_FALSE(balloon->HasTheme());
    EXPECT_EQ(balloon->CloseButtonSize().cx, 14);
    EXPECT_EQ(balloon->CloseButtonSize().cy, 14);
    platform::ClearThemeDrawLog();
    const std::filesystem::path classic = std::filesystem::temp_directory_path() / "balloon-classic.png";
    const testfiles::RemovedAtEnd classicRemoved(classic);
    ASSERT_TRUE(platform::SaveWindowPng(window, classic.string()));
    EXPECT_TRUE(platform::ThemeDrawLog().empty());
    const RECT r = Rect();
    // With a cell height of 11 this is 33 pixels down in the middle of the width, a spot with no
    // text on it, so the plain background shows.
    EXPECT_EQ(platform::PixelAt(window, (r.right - r.left) / 2, 10 + Cell().cy + 12), GetSysColor(COLOR_INFOBK))
        << "between header and text";
    DestroyWindow(window);
}

TEST_F(BalloonFixture, FollowsItsAnchorWhenItMoves)
{
    CBalloonHelp* balloon = Open(POINT{300, 200});
    // A 2 x 2 window at (399, 249) has its middle at (400, 250). That is still the upper left
    // quarter, so the balloon keeps hanging below and its top equals the anchor's y. No messages
    // are pumped: the balloon has followed by the time MoveWindow returns.
    MoveWindow(anchor, 399, 249, 2, 2, TRUE);
    EXPECT_EQ(balloon->AnchorPoint().x, 400);
    EXPECT_EQ(balloon->AnchorPoint().y, 250);
    EXPECT_EQ(Rect().top, 250);
    DestroyWindow(window);
}

} // namespace
