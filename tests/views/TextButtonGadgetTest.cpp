// The views' text button: its width, repaints on a changed text only, and commands posted only while
// command enabling keeps it enabled.
#include "platform/gdi/Text.h"
#include "platform/owl/Gadget.h"
#include "platform/win32/Input.h"
#include "platform/win32/Message.h"
#include "platform/win32/Paint.h"
#include "tests/common/MessageLog.h"
#include "views/TextButtonGadget.h"

#include <gtest/gtest.h>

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
    void CmButton() { posted.push_back(1000); }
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
        platform::UseFixedMetricFont(true); // 8 pt: average width 6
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
        const owl::TRect r = button->GetBounds();
        SendMessageW(bar->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 4, r.top + 4));
        SendMessageW(bar->GetHandle(), WM_LBUTTONUP, 0, MAKELPARAM(r.left + 4, r.top + 4));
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
    EXPECT_EQ(size.cx, 10 * 6 + left + right);
    button->SetText(nullptr);
    button->GetDesiredSize(size);
    EXPECT_EQ(size.cx, 10 * 6 + left + right) << "also without text";
}

TEST_F(TextButtonGadgetTest, TheSameTextDoesNotRepaint)
{
    ValidateRect(bar->GetHandle(), nullptr);
    button->SetText(L"Accept All");
    EXPECT_FALSE(GetUpdateRect(bar->GetHandle(), nullptr, FALSE));
    button->SetText(L"Accept");
    EXPECT_TRUE(GetUpdateRect(bar->GetHandle(), nullptr, FALSE));
    EXPECT_EQ(button->Text(), std::optional<std::wstring>(L"Accept"));
}

} // namespace
