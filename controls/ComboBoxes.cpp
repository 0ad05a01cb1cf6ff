/*
 * Paints combo boxes whose items sit under headers or carry check boxes, and keeps a set of bits
 * in step with typed text. DrawItem selects a UI font, then picks a separator, a check box or
 * plain text for the item. Check states are kept by item index, and the summary, which serves as
 * both the field's drawing and the window text, is rebuilt from them on demand. In the bitset box
 * an edit starts a timer; its expiry, a drop-down or loss of focus turns the text into bits, then
 * checks, then summary, and only then tells the parent.
 */
#include "controls/ComboBoxes.h"

#include "controls/UIFonts.h"
#include "controls/UxThemeDLL.h"
#include "controls/WindowsVersion.h"
#include "platform/ctl/ComboBox.h"
#include "platform/gdi/Frame.h"
#include "platform/win32/Dialog.h"

#include <algorithm>
#include <memory>

namespace KVTControls {

using KVTLinkingUtils::UxThemeDLL;

namespace {

constexpr int kEditId = 1001; // the edit field of a CBS_DROPDOWN box

// Bits past the stored words take their value from the fill word, so a set with an endless run of
// ones needs no storage for it. Bit 37 is bit 5 of word 1. The bit must not be negative.
bool BitOf(const KVT::Bitset& set, int bit)
{
    const KVT::BitsetRep* rep = set.GetRep();
    const int word = bit / 32;
    const std::uint32_t value = word < rep->WordCount() ? rep->Words()[word] : rep->Fill();
    return ((value >> (bit % 32)) & 1u) != 0;
}

// Text height plus external leading of the DC's font.
int LineHeight(HDC dc)
{
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    return metrics.tmHeight + metrics.tmExternalLeading;
}

} // namespace

// ---- SectionedComboBox -----------------------------------------------------------------------------

SectionedComboBox::SectionedComboBox(owl::TWindow* parent, int id, int x, int y, int w, int h, DWORD kind)
    : owl::TComboBox(parent, id, x, y, w, h, kind | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL)
{}

bool SectionedComboBox::IsHeader(int index) const
{
    return std::find(headers_.begin(), headers_.end(), index) != headers_.end();
}

KVT::String SectionedComboBox::ReadItemText(int index) const
{
    KVT::String text;
    const int length = index >= 0 ? GetStringLen(index) : -1;
    // Covers an empty item, the error result of GetStringLen and the -1 set above for a negative
    // index.
    if (length <= 0)
        return text;
    // One character more than the length, for the terminating NUL that GetString writes.
    wchar_t* buffer = text.GetBuffer(length + 1);
    GetString(buffer, index);
    text.ReleaseBuffer();
    return text;
}

void SectionedComboBox::DrawSeparator(HDC dc, const RECT& rect)
{
    const RECT back = rect;
    FillRect(dc, &back, GetSysColorBrush(COLOR_WINDOW));
    // A rectangle from 10 to 26 gives y = 18, and the line fills just the pixel row 18.
    const int y = (rect.top + rect.bottom) / 2;
    HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
    const RECT line{rect.left + 2, y, rect.right - 2, y + 1};
    FillRect(dc, &line, grey);
    DeleteObject(grey);
}

void SectionedComboBox::DrawItemText(HDC dc, const DRAWITEMSTRUCT& draw, RECT rect, const KVT::String& text, int blanks,
                                     bool selectable)
{
    // Headers pass selectable as false, so they keep the window colours even when the list marks
    // them as selected.
    const bool selected = selectable && (draw.itemState & ODS_SELECTED) != 0;
    FillRect(dc, &rect, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const std::wstring shown = std::wstring(static_cast<std::size_t>(blanks), L' ') + text.c_str();
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &rect, DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
    if (selected && (draw.itemState & ODS_FOCUS) != 0)
        DrawFocusRect(dc, &rect);
}

void SectionedComboBox::DrawItem(const DRAWITEMSTRUCT& draw)
{
    const int index = static_cast<int>(draw.itemID);
    // An itemID of -1 (no item) is no header unless -1 was added as one, and its text reads as
    // empty, so only the background is painted.
    const bool header = IsHeader(index);
    owl::TDC dc(draw.hDC);
    std::unique_ptr<owl::TFont> font;
    KVT::MakeUIFont(font, &dc, header, header);
    HGDIOBJ old = SelectObject(draw.hDC, font->GetHandle());
    const KVT::String text = ReadItemText(index);
    if (header && text.IsEmpty())
        DrawSeparator(draw.hDC, draw.rcItem);
    else
        DrawItemText(draw.hDC, draw, draw.rcItem, text, header ? 1 : 2, !header);
    // The old font goes back before the unique_ptr destroys the new one, which must not still be
    // selected in the DC by then.
    SelectObject(draw.hDC, old);
}

void SectionedComboBox::MeasureItem(MEASUREITEMSTRUCT& measure)
{
    owl::TScreenDC dc;
    std::unique_ptr<owl::TFont> font;
    const bool header = IsHeader(static_cast<int>(measure.itemID));
    KVT::MakeUIFont(font, &dc, header, header);
    HGDIOBJ old = SelectObject(dc, font->GetHandle());
    measure.itemHeight = static_cast<UINT>(LineHeight(dc) + 2);
    SelectObject(dc, old);
    // The list's item height does not set that of the selection field, which CB_SETITEMHEIGHT
    // addresses with index -1. This happens once, at the first measurement that finds a window
    // handle; the flag is set before the message so that a nested measurement does not send it
    // again.
    if (!measured_ && GetHandle() != nullptr) {
        measured_ = true;
        SendMessageW(GetHandle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), static_cast<LPARAM>(measure.itemHeight));
    }
}

// ---- CheckedComboBox -------------------------------------------------------------------------------

// clang-format off
DEFINE_RESPONSE_TABLE1(CheckedComboBox, SectionedComboBox)
    EV_WM_GETTEXT,
    EV_WM_GETTEXTLENGTH,
    EV_MESSAGE(WM_THEMECHANGED, EvThemeChanged),
END_RESPONSE_TABLE;
// clang-format on

CheckedComboBox::CheckedComboBox(owl::TWindow* parent, int id, int x, int y, int w, int h, DWORD kind)
    : SectionedComboBox(parent, id, x, y, w, h, kind)
{}

// Closes a theme still open if CleanupWindow has not run; after it the handle is null and nothing
// happens.
CheckedComboBox::~CheckedComboBox() { CloseTheme(); }

void CheckedComboBox::SetupWindow()
{
    SectionedComboBox::SetupWindow();
    OpenTheme();
}

void CheckedComboBox::CleanupWindow()
{
    CloseTheme();
    SectionedComboBox::CleanupWindow();
}

void CheckedComboBox::OpenTheme()
{
    // A theme change arrives with the old handle still open, so it is closed before a new one
    // replaces it. Where themes do not exist the handle stays null and DrawItem uses the classic
    // check box.
    CloseTheme();
    if (KVT::IsThemedWindowsVersion())
        theme_ = UxThemeDLL::OpenThemeData(GetHandle(), L"Button");
}

void CheckedComboBox::CloseTheme()
{
    if (theme_ != nullptr)
        UxThemeDLL::CloseThemeData(theme_);
    theme_ = nullptr;
}

LRESULT CheckedComboBox::EvThemeChanged(WPARAM, LPARAM)
{
    OpenTheme();
    Invalidate(true);
    return 0;
}

int CheckedComboBox::ItemTextLength(int index) const { return index >= 0 ? std::max(0, GetStringLen(index)) : 0; }

KVT::String CheckedComboBox::ItemText(int index) const { return ReadItemText(index); }

bool CheckedComboBox::ItemChecked(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < checks_.size() && checks_[static_cast<std::size_t>(index)];
}

void CheckedComboBox::SetItemChecked(int index, bool checked)
{
    if (index < 0)
        return;
    // The vector grows only when an item is set: setting item 4 in an empty one makes five
    // entries, the first four unchecked. ItemChecked reads an index past the end as unchecked.
    // Nothing is redrawn here.
    if (static_cast<std::size_t>(index) >= checks_.size())
        checks_.resize(static_cast<std::size_t>(index) + 1, false);
    checks_[static_cast<std::size_t>(index)] = checked;
}

void CheckedComboBox::RefreshSummary()
{
    std::wstring summary;
    const int count = GetHandle() != nullptr ? GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        // Headers and special items stay out of the summary even when their check state is set.
        if (IsHeader(i) || IsSpecial(i) || !ItemChecked(i))
            continue;
        if (!summary.empty())
            summary += L", ";
        summary += ItemText(i).c_str();
    }
    summary_ = KVT::String(summary.c_str());
}

