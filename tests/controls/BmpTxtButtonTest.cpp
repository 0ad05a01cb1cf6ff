// The bitmap-and-text help button: the hover popup on the virtual clock, clicks and capture, the themed
// and classic looks, the disabled glyph and the theme's life.
#include "ControlsHost.h"

#include "../common/MessageLog.h"
#include "controls/BmpTxtButton.h"
#include "controls/UxThemeDLL.h"
#include "platform/Windows.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Snapshot.h"
#include "platform/gdi/Text.h"
#include "platform/owl/Dialog.h"
#include "platform/owl/Module.h"
#include "platform/uxtheme/ThemeMode.h"
#include "tests/common/RemovedAtEnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using KVTControls::TBmpTxtButton;
using testing_support::WindowFixture;

// The disabled-glyph test reads this picture pixel by pixel, with x from 0 to 3 and y from 0 to 1,
// so a changed pixel changes its expected colours. The top left pixel also decides which colour is
// left out when the button is enabled.
constexpr int kGlyph = 62010; // 4 x 2: black, grey 128, light grey, white / red, green, blue, magenta

// The fixture's dialog 62001 with its help button; records the button's clicks.
class HelpDialog : public owl::TDialog {
public:
    explicit HelpDialog(owl::TModule* module) : owl::TDialog(nullptr, 62001, module) {}

    // The capture is noted as the click arrives, because it has been released again by the time a
    // test can look.
    struct Click {
        UINT id;
        UINT code;
        HWND control;
        HWND capture; // who held the capture when the click came
    };
    std::vector<Click> clicks;

protected:
    // The help button's command is recorded and ends here with 0; commands from other controls
    // take the dialog's normal way.
    LRESULT EvCommand(UINT id, HWND control, UINT code) override
    {
        if (id == TBmpTxtButton::ControlId) {
            clicks.push_back({id, code, control, GetCapture()});
            return 0;
        }
        return owl::TDialog::EvCommand(id, control, code);
    }
};

// The dialog owns the button, and the fixture holds just a plain pointer to it. Open builds both
// and leaves them ready for input; the helpers then give screen points for the mouse and read back
// the theme state the button drew with. The count of open themes is taken before a test and
// compared after it, so a test that leaks one fails in TearDown.
class ButtonFixture : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // A baseline rather than an assumed 0, as themes may be open already for other reasons.
        themes_ = platform::LiveThemeCount();
    }
    void TearDown() override
    {
        // The dialog goes first: its button holds a theme while it lives, and the count below
        // would include it.
        dialog.reset();
        // Some tests end with themes off or failing, and the mode is shared with the tests that
        // follow.
        platform::SetThemeMode(platform::ThemeMode::On);
        platform::ResetInputState();
        EXPECT_EQ(platform::LiveThemeCount(), themes_) << "a theme was left open";
        WindowFixture::TearDown();
    }

    // Opens the dialog (at the screen's top left) with the help button and its glyph.
    void Open(const wchar_t* popupText = L"Get dialog help")
    {
        dialog = std::make_unique<HelpDialog>(&module);
        // Made before Create and with the dialog as its parent, so it has its window once the
        // dialog is created.
        button = new TBmpTxtButton(dialog.get(), KVT::String(popupText), &module);
        // A failed ASSERT leaves Open alone, not the test that called it.
        ASSERT_TRUE(dialog->Create());
        dialog->Show(SW_SHOW);
        button->SetBitmapResource(kGlyph);
        // Handles what creating and showing have queued, so that a test starts with a settled
        // button.
        platform::PumpMessages();
    }
    // In screen coordinates, which is what the mouse functions of the tests are given.
    RECT ButtonOnScreen() const
    {
        RECT rect{};
        GetWindowRect(button->GetHandle(), &rect);
        return rect;
    }
    POINT Centre() const
    {
        const RECT r = ButtonOnScreen();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    POINT Outside() const
    {
        const RECT r = ButtonOnScreen();
        // The right edge of a window rectangle is already outside it; 20 more keeps well clear of
        // the button.
        return {r.right + 20, r.top};
    }
    // Walks the log from its end to the latest button background. The push button states start at
    // 1, so the 0 for "none found" cannot be taken for a state.
    int LastThemeState() const
    {
        const auto& log = platform::ThemeDrawLog();
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->call == "DrawThemeBackground" && it->className == L"BUTTON")
                return it->state;
        return 0;
    }
    // Repaints the button now and answers the theme state it drew with.
    int RepaintedState()
    {
        platform::ClearThemeDrawLog();
        InvalidateRect(button->GetHandle(), nullptr, TRUE);
        // UpdateWindow has the button paint before it returns, without the message queue. With the
        // log cleared first, the state found belongs to this paint, or is 0 when nothing themed
        // was drawn.
        UpdateWindow(button->GetHandle());
        return LastThemeState();
    }
    // Taking the picture also makes the button draw, and the classic test relies on that to fill
    // the theme log.
    std::string SavePng(const char* name) const
    {
        const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
        const testfiles::RemovedAtEnd removed(path);
        EXPECT_TRUE(platform::SaveWindowPng(button->GetHandle(), path.string()));
        return path.string();
    }

    // Declared before the dialog, so it is destroyed after it; the dialog and the button were both
    // given its address.
    owl::TModule module{L"Fixture", platform::ThisModuleHandle()};
    std::unique_ptr<HelpDialog> dialog;
    // Dangles after dialog.reset(), until the next Open sets it again.
    TBmpTxtButton* button = nullptr; // a child of the dialog
    std::size_t themes_ = 0;
};

