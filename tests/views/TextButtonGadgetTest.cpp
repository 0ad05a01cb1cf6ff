// The views' text button: its width, repaints on a changed text only, and commands posted only while
// command enabling keeps it enabled.
#include "platform/gdi/Snapshot.h"
#include "platform/gdi/Text.h"
#include "platform/owl/Gadget.h"
#include "platform/win32/Input.h"
#include "platform/win32/Message.h"
#include "platform/win32/Paint.h"
#include "tests/common/MessageLog.h"
#include "views/TextButtonGadget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The bar's parent: it records the commands it is given and enables 1000 as told.
class Frame : public owl::TWindow {
public:
    Frame() : TWindow(nullptr)
    {
        Attr.Style = WS_POPUP | WS_VISIBLE;
        Attr.W = 300;
        Attr.H = 60;
    }
    // The handler gets no argument, so it records the literal id of its table entry. A later
    // comparison with {1000} thus checks both that the command arrived and that it arrived once.
    void CmButton() { posted.push_back(1000); }
    // The flag is read only when command enabling runs, so a change to enabled reaches the button
    // after the next PumpMessages, not at once.
    void CeButton(owl::TCommandEnabler& enabler) { enabler.Enable(enabled); }

    std::vector<WPARAM> posted;
    bool enabled = false;
    DECLARE_RESPONSE_TABLE(Frame);
};
// clang-format off
DEFINE_RESPONSE_TABLE1(Frame, owl::TWindow)
    EV_COMMAND(1000, CmButton),
    EV_COMMAND_ENABLE(1000, CeButton),
END_RESPONSE_TABLE;
// clang-format on

class TextButtonGadgetTest : public testing_support::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Set before the button exists, so that its width is worked out from known metrics. The
        // setting outlives the fixture's windows, which is why TearDown switches it back.
        platform::UseFixedMetricFont(true); // 8 pt: average width 6
        // Built before frame.Create(), which creates the bar's window along with its parent's; the
        // MoveWindow below relies on that handle.
        bar = new owl::TGadgetWindow(&frame);
        button = new TextButtonGadget(L"Accept All");
        bar->Insert(*button);
        ASSERT_TRUE(frame.Create());
        MoveWindow(bar->GetHandle(), 0, 0, 300, 24, TRUE);
        platform::PumpMessages();
    }
    void TearDown() override
    {
        frame.Destroy();
        platform::UseFixedMetricFont(false);
        platform::ResetInputState();
        WindowFixture::TearDown();
    }
    void Click()
    {
        // Bounds are in the bar's client coordinates, as the mouse messages expect. Four pixels in
        // from the top left corner lands inside the button.
        const owl::TRect r = button->GetBounds();
        SendMessageW(bar->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 4, r.top + 4));
        SendMessageW(bar->GetHandle(), WM_LBUTTONUP, 0, MAKELPARAM(r.left + 4, r.top + 4));
        // Taken before the queue is pumped: a command sent directly would already be counted here,
        // while a posted one is still waiting. It is the running total of posted, not the count
        // for this click.
        sentAtOnce = frame.posted.size();
        platform::PumpMessages();
    }
    size_t sentAtOnce = 0;

    Frame frame;
    owl::TGadgetWindow* bar = nullptr;
    TextButtonGadget* button = nullptr;
};

TEST_F(TextButtonGadgetTest, StartsDisabledAndPostsItsCommandOnlyWhenEnabled)
{
    EXPECT_FALSE(button->GetEnabled());
    Click();
    EXPECT_TRUE(frame.posted.empty()) << "a disabled button posts nothing";
    frame.enabled = true;
    platform::PumpMessages(); // the idle pass asks the enabler
    ASSERT_TRUE(button->GetEnabled());
    Click();
    EXPECT_EQ(sentAtOnce, 0u) << "posted, not sent";
    EXPECT_EQ(frame.posted, std::vector<WPARAM>{1000});
}

TEST_F(TextButtonGadgetTest, IsTenAverageCharactersWideUnlessShrinkWrapped)
{
    button->SetShrinkWrap(false, false);
    owl::TSize size;
    button->GetDesiredSize(size);
    int left = 0, right = 0, top = 0, bottom = 0;
    button->GetOuterSizes(left, right, top, bottom);
    // 10 characters of 6 pixels give 60, plus the left and right outer sizes. The top and bottom
    // sizes are fetched only because the call returns all four.
    EXPECT_EQ(size.cx, 10 * 6 + left + right);
    button->SetText(nullptr);
    button->GetDesiredSize(size);
    EXPECT_EQ(size.cx, 10 * 6 + left + right) << "also without text";
}