// The copy leaves room for the NUL inside the buffer.
int CheckedComboBox::EvGetText(int size, LPWSTR buffer)
{
    RefreshSummary();
    if (size <= 0 || buffer == nullptr)
        return 0;
    // With size 4 and the summary "1, 3", three characters are copied and the NUL takes the fourth
    // place.
    const int count = std::min(summary_.Length(), size - 1);
    std::copy(summary_.c_str(), summary_.c_str() + count, buffer);
    buffer[count] = L'\0';
    return count;
}

int CheckedComboBox::EvGetTextLength()
{
    // Rebuilt here too, so that the length fits the text EvGetText would deliver for the same
    // check states.
    RefreshSummary();
    return summary_.Length();
}

void CheckedComboBox::DrawItem(const DRAWITEMSTRUCT& draw)
{
    const int index = static_cast<int>(draw.itemID);
    // The closed box is drawn through the same call, with no item or with ODS_COMBOBOXEDIT set; it
    // shows the summary rather than the text of one item.
    const bool field = index < 0 || (draw.itemState & ODS_COMBOBOXEDIT) != 0;
    owl::TDC dc(draw.hDC);
    std::unique_ptr<owl::TFont> font;
    KVT::MakeUIFont(font, &dc, false, false);
    HGDIOBJ old = SelectObject(draw.hDC, font->GetHandle());
    if (field) {
        RefreshSummary();
        DrawItemText(draw.hDC, draw, draw.rcItem, summary_, 1, true);
    } else if (IsHeader(index)) {
        DrawSeparator(draw.hDC, draw.rcItem);
    } else if (IsSpecial(index)) {
        DrawItemText(draw.hDC, draw, draw.rcItem, ItemText(index), 1, true);
    } else {
        // The box is as wide as a text line plus 6 pixels: a line height of 13 gives 19, and the
        // text starts where the box ends. The highlight therefore covers the text part alone.
        const int boxWidth = LineHeight(draw.hDC) + 6;
        RECT box{draw.rcItem.left, draw.rcItem.top + 1, draw.rcItem.left + boxWidth, draw.rcItem.bottom - 1};
        FillRect(draw.hDC, &draw.rcItem, GetSysColorBrush(COLOR_WINDOW));
        const bool checked = ItemChecked(index);
        // The classic check box is drawn both without a theme and when drawing with the theme
        // fails.
        if (theme_ == nullptr ||
            FAILED(UxThemeDLL::DrawThemeBackground(theme_, draw.hDC, BP_CHECKBOX,
                                                   checked ? CBS_CHECKEDNORMAL : CBS_UNCHECKEDNORMAL, &box)))
            DrawFrameControl(draw.hDC, &box, DFC_BUTTON,
                             DFCS_BUTTONCHECK | DFCS_FLAT | DFCS_MONO | (checked ? DFCS_CHECKED : 0));
        RECT text = draw.rcItem;
        text.left = box.right;
        DrawItemText(draw.hDC, draw, text, ItemText(index), 1, true);
    }
    SelectObject(draw.hDC, old);
}

