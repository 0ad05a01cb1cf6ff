// Gadget windows: tiling and shrink-wrap sizes, button gadgets' commands and exclusive groups, command
// enabling on the idle pass, and a snapshot of a small bar.
#include "platform/gdi/Snapshot.h"
#include "platform/gdi/Text.h"
#include "platform/owl/ButtonGadget.h"
#include "platform/owl/Gadget.h"
#include "platform/win32/Input.h"
#include "platform/win32/Timer.h"
#include "platform/win32/Window.h"
#include "tests/common/MessageLog.h"
#include "tests/common/RemovedAtEnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using owl::TButtonGadget;
using owl::TButtonTextGadget;
using owl::TGadget;
using owl::TGadgetWindow;
using owl::TRect;
using owl::TTextGadget;

const LPCWSTR kGlyph = MAKEINTRESOURCEW(110); // 4 x 2 pixels

struct Command {
    WPARAM wParam;
    LPARAM lParam;
};

// The frame the bar sits in: it records the WM_COMMANDs that come through the queue and answers the
// enablers of command 1000 with its own state.
class Frame : public owl::TWindow {
public:
    Frame() : TWindow(nullptr)
    {
        Attr.Style = WS_POPUP | WS_VISIBLE;
        Attr.X = 40;
        Attr.Y = 30;
        Attr.W = 300;
        Attr.H = 80;
    }
    bool PreProcessMsg(MSG& msg) override
    {
        // Commands addressed to another window, such as the bar itself, are not recorded.
        if (msg.message == WM_COMMAND && msg.hwnd == GetHandle())
            posted.push_back({msg.wParam, msg.lParam});
        return TWindow::PreProcessMsg(msg);
    }
    // The count shows that the enabler got as far as the frame. The answer is read from
    // acceptEnabled on each call, so a test can change it between two pumps.
    void CeAccept(owl::TCommandEnabler& enabler)
    {
        ++asked;
        enabler.Enable(acceptEnabled);
    }

    std::vector<Command> posted;
    bool acceptEnabled = true;
    int asked = 0;
    DECLARE_RESPONSE_TABLE(Frame);
};
// clang-format off
DEFINE_RESPONSE_TABLE1(Frame, owl::TWindow)
    EV_COMMAND_ENABLE(1000, CeAccept),
END_RESPONSE_TABLE;
// clang-format on

class OwlGadgetTest : public testing_support::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        platform::UseFixedMetricFont(true); // 8 pt at 96 dpi: cell 11, average width 6
    }
    void TearDown() override
    {
        // Undoes the font switch of SetUp. The input state is reset as well because a test may end
        // with a button held, as the tooltip test does after its last MouseDown.
        platform::UseFixedMetricFont(false);
        platform::ResetInputState();
        WindowFixture::TearDown();
    }

    // A 300-pixel bar at the frame's top with margins 2 left and right, 1 above and below, that
    // shrink-wraps its height.
    TGadgetWindow* MakeBar(Frame& frame)
    {
        auto* bar = new TGadgetWindow(&frame);
        bar->GetWindowAttr().W = 300;
        // Height 40 is a starting value: with the shrink-wrap below, layout brings it to 17 for
        // the bar of FillBar, while the tooltip test turns wrapping off and keeps all 40.
        bar->GetWindowAttr().H = 40;
        bar->SetMargins({2, 2, 1, 1});
        bar->SetShrinkWrap(false, true);
        return bar;
    }

    // A command button "Run" (id 101) at the bar's end.
    static TButtonTextGadget* AddRunButton(TGadgetWindow& bar)
    {
        auto* run = new TButtonTextGadget(101, nullptr, TButtonTextGadget::sText, TButtonGadget::Command, true);
        run->SetText(L"Run");
        bar.Insert(*run);
        return run;
    }

    // The screen point (dx, dy) from the gadget's top left.
    static owl::TPoint OnScreen(TGadgetWindow& bar, const TGadget& gadget, int dx, int dy)
    {
        // Bounds are in the bar's client coordinates and the input helpers take screen points.
        // Call this after creation, when layout has set the bounds.
        owl::TPoint point(gadget.GetBounds().left + dx, gadget.GetBounds().top + dy);
        bar.ClientToScreen(point);
        return point;
    }

    // Clicks the middle of a gadget and pumps.
    static void ClickGadget(TGadgetWindow& bar, TGadget& gadget)
    {
        const TRect& b = gadget.GetBounds();
        // For the Run button, 4 x 6 + 4 wide at (2, 1), the bounds are (2, 1, 30, 16) and the
        // centre is (16, 8) in integer division.
        owl::TPoint centre((b.left + b.right) / 2, (b.top + b.bottom) / 2);
        bar.ClientToScreen(centre);
        platform::Click(centre);
        platform::PumpMessages();
    }
};

