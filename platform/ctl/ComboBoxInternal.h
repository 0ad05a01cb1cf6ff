// The combo box's state and what its two windows share: the box (ComboBox.cpp: the field, the items,
// the keys and the messages) and its dropped list (ComboBoxList.cpp: the popup window, opening and
// closing, the mouse in the list). Private to platform/ctl.
#pragma once

#include "platform/ctl/ComboBox.h"
#include "platform/ctl/ControlsInternal.h"

#include <string>
#include <vector>

namespace platform::detail::combo {

constexpr int kBorder = 3; // frame and padding around the field

struct Item {
    std::wstring text;
    ULONG_PTR data = 0;
};

struct ComboState : FontedState {
    std::vector<Item> items;
    int selection = -1;
    int itemHeight = 0;
    int fieldHeight = 0;
    int droppedHeight = 0; // the box with its list, as created or last sized
    HWND edit = nullptr;
    HWND list = nullptr; // the open list
    int hot = -1;        // the item highlighted in the open list
    int top = 0;         // the first item the list shows
    bool focused = false;
    bool settingEdit = false; // the box writes its field itself: no CBN_EDITCHANGE
};

ComboState* StateOfCombo(HWND combo);
bool IsOwnerDraw(HWND combo);
// The box's own height: the field and its frame.
int ClosedHeight(const ComboState& s);
// How many items the open list shows, and where on screen it opens.
int VisibleItems(const ComboState& s);
RECT ListScreenRect(HWND combo, const ComboState& s);
// Scrolls the list so that item index shows.
void KeepInView(ComboState& s, int index);
// The user chose item index: CBN_SELCHANGE, then the field shows it.
void SelectByUser(HWND combo, int index);
// An item (-1: the field) drawn by the parent through WM_DRAWITEM, or as text by the box.
void DrawItemByOwner(HWND combo, const ComboState& s, HDC dc, int index, RECT rect, UINT state);
void DrawItemText(const ComboState& s, HDC dc, const std::wstring& text, RECT rect, bool selected, bool enabled);

inline POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// The list (ComboBoxList.cpp).
enum class Outcome { Take, Cancel, Quiet };
// CBN_DROPDOWN, then the list shows below the box and takes the mouse.
void Open(HWND combo);
// Closes the list first (so the parent's handlers see it closed), then tells the parent: Take selects
// the highlighted item (CBN_SELCHANGE when it changed, CBN_SELENDOK), Cancel keeps the selection
// (CBN_SELENDCANCEL), Quiet says nothing but CBN_CLOSEUP.
void Close(HWND combo, Outcome outcome);
void Toggle(HWND combo);
// Highlights item index of the open list.
void SetHot(ComboState& s, int index);
void RegisterListClass();

} // namespace platform::detail::combo
