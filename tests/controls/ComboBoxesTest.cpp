// The owner-drawn combo boxes: the checked box's summary as its window text, item measuring and check box
// drawing, and the bit-set box applying typed text after two seconds or at once.
#include "ControlsHost.h"

#include "../common/MessageLog.h"
#include "controls/ComboBoxes.h"
#include "controls/UIFonts.h"
#include "platform/Windows.h"
#include "platform/ctl/ComboBox.h"
#include "platform/gdi/Snapshot.h"
#include "platform/gdi/Text.h"
#include "platform/uxtheme/ThemeMode.h"
#include "platform/win32/Input.h"
#include "platform/win32/Timer.h"
#include "tests/common/RemovedAtEnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using KVTControls::BitsetComboBox;
using KVTControls::CheckedComboBox;

// A popup parent that records the WM_COMMAND notifications of its children.
class Parent : public owl::TWindow {
public:
    // The window is made later, by Create, from these attributes. At 300 x 300 it has room for the
    // box that Make puts at (10, 10).
    Parent() : owl::TWindow(nullptr)
    {
        Attr.Style = WS_POPUP | WS_VISIBLE;
        Attr.X = 100;
        Attr.Y = 100;
        Attr.W = 300;
        Attr.H = 300;
    }
    std::vector<UINT> codes; // of control 7
    LRESULT EvCommand(UINT id, HWND control, UINT code) override
    {
        // Id 7 is the one Make gives its box. The notification is passed on to the base class as
        // well, so recording it does not stop its normal handling.
        if (id == 7)
            codes.push_back(code);
        return owl::TWindow::EvCommand(id, control, code);
    }
};

// Make builds a parent with one box in it, and the parent owns the box. A reference from Make
// therefore holds until the next Make or TearDown replaces or deletes the parent.
class ComboFixture : public testing_support::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        platform::ResetInputState();
        platform::UseFixedMetricFont(true);
        platform::SetThemeMode(platform::ThemeMode::On);
    }
    void TearDown() override
    {
        // The box goes with its parent, while the font and theme settings it was made under are
        // still in force.
        parent.reset();
        platform::SetThemeMode(platform::ThemeMode::On);
        platform::UseFixedMetricFont(false);
        platform::ResetInputState();
        WindowFixture::TearDown();
    }
    // Makes a box of the given class in a new parent and fills it. Further arguments go to the end
    // of the box's constructor, as the 1 for the bit-set box does.
    template <class Box, class... Args>
    Box& Make(const std::vector<const wchar_t*>& items, Args... args)
    {
        parent = std::make_unique<Parent>();
        auto* box = new Box(parent.get(), 7, 10, 10, 200, 200, args...);
        // The box is constructed before this, so it gets its window together with the parent; the
        // strings can be added only after that.
        EXPECT_TRUE(parent->Create());
        for (const wchar_t* item : items)
            box->AddString(item);
        return *box;
    }
    // The fixed-metric UI font's cell height (no leading).
    static int UiTextHeight()
    {
        // Asks for the font through MakeUIFont instead of writing a number down, so that the
        // expected sizes follow the font.
        std::unique_ptr<owl::TFont> font;
        KVT::MakeUIFont(font, nullptr, false, false);
        LOGFONTW lf{};
        GetObjectW(font->GetHandle(), sizeof lf, &lf);
        return lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    }

    std::unique_ptr<Parent> parent;
};