// The bar of a view: a status text as wide as possible, a text button, a glyph button and a button
// with text right of its glyph.
struct ViewBar {
    TTextGadget* status;
    TButtonTextGadget* accept;
    TButtonGadget* glyph;
    TButtonTextGadget* both;
};

// Call it before frame.Create(): the tests read the bounds right after creation, without pumping.
// The order of the Insert calls is the order from left to right.
ViewBar FillBar(TGadgetWindow& bar)
{
    ViewBar v{};
    v.status = new TTextGadget(0, TGadget::Recessed, TTextGadget::Left, 10, L"");
    v.status->SetShrinkWrap(true, false);
    // Without this the spare width would stay empty at the bar's right end.
    v.status->WideAsPossible = true;
    // Made disabled so that the idle pass test can see the frame's enabler turn it on. The last
    // argument reserves room for 10 characters, exactly the length of the text.
    v.accept = new TButtonTextGadget(1000, nullptr, TButtonTextGadget::sText, TButtonGadget::Command, false,
                                     TButtonGadget::Up, false, 10);
    v.accept->SetText(L"Accept All");
    v.accept->SetShadowStyle(TButtonGadget::DoubleShadow);
    v.accept->SetShrinkWrap(true, false);
    v.glyph = new TButtonGadget(kGlyph, 2000, TButtonGadget::Exclusive, true);
    v.both = new TButtonTextGadget(3000, kGlyph, TButtonTextGadget::sBitmapText, TButtonGadget::Command, true);
    v.both->SetLayoutStyle(TButtonTextGadget::lTextRight);
    // The text has 2 letters, but the width asked for counts 4 x 6: with no character count
    // passed, room is kept for 4 characters whatever the text.
    v.both->SetText(L"Go");
    bar.Insert(*v.status);
    bar.Insert(*v.accept);
    bar.Insert(*v.glyph);
    bar.Insert(*v.both);
    return v;
}

TEST_F(OwlGadgetTest, GadgetsTileFromLeftToRightAndTheBarShrinkWrapsItsHeight)
{
    Frame frame;
    TGadgetWindow* bar = MakeBar(frame);
    const ViewBar v = FillBar(*bar);
    ASSERT_TRUE(frame.Create());

    // Desired sizes: status 1 + 10 x 6 + 1 wide (its height not wrapped: the 15 it has); "Accept All"
    // 2 + 10 x 6 + 3 (double shadow on the right); the glyph button 2 + 4 + 2 by 2 + 2 + 2; text right of glyph:
    // 2 + (4 x 6 + 2 + 4) + 2 by 2 + max(11, 2) + 2.
    struct Case {
        const char* what;
        TGadget* gadget;
        owl::TSize desired;
        TRect bounds;
    };
    // The bar is 1 + 15 + 1 high; of 296 pixels inside the margins 169 are asked for, so the status
    // gets 127 more.
    const Case cases[] = {
        {"status", v.status, {62, 15}, {2, 1, 191, 16}},
        {"Accept All", v.accept, {65, 15}, {191, 1, 256, 16}},
        {"glyph", v.glyph, {8, 6}, {256, 1, 264, 16}},
        {"glyph and text", v.both, {34, 15}, {264, 1, 298, 16}},
    };
    for (const Case& c : cases) {
        owl::TSize desired;
        c.gadget->GetDesiredSize(desired);
        EXPECT_EQ(desired, c.desired) << c.what;
        // Bounds differ from the desired size in two ways: the status is widened, and a lower
        // gadget is stretched to the bar's inner height, so the glyph button asks for 6 and gets
        // 15.
        EXPECT_EQ(c.gadget->GetBounds(), c.bounds) << c.what;
    }
    EXPECT_EQ(bar->GetClientRect(), TRect(0, 0, 300, 17));
    // Inner rectangles count from the gadget's own corner: 189 x 15 less a 1-pixel border is (1,
    // 1) to (188, 14).
    EXPECT_EQ(v.status->GetInnerRect(), TRect(1, 1, 188, 14));
    // The double shadow takes 3 pixels at right and bottom against 2 at left and top: 65 - 3 = 62
    // and 15 - 3 = 12.
    EXPECT_EQ(v.accept->GetInnerRect(), TRect(2, 2, 62, 12));

    EXPECT_EQ(bar->GadgetFromPoint({200, 5}), v.accept);
    EXPECT_EQ(bar->GadgetFromPoint({1, 5}), nullptr) << "the margin";
    // Right edges are exclusive: the last gadget ends at 298, so its last pixel column is 297 and
    // 298 is already margin.
    EXPECT_EQ(bar->GadgetFromPoint({298, 5}), nullptr);

    // Taking the status out closes the gap; the others keep their sizes.
    TGadget* removed = bar->Remove(*v.status);
    ASSERT_EQ(removed, v.status);
    // The button moves to the left margin, 2 + 65 = 67. With the wide gadget gone, no other takes
    // up the spare width.
    EXPECT_EQ(v.accept->GetBounds(), TRect(2, 1, 67, 16));
    // Remove gives the gadget back to the caller, which has to delete it. From here on v.status
    // dangles.
    delete removed;
    bar->Insert(*new TTextGadget(7, TGadget::Plain, TTextGadget::Left, 2), TGadgetWindow::Before, v.glyph);
    EXPECT_EQ(bar->NextGadget(*v.accept)->GetId(), 7);
    // Its left and right edges are both 67, where Accept All ends, but it still gets the bar's
    // inner height of 15.
    EXPECT_EQ(bar->NextGadget(*v.accept)->GetBounds(), TRect(67, 1, 67, 16)) << "not shrink-wrapped: no width";
}