// The popup comes when the pointer has rested for 500 ms. The clock is virtual, so both sides of
// the limit can be checked exactly: nothing at 499, there at 500.
TEST_F(ButtonFixture, PopupComesAfterRestAndGoesAfterFiveSeconds)
{
    Open();
    const POINT at = Centre();
    platform::MouseMoveTo(at);
    platform::AdvanceClock(499);
    EXPECT_EQ(button->GetPopup(), nullptr);
    platform::AdvanceClock(1);
    ASSERT_NE(button->GetPopup(), nullptr);
    // The cursor + (-3, 19), and the popup's own (2, 2).
    EXPECT_EQ(button->GetPopup()->GetPosition(), owl::TPoint(at.x - 1, at.y + 21));

    // 499 + 1 + 4500 = 5000 ms since the pointer came. The limit has to be passed, not just
    // reached, so the popup goes with the next half second.
    platform::AdvanceClock(4500); // 5000 ms: the tick at 5000 keeps it
    EXPECT_NE(button->GetPopup(), nullptr);
    platform::AdvanceClock(500); // 5500 ms
    EXPECT_EQ(button->GetPopup(), nullptr);
    // Six times the rest that brought the popup the first time.
    platform::AdvanceClock(3000);
    EXPECT_EQ(button->GetPopup(), nullptr) << "not again while the pointer stays";

    // Leaving and coming back: a whole new hover.
    platform::MouseMoveTo(Outside());
    platform::MouseMoveTo(at);
    platform::AdvanceClock(500);
    EXPECT_NE(button->GetPopup(), nullptr);
    // Again 500 + 4500 = 5000 ms. Had the time of the first hover been carried over, the popup
    // would be gone by now.
    platform::AdvanceClock(4500);
    EXPECT_NE(button->GetPopup(), nullptr) << "the hover time started at 0";
}

TEST_F(ButtonFixture, EmptyTextStartsNoTimer)
{
    Open(L"");
    // Counted after Open, so that timers which were already running do not matter.
    const std::size_t timers = platform::LiveTimerCount();
    platform::MouseMoveTo(Centre());
    EXPECT_EQ(platform::LiveTimerCount(), timers);
    // Twice the rest a popup needs.
    platform::AdvanceClock(1000);
    EXPECT_EQ(button->GetPopup(), nullptr);
}