// ---- BitsetComboBox --------------------------------------------------------------------------------

// clang-format off
DEFINE_RESPONSE_TABLE1(BitsetComboBox, CheckedComboBox)
    EV_NOTIFY_AT_CHILD(CBN_EDITCHANGE, EvEditChange),
    EV_NOTIFY_AT_CHILD(CBN_DROPDOWN, EvDropDown),
    EV_NOTIFY_AT_CHILD(CBN_KILLFOCUS, EvKillFocus),
    EV_WM_TIMER,
END_RESPONSE_TABLE;
// clang-format on

BitsetComboBox::BitsetComboBox(owl::TWindow* parent, int id, int x, int y, int w, int h, int bit0Index)
    : CheckedComboBox(parent, id, x, y, w, h, CBS_DROPDOWN), bit0Index_(bit0Index)
{}

void BitsetComboBox::EvEditChange()
{
    ::KillTimer(GetHandle(), EditTimer);
    // Each edit restarts the delay: with changes at 0 and 1500 ms, the text is applied at about
    // 3500 ms.
    timer_ = ::SetTimer(GetHandle(), EditTimer, EditDelay, nullptr);
    editPending_ = true;
}

// Timer, drop-down and loss of focus all come here; whichever is first applies the text, and the
// others find timer_ at 0 and return.
void BitsetComboBox::ApplyPending()
{
    if (timer_ == 0)
        return;
    ::KillTimer(GetHandle(), EditTimer);
    // Cleared before ApplyText, whose message to the parent runs synchronously and could lead back
    // here.
    timer_ = 0;
    ApplyText();
}

void BitsetComboBox::EvDropDown() { ApplyPending(); }

void BitsetComboBox::EvKillFocus() { ApplyPending(); }

void BitsetComboBox::EvTimer(UINT id)
{
    if (id == EditTimer)
        ApplyPending();
}

// The order matters: the checks are read from bits_, the summary from the checks, and the parent
// is told last so that its handler already finds the new state. Text beyond MaxEditText characters
// is cut off; without an edit field an empty text is parsed.
void BitsetComboBox::ApplyText()
{
    wchar_t text[MaxEditText + 1] = {};
    const HWND edit = GetDlgItem(GetHandle(), kEditId);
    if (edit != nullptr)
        GetWindowTextW(edit, text, MaxEditText + 1);
    const KVT::Bitset parsed = KVT::ParseBitset(KVT::String(text), AllKeyword());
    KVT::Bitset::AssignCopy(parsed, bits_);
    ShowChecks();
    RefreshSummary();
    editPending_ = false;
    Invalidate(true);
    if (const HWND parent = GetParentH(); parent != nullptr)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetId()), AppliedNotification),
                     reinterpret_cast<LPARAM>(GetHandle()));
}

void BitsetComboBox::ShowChecks()
{
    const int count = GetCount();
    // With bit0Index_ 2, item 5 shows bit 3. Items before the bit-0 item keep their state.
    for (int i = std::max(0, bit0Index_); i < count; ++i)
        SetItemChecked(i, BitOf(bits_, i - bit0Index_));
}

} // namespace KVTControls