TEST_F(OwlGadgetTest, CommandButtonPostsItsIdToTheParentOnReleaseOverItOnlyWhenEnabled)
{
    Frame frame;
    TGadgetWindow* bar = MakeBar(frame);
    TButtonTextGadget* run = AddRunButton(*bar);
    ASSERT_TRUE(frame.Create());

    ClickGadget(*bar, *run);
    ASSERT_EQ(frame.posted.size(), 1u);
    EXPECT_EQ(frame.posted[0].wParam, 101u) << "the id, notification code 0";
    EXPECT_EQ(frame.posted[0].lParam, 0) << "no control handle";
    EXPECT_FALSE(run->IsPressed());

    // Released away from the gadget: the press is cancelled and nothing goes out.
    const owl::TPoint inside = OnScreen(*bar, *run, 2, 2);
    // This is x 50 of the bar, 2 + 28 + 20: past the button's right edge at 30 but still on the
    // bar, where no other gadget lies.
    const owl::TPoint outside = OnScreen(*bar, *run, run->GetBounds().Width() + 20, 2);
    platform::MouseDown(platform::MouseButton::Left, inside);
    platform::PumpMessages();
    EXPECT_TRUE(run->IsPressed());
    platform::MouseUp(platform::MouseButton::Left, outside);
    platform::PumpMessages();
    EXPECT_FALSE(run->IsPressed());
    EXPECT_EQ(frame.posted.size(), 1u);

    run->SetEnabled(false);
    ClickGadget(*bar, *run);
    EXPECT_EQ(frame.posted.size(), 1u) << "a disabled button posts nothing";

    // Notifying its own window, the command goes to the bar instead.
    run->SetEnabled(true);
    run->SetNotifyOwnWindow(true);
    ClickGadget(*bar, *run);
    // The command is now addressed to the bar's window, so the frame's record, which checks hwnd,
    // does not grow.
    EXPECT_EQ(frame.posted.size(), 1u);
}

