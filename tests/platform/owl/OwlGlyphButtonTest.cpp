// Glyph buttons: the layout of glyph and text on the face, the click notice to the parent, the state
// bits through press, release, focus and enabling, and a snapshot.
#include "platform/ctl/Button.h"
#include "platform/gdi/Snapshot.h"
#include "platform/gdi/Text.h"
#include "platform/owl/GlyphButton.h"
#include "platform/win32/Input.h"
#include "platform/win32/Window.h"
#include "tests/common/MessageLog.h"
#include "tests/common/RemovedAtEnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using owl::TGlyphButton;
using owl::TRect;

const LPCWSTR kGlyph = MAKEINTRESOURCEW(110); // 4 x 2 pixels
constexpr int kId = 9;

// The dialog-like parent: records the WM_COMMANDs that come through the queue.
class Frame : public owl::TWindow {
public:
    Frame() : TWindow(nullptr)
    {
        Attr.Style = WS_POPUP | WS_VISIBLE;
        Attr.X = 40;
        Attr.Y = 30;
        Attr.W = 200;
        Attr.H = 80;
    }
    bool PreProcessMsg(MSG& msg) override
    {
        if (msg.message == WM_COMMAND && msg.hwnd == GetHandle())
            commands.push_back(msg.wParam);
        return TWindow::PreProcessMsg(msg);
    }
    std::vector<WPARAM> commands;
};

// Keeps the rectangles of the last layout.
class Button : public TGlyphButton {
public:
    Button(owl::TWindow* parent, LPCWSTR text, bool isDefault = false)
        : TGlyphButton(parent, kId, text, 10, 10, 80, 24, btCustom, isDefault)
    {}
    void LayoutTextGlyph(const TRect& face, TRect& textRect, TRect& glyphRect) override
    {
        TGlyphButton::LayoutTextGlyph(face, textRect, glyphRect);
        laidFace = face;
        laidText = textRect;
        laidGlyph = glyphRect;
    }
    TRect laidFace, laidText, laidGlyph;
};

class OwlGlyphButtonTest : public testing_support::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        platform::UseFixedMetricFont(true); // cell 11, average width 6
    }
    void TearDown() override
    {
        platform::UseFixedMetricFont(false);
        platform::ResetInputState();
        WindowFixture::TearDown();
    }
    static POINT Centre(const Button& b)
    {
        owl::TPoint p(40, 12);
        b.ClientToScreen(p);
        return p;
    }
    static void Paint(Button& b)
    {
        b.Invalidate(false);
        UpdateWindow(b.GetHandle());
    }
};