TEST_F(TextButtonGadgetTest, TheSameTextDoesNotRepaint)
{
    // Empties the update region, so that whatever GetUpdateRect finds afterwards comes from
    // SetText. Messages must not be pumped in between, as a paint would validate the window again.
    ValidateRect(bar->GetHandle(), nullptr);
    button->SetText(L"Accept All");
    EXPECT_FALSE(GetUpdateRect(bar->GetHandle(), nullptr, FALSE));
    button->SetText(L"Accept");
    EXPECT_TRUE(GetUpdateRect(bar->GetHandle(), nullptr, FALSE));
    EXPECT_EQ(button->Text(), std::optional<std::wstring>(L"Accept"));
}

// A view's gadget bar, as wide as its frame: the status takes what the button leaves.
class ViewGadgetBarTest : public testing_support::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        bar = MakeViewGadgetBar(&frame, nullptr, L"Clear Edits");
        ASSERT_TRUE(frame.Create());
        MoveWindow(bar.window->GetHandle(), 0, 0, 300, 20, TRUE);
        platform::PumpMessages();
    }
    void TearDown() override
    {
        frame.Destroy();
        WindowFixture::TearDown();
    }

    Frame frame;
    ViewGadgetBar bar;
};

TEST_F(ViewGadgetBarTest, TheButtonsTextStaysInsideItsBorderAtTheBarsRightEdge)
{
    const HWND window = bar.window->GetHandle();
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF shadow = GetSysColor(COLOR_3DSHADOW);
    const COLORREF darkShadow = GetSysColor(COLOR_3DDKSHADOW);
    for (const wchar_t* text : {L"Clear Edits", L"Accept All", L"W"}) {
        for (const bool enabled : {false, true}) {
            SCOPED_TRACE(testing::Message() << std::wstring(text).size() << " characters, enabled " << enabled);
            bar.button->SetText(text);
            frame.enabled = enabled;
            // The text has changed since the last layout, so the bounds are laid out anew before
            // they are read below.
            bar.window->LayoutSession();
            platform::PumpMessages(); // command enabling, then the paint
            ASSERT_EQ(bar.button->GetEnabled(), enabled);
            const owl::TRect b = bar.button->GetBounds();
            // The right bound is exclusive: with 300 the button's last pixel column is 299, hence
            // the b.right - 1 below.
            EXPECT_EQ(b.right, 300) << "the button ends at the bar's right edge";
            EXPECT_EQ(bar.status->GetBounds().right, b.left);
            // Double shadow: the outer dark line, the raised edge's dark line, then its shadow line.
            for (int y = b.top; y < b.bottom; ++y) {
                EXPECT_EQ(platform::PixelAt(window, b.right - 1, y), darkShadow) << "y " << y;
                EXPECT_EQ(platform::PixelAt(window, b.right - 2, y), darkShadow) << "y " << y;
            }
            for (int y = b.top + 1; y < b.bottom - 3; ++y)
                EXPECT_EQ(platform::PixelAt(window, b.right - 3, y), shadow) << "y " << y;
            // Every pixel of the text (and of its embossed copy) lies between the borders, with a
            // pixel of face on either side.
            int inkLeft = b.right, inkRight = b.left - 1;
            // The scan starts inside the border lines, so any pixel that is not face colour counts
            // as ink. With b.right at 300 the last column scanned is 296.
            for (int y = b.top + 2; y < b.bottom - 3; ++y)
                for (int x = b.left + 2; x < b.right - 3; ++x)
                    if (platform::PixelAt(window, x, y) != face) {
                        inkLeft = std::min(inkLeft, x);
                        inkRight = std::max(inkRight, x);
                    }
            // The extremes start crossed over, at b.right and b.left - 1, so a button without any
            // ink fails here instead of passing the two checks below.
            ASSERT_LE(inkLeft, inkRight) << "the text is drawn";
            EXPECT_GT(inkLeft, b.left + 2);
            // Column b.right - 4 is the last one scanned and must be bare face: with b.right at
            // 300, ink may reach 295 at most.
            EXPECT_LT(inkRight, b.right - 4);
        }
    }
}

} // namespace
