// The themed image button gadgets: PNG resources through GDI+, the theme states, the pressed tint, the
// disabled grey and the colour key of images without alpha, hot tracking and the theme's reopening.
#include "ControlsHost.h"

#include "../common/MessageLog.h"
#include "controls/GdiPlusBitmap.h"
#include "controls/UxGadgets.h"
#include "controls/UxThemeDLL.h"
#include "platform/Windows.h"
#include "platform/gdi/Snapshot.h"
#include "platform/uxtheme/ThemeMode.h"
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/Input.h"
#include "platform/win32/Library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using KVTControls::TGdiPlusBitmapResource;
using KVTControls::UxSizableButtonGadget;

// The tests probe this picture at fixed pixels: (2, 6) is grey, (10, 6) blue, (2, 12) black, (10,
// 12) white and (5, 1) clear. A new picture under this id needs new expected colours in the tests
// below.
constexpr UINT kButton16 = 62020; // rows 0-3 clear; grey | blue over black | white
// Expected to split into square frames as wide as the image is high: 64 / 16 = 4.
constexpr UINT kStrip = 62021;    // 64 x 16
constexpr UINT kNotPng = 62024;

// A COLORREF holds red in its lowest byte, then green, then blue, so `which` runs from 0 for red
// to 2 for blue. For 0x00F7E4CC, channel 1 is 0xE4 = 228.
int Channel(COLORREF c, int which) { return static_cast<int>((c >> (8 * which)) & 0xFF); }

// Non-fatal checks are used so that one wrong pixel reports all three channels. The default
// tolerance of 0 demands an exact colour; blended colours pass 1 to absorb rounding.
void ExpectColour(COLORREF actual, int r, int g, int b, int tolerance = 0)
{
    EXPECT_NEAR(Channel(actual, 0), r, tolerance) << "red";
    EXPECT_NEAR(Channel(actual, 1), g, tolerance) << "green";
    EXPECT_NEAR(Channel(actual, 2), b, tolerance) << "blue";
}

TEST(GdiPlusBitmapResource, LoadsPngResourcesAndFreesTheBlockOnFailure)
{
    // `loads` decides which half of the loop body runs; the sizes of a failing case are not looked
    // at.
    struct Case {
        UINT id;
        bool loads;
        int width, height, frames, frameWidth;
    };
    const Case cases[] = {
        {kButton16, true, 16, 16, 1, 16},
        {kStrip, true, 64, 16, 4, 16},
        {61999, false, 0, 0, 0, 0}, // no such resource
        {kNotPng, false, 0, 0, 0, 0},
    };
    // The resource below is loaded before any gadget exists to start GDI+, and a GDI+ bitmap
    // cannot be made until the library is running.
    KVTControls::GdiplusStarter::EnsureStarted();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Global memory blocks are counted relative to this value, so blocks held elsewhere in the
        // process do not matter.
        const std::size_t blocks = platform::LiveGlobalCount();
        {
            // The inner scope ends the life of the resource before the last count of the loop
            // body, which therefore tests its destructor.
            TGdiPlusBitmapResource resource;
            // Fatal on a mismatch, because the lines after it dereference the bitmap of a
            // successful load.
            ASSERT_EQ(resource.Load(c.id, platform::ThisModuleHandle()), c.loads);
            if (!c.loads) {
                EXPECT_EQ(resource.Get(), nullptr);
                EXPECT_EQ(resource.Block(), nullptr);
                EXPECT_EQ(platform::LiveGlobalCount(), blocks) << "the block was not freed";
                // This leaves before the count after the scope, so a failed load has to have freed
                // its block already, while the resource object is still alive.
                continue;
            }
            // GDI+ may go on reading the stream behind a bitmap for as long as the bitmap lives,
            // so the block has to stay allocated with it.
            EXPECT_EQ(platform::LiveGlobalCount(), blocks + 1) << "the block backs the bitmap";
            EXPECT_EQ(resource.Get()->GetWidth(), static_cast<UINT>(c.width));
            EXPECT_EQ(resource.Get()->GetHeight(), static_cast<UINT>(c.height));

            // This gadget is still alive when the blocks are counted after the second load. The
            // expected count of one extra block therefore also says that the gadget's ARGB image
            // holds no global block.
            UxSizableButtonGadget gadget(c.id);
            gadget.SetImage(UxSizableButtonGadget::NormalImage,
                            KVTControls::LoadArgbPngResource(c.id, platform::ThisModuleHandle()));
            EXPECT_EQ(gadget.ImageSize().cx, c.width);
            EXPECT_EQ(gadget.FrameCount(), c.frames);
            EXPECT_EQ(gadget.FrameSize().cx, c.frameWidth);
            EXPECT_EQ(gadget.FrameSize().cy, c.height);

            // A second load drops the first block.
            ASSERT_TRUE(resource.Load(c.id, platform::ThisModuleHandle()));
            EXPECT_EQ(platform::LiveGlobalCount(), blocks + 1);
        }
        EXPECT_EQ(platform::LiveGlobalCount(), blocks);
    }
}