TEST_F(OwlGlyphButtonTest, GlyphAndTextAreCentredSideBySideInsideTheFrame)
{
    // Client 80 x 24; the 2-pixel frame leaves the face (2, 2, 78, 22), 76 x 20. Glyph 4 x 2, "Help"
    // 24 x 11, 2 apart: 30 wide, starting at 2 + (76 - 30) / 2 = 25.
    struct Case {
        bool glyph;
        LPCWSTR text;
        bool isDefault;
        TRect face, textRect, glyphRect;
    };
    const Case cases[] = {
        {true, L"Help", false, {2, 2, 78, 22}, {31, 6, 55, 17}, {25, 11, 29, 13}},
        // Text alone: 2 + (76 - 24) / 2 = 28.
        {false, L"Help", false, {2, 2, 78, 22}, {28, 6, 52, 17}, {}},
        // Glyph alone: 2 + (76 - 4) / 2 = 38.
        {true, L"", false, {2, 2, 78, 22}, {}, {38, 11, 42, 13}},
        // A default button's black frame takes one more pixel: face (3, 3, 77, 21), 74 x 18; the pair
        // starts at 3 + (74 - 30) / 2 = 25, the text's top at 3 + (18 - 11) / 2 = 6.
        {true, L"Help", true, {3, 3, 77, 21}, {31, 6, 55, 17}, {25, 11, 29, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "glyph " << c.glyph << " text '" << c.text << "' default " << c.isDefault);
        Frame frame;
        auto* button = new Button(&frame, c.text, c.isDefault);
        if (c.glyph)
            button->SetGlyph(new owl::TBtnBitmap(GetModuleHandleW(nullptr), kGlyph));
        ASSERT_TRUE(frame.Create());
        Paint(*button);
        EXPECT_EQ(button->laidFace, c.face);
        EXPECT_EQ(button->laidText, c.textRect);
        EXPECT_EQ(button->laidGlyph, c.glyphRect);
    }
}

TEST_F(OwlGlyphButtonTest, ClickPostsBnClickedOnlyWhenReleasedOverTheButton)
{
    Frame frame;
    auto* button = new Button(&frame, L"Help");
    ASSERT_TRUE(frame.Create());
    platform::PumpMessages();

    platform::Click(Centre(*button));
    platform::PumpMessages();
    EXPECT_EQ(frame.commands, (std::vector<WPARAM>{MAKEWPARAM(kId, BN_CLICKED)}));

    // Pressed, then let go outside: no click, and the button is up again.
    frame.commands.clear();
    platform::MouseDown(platform::MouseButton::Left, Centre(*button));
    platform::PumpMessages();
    owl::TPoint outside(150, 60);
    frame.ClientToScreen(outside);
    platform::MouseUp(platform::MouseButton::Left, outside);
    platform::PumpMessages();
    EXPECT_TRUE(frame.commands.empty());
    EXPECT_FALSE(button->IsSet(TGlyphButton::biPushed));

    // The space bar clicks the focused button.
    platform::PressKey(VK_SPACE);
    platform::PumpMessages();
    EXPECT_EQ(frame.commands, (std::vector<WPARAM>{MAKEWPARAM(kId, BN_CLICKED)}));
}

TEST_F(OwlGlyphButtonTest, StateBitsFollowPressReleaseFocusAndEnabling)
{
    Frame frame;
    auto* button = new Button(&frame, L"Help");
    button->SetGlyph(new owl::TBtnBitmap(GetModuleHandleW(nullptr), kGlyph));
    ASSERT_TRUE(frame.Create());
    platform::PumpMessages();
    EXPECT_EQ(button->GetStyle(), TGlyphButton::biShowText | TGlyphButton::biShowGlyph);

    platform::MouseDown(platform::MouseButton::Left, Centre(*button));
    platform::PumpMessages();
    EXPECT_TRUE(button->IsSet(TGlyphButton::biPushed | TGlyphButton::biFocus));
    EXPECT_EQ(SendMessageW(button->GetHandle(), BM_GETSTATE, 0, 0), BST_PUSHED | BST_FOCUS);

    platform::MouseUp(platform::MouseButton::Left, Centre(*button));
    platform::PumpMessages();
    EXPECT_FALSE(button->IsSet(TGlyphButton::biPushed));
    EXPECT_TRUE(button->IsSet(TGlyphButton::biFocus));

    // Losing the focus while pressed lets the button up.
    SendMessageW(button->GetHandle(), BM_SETSTATE, TRUE, 0);
    EXPECT_TRUE(button->IsSet(TGlyphButton::biPushed));
    ::SetFocus(frame.GetHandle());
    EXPECT_FALSE(button->IsSet(TGlyphButton::biFocus));
    EXPECT_FALSE(button->IsSet(TGlyphButton::biPushed));

    EnableWindow(button->GetHandle(), FALSE);
    EXPECT_TRUE(button->IsSet(TGlyphButton::biDisabled));
    EnableWindow(button->GetHandle(), TRUE);
    EXPECT_FALSE(button->IsSet(TGlyphButton::biDisabled));

    // Pressed and disabled glyphs set their bits; removing one clears it.
    button->SetGlyph(new owl::TBtnBitmap(GetModuleHandleW(nullptr), kGlyph), TGlyphButton::gtDown);
    button->SetGlyph(new owl::TBtnBitmap(GetModuleHandleW(nullptr), kGlyph), TGlyphButton::gtDisabled);
    EXPECT_TRUE(button->IsSet(TGlyphButton::biDownGlyph | TGlyphButton::biDisabledGlyph));
    ASSERT_NE(button->GetCelArray(), nullptr);
    EXPECT_EQ(button->GetCelArray()->NumCels(), 3);
    EXPECT_EQ(button->GetCelArray()->CelSize(), owl::TSize(4, 2));
    button->SetGlyph(nullptr, TGlyphButton::gtDown);
    EXPECT_FALSE(button->IsSet(TGlyphButton::biDownGlyph));
}

TEST_F(OwlGlyphButtonTest, SnapshotOfADefaultFocusedButton)
{
    Frame frame;
    auto* button = new Button(&frame, L"Help", true);
    button->SetGlyph(new owl::TBtnBitmap(GetModuleHandleW(nullptr), kGlyph));
    ASSERT_TRUE(frame.Create());
    platform::PumpMessages();
    button->SetFocus();
    platform::PumpMessages();
    const auto png = std::filesystem::temp_directory_path() / "cardivue_glyph_button.png";
    const testfiles::RemovedAtEnd removed(png);
    ASSERT_TRUE(platform::SaveWindowPng(frame.GetHandle(), png.string()));
    const HWND h = button->GetHandle();
    // Black default frame, then the raised border's highlight, then the face.
    EXPECT_EQ(platform::PixelAt(h, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(platform::PixelAt(h, 1, 1), GetSysColor(COLOR_3DHIGHLIGHT));
    EXPECT_EQ(platform::PixelAt(h, 4, 12), GetSysColor(COLOR_BTNFACE));
}

} // namespace
