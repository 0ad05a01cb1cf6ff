// The toolkit's scroll bar: notices from its control reach SBLineUp ... SBEndScroll through the parent
// window, the defaults move by the magnitudes, and a thumb drag hands over the whole 32-bit position.
#include "platform/gdi/Snapshot.h"
#include "platform/owl/ScrollBar.h"
#include "platform/win32/Input.h"
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

class RecordingBar : public owl::TScrollBar {
public:
    using TScrollBar::TScrollBar;
    void SBThumbTrack(int thumbPos) override
    {
        calls.push_back("track " + std::to_string(thumbPos));
        TScrollBar::SBThumbTrack(thumbPos);
    }
    void SBThumbPosition(int thumbPos) override
    {
        calls.push_back("position " + std::to_string(thumbPos));
        TScrollBar::SBThumbPosition(thumbPos);
    }
    void SBEndScroll() override { calls.push_back("end"); }
    std::vector<std::string> calls;
};

// A popup parent at (0, 0)-(300, 300) with a horizontal bar at client (0, 100)-(200, 117): 17-pixel
// arrows and a 166-pixel shaft.
class OwlScrollBarTest : public testing_support::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        platform::ResetInputState();
        parent.GetWindowAttr().Style = WS_POPUP | WS_VISIBLE;
        parent.GetWindowAttr().X = parent.GetWindowAttr().Y = 0;
        parent.GetWindowAttr().W = parent.GetWindowAttr().H = 300;
        bar = new RecordingBar(&parent, 100, 0, 100, 200, 0, true);
        ASSERT_TRUE(parent.Create());
        ASSERT_NE(bar->GetHandle(), nullptr);
    }
    void TearDown() override
    {
        parent.Destroy();
        WindowFixture::TearDown();
    }
    void Notify(WORD code, WORD pos = 0)
    {
        SendMessageW(parent.GetHandle(), WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(bar->GetHandle()));
    }

    owl::TWindow parent{nullptr};
    RecordingBar* bar = nullptr; // owned by parent
};

TEST_F(OwlScrollBarTest, ControlIsAHorizontalScrollBarOfTheSystemsThickness)
{
    EXPECT_EQ(owl::GetWindowPtr(bar->GetHandle()), bar);
    EXPECT_EQ(GetDlgCtrlID(bar->GetHandle()), 100);
    RECT rect{};
    GetWindowRect(bar->GetHandle(), &rect);
    EXPECT_EQ(rect, (RECT{0, 100, 200, 117}));
    wchar_t name[32] = {};
    GetClassNameW(bar->GetHandle(), name, 32);
    EXPECT_EQ(wcscasecmp(name, L"SCROLLBAR"), 0) << "the system's control class";
}

TEST_F(OwlScrollBarTest, ControlClassPaintsTheBar)
{
    bar->SetRange(0, 100);
    UpdateWindow(bar->GetHandle());
    // The left arrow's glyph is black at the centre of its 17-pixel button.
    EXPECT_EQ(platform::PixelAt(bar->GetHandle(), 8, 8), RGB(0, 0, 0));
}

TEST_F(OwlScrollBarTest, DefaultNoticesMoveByTheMagnitudesWithinTheRange)
{
    bar->SetRange(0, 1000);
    bar->SetPageMagnitude(100);
    bar->SetLineMagnitude(7);
    struct Case {
        const char* what;
        int start;
        WORD code;
        int expected;
    };
    const Case cases[] = {
        {"line down", 50, SB_LINEDOWN, 57},
        {"line up", 50, SB_LINEUP, 43},
        {"line up at 0", 3, SB_LINEUP, 0},
        {"page down", 50, SB_PAGEDOWN, 150},
        {"page up", 150, SB_PAGEUP, 50},
        {"top", 500, SB_TOP, 0},
        {"bottom: the last full page", 500, SB_BOTTOM, 901},
        {"end of scroll leaves it", 500, SB_ENDSCROLL, 500},
    };
    for (const Case& c : cases) {
        bar->SetPosition(c.start);
        Notify(c.code);
        EXPECT_EQ(bar->GetPosition(), c.expected) << c.what;
    }
}

TEST_F(OwlScrollBarTest, ThumbDraggedToTheEndOfAWideRangeHandsOverAll32Bits)
{
    bar->SetRange(0, 200000);
    bar->SetPageMagnitude(100);
    bar->calls.clear();
    // The thumb is 8 pixels at the shaft's start (x 17..25); drag it past the end and let go.
    platform::MouseDown(platform::MouseButton::Left, {20, 108});
    platform::MouseMoveTo({1000, 108});
    platform::MouseUp(platform::MouseButton::Left, {1000, 108});
    EXPECT_EQ(bar->calls, (std::vector<std::string>{"track 0", "track 199901", "position 199901", "end"}))
        << "the notices carry only 199901 & 0xFFFF = " << (199901 & 0xFFFF);
    EXPECT_EQ(bar->GetPosition(), 199901);
}

} // namespace