TEST_F(OwlGadgetTest, CaptureTakenAwayMidPressReleasesTheButtonWithoutACommand)
{
    struct Case {
        const char* what;
        void (*takeAway)(HWND bar, HWND other);
    };
    const Case cases[] = {
        {"WM_CANCELMODE (a menu or modal loop starts)", [](HWND bar, HWND) { SendMessageW(bar, WM_CANCELMODE, 0, 0); }},
        {"another window takes the capture", [](HWND, HWND other) { SetCapture(other); }},
    };
    for (const Case& c : cases) {
        Frame frame;
        TGadgetWindow* bar = MakeBar(frame);
        TButtonTextGadget* run = AddRunButton(*bar);
        ASSERT_TRUE(frame.Create());
        // Placed at y 60, inside the 80-pixel frame but below the 17-pixel bar, so it does not
        // cover the button.
        const HWND other = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 60, 10, 10, frame.GetHandle(),
                                           nullptr, nullptr, nullptr);
        const owl::TPoint inside = OnScreen(*bar, *run, 2, 2);
        const owl::TPoint elsewhere = OnScreen(*bar, *run, 4, 3);

        platform::MouseDown(platform::MouseButton::Left, inside);
        platform::PumpMessages();
        ASSERT_TRUE(run->IsPressed()) << c.what;
        ASSERT_EQ(GetCapture(), bar->GetHandle()) << c.what;

        c.takeAway(bar->GetHandle(), other);
        // No pump is needed: SendMessageW and SetCapture notify the bar before they return.
        EXPECT_FALSE(run->IsPressed()) << c.what;
        // The button is still held and the pointer moves over the gadget, then comes up on it.
        platform::MouseMoveTo(elsewhere);
        platform::PumpMessages();
        EXPECT_FALSE(run->IsPressed()) << c.what << ": a move over it does not press it again";
        platform::MouseUp(platform::MouseButton::Left, elsewhere);
        platform::PumpMessages();
        EXPECT_TRUE(frame.posted.empty()) << c.what;

        // The bar holds no stale capture: the next click is an ordinary one.
        ReleaseCapture();
        // In the second case the static control keeps the capture until the ReleaseCapture above;
        // while it does, a click would go there and not to the bar.
        ClickGadget(*bar, *run);
        ASSERT_EQ(frame.posted.size(), 1u) << c.what;
        EXPECT_EQ(frame.posted[0].wParam, 101u) << c.what;
        DestroyWindow(other);
        frame.Destroy();
        platform::ResetInputState();
    }
}

TEST_F(OwlGadgetTest, ExclusiveButtonsKeepOneDownAndTogglesAndSemiExclusivesRelease)
{
    Frame frame;
    TGadgetWindow* bar = MakeBar(frame);
    TButtonGadget* group[3];
    for (int i = 0; i < 3; ++i) {
        // The three neighbours form one group, with ids 10 to 12 and the first one down at the
        // start.
        group[i] = new TButtonGadget(kGlyph, 10 + i, TButtonGadget::Exclusive, true,
                                     i == 0 ? TButtonGadget::Down : TButtonGadget::Up);
        bar->Insert(*group[i]);
    }
    auto* toggle = new TButtonGadget(kGlyph, 20, TButtonGadget::NonExclusive, true);
    auto* semi = new TButtonGadget(kGlyph, 21, TButtonGadget::SemiExclusive, true);
    bar->Insert(*toggle);
    bar->Insert(*semi);
    ASSERT_TRUE(frame.Create());

    struct Step {
        const char* what;
        TButtonGadget* click;
        TButtonGadget::TState expected[5]; // group 0..2, toggle, semi
        bool posts;
    };
    using S = TButtonGadget;
    // The rows run in order on one bar, so each expects the states the row before left, changed by
    // one click. Clicking the second button releases the first; clicking it again leaves it down
    // and still posts. The toggle posts on the way down and up, the semi-exclusive one on the way
    // down but not up.
    const Step steps[] = {
        {"second of the group", group[1], {S::Up, S::Down, S::Up, S::Up, S::Up}, true},
        {"the one down again", group[1], {S::Up, S::Down, S::Up, S::Up, S::Up}, true},
        {"toggle on", toggle, {S::Up, S::Down, S::Up, S::Down, S::Up}, true},
        {"semi-exclusive down: another group", semi, {S::Up, S::Down, S::Up, S::Down, S::Down}, true},
        {"semi-exclusive released: no command", semi, {S::Up, S::Down, S::Up, S::Down, S::Up}, false},
        {"toggle off", toggle, {S::Up, S::Down, S::Up, S::Up, S::Up}, true},
        {"third of the group", group[2], {S::Up, S::Up, S::Down, S::Up, S::Up}, true},
    };
    // Has to keep the order of Step::expected, as the two are compared index by index.
    TButtonGadget* all[5] = {group[0], group[1], group[2], toggle, semi};
    for (const Step& s : steps) {
        const std::size_t before = frame.posted.size();
        ClickGadget(*bar, *s.click);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(all[i]->GetButtonState(), s.expected[i]) << s.what << ", button " << i;
        // ASSERT rather than EXPECT, so that back() below is not reached on an empty vector.
        ASSERT_EQ(frame.posted.size(), before + (s.posts ? 1 : 0)) << s.what;
        if (s.posts) {
            EXPECT_EQ(frame.posted.back().wParam, static_cast<WPARAM>(s.click->GetId())) << s.what;
        }
    }
}

