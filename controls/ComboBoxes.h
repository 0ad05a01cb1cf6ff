// Owner-drawn combo boxes: items under section headers (a header without text is a separator line), items
// with check boxes and a summary of the checked ones as the box's text, and check boxes that stand for the
// bits of a KVT::Bitset which the user may also type ("1;3-5", or the keyword for all).
#pragma once

#include "core/Bitset.h"
#include "core/String.h"
#include "platform/owl/Control.h"
#include "platform/uxtheme/UxTheme.h"
#include "platform/win32/ControlStyles.h"

#include <vector>

namespace KVTControls {

class SectionedComboBox : public owl::TComboBox {
public:
    // An owner-drawn box (fixed item height, with strings) of the given kind (CBS_DROPDOWN or
    // CBS_DROPDOWNLIST).
    SectionedComboBox(owl::TWindow* parent, int id, int x, int y, int w, int h, DWORD kind = CBS_DROPDOWNLIST);

    void AddHeader(int index) { headers_.push_back(index); }
    bool IsHeader(int index) const;

    void DrawItem(const DRAWITEMSTRUCT& draw) override;
    void MeasureItem(MEASUREITEMSTRUCT& measure) override;

protected:
    // The item's text (empty for -1 or a bad index).
    KVT::String ReadItemText(int index) const;
    // A header without text: a light grey line across the middle.
    static void DrawSeparator(HDC dc, const RECT& rect);
    static void DrawItemText(HDC dc, const DRAWITEMSTRUCT& draw, RECT rect, const KVT::String& text, int blanks,
                             bool selectable);

private:
    std::vector<int> headers_;
    bool measured_ = false;
};

class CheckedComboBox : public SectionedComboBox {
public:
    CheckedComboBox(owl::TWindow* parent, int id, int x, int y, int w, int h, DWORD kind = CBS_DROPDOWNLIST);
    ~CheckedComboBox() override;

    // Two items drawn with their text only (-1: none).
    void SetSpecialItems(int first, int second)
    {
        special_[0] = first;
        special_[1] = second;
    }

    // By role: the item's text and check state, the summary (the checked items' texts joined by ", "),
    // and the keyword that stands for all items.
    virtual int ItemTextLength(int index) const;
    virtual KVT::String ItemText(int index) const;
    virtual bool ItemChecked(int index) const;
    virtual void SetItemChecked(int index, bool checked);
    virtual void RefreshSummary();
    virtual KVT::String AllKeyword() const { return KVT::String(L"all"); }
    const KVT::String& Summary() const { return summary_; }
    HTHEME Theme() const { return theme_; }

    void DrawItem(const DRAWITEMSTRUCT& draw) override;

    // The summary as the window text: at most size - 1 characters and a NUL; the count copied.
    int EvGetText(int size, LPWSTR buffer);
    int EvGetTextLength();
    LRESULT EvThemeChanged(WPARAM, LPARAM);

protected:
    void SetupWindow() override;
    void CleanupWindow() override;
    bool IsSpecial(int index) const { return index >= 0 && (index == special_[0] || index == special_[1]); }
    void OpenTheme();
    void CloseTheme();

    KVT::String summary_;

private:
    int special_[2] = {-1, -1};
    std::vector<bool> checks_;
    HTHEME theme_ = nullptr;

    DECLARE_RESPONSE_TABLE(CheckedComboBox);
};

class BitsetComboBox : public CheckedComboBox {
public:
    static constexpr UINT_PTR EditTimer = 1;
    static constexpr UINT EditDelay = 2000; // ms
    static constexpr UINT AppliedNotification = 0x300;
    static constexpr int MaxEditText = 300;

    // A box with an edit field; items before bit0Index are not bits.
    BitsetComboBox(owl::TWindow* parent, int id, int x, int y, int w, int h, int bit0Index);

    const KVT::Bitset& Bits() const { return bits_; }
    bool EditPending() const { return editPending_; }

    // Parses the edit text into the bit set, checks its items and tells the parent (code 0x300).
    void ApplyText();
    // Checks every item from the bit-0 item on by its bit, without redrawing each.
    void ShowChecks();

    void EvEditChange();
    void EvDropDown();
    void EvKillFocus();
    void EvTimer(UINT id);

private:
    void ApplyPending();

    KVT::Bitset bits_;
    int bit0Index_;
    UINT_PTR timer_ = 0; // 0 when no timer runs
    bool editPending_ = false;

    DECLARE_RESPONSE_TABLE(BitsetComboBox);
};

} // namespace KVTControls