TEST_F(ButtonFixture, PressKeyOrOtherButtonRemovesThePopup)
{
    struct Case {
        const char* what;
        void (*act)(HWND button, POINT at);
    };
    const Case cases[] = {
        {"left button", [](HWND, POINT at) { platform::MouseDown(platform::MouseButton::Left, at); }},
        {"key", [](HWND b, POINT) { SendMessageW(b, WM_KEYDOWN, 'A', 0); }},
        {"right button", [](HWND, POINT at) { platform::MouseDown(platform::MouseButton::Right, at); }},
        {"middle button", [](HWND, POINT at) { platform::MouseDown(platform::MouseButton::Middle, at); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case, because a button that has been pressed keeps its popup away
        // while the pointer stays.
        Open();
        const POINT at = Centre();
        platform::MouseMoveTo(at);
        platform::AdvanceClock(500);
        // The popup has to be there first, or the check after the act would prove nothing.
        ASSERT_NE(button->GetPopup(), nullptr);
        c.act(button->GetHandle(), at);
        EXPECT_EQ(button->GetPopup(), nullptr);
        // The mouse cases press a button and do not release it. Input state and capture are
        // cleared so that the next round starts with the buttons up.
        platform::ResetInputState();
        ReleaseCapture();
        dialog.reset();
    }
}

TEST_F(ButtonFixture, ClickInsideIsSentOnceWhileCaptured)
{
    Open();
    const POINT at = Centre();
    platform::MouseDown(platform::MouseButton::Left, at);
    EXPECT_EQ(GetCapture(), button->GetHandle());
    platform::MouseUp(platform::MouseButton::Left, at);
    // Lets a command that might come through the queue arrive too, so the count of one also rules
    // out a second click.
    platform::PumpMessages();
    ASSERT_EQ(dialog->clicks.size(), 1u);
    EXPECT_EQ(dialog->clicks[0].id, 9u);
    EXPECT_EQ(dialog->clicks[0].code, BN_CLICKED);
    EXPECT_EQ(dialog->clicks[0].control, button->GetHandle());
    EXPECT_EQ(dialog->clicks[0].capture, button->GetHandle()) << "sent before the capture goes";
    EXPECT_EQ(GetCapture(), nullptr);

    // After a click the popup stays away until the pointer has left.
    platform::AdvanceClock(1000);
    EXPECT_EQ(button->GetPopup(), nullptr);

    platform::MouseDown(platform::MouseButton::Left, at);
    // The first click stays in the list, so a count that is still 1 means that this release sent
    // nothing.
    platform::MouseUp(platform::MouseButton::Left, Outside());
    platform::PumpMessages();
    EXPECT_EQ(dialog->clicks.size(), 1u) << "released outside: no click";
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ButtonFixture, DisablingWhilePressedFreesTheCapture)
{
    Open();
    platform::MouseDown(platform::MouseButton::Left, Centre());
    // ASSERTs, because the checks below mean something only if the button was captured and pushed
    // to begin with.
    ASSERT_EQ(GetCapture(), button->GetHandle());
    ASSERT_TRUE(button->IsSet(owl::TGlyphButton::biPushed));
    // EnableWindow delivers WM_ENABLE before it returns, so the effect can be checked without
    // pumping messages.
    EnableWindow(button->GetHandle(), FALSE);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(button->IsSet(owl::TGlyphButton::biPushed));
    EXPECT_TRUE(button->IsSet(owl::TGlyphButton::biDisabled));
    EnableWindow(button->GetHandle(), TRUE);
    EXPECT_FALSE(button->IsSet(owl::TGlyphButton::biDisabled));
}

// Both kinds of ampersand disappear: "a&&b&c" comes out as "abc", where the usual prefix handling
// of Windows would keep one and show "a&bc". The button paints into a metafile, so the text can be
// read back as a string.
TEST_F(ButtonFixture, AmpersandsAreNotDrawn)
{
    Open();
    SetWindowTextW(button->GetHandle(), L"a&&b&c");
    const HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    {
        // The inner block ends the life of the wrapper before the recorder it wraps is closed.
        owl::TDC dc(recorder);
        owl::TRect rect = button->GetClientRect();
        button->Paint(dc, true, rect);
    }
    const HENHMETAFILE picture = CloseEnhMetaFile(recorder);
    std::vector<std::string> texts;
    // rfind with position 0 can match at the start alone, so this picks the records that begin
    // with "Text ".
    for (const std::string& call : platform::DescribeMetafile(picture))
        if (call.rfind("Text ", 0) == 0)
            texts.push_back(call);
    // The descriptions are strings of their own, so the picture is no longer needed.
    DeleteEnhMetaFile(picture);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("\"abc\""), std::string::npos) << texts[0];
}

// The states are taken in an order in which each can be reached from the one before it. The
// pictures need no comparison; the state found in the log is what is checked.
TEST_F(ButtonFixture, ThemedStatesAndTheirPictures)
{
    Open();
    ASSERT_FALSE(button->IsUnthemed());
    EXPECT_EQ(RepaintedState(), PBS_NORMAL);
    SavePng("cardivue_help_normal.png");

    platform::MouseMoveTo(Centre());
    EXPECT_EQ(RepaintedState(), PBS_HOT);
    SavePng("cardivue_help_hot.png");

    platform::MouseDown(platform::MouseButton::Left, Centre());
    EXPECT_EQ(RepaintedState(), PBS_PRESSED);
    SavePng("cardivue_help_pressed.png");
    // Released outside and moved away, so that the button is neither pressed nor hot when the
    // default state is tried.
    platform::MouseUp(platform::MouseButton::Left, Outside());
    platform::MouseMoveTo(Outside());
    platform::PumpMessages();

    button->Set(owl::TGlyphButton::biDefault);
    EXPECT_EQ(RepaintedState(), PBS_DEFAULTED);
    SavePng("cardivue_help_default.png");

    // The default flag is still set here, so this also shows that disabled wins over default.
    EnableWindow(button->GetHandle(), FALSE);
    EXPECT_EQ(RepaintedState(), PBS_DISABLED);
    SavePng("cardivue_help_disabled.png");
}

// The classic look: the 3-D border (highlight at the top left, dark shadow at the bottom right) on the face
// colour, the default button's black frame outside it.
TEST_F(ButtonFixture, ThemesOffGiveTheClassicLook)
{
    Open();
    ASSERT_FALSE(button->IsUnthemed());
    platform::SetThemeMode(platform::ThemeMode::Off); // sends WM_THEMECHANGED
    EXPECT_TRUE(button->IsUnthemed());
    button->Set(owl::TGlyphButton::biDefault);
    // Cleared just before the picture is taken, so that a state of 0 afterwards means this drawing
    // used no theme.
    platform::ClearThemeDrawLog();
    SavePng("cardivue_help_classic.png");
    EXPECT_EQ(LastThemeState(), 0) << "nothing themed";
    const HWND b = button->GetHandle();
    const owl::TRect client = button->GetClientRect();
    EXPECT_EQ(platform::PixelAt(b, 0, 0), RGB(0, 0, 0)) << "default frame";
    EXPECT_EQ(platform::PixelAt(b, 1, 1), RGB(255, 255, 255)) << "highlight";
    // The right and bottom of the client area are exclusive: -1 is the last pixel, which belongs
    // to the default frame, and -2 is the border just inside it.
    EXPECT_EQ(platform::PixelAt(b, client.right - 2, client.bottom - 2), RGB(64, 64, 64)) << "dark shadow";
    EXPECT_EQ(platform::PixelAt(b, 5, 5), RGB(212, 208, 200)) << "face";

    // A theme that cannot be opened keeps the classic look too.
    platform::SetThemeMode(platform::ThemeMode::OpenFails);
    EXPECT_TRUE(button->IsUnthemed());
    // The same button finds its theme again; the dialog need not be reopened.
    platform::SetThemeMode(platform::ThemeMode::On);
    EXPECT_FALSE(button->IsUnthemed());
}

TEST_F(ButtonFixture, DisabledGlyphIsGreyAndItsFaceColourClear)
{
    // Set before Open, so the button is classic from its first paint and the face has one flat
    // colour to compare with.
    platform::SetThemeMode(platform::ThemeMode::Off);
    Open();
    // Without text the glyph stands alone in the middle, which the position computed below depends
    // on.
    SetWindowTextW(button->GetHandle(), L"");
    // The glyph as it is in the resource, so that its light grey stays 0xC0C0C0.
    button->SetGlyph(new owl::TBitmap(platform::ThisModuleHandle(), MAKEINTRESOURCEW(kGlyph)));
    EnableWindow(button->GetHandle(), FALSE);
    SavePng("cardivue_help_disabled_glyph.png");
    // The face inside the 2-pixel border; the 4 x 2 glyph centred in it.
    const owl::TRect client = button->GetClientRect();
    // Both borders take 4 off the size, then the glyph takes 4 of the width or 2 of the height,
    // and half of the rest lies before it. A client area of 24 x 24 would give x = 2 + 16 / 2 = 10
    // and y = 2 + 18 / 2 = 11.
    const int x = 2 + (client.Width() - 4 - 4) / 2;
    const int y = 2 + (client.Height() - 4 - 2) / 2;
    const HWND b = button->GetHandle();
    // dx and dy count from the glyph's top left corner; r, g and b are the expected colour.
    struct Probe {
        const char* what;
        int dx, dy;
        int r, g, b;
    };
    // out = sum * (c, d, e) + 0.4 with c = d = 0.22288, e = 0.24626, in 0..255.
    const Probe probes[] = {
        {"grey 128: sum 1.506", 1, 0, 188, 188, 197},
        {"blue: sum 1", 2, 1, 159, 159, 165},
        {"black: 0.4 alone", 0, 0, 102, 102, 102},
        {"light grey is clear: the face shows", 2, 0, 212, 208, 200},
    };
    // Grey 128 traced: 128 / 255 = 0.502, times three 1.506; 1.506 * 0.22288 + 0.4 = 0.736, which
    // is 188 of 255, and with 0.24626 for blue 0.771, which is 197. Black leaves 0.4 * 255 = 102.
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        const COLORREF c = platform::PixelAt(b, x + p.dx, y + p.dy);
        // One step of tolerance for the rounding to whole colour values.
        EXPECT_NEAR(GetRValue(c), p.r, 1);
        EXPECT_NEAR(GetGValue(c), p.g, 1);
        EXPECT_NEAR(GetBValue(c), p.b, 1);
    }
    EnableWindow(button->GetHandle(), TRUE);
    platform::PumpMessages();
    // Enabled: copied with its top-left colour (black) left out; red stays red.
    InvalidateRect(b, nullptr, TRUE);
    UpdateWindow(b);
    // Red is the first pixel of the glyph's second row, hence y + 1.
    EXPECT_EQ(platform::PixelAt(b, x, y + 1), RGB(255, 0, 0));
    EXPECT_EQ(platform::PixelAt(b, x, y), RGB(212, 208, 200)) << "black is transparent";
}