TEST_F(OwlGadgetTest, IdlePassEnablesAGadgetThroughItsEnabler)
{
    Frame frame;
    TGadgetWindow* bar = MakeBar(frame);
    const ViewBar v = FillBar(*bar);
    ASSERT_TRUE(frame.Create());
    EXPECT_FALSE(v.accept->GetEnabled()) << "made disabled";

    // The pump includes the idle pass, in which the button's enabler for 1000 reaches CeAccept and
    // sets the state.
    platform::PumpMessages();
    EXPECT_GE(frame.asked, 1) << "the bar's enabler goes up to the frame";
    EXPECT_TRUE(v.accept->GetEnabled());
    EXPECT_TRUE(v.glyph->GetEnabled()) << "no one answers 2000: left as it is";

    // Changing the flag alone does nothing to the button; the next pump asks again and disables
    // it.
    frame.acceptEnabled = false;
    platform::PumpMessages();
    EXPECT_FALSE(v.accept->GetEnabled());
    ClickGadget(*bar, *v.accept);
    EXPECT_TRUE(frame.posted.empty());
}

TEST_F(OwlGadgetTest, SetTextRepaintsOnlyWhenTheTextChanges)
{
    Frame frame;
    TGadgetWindow* bar = MakeBar(frame);
    auto* status = new TTextGadget(0, TGadget::Recessed, TTextGadget::Left, 10, L"");
    status->SetShrinkWrap(true, true);
    bar->Insert(*status);
    ASSERT_TRUE(frame.Create());
    // Paints the new window, so that its update region is empty and an update rectangle found
    // below can come from SetText alone.
    platform::PumpMessages();

    status->SetText(L"");
    EXPECT_FALSE(GetUpdateRect(bar->GetHandle(), nullptr, FALSE)) << "same text";
    status->SetText(L"12 beats");
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(bar->GetHandle(), &update, FALSE));
    // The damage is the gadget's rectangle, not the whole bar. The new text does not widen it, as
    // 8 characters fit the room for 10.
    EXPECT_EQ(update, static_cast<RECT>(status->GetBounds()));
    EXPECT_STREQ(status->GetText(), L"12 beats");
}

TEST_F(OwlGadgetTest, TextAndGlyphShareTheFaceByLayoutStyleTwoPixelsApart)
{
    // Text room 4 x 6 by 11, glyph 4 x 2, inside a face of (2, 2)-(42, 32).
    struct Case {
        const char* what;
        TButtonTextGadget::TStyle style;
        TButtonTextGadget::TLayoutStyle layout;
        TRect text;
        TRect glyph;
        owl::TSize desired; // shrink-wrapped, borders 2 each
    };
    using G = TButtonTextGadget;
    // The face is 40 x 30. With text at left, top or bottom, the text gets its exact room and the
    // glyph the rest: text left ends at 2 + 24 = 26 and the glyph runs from 28 to 42. With text at
    // right the glyph gets its exact 4 pixels, 2 to 6, and the text the rest. Side by side the
    // size is 24 + 2 + 4 + 4 = 34 by 15; stacked it is 28 by 11 + 2 + 2 + 4 = 19.
    const Case cases[] = {
        {"glyph only", G::sBitmap, G::lTextLeft, {}, {2, 2, 42, 32}, {8, 6}},
        {"text only", G::sText, G::lTextLeft, {2, 2, 42, 32}, {}, {28, 15}},
        {"text left", G::sBitmapText, G::lTextLeft, {2, 2, 26, 32}, {28, 2, 42, 32}, {34, 15}},
        {"text top", G::sBitmapText, G::lTextTop, {2, 2, 42, 13}, {2, 15, 42, 32}, {28, 19}},
        {"text right", G::sBitmapText, G::lTextRight, {8, 2, 42, 32}, {2, 2, 6, 32}, {34, 15}},
        {"text bottom", G::sBitmapText, G::lTextBottom, {2, 21, 42, 32}, {2, 2, 42, 19}, {28, 19}},
    };
    Frame frame;
    TGadgetWindow* bar = MakeBar(frame);
    // No text is set: the expected widths come from the default room of 4 characters.
    auto* gadget = new TButtonTextGadget(5, kGlyph, G::sBitmap);
    bar->Insert(*gadget);
    ASSERT_TRUE(frame.Create());
    for (const Case& c : cases) {
        gadget->SetStyle(c.style);
        gadget->SetLayoutStyle(c.layout);
        TRect text, glyph;
        gadget->Layout(TRect(2, 2, 42, 32), text, glyph);
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_EQ(glyph, c.glyph) << c.what;
        owl::TSize desired;
        gadget->GetDesiredSize(desired);
        EXPECT_EQ(desired, c.desired) << c.what;
    }
}

