// Keyboard focus, mouse capture, enabled state and activation, with the messages of each change.
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

namespace {

using testing_support::WindowFixture;

// One top-level window with two children that do not overlap. Creating them logs messages of its
// own, so the log is cleared last and a test sees just the messages it causes.
class FocusTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        top = Popup({0, 0, 200, 200});
        a = Child(top, {0, 0, 50, 50});
        b = Child(top, {60, 0, 110, 50});
        log.Clear();
    }
    HWND top = nullptr;
    HWND a = nullptr;
    HWND b = nullptr;
};

TEST_F(FocusTest, SetFocusTellsTheLosingAndTheGainingWindow)
{
    ASSERT_EQ(GetFocus(), top) << "activation gave the focus to the window";
    EXPECT_EQ(SetFocus(a), top);
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(log.Sequence({WM_SETFOCUS, WM_KILLFOCUS}),
              (std::vector<std::pair<HWND, UINT>>{
                  {top, WM_KILLFOCUS}, {a, WM_SETFOCUS}, {a, WM_KILLFOCUS}, {b, WM_SETFOCUS}}));
    // Index 0 in each list belongs to the first change, from top to a. Index 1 is the change from
    // a to b, so the two messages name each other's window.
    const auto kill = log.Of(WM_KILLFOCUS);
    EXPECT_EQ(kill[1].wParam, reinterpret_cast<WPARAM>(b)) << "wParam names the window gaining the focus";
    const auto set = log.Of(WM_SETFOCUS);
    EXPECT_EQ(set[1].wParam, reinterpret_cast<WPARAM>(a)) << "wParam names the window losing it";
    log.Clear();
    EXPECT_EQ(SetFocus(b), b);
    EXPECT_TRUE(log.Entries().empty()) << "no change, no message";
}

TEST_F(FocusTest, FocusLeavesHiddenDisabledAndDestroyedWindows)
{
    SetFocus(a);
    ShowWindow(a, SW_HIDE);
    EXPECT_EQ(GetFocus(), top) << "hiding moves the focus to the nearest showing ancestor";

    SetFocus(b);
    log.Clear();
    // EnableWindow returns whether the window was disabled before the call, not whether the call
    // worked: FALSE here, TRUE in the two calls further down.
    EXPECT_FALSE(EnableWindow(b, FALSE)) << "it was enabled";
    EXPECT_FALSE(IsWindowEnabled(b));
    EXPECT_EQ(GetFocus(), nullptr) << "disabling takes the focus away";
    EXPECT_EQ(log.Sequence({WM_KILLFOCUS, WM_ENABLE}),
              (std::vector<std::pair<HWND, UINT>>{{b, WM_KILLFOCUS}, {b, WM_ENABLE}}));
    EXPECT_EQ(log.Of(WM_ENABLE)[0].wParam, static_cast<WPARAM>(FALSE));
    log.Clear();
    EXPECT_TRUE(EnableWindow(b, FALSE)) << "unchanged: it was disabled";
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_TRUE(EnableWindow(b, TRUE)) << "it was disabled";
    EXPECT_EQ(log.Of(WM_ENABLE)[0].wParam, static_cast<WPARAM>(TRUE));

    // Disabling b took the focus from it, so b must get it again before the destroy case means
    // anything.
    SetFocus(b);
    log.Clear();
    DestroyWindow(b);
    EXPECT_EQ(GetFocus(), top) << "destroying passes the focus to the parent";
    EXPECT_EQ(log.Messages(b, {WM_KILLFOCUS}), std::vector<UINT>{}) << "a dying window is not told";
    EXPECT_EQ(log.Messages(top, {WM_SETFOCUS}), std::vector<UINT>{WM_SETFOCUS});
}

TEST_F(FocusTest, CaptureChangesTellTheWindowLosingIt)
{
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(SetCapture(b), a);
    EXPECT_EQ(GetCapture(), b);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    // Three calls change the capture but two messages result, because the first SetCapture takes
    // it from nobody. lParam names the new holder and is 0 after a plain release.
    const auto changed = log.Of(WM_CAPTURECHANGED);
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0].hwnd, a);
    EXPECT_EQ(changed[0].lParam, reinterpret_cast<LPARAM>(b));
    EXPECT_EQ(changed[1].hwnd, b);
    EXPECT_EQ(changed[1].lParam, 0);

    SetCapture(a);
    log.Clear();
    SendMessageW(a, WM_CANCELMODE, 0, 0);
    EXPECT_EQ(GetCapture(), nullptr) << "the default of WM_CANCELMODE releases the capture";
    SetCapture(a);
    DestroyWindow(a);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(FocusTest, ActivationFollowsShowingAndHidingAndRemembersOwnedPopups)
{
    ASSERT_EQ(GetActiveWindow(), top);
    // For a WS_POPUP window the parent argument names the owner, here top. WS_VISIBLE shows it
    // during creation, and that is what activates it.
    const HWND popup = CreateWindowExW(0, testing_support::MessageLog::kClass, L"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10,
                                       top, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetActiveWindow(), popup);
    EXPECT_EQ(GetLastActivePopup(top), popup);
    const auto activate = log.Of(WM_ACTIVATE);
    ASSERT_GE(activate.size(), 2u);
    // Read from the end, so earlier activation messages do not matter: top is told first that it
    // goes inactive, then the popup that it is active. The state is in the low word of wParam.
    EXPECT_EQ(activate[activate.size() - 2].hwnd, top);
    EXPECT_EQ(LOWORD(activate[activate.size() - 2].wParam), WA_INACTIVE);
    EXPECT_EQ(activate.back().hwnd, popup);
    EXPECT_EQ(LOWORD(activate.back().wParam), WA_ACTIVE);

    ShowWindow(popup, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), top) << "the owner takes over";
    EXPECT_EQ(GetLastActivePopup(top), top) << "a hidden popup does not count";
    DestroyWindow(popup);
    EXPECT_EQ(SetActiveWindow(a), nullptr) << "a child is never active";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

} // namespace