TEST(GdiplusStarter, FirstImageButtonStartsGdiplusOnce)
{
    // The starter is shared by the whole process and an earlier test may have started it, so the
    // test first forces the stopped state.
    KVTControls::GdiplusStarter::Shutdown();
    EXPECT_EQ(KVTControls::GdiplusStarter::Current(), nullptr);
    UxSizableButtonGadget first(kButton16);
    KVTControls::GdiplusStarter* started = KVTControls::GdiplusStarter::Current();
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->StartStatus(), Gdiplus::Ok);
    // The second constructor has to find the running instance; a changed pointer would mean that
    // GDI+ was started again.
    UxSizableButtonGadget second(kButton16);
    EXPECT_EQ(KVTControls::GdiplusStarter::Current(), started);
}

// A borderless gadget window with one image button at the top left of a popup at the screen origin.
class GadgetFixture : public testing_support::WindowFixture {
protected:
    // The theme count is taken before any window exists, so that TearDown can compare against it.
    // Theming is switched on here because windows open their themes according to the mode.
    void SetUp() override
    {
        WindowFixture::SetUp();
        themes_ = platform::LiveThemeCount();
        platform::ResetInputState();
        platform::SetThemeMode(platform::ThemeMode::On);
    }
    void TearDown() override
    {
        // The window goes first, because its open themes would otherwise be counted as left
        // behind. The mode is then restored for tests that ended while it was off.
        parent.reset();
        platform::SetThemeMode(platform::ThemeMode::On);
        platform::ResetInputState();
        EXPECT_EQ(platform::LiveThemeCount(), themes_) << "a theme was left open";
        WindowFixture::TearDown();
    }

    // Builds the window tree and paints it once. Each call replaces `parent` and so deletes the
    // previous window with its gadget; a reference from an earlier call must not be used after it.
    template <class Gadget = UxSizableButtonGadget>
    Gadget& Make(UINT glyph = kButton16)
    {
        parent = std::make_unique<owl::TWindow>(nullptr);
        parent->GetWindowAttr().Style = WS_POPUP | WS_VISIBLE;
        parent->GetWindowAttr().W = 120;
        parent->GetWindowAttr().H = 60;
        window = new KVTControls::UxBorderlessGadgetWindow(parent.get());
        window->GetWindowAttr().Style |= WS_VISIBLE;
        // With both directions wrapped, the gadget window takes its size from the button instead
        // of from its attributes.
        window->SetShrinkWrap(true, true);
        auto* gadget = new Gadget(glyph);
        window->Insert(*gadget);
        // An ASSERT macro returns without a value and so cannot be used in this function, which
        // returns a reference.
        EXPECT_TRUE(parent->Create());
        button = gadget;
        Repaint();
        return *gadget;
    }
    // The log is emptied first and UpdateWindow sends WM_PAINT directly, without the message
    // queue. On return the log holds the draws of this one repaint.
    void Repaint()
    {
        platform::ClearThemeDrawLog();
        InvalidateRect(window->GetHandle(), nullptr, TRUE);
        UpdateWindow(window->GetHandle());
    }
    // A pixel of the button, in its own coordinates.
    COLORREF Pixel(int x, int y) const
    {
        const owl::TRect& b = button->GetBounds();
        return platform::PixelAt(window->GetHandle(), b.left + x, b.top + y);
    }
    // Goes from button to client to screen coordinates, since the simulated mouse is moved in
    // screen coordinates.
    POINT OnScreen(int x, int y) const
    {
        const owl::TRect& b = button->GetBounds();
        POINT p{b.left + x, b.top + y};
        ClientToScreen(window->GetHandle(), &p);
        return p;
    }
    // Gives the state of the first background drawn since the log was cleared. The PBS_ states
    // start at 1, so 0 for "nothing drawn" cannot be mistaken for one of them.
    int DrawnState() const
    {
        for (const auto& draw : platform::ThemeDrawLog())
            if (draw.call == "DrawThemeBackground")
                return draw.state;
        return 0;
    }
    // Top left of the image in the button (the inner rectangle: borders 2, no margins).
    static constexpr int kImage = 2;

