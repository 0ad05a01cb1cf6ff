/*
 * Relays mouse messages to a tooltip and advances a test clock by hand to check when the tip
 * shows, hides and asks for its text. Setup creates the tip and a WM_NOTIFY handler that supplies
 * texts and counts the requests. A test then adds tools, moves the pointer, advances the clock and
 * looks at visibility and the count, so the result depends on the order of moves and clock steps.
 */
#include "tests/platform/ctl/ControlFixture.h"

using testing_support::ControlFixture;

namespace {

class TooltipTest : public ControlFixture {
protected:
    void SetUp() override
    {
        // The base setup goes first, as the tip needs parent_ and the handler needs the log.
        ControlFixture::SetUp();
        tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, L"", WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent_,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(tip_, nullptr);
        log.On(WM_NOTIFY, [this](HWND, UINT, WPARAM, LPARAM lp) {
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lp);
            if (info->hdr.code == TTN_GETDISPINFOW) {
                ++requests_;
                // Tool 1 gets a text and other ids an empty one. The literals outlive the handler,
                // so the tip can read them after it returns.
                info->lpszText = const_cast<LPWSTR>(info->hdr.idFrom == 1 ? L"Copy" : L"");
            }
            return 0;
        });
    }
    void TearDown() override
    {
        // The tip goes while the fixture it belongs to is still up.
        DestroyWindow(tip_);
        ControlFixture::TearDown();
    }
    // The default text makes the tip ask through TTN_GETDISPINFOW. The parent and the id together
    // name the tool, and TTM_DELTOOL needs the same pair.
    void AddTool(UINT_PTR id, RECT rect, LPWSTR text = LPSTR_TEXTCALLBACKW)
    {
        TOOLINFOW info{sizeof(TOOLINFOW), 0, parent_, id, rect, nullptr, text, 0};
        ASSERT_EQ(SendMessageW(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)), TRUE);
    }
    // The parent's mouse message as its owner relays it, with the pointer moved there.
    void Relay(UINT message, int x, int y)
    {
        // The pointer takes screen coordinates, while the relayed message carries client ones.
        platform::MouseMoveTo(ScreenPoint(parent_, x, y));
        MSG msg{parent_, message, 0, MAKELPARAM(x, y), 0, {}};
        SendMessageW(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
    bool Shown() const { return IsWindowVisible(tip_) != FALSE; }

    HWND tip_ = nullptr;
    int requests_ = 0;
};

TEST_F(TooltipTest, ShowsAfterTheDelayWithTheTextTheToolGives)
{
    AddTool(1, RECT{0, 0, 20, 20});
    Relay(WM_MOUSEMOVE, 5, 5);
    // One tick short of the delay nothing may show, and the text must not have been asked for yet.
    platform::AdvanceClock(platform::kTooltipDelay - 1);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(requests_, 0);
    platform::AdvanceClock(1);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(requests_, 1);
    RECT r{};
    GetWindowRect(tip_, &r);
    EXPECT_GE(r.top, ScreenPoint(parent_, 5, 5).y) << "below the pointer";

    Relay(WM_LBUTTONDOWN, 5, 5);
    EXPECT_FALSE(Shown()) << "a press hides it";
    // (6, 6) is still inside the tool, so this move does not count as coming back. Going to (100,
    // 100) does leave it.
    Relay(WM_MOUSEMOVE, 6, 6);
    platform::AdvanceClock(platform::kTooltipDelay);
    EXPECT_FALSE(Shown()) << "not again until the tool is left";
    Relay(WM_MOUSEMOVE, 100, 100);
    Relay(WM_MOUSEMOVE, 5, 5);
    platform::AdvanceClock(platform::kTooltipDelay);
    EXPECT_TRUE(Shown());
    Relay(WM_MOUSEMOVE, 100, 100);
    EXPECT_FALSE(Shown()) << "leaving the tool hides it";
}

TEST_F(TooltipTest, RestingMeansNoMovesDuringTheDelay)
{
    AddTool(1, RECT{0, 0, 20, 20});
    Relay(WM_MOUSEMOVE, 5, 5);
    platform::AdvanceClock(300);
    Relay(WM_MOUSEMOVE, 6, 5);
    // 600 have passed since the first move but only 300 since the second, which started the wait
    // again. The next 200 make 500 at rest.
    platform::AdvanceClock(300);
    EXPECT_FALSE(Shown());
    platform::AdvanceClock(200);
    EXPECT_TRUE(Shown());
}

TEST_F(TooltipTest, InactiveEmptyAndDeletedToolsShowNothing)
{
    AddTool(1, RECT{0, 0, 20, 20});
    AddTool(2, RECT{40, 0, 60, 20});
    EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 2);

    Relay(WM_MOUSEMOVE, 45, 5);
    platform::AdvanceClock(platform::kTooltipDelay);
    EXPECT_FALSE(Shown()) << "an empty text";

    SendMessageW(tip_, TTM_ACTIVATE, FALSE, 0);
    Relay(WM_MOUSEMOVE, 5, 5);
    platform::AdvanceClock(platform::kTooltipDelay);
    EXPECT_FALSE(Shown()) << "inactive";
    SendMessageW(tip_, TTM_ACTIVATE, TRUE, 0);

    // Rectangle and text stay empty because the window and the id are enough to find the tool.
    TOOLINFOW info{sizeof(TOOLINFOW), 0, parent_, 1, {}, nullptr, nullptr, 0};
    SendMessageW(tip_, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);
    // Leaves the area first, so that the move to (5, 5) is a fresh entry.
    Relay(WM_MOUSEMOVE, 100, 100);
    Relay(WM_MOUSEMOVE, 5, 5);
    platform::AdvanceClock(platform::kTooltipDelay);
    EXPECT_FALSE(Shown()) << "deleted";
}

TEST_F(TooltipTest, AToolsOwnTextNeedsNoRequest)
{
    // An array rather than a literal, because the tool's text field takes a pointer to writable
    // characters.
    wchar_t text[] = L"Print";
    AddTool(3, RECT{0, 0, 20, 20}, text);
    Relay(WM_MOUSEMOVE, 5, 5);
    platform::AdvanceClock(platform::kTooltipDelay);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(requests_, 0);
}

} // namespace
