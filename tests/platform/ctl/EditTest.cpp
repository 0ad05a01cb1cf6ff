/*
 * Feeds keys, clicks and window messages to edit controls and compares three results: the text,
 * the selection and the notices that reach the parent. The log of those notices lives as long as
 * the test, so a test that counts changes clears it just before the input it wants counted. Text
 * and selection are read back from the control itself, so they need no such step. The last two
 * tests turn on fixed font metrics to make pixel positions computable, and turn them off again at
 * the end.
 */
#include "tests/platform/ctl/ControlFixture.h"

#include <vector>

using testing_support::ControlFixture;

namespace {

class EditTest : public ControlFixture {
protected:
    // The id 20 must match the one Changes() asks for. Two edits made in one test share it, so
    // their notices cannot be told apart by id.
    HWND Edit(DWORD style, const wchar_t* text = L"", RECT rect = RECT{10, 10, 210, 34})
    {
        return Control(L"Edit", style, rect, 20, text);
    }
    // The pair comes back in ascending order, so it doesn't show which end holds the caret:
    // Shift+Home from the end of "hello" gives {0, 5}, not {5, 0}.
    static std::pair<DWORD, DWORD> Selection(HWND edit)
    {
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
    // Counts since the last log.Clear(). Focus notices have the same id but another code, so they
    // don't disturb the number.
    std::size_t Changes() const
    {
        const std::vector<WORD> all = Notices(20);
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), EN_CHANGE));
    }
};

TEST_F(EditTest, TypingKeepsWhatTheStyleAndTheLimitAllow)
{
    // Each accepted character notifies once and a refused one not at all: "12a3" under ES_NUMBER
    // keeps three characters and expects three changes.
    struct Case {
        const char* what;
        DWORD style;
        WPARAM limit;
        const wchar_t* typed;
        const wchar_t* text;
        std::size_t changes;
    };
    const Case cases[] = {
        {"ES_NUMBER refuses non-digits", ES_NUMBER | ES_AUTOHSCROLL, 0, L"12a3", L"123", 3},
        {"plain takes every character", ES_AUTOHSCROLL, 0, L"12a3", L"12a3", 4},
        {"the limit stops typing", ES_AUTOHSCROLL, 3, L"abcdef", L"abc", 3},
        {"control characters are not text", ES_AUTOHSCROLL, 0, L"a\tb", L"ab", 2},
    };
    for (const Case& c : cases) {
        const HWND edit = Edit(c.style);
        // Zero in the table means "send nothing". EM_LIMITTEXT with 0 would ask for the largest
        // limit, not for an edit that takes no text.
        if (c.limit != 0)
            SendMessageW(edit, EM_LIMITTEXT, c.limit, 0);
        SetFocus(edit);
        // The log still holds the notices of the previous case, whose edit had the same id.
        log.Clear();
        platform::TypeText(c.typed);
        EXPECT_EQ(Text(edit), c.text) << c.what;
        EXPECT_EQ(Changes(), c.changes) << c.what;
        DestroyWindow(edit);
    }
}

TEST_F(EditTest, CaretKeysShiftSelectionBackspaceAndDelete)
{
    struct Key {
        UINT vk;
        bool shift = false;
    };
    // The change count covers the whole key sequence. Moving and selecting add nothing, and
    // removing a selection counts once however many characters go.
    struct Case {
        const char* what;
        std::vector<Key> keys;
        const wchar_t* text;
        std::pair<DWORD, DWORD> selection;
        std::size_t changes;
    };
    // For example, End puts the caret at 5, three Shift+Left select 2 to 5, and Backspace removes
    // "llo": "he" stays, with the caret at 2 and one change. In the collapse case the selection is
    // 3 to 5, and a plain Left stops at 3 instead of stepping on to 2.
    const Case cases[] = {
        {"Backspace at the end", {{VK_END}, {VK_BACK}}, L"hell", {4, 4}, 1},
        {"Delete at the start", {{VK_HOME}, {VK_DELETE}}, L"ello", {0, 0}, 1},
        {"Backspace at the start changes nothing", {{VK_HOME}, {VK_BACK}}, L"hello", {0, 0}, 0},
        {"Delete at the end changes nothing", {{VK_END}, {VK_DELETE}}, L"hello", {5, 5}, 0},
        {"Shift+Right selects, Delete removes the selection",
         {{VK_HOME}, {VK_RIGHT, true}, {VK_RIGHT, true}, {VK_DELETE}},
         L"llo",
         {0, 0},
         1},
        {"Shift+Left selects backwards, Backspace removes it",
         {{VK_END}, {VK_LEFT, true}, {VK_LEFT, true}, {VK_LEFT, true}, {VK_BACK}},
         L"he",
         {2, 2},
         1},
        {"Left collapses a selection to its start",
         {{VK_END}, {VK_LEFT, true}, {VK_LEFT, true}, {VK_LEFT}},
         L"hello",
         {3, 3},
         0},
        {"Shift+Home selects to the start", {{VK_END}, {VK_HOME, true}}, L"hello", {0, 5}, 0},
    };
    for (const Case& c : cases) {
        const HWND edit = Edit(ES_AUTOHSCROLL, L"hello");
        SetFocus(edit);
        log.Clear();
        for (const Key& k : c.keys) {
            // Shift is released after each key, so a run of shifted keys extends one selection
            // only if the anchor survives the release.
            if (k.shift)
                platform::KeyDown(VK_SHIFT);
            platform::PressKey(k.vk);
            if (k.shift)
                platform::KeyUp(VK_SHIFT);
        }
        EXPECT_EQ(Text(edit), c.text) << c.what;
        EXPECT_EQ(Selection(edit), c.selection) << c.what;
        EXPECT_EQ(Changes(), c.changes) << c.what;
        DestroyWindow(edit);
    }
}