    std::unique_ptr<owl::TWindow> parent;
    KVTControls::UxBorderlessGadgetWindow* window = nullptr; // a child of parent
    UxSizableButtonGadget* button = nullptr;
    std::size_t themes_ = 0;
};

TEST_F(GadgetFixture, ShowsItsPngAndChoosesTheThemeStateByItsBits)
{
    UxSizableButtonGadget& gadget = Make();
    EXPECT_EQ(gadget.ImageSize().cx, 16);
    EXPECT_EQ(gadget.GetBounds().Width(), 20) << "image plus two borders of 2";
    ExpectColour(Pixel(kImage + 2, kImage + 12), 0, 0, 0);
    ExpectColour(Pixel(kImage + 10, kImage + 12), 255, 255, 255);

    struct Case {
        const char* what;
        void (*set)(UxSizableButtonGadget&);
        int state;
    };
    // A mouse press and a latched Down button reach the same pressed look by different routes, so
    // both have a case.
    const Case cases[] = {
        {"disabled", [](UxSizableButtonGadget& g) { g.SetEnabled(false); }, PBS_DISABLED},
        {"pressed", [](UxSizableButtonGadget& g) { g.LButtonDown(0, owl::TPoint(5, 5)); }, PBS_PRESSED},
        {"down", [](UxSizableButtonGadget& g) { g.SetButtonState(owl::TButtonGadget::Down); }, PBS_PRESSED},
        {"hot", [](UxSizableButtonGadget& g) { g.MouseEnter(0, owl::TPoint(5, 5)); }, PBS_HOT},
        {"normal", [](UxSizableButtonGadget&) {}, PBS_NORMAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new button for each case keeps the state bits of one case out of the next.
        UxSizableButtonGadget& g = Make();
        c.set(g);
        Repaint();
        EXPECT_EQ(DrawnState(), c.state);
        // The pressed case sends a button down with no matching up, so a mouse capture could
        // otherwise last into the next case.
        ReleaseCapture();
    }
}

TEST_F(GadgetFixture, DownButtonIsTintedInsideTheInset)
{
    UxSizableButtonGadget& gadget = Make();
    gadget.SetButtonState(owl::TButtonGadget::Down);
    Repaint();
    // Image rows 0-3 are clear: (8, 3) of the image lies inside the inner rectangle inset by 2, (1, 1)
    // outside it; both show the pressed background, the first under the tint.
    const COLORREF plain = Pixel(kImage + 1, kImage + 1);
    ExpectColour(plain, 204, 228, 247);
    // A clear image pixel is used so that the tint lies over the known background colour and not
    // over the picture.
    const COLORREF tinted = Pixel(kImage + 8, kImage + 3);
    // p - p * 20 / 255 + c * 20 / 255 for c = (0, 126, 210): (188, 220.0, 244.1)
    ExpectColour(tinted, 188, 220, 244, 1);

    // The button stays Down here, so this also shows that disabled wins over down, both for the
    // background and for the tint.
    gadget.SetEnabled(false);
    Repaint();
    SCOPED_TRACE("no tint on a disabled button");
    ExpectColour(Pixel(kImage + 8, kImage + 3), 204, 204, 204);
}

TEST_F(GadgetFixture, DisabledImageIsGreyWithItsAlphaKept)
{
    UxSizableButtonGadget& gadget = Make();
    gadget.SetEnabled(false);
    Repaint();
    // grey = 0.2229 R + 0.2229 G + 0.2463 B + 0.4 (of 255)
    ExpectColour(Pixel(kImage + 2, kImage + 6), 191, 191, 191, 1);  // (128, 128, 128)
    // Blue works out as 0.2463 * 255 + 0.4 * 255 = 62.8 + 102 = 164.8, which rounds to 165.
    ExpectColour(Pixel(kImage + 10, kImage + 6), 165, 165, 165, 1); // (0, 0, 255)
    ExpectColour(Pixel(kImage + 2, kImage + 12), 102, 102, 102, 1); // black
    // The sum for white is about 278.5 and saturates at 255, hence no tolerance.
    ExpectColour(Pixel(kImage + 10, kImage + 12), 255, 255, 255);   // white
    SCOPED_TRACE("a clear pixel stays clear");
    // 204 is the disabled background. If the grey conversion added opacity, the constant 0.4 would
    // cover it with a grey of its own.
    ExpectColour(Pixel(kImage + 5, kImage + 1), 204, 204, 204);
}

TEST_F(GadgetFixture, LightGreyIsTransparentOnlyInImagesWithoutAlpha)
{
    struct Case {
        Gdiplus::PixelFormat format;
        int r, g, b; // where the image is light grey
    };
    const Case cases[] = {
        {Gdiplus::PixelFormat24bppRGB, 225, 225, 225}, // the normal background shows
        {Gdiplus::PixelFormat32bppARGB, 192, 192, 192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        UxSizableButtonGadget& gadget = Make();
        // 4 x 2: light grey on the left half, red on the right.
        auto* image = new Gdiplus::Bitmap(4, 2, c.format);
        Gdiplus::Graphics graphics(image);
        const Gdiplus::SolidBrush grey{Gdiplus::Color(0xFFC0C0C0u)};
        const Gdiplus::SolidBrush red{Gdiplus::Color(0xFFFF0000u)};
        graphics.FillRectangle(&grey, 0, 0, 2, 2);
        graphics.FillRectangle(&red, 2, 0, 2, 2);
        // SetImage hands back the image it replaces and the caller deletes that one; the new
        // bitmap is left to the gadget.
        delete gadget.SetImage(UxSizableButtonGadget::NormalImage, image);
        EXPECT_EQ(gadget.ImageSize().cx, 4);
        Repaint();
        // The small image need not start at kImage, so the gadget is asked where it draws it.
        const POINT origin = gadget.ImageOrigin();
        ExpectColour(Pixel(origin.x, origin.y), c.r, c.g, c.b);
        ExpectColour(Pixel(origin.x + 3, origin.y + 1), 255, 0, 0);
    }
}

TEST_F(GadgetFixture, HotFollowsThePointerUnlessDisabled)
{
    struct Step {
        const char* what;
        unsigned enabledBits, disabledBits;
    };
    // The bits are compared as a whole. Pressing replaces Hot by Pressed, and releasing leaves
    // neither, although the pointer is still over the button. A disabled button keeps just its
    // Disabled bit throughout.
    const Step steps[] = {
        {"enter", UxSizableButtonGadget::Hot, UxSizableButtonGadget::Disabled},
        {"down", UxSizableButtonGadget::Pressed, UxSizableButtonGadget::Disabled},
        {"up", 0, UxSizableButtonGadget::Disabled},
        {"leave", 0, UxSizableButtonGadget::Disabled},
    };
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        UxSizableButtonGadget& gadget = Make();
        gadget.SetEnabled(enabled);
        Repaint();
        const POINT at = OnScreen(10, 10);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            // A std::string makes the comparisons below go by content instead of by pointer.
            const std::string what = step.what;
            if (what == "enter")
                platform::MouseMoveTo(at);
            else if (what == "down")
                platform::MouseDown(platform::MouseButton::Left, at);
            else if (what == "up")
                platform::MouseUp(platform::MouseButton::Left, at);
            else
                platform::MouseMoveTo(POINT{500, 500});
            // The simulated input has to be dispatched before the bits are read. The last step
            // moves to (500, 500), well outside the 120 x 60 popup, to bring about the leave.
            platform::PumpMessages();
            EXPECT_EQ(gadget.StateBits(), enabled ? step.enabledBits : step.disabledBits);
        }
        EXPECT_FALSE(window->MouseTracked()) << "the leave ends the tracking";
        EXPECT_EQ(gadget.GetButtonState(), enabled ? owl::TButtonGadget::Down : owl::TButtonGadget::Up)
            << "a click toggles an enabled button";
    }
}