// Records what the window hands it.
class RecordingGadget : public TGadget {
public:
    // Without shrink-wrapping the gadget keeps the width that the test gives it through SetBounds.
    explicit RecordingGadget(int id) : TGadget(id, Plain) { SetShrinkWrap(false, false); }
    void Created() override { events.push_back("created"); }
    void MouseEnter(UINT, const owl::TPoint& p) override { events.push_back("enter " + Xy(p)); }
    void MouseLeave(UINT, const owl::TPoint&) override { events.push_back("leave"); }
    void LButtonDown(UINT, const owl::TPoint& p) override { events.push_back("down " + Xy(p)); }
    static std::string Xy(const owl::TPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
    std::vector<std::string> events;
};

TEST_F(OwlGadgetTest, MouseReachesTheGadgetUnderItInItsOwnCoordinatesAndTipsShowTheModulesString)
{
    Frame frame;
    TGadgetWindow* bar = MakeBar(frame);
    // Takes back MakeBar's height wrapping, so the bar stays 40 high and its inner area runs from
    // 1 to 39.
    bar->SetShrinkWrap(false, false);
    auto* first = new RecordingGadget(60000);  // the fixture's string "English (US) 60000"
    auto* second = new RecordingGadget(61234); // no such string
    bar->Insert(*first);
    bar->Insert(*second);
    bar->EnableTooltip();
    ASSERT_TRUE(frame.Create());
    first->SetBounds(TRect(2, 1, 52, 21));
    second->SetBounds(TRect(52, 1, 102, 21));
    bar->LayoutSession(); // keeps the sizes: neither shrink-wraps
    // Width 50 is kept, but the bottom moves from 21 to 40 - 1 = 39, as the layout stretches
    // gadgets to the bar's inner height.
    EXPECT_EQ(second->GetBounds(), TRect(52, 1, 102, 39));

    const HWND tip = bar->GetTooltip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 2);

    auto screen = [bar](int x, int y) {
        owl::TPoint p(x, y);
        bar->ClientToScreen(p);
        return p;
    };
    platform::MouseMoveTo(screen(10, 5));
    platform::PumpMessages();
    // The pump before lets the move arrive and start the wait; the one after delivers what fell
    // due when the clock moved on.
    platform::AdvanceClock(platform::kTooltipDelay);
    platform::PumpMessages();
    EXPECT_TRUE(IsWindowVisible(tip)) << "the string of the gadget's id";

    // Crossing x 52 gives the first gadget its leave and the second its enter, at (60 - 52, 7 - 1)
    // = (8, 6).
    platform::MouseMoveTo(screen(60, 7));
    platform::PumpMessages();
    platform::AdvanceClock(platform::kTooltipDelay);
    platform::PumpMessages();
    EXPECT_FALSE(IsWindowVisible(tip)) << "no string, no tip";

    // Arrives as (61 - 52, 8 - 1) = (9, 7). The pointer is already in the second gadget, so there
    // is no second enter.
    platform::MouseDown(platform::MouseButton::Left, screen(61, 8));
    platform::PumpMessages();
    EXPECT_EQ(first->events, (std::vector<std::string>{"created", "enter 8,4", "leave"}));
    EXPECT_EQ(second->events, (std::vector<std::string>{"created", "enter 8,6", "down 9,7"}));
}

TEST_F(OwlGadgetTest, SnapshotOfABar)
{
    Frame frame;
    TGadgetWindow* bar = MakeBar(frame);
    const ViewBar v = FillBar(*bar);
    ASSERT_TRUE(frame.Create());
    platform::PumpMessages();
    v.status->SetText(L"12 beats");
    v.glyph->SetButtonState(TButtonGadget::Down);
    const auto png = std::filesystem::temp_directory_path() / "cardivue_gadget_bar.png";
    // Created before the file is written, so the file goes even if the ASSERT below leaves the
    // test early.
    const testfiles::RemovedAtEnd removed(png);
    ASSERT_TRUE(platform::SaveWindowPng(frame.GetHandle(), png.string()));
    // The status face is the button face; the pressed glyph button's border is sunken (shadow at its
    // top-left).
    EXPECT_EQ(platform::PixelAt(bar->GetHandle(), 10, 8), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(platform::PixelAt(bar->GetHandle(), v.glyph->GetBounds().left, 1), GetSysColor(COLOR_3DSHADOW));
}

} // namespace
