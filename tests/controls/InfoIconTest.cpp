// The info icon on the virtual clock: the hover popup's time and place, the balloon's distance rule and
// the icon shown and hidden by its message.
#include "ControlsHost.h"

#include "../common/MessageLog.h"
#include "controls/InfoIcon.h"
#include "platform/Windows.h"
#include "platform/win32/Input.h"
#include "platform/win32/Timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using KVTControls::InfoIcon;

// The balloon windows on the screen.
int BalloonCount()
{
    int count = 0;
    // EnumWindows visits top-level windows only, and the callback has no captures, so the counter
    // travels as a pointer in the LPARAM.
    EnumWindows(
        [](HWND window, LPARAM counter) {
            wchar_t name[32] = {};
            GetClassNameW(window, name, 32);
            if (std::wstring(name) == L"XPBalloonHelp" && IsWindowVisible(window))
                ++*reinterpret_cast<int*>(counter);
            // Returning FALSE would end the enumeration at the first window.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

class InfoIconFixture : public testing_support::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Pointer and key state belong to the process, not to a window, so it is reset both before
        // and after a test.
        platform::ResetInputState();
    }
    void TearDown() override
    {
        // Balloons close on a key press.
        platform::PressKey('A');
        // The key press has to be delivered while the icon still exists, hence the pump before the
        // parent is destroyed.
        platform::PumpMessages();
        parent.reset();
        platform::ResetInputState();
        WindowFixture::TearDown();
    }
    // The icon at (10, 10) of a popup at (100, 100): its centre is (118, 118) on the screen.
    InfoIcon& Make(int options)
    {
        parent = std::make_unique<owl::TWindow>(nullptr);
        parent->GetWindowAttr().Style = WS_POPUP | WS_VISIBLE;
        parent->GetWindowAttr().X = 100;
        parent->GetWindowAttr().Y = 100;
        parent->GetWindowAttr().W = 200;
        parent->GetWindowAttr().H = 100;
        // Made before Create so that its window is created along with the parent's. The parent
        // owns the icon as its child, so the tests hold only a reference to it.
        auto* icon = new InfoIcon(parent.get(), 10, 10, options);
        EXPECT_TRUE(parent->Create());
        icon->SetMessage(KVT::String(L"Invalid"), 2, true, KVT::String(L"Enter a number"));
        return *icon;
    }
    static void MoveTo(POINT p)
    {
        platform::MouseMoveTo(p);
        platform::PumpMessages();
    }

    std::unique_ptr<owl::TWindow> parent;
    static constexpr POINT kCentre{118, 118};
};

TEST_F(InfoIconFixture, HoverPopupComesAfter50MsAndGoesAfterFiveSeconds)
{
    InfoIcon& icon = Make(InfoIcon::PopupOnHover);
    MoveTo(kCentre);
    platform::AdvanceClock(49);
    EXPECT_EQ(icon.GetPopup(), nullptr);
    platform::AdvanceClock(1);
    ASSERT_NE(icon.GetPopup(), nullptr);
    // The cursor + (-3, 19), and the popup's own (2, 2).
    EXPECT_EQ(icon.GetPopup()->GetPosition(), owl::TPoint(kCentre.x - 1, kCentre.y + 21));
    // A move within the icon does not start the popup's time again. The popup came at 50 ms, so it
    // is still up at 5000 ms and gone at 5050 ms, five seconds after it appeared.
    MoveTo(POINT{kCentre.x + 1, kCentre.y});
    platform::AdvanceClock(4950); // 5000 ms after the first move
    EXPECT_NE(icon.GetPopup(), nullptr);
    platform::AdvanceClock(50);
    EXPECT_EQ(icon.GetPopup(), nullptr);
    MoveTo(kCentre);
    platform::AdvanceClock(500);
    EXPECT_EQ(icon.GetPopup(), nullptr) << "not again before the pointer leaves";

    MoveTo(POINT{600, 600});
    MoveTo(kCentre);
    platform::AdvanceClock(50);
    EXPECT_NE(icon.GetPopup(), nullptr) << "back after leaving and coming in again";
}

TEST_F(InfoIconFixture, NewBalloonOnlyBeyondThreePixelsStraightLine)
{
    InfoIcon& icon = Make(InfoIcon::BalloonOnMove);
    MoveTo(kCentre);
    ASSERT_EQ(icon.LastBalloonPosition().x, kCentre.x);
    ASSERT_EQ(BalloonCount(), 1);
    struct Step {
        POINT by; // from the last balloon
        bool opens;
        int balloons; // the balloon closes only beyond 3 pixels on one axis
    };
    // Opening goes by the straight line, closing by each axis. (4, 0) is 4 pixels away on x, so
    // the old balloon closes as the new one opens and the count stays 1. (3, 3) is 4.24 pixels
    // away, which opens a new one, but neither axis exceeds 3, so the old one stays and there are
    // 2.
    const Step steps[] = {{{3, 0}, false, 1}, {{0, 3}, false, 1}, {{4, 0}, true, 1}, {{3, 3}, true, 2}};
    for (const Step& s : steps) {
        const POINT last = icon.LastBalloonPosition();
        MoveTo(POINT{last.x + s.by.x, last.y + s.by.y});
        const POINT now = icon.LastBalloonPosition();
        EXPECT_EQ(now.x != last.x || now.y != last.y, s.opens) << s.by.x << "," << s.by.y;
        EXPECT_EQ(BalloonCount(), s.balloons);
        MoveTo(now);
    }
}

TEST_F(InfoIconFixture, MessageShowsAndHidesTheIcon)
{
    InfoIcon& icon = Make(InfoIcon::PopupOnHover);
    EXPECT_TRUE(IsWindowVisible(icon.GetHandle()));
    icon.SetMessage(KVT::String(), 0, false, KVT::String());
    EXPECT_FALSE(IsWindowVisible(icon.GetHandle()));
    EXPECT_TRUE(icon.Text().IsEmpty());
    MoveTo(kCentre);
    // Twice the 50 ms hover delay, so a popup that was merely late would show up here.
    platform::AdvanceClock(100);
    EXPECT_EQ(icon.GetPopup(), nullptr);
}

} // namespace