TEST_F(GadgetFixture, ThemeChangeReopensTheSelectedClass)
{
    UxSizableButtonGadget& gadget = Make();
    // The class of a theme shows in the drawing log when something is drawn with it.
    auto classOf = [](HTHEME theme) {
        // Clearing first makes the last entry the one drawn here. The memory DC merely receives
        // the drawing; its pixels are not examined.
        platform::ClearThemeDrawLog();
        HDC dc = CreateCompatibleDC(nullptr);
        const RECT r{0, 0, 4, 4};
        KVTLinkingUtils::UxThemeDLL::DrawThemeBackground(theme, dc, 1, 1, &r);
        DeleteDC(dc);
        const auto& log = platform::ThemeDrawLog();
        // An empty log gives an empty name, which matches neither class, so a failed draw shows up
        // as a mismatch.
        return log.empty() ? std::wstring() : log.back().className;
    };
    for (const auto& [selector, name] : {std::pair{1, L"BUTTON"}, std::pair{2, L"TOOLBAR"}}) {
        window->SetThemeSelector(selector);
        // The selector is set before the message, whose handling is to reopen the theme with it.
        // The gadget's own theme has to stay BUTTON for both selectors.
        EXPECT_EQ(SendMessageW(window->GetHandle(), WM_THEMECHANGED, 0, 0), 1);
        EXPECT_EQ(classOf(window->Theme()), name);
        EXPECT_EQ(classOf(gadget.Theme()), L"BUTTON");
    }

    // The test sends no WM_THEMECHANGED of its own here; both Theme() calls have to follow the
    // mode anyway.
    platform::SetThemeMode(platform::ThemeMode::Off);
    EXPECT_EQ(window->Theme(), nullptr);
    EXPECT_EQ(gadget.Theme(), nullptr);
    Repaint();
    EXPECT_TRUE(platform::ThemeDrawLog().empty()) << "the classic border instead";
    // The face colour depends on the system's colours, so it is asked for instead of written as
    // numbers. The clear pixel shows it, and the black one below proves that the image is still
    // drawn.
    ExpectColour(Pixel(kImage + 5, kImage + 1), Channel(GetSysColor(COLOR_BTNFACE), 0),
                 Channel(GetSysColor(COLOR_BTNFACE), 1), Channel(GetSysColor(COLOR_BTNFACE), 2));
    ExpectColour(Pixel(kImage + 2, kImage + 12), 0, 0, 0);

    platform::SetThemeMode(platform::ThemeMode::On);
    EXPECT_NE(window->Theme(), nullptr);
    EXPECT_NE(gadget.Theme(), nullptr);
}