TEST_F(ButtonFixture, DialogsClosedLeaveNoThemeOpen)
{
    // Repeated so that a theme left behind by one dialog shows in the next round's count, which
    // must be exactly one above the baseline.
    for (int i = 0; i < 3; ++i) {
        Open();
        EXPECT_EQ(platform::LiveThemeCount(), themes_ + 1);
        dialog->Destroy();
        dialog.reset();
    }
    EXPECT_EQ(platform::LiveThemeCount(), themes_);
}

// A fresh process: the library is not loaded until the first theme call, and each function is looked up
// once however often it is called.
TEST(UxThemeDLLDeathTest, LoadsOnFirstUseAndBindsEachFunctionOnce)
{
    // The "threadsafe" style runs the test program anew for the child. A plain fork would inherit
    // a library that earlier tests had loaded, and the check for "not loaded before" would fail.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code, 0 if all the conditions hold. Three rounds of
    // opening and closing must add one lookup of each function. OpenThemeData is compared with a
    // count taken before the first call, CloseThemeData with 1.
    EXPECT_EXIT(
        {
            using KVTLinkingUtils::UxThemeDLL;
            const bool loadedBefore = GetModuleHandleW(L"uxtheme.dll") != nullptr;
            const std::size_t lookups = platform::ProcLookupCount("OpenThemeData");
            for (int i = 0; i < 3; ++i)
                UxThemeDLL::CloseThemeData(UxThemeDLL::OpenThemeData(nullptr, L"BUTTON"));
            const bool loadedAfter = GetModuleHandleW(L"uxtheme.dll") == UxThemeDLL::Instance().Module();
            const bool once = platform::ProcLookupCount("OpenThemeData") == lookups + 1 &&
                              platform::ProcLookupCount("CloseThemeData") == 1;
            std::exit(!loadedBefore && loadedAfter && UxThemeDLL::Instance().Module() != nullptr && once ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The wrapper takes no character count, unlike the system's function, so the test makes sure that
// the full string reaches the drawing. It draws into a metafile, from which the text can be read
// back.
TEST(UxThemeDLLTest, DrawThemeTextDrawsTheWholeText)
{
    using KVTLinkingUtils::UxThemeDLL;
    const HTHEME theme = UxThemeDLL::OpenThemeData(nullptr, L"BUTTON");
    ASSERT_NE(theme, nullptr);
    const HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    const RECT rect{0, 0, 200, 20};
    EXPECT_EQ(UxThemeDLL::DrawThemeText(theme, recorder, BP_PUSHBUTTON, PBS_NORMAL, L"Get dialog help", 0, &rect), S_OK);
    const HENHMETAFILE picture = CloseEnhMetaFile(recorder);
    const std::vector<std::string> calls = platform::DescribeMetafile(picture);
    DeleteEnhMetaFile(picture);
    UxThemeDLL::CloseThemeData(theme);
    // The text is the one record expected, and the next line indexes it.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find("\"Get dialog help\""), std::string::npos) << calls[0];
}

} // namespace