TEST_F(EditTest, TypingReplacesTheSelection)
{
    const HWND edit = Edit(ES_AUTOHSCROLL, L"hello");
    SetFocus(edit);
    // Selects "el". The typed X takes its place, so the caret ends at 2, and removing and
    // inserting together notify once.
    SendMessageW(edit, EM_SETSEL, 1, 3);
    log.Clear();
    platform::TypeText(L"X");
    EXPECT_EQ(Text(edit), L"hXlo");
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{2, 2}));
    EXPECT_EQ(Changes(), 1u);
}

TEST_F(EditTest, SelectionMessages)
{
    const HWND edit = Edit(ES_AUTOHSCROLL, L"hello");
    SendMessageW(edit, EM_SETSEL, 0, -1);
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{0, 5})) << "-1: to the end";
    // With both pointers null the return value alone carries the answer, start in the low word and
    // end in the high word.
    EXPECT_EQ(SendMessageW(edit, EM_GETSEL, 0, 0), MAKELRESULT(0, 5));
    SendMessageW(edit, EM_SETSEL, 4, 1);
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{1, 4})) << "either order";
    // The caret is at 1 because the preceding (4, 1) ended there; the collapsed selection shows
    // which end it was.
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{1, 1})) << "-1 start: no selection, caret kept";
    SendMessageW(edit, EM_SETSEL, 1, 4);
    log.Clear();
    // Replaces "ell", positions 1 to 4, and leaves the caret behind the new text. FALSE means the
    // change can't be undone.
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"ELL"));
    EXPECT_EQ(Text(edit), L"hELLo");
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{4, 4}));
    SetWindowTextW(edit, L"new");
    EXPECT_EQ(Text(edit), L"new");
    EXPECT_EQ(Changes(), 2u) << "EM_REPLACESEL and WM_SETTEXT each notify";
    // An exact match, so it also fails if the control starts to claim Tab or all keys from a
    // dialog.
    EXPECT_EQ(SendMessageW(edit, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
}

TEST_F(EditTest, FocusNotices)
{
    const HWND edit = Edit(ES_AUTOHSCROLL);
    const HWND other = Edit(ES_AUTOHSCROLL, L"", RECT{10, 50, 210, 74});
    SetFocus(edit);
    SetFocus(other);
    // Moving the focus tells the old edit before the new one, and giving it to no window produces
    // the last EN_KILLFOCUS.
    const std::vector<WORD> expected{EN_SETFOCUS, EN_KILLFOCUS, EN_SETFOCUS, EN_KILLFOCUS};
    SetFocus(nullptr);
    std::vector<WORD> seen;
    // The log is not cleared in this test, so a command sent while the edits were created would
    // fail it too.
    for (const testing_support::LoggedMessage& m : log.Of(WM_COMMAND))
        seen.push_back(HIWORD(m.wParam));
    EXPECT_EQ(seen, expected);
}

TEST_F(EditTest, WithoutAutoScrollTypingStopsAtTheRightEdge)
{
    platform::UseFixedMetricFont(true);
    const HFONT font = CreateFontW(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Test Fixed");
    // 30 pixels, 2 of margin on each side: five characters of 5 pixels fit.
    const HWND fixed = Edit(ES_LEFT, L"", RECT{10, 10, 40, 30});
    const HWND scrolling = Edit(ES_AUTOHSCROLL, L"", RECT{10, 50, 40, 70});
    for (HWND edit : {fixed, scrolling}) {
        // The font has to be set before typing, because the room at the right edge is measured
        // with it: 26 pixels hold five characters, and a sixth would need 30.
        SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SetFocus(edit);
        platform::TypeText(L"abcdefgh");
    }
    EXPECT_EQ(Text(fixed), L"abcde");
    EXPECT_EQ(Text(scrolling), L"abcdefgh");
    // WM_SETFONT leaves the font with the caller, so the edits go first and the font after them.
    DestroyWindow(fixed);
    DestroyWindow(scrolling);
    DeleteObject(font);
    platform::UseFixedMetricFont(false);
}

TEST_F(EditTest, ClickPlacesTheCaretAtTheNearestBoundaryAndShiftClickSelects)
{
    platform::UseFixedMetricFont(true);
    const HFONT font = CreateFontW(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Test Fixed");
    const HWND edit = Edit(ES_AUTOHSCROLL, L"abcdef");
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Characters 5 pixels wide after a margin of 2: x 13 is 1 past the boundary after "ab".
    platform::Click(ScreenPoint(edit, 13, 10));
    // Nothing here calls SetFocus; the click itself must bring the focus.
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{2, 2}));
    platform::KeyDown(VK_SHIFT);
    // Boundary n lies at 2 + 5n, which gives 22 and 27 around x 26. The first click stays the
    // anchor at 2.
    platform::Click(ScreenPoint(edit, 26, 10)); // nearer the boundary after "abcde" than after "abcd"
    platform::KeyUp(VK_SHIFT);
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{2, 5}));
    DestroyWindow(edit);
    DeleteObject(font);
    platform::UseFixedMetricFont(false);
}

} // namespace