// Answers command enabling of the button: enabled or not, checked or not.
class EnablingWindow : public KVTControls::UxBorderlessGadgetWindow {
public:
    using UxBorderlessGadgetWindow::UxBorderlessGadgetWindow;
    bool enable = true;
    int check = owl::TCommandEnabler::Unchecked;
    std::wstring text;

    // Requests for other commands are left unanswered. For the button's id all three answers are
    // given, and the gadget decides which of them it takes over.
    void EvCommandEnable(owl::TCommandEnabler& enabler) override
    {
        if (enabler.GetId() != static_cast<UINT>(UxSizableButtonGadget::CommandId))
            return;
        enabler.Enable(enable);
        enabler.SetCheck(check);
        enabler.SetText(text.c_str());
    }
};

TEST_F(GadgetFixture, CommandEnablingSetsEnabledCheckAndText)
{
    struct Case {
        bool enable;
        int check;
        owl::TButtonTextGadget::TStyle style;
        bool ignoreCheck;
        bool enabled;
        owl::TButtonGadget::TState state;
        const wchar_t* text;
    };
    // The first case shows that a check is applied even to a disabled button, the second that an
    // ignored check leaves it Up. The tip is offered in all three, but arrives only with the style
    // that shows text.
    const Case cases[] = {
        {false, owl::TCommandEnabler::Checked, owl::TButtonTextGadget::sBitmap, false, false, owl::TButtonGadget::Down,
         L""},
        {true, owl::TCommandEnabler::Checked, owl::TButtonTextGadget::sBitmap, true, true, owl::TButtonGadget::Up, L""},
        {true, owl::TCommandEnabler::Indeterminate, owl::TButtonTextGadget::sBitmapText, false, true,
         owl::TButtonGadget::Indeterminate, L"Tip"},
    };
    for (const Case& c : cases) {
        // Make() is not used because the button needs an EnablingWindow around it. `window` and
        // `button` stay null, so the fixture's painting and pixel helpers cannot be called in this
        // test.
        parent = std::make_unique<owl::TWindow>(nullptr);
        parent->GetWindowAttr().Style = WS_POPUP | WS_VISIBLE;
        auto* w = new EnablingWindow(parent.get());
        w->enable = c.enable;
        w->check = c.check;
        w->text = L"Tip";
        auto* gadget = new UxSizableButtonGadget(kButton16);
        gadget->SetStyle(c.style);
        gadget->SetIgnoreSetCheck(c.ignoreCheck);
        w->Insert(*gadget);
        ASSERT_TRUE(parent->Create());
        // Asks the owning window through EvCommandEnable, so the style, the ignore flag and the
        // window's answers all have to be set before it.
        gadget->CommandEnable();
        EXPECT_EQ(gadget->GetEnabled(), c.enabled);
        EXPECT_EQ(gadget->GetButtonState(), c.state);
        EXPECT_EQ(gadget->GetText(), c.text);
    }
}

} // namespace