TEST_F(ComboFixture, SummaryIsTheWindowTextCutToTheBuffer)
{
    CheckedComboBox& box = Make<CheckedComboBox>({L"abcdefgh", L"other"});
    box.SetItemChecked(0, true);
    wchar_t buffer[8];
    // Filled with a mark, so that a character written too far would show.
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    // The 5 counts the terminating null: four characters and the null fit, the answer is 4 without
    // the null, and buffer[5] must keep its mark.
    EXPECT_EQ(SendMessageW(box.GetHandle(), WM_GETTEXT, 5, reinterpret_cast<LPARAM>(buffer)), 4);
    EXPECT_EQ(std::wstring(buffer), L"abcd");
    EXPECT_EQ(buffer[5], L'#') << "nothing written past the buffer";
    // The length is that of the whole summary, whatever was cut off for the buffer above.
    EXPECT_EQ(SendMessageW(box.GetHandle(), WM_GETTEXTLENGTH, 0, 0), 8);
    EXPECT_EQ(SendMessageW(box.GetHandle(), WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
    EXPECT_EQ(buffer[0], L'a') << "a buffer of 0 is left alone";
    // Two checked items are joined by a comma and a space: 8 + 2 + 5 = 15.
    box.SetItemChecked(1, true);
    EXPECT_EQ(SendMessageW(box.GetHandle(), WM_GETTEXTLENGTH, 0, 0), 15) << "abcdefgh, other";
}

TEST_F(ComboFixture, ItemsAreMeasuredAndDrawnWithCheckBoxes)
{
    CheckedComboBox& box = Make<CheckedComboBox>({L"Leads", L"I", L"II", L"", L"III"});
    // Items 0 and 3 become headers, which get no check box. That leaves items 1, 2 and 4, the
    // three states expected below.
    box.AddHeader(0);
    box.AddHeader(3);
    box.SetItemChecked(1, true);
    const int h = UiTextHeight();
    EXPECT_EQ(SendMessageW(box.GetHandle(), CB_GETITEMHEIGHT, 0, 0), h + 2) << "text height + leading 0 + 2";

    // Cleared before the list opens, so that the log starts with the drawing of the list.
    platform::ClearThemeDrawLog();
    SendMessageW(box.GetHandle(), CB_SHOWDROPDOWN, TRUE, 0);
    RECT r{};
    GetWindowRect(box.GetHandle(), &r);
    // The list is found by a point 5 pixels below the closed box. The parent covers that point
    // too, so finding the parent there would mean that the list had not opened.
    const HWND list = WindowFromPoint(POINT{r.left + 5, r.bottom + 5});
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list, parent->GetHandle());
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "checked-combo-list.png";
    const testfiles::RemovedAtEnd removed(path);
    ASSERT_TRUE(platform::SaveWindowPng(list, path.string()));
    std::vector<int> states;
    for (const auto& draw : platform::ThemeDrawLog())
        if (draw.part == BP_CHECKBOX) {
            // With a text height of 11 the item is 13 high, and a check box one pixel inside it at
            // top and bottom is 11 high and 17 wide.
            states.push_back(draw.state);
            EXPECT_EQ(draw.rect.right - draw.rect.left, h + 6) << "text height + leading 0 + 6";
            EXPECT_EQ(draw.rect.bottom - draw.rect.top, h) << "one pixel inside the item";
        }
    EXPECT_EQ(states, (std::vector<int>{CBS_CHECKEDNORMAL, CBS_UNCHECKEDNORMAL, CBS_UNCHECKEDNORMAL}));
    SendMessageW(box.GetHandle(), CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(ComboFixture, TypedBitsApplyAfterTwoSecondsOrAtOnce)
{
    // Item 0 is no bit; item 1 stands for bit 0. "2-4" are the second to fourth bits: 1, 2, 3.
    const std::vector<const wchar_t*> items = {L"(none)", L"b0", L"b1", L"b2", L"b3", L"b4", L"b5"};
    // A case with a wait lets the virtual clock run and leaves finish null; one with a wait of 0
    // calls finish, which must apply the text at once.
    struct Case {
        const char* what;
        const wchar_t* text;
        int wait;
        void (*finish)(HWND box);
        std::vector<bool> checks; // items 1..6
    };
    const Case cases[] = {
        {"timer", L"2-4", 2000, nullptr, {false, true, true, true, false, false}},
        {"drop-down",
         L"2-4",
         0,
         [](HWND b) { SendMessageW(b, CB_SHOWDROPDOWN, TRUE, 0); },
         {false, true, true, true, false, false}},
        {"focus loss", L"2-4", 0, [](HWND) { SetFocus(nullptr); }, {false, true, true, true, false, false}},
        {"keyword", L"ALL", 2000, nullptr, {true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BitsetComboBox& box = Make<BitsetComboBox>(items, 1);
        const HWND edit = GetDlgItem(box.GetHandle(), 1001);
        ASSERT_NE(edit, nullptr);
        // The edit field needs the focus first, or the focus-loss case would have none to lose.
        SetFocus(edit);
        SetWindowTextW(edit, c.text);
        // The change is reported to the parent by hand, in the form in which a combo box reports
        // typing.
        SendMessageW(parent->GetHandle(), WM_COMMAND, MAKEWPARAM(7, CBN_EDITCHANGE),
                     reinterpret_cast<LPARAM>(box.GetHandle()));
        EXPECT_TRUE(box.EditPending());
        if (c.wait > 0) {
            // Item 2 is checked in each of the timed cases, so finding it unchecked at 1999 ms
            // shows that nothing has been applied yet; one more millisecond completes the two
            // seconds.
            platform::AdvanceClock(static_cast<DWORD>(c.wait - 1));
            EXPECT_FALSE(box.ItemChecked(2)) << "not at 1999 ms";
            platform::AdvanceClock(1);
        } else {
            c.finish(box.GetHandle());
            platform::PumpMessages();
        }
        EXPECT_FALSE(box.EditPending());
        // The table starts with item 1, hence the - 1. For "2-4" the bits 1, 2 and 3 are the items
        // 2, 3 and 4.
        for (int i = 1; i <= 6; ++i)
            EXPECT_EQ(box.ItemChecked(i), c.checks[static_cast<std::size_t>(i - 1)]) << "item " << i;
        // The entry that stands for no bit stays unchecked, even with the keyword ALL.
        EXPECT_FALSE(box.ItemChecked(0));
        EXPECT_EQ(std::count(parent->codes.begin(), parent->codes.end(), BitsetComboBox::AppliedNotification), 1);
        // Longer than the two seconds of the timer. Where the text was applied early, a timer left
        // running would apply it again and notify a second time.
        platform::AdvanceClock(3000);
        EXPECT_EQ(std::count(parent->codes.begin(), parent->codes.end(), BitsetComboBox::AppliedNotification), 1)
            << "the timer is gone";
        // The drop-down case leaves its list open; it is closed before the next round replaces the
        // parent.
        SendMessageW(box.GetHandle(), CB_SHOWDROPDOWN, FALSE, 0);
    }
}

} // namespace
