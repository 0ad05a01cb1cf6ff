// Small stand-ins of the standard controls for the dialog tests, registered under the standard class
// names for a test instance of their own (dialogs made with kTestInstance find them first), and a
// fixture that builds templates with the resource compiler's encoder.
#pragma once

#include "platform/Windows.h"
#include "platform/rc/DialogTemplate.h"
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace dialog_test {

// A made-up handle that serves only as a key: window classes are looked up by name and instance,
// so the classes registered under it don't clash with others of the same name. It must not be used
// as a loaded module.
inline const HINSTANCE kTestInstance = reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(0x7E570000));

constexpr UINT kBmGetCheck = 0x00F0;
constexpr UINT kBmSetCheck = 0x00F1;
constexpr UINT kBmSetStyle = 0x00F4;
constexpr UINT kBmClick = 0x00F5;
constexpr UINT kEmSetSel = 0x00B1;
constexpr UINT kCbAddString = 0x0143;
constexpr UINT kCbGetCount = 0x0146;
constexpr UINT kCbGetCurSel = 0x0147;
constexpr UINT kCbGetLbText = 0x0148;
constexpr UINT kCbGetLbTextLen = 0x0149;
constexpr UINT kCbGetDroppedControlRect = 0x0152;
constexpr UINT kCbGetItemHeight = 0x0154;
constexpr UINT kCbGetDroppedState = 0x0157;
constexpr WORD kCbnSelChange = 1;
constexpr WORD kCbnDropDown = 7;
constexpr WORD kCbnCloseUp = 8;
constexpr WORD kCbnSelEndOk = 9;
// Used for the list's height, for finding the item under the mouse and for the kCbGetItemHeight
// answer, which have to agree.
constexpr int kComboItemHeight = 10;

// The message is sent, not posted, so the parent has dealt with it when this returns. The id goes
// into the low word, the code into the high word and the control's handle into lParam.
inline void Notify(HWND control, WORD code)
{
    SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
                 reinterpret_cast<LPARAM>(control));
}

// Button types are numbers, not flags, so the masked value has to be compared as a whole:
// BS_AUTORADIOBUTTON is 9 and shares a bit with BS_DEFPUSHBUTTON, which is 1.
inline DWORD TypeOf(HWND button) { return static_cast<DWORD>(GetWindowLongPtrW(button, GWL_STYLE)) & BS_TYPEMASK; }

// A button: the check lives in GWLP_USERDATA; a click toggles an auto check box, checks an auto radio
// button (unchecking the others of its group) and sends BN_CLICKED.
inline void ButtonClicked(HWND button)
{
    const DWORD type = TypeOf(button);
    if (type == BS_AUTOCHECKBOX)
        SetWindowLongPtrW(button, GWLP_USERDATA, GetWindowLongPtrW(button, GWLP_USERDATA) == 0 ? 1 : 0);
    if (type == BS_AUTORADIOBUTTON) {
        HWND dialog = GetParent(button);
        // The group is walked as a ring until it comes back to the clicked button. In a group
        // 1010, 1011, 1012 a click on 1011 visits 1012 and 1010 and then stops. Controls of other
        // types are left alone, as their GWLP_USERDATA may mean something else.
        for (HWND c = GetNextDlgGroupItem(dialog, button, FALSE); c != nullptr && c != button;
             c = GetNextDlgGroupItem(dialog, c, FALSE))
            if (TypeOf(c) == BS_AUTORADIOBUTTON)
                SetWindowLongPtrW(c, GWLP_USERDATA, 0);
        SetWindowLongPtrW(button, GWLP_USERDATA, 1);
    }
    // 0 is BN_CLICKED. It is sent after the check has changed, so a handler that reads the state
    // sees the new one.
    Notify(button, 0);
}

inline LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_GETDLGCODE:
        // The dialog steers its keys by these codes: they tell it which button is the default,
        // whether Enter belongs to the focused button and whether an arrow key should click the
        // button it reaches.
        switch (TypeOf(hwnd)) {
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
        }
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    case WM_LBUTTONUP:
    case kBmClick: ButtonClicked(hwnd); return 0;
    // As the check occupies GWLP_USERDATA, a button has no room for the font of WM_SETFONT; that
    // message goes to DefWindowProcW.
    case kBmGetCheck: return GetWindowLongPtrW(hwnd, GWLP_USERDATA);
    case kBmSetCheck: SetWindowLongPtrW(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(wp)); return 0;
    case kBmSetStyle: {
        const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
        // Only the type bits are replaced, so WS_TABSTOP, WS_GROUP and the other styles survive
        // when a push button becomes the default or stops being it.
        SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>((style & ~BS_TYPEMASK) | (wp & BS_TYPEMASK)));
        return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

// A single-line edit: characters append (ES_NUMBER takes digits only), kEmSetSel(0, -1) selects all so
// the next character replaces the text.
inline LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    // DLGC_WANTCHARS keeps typed letters from being taken as mnemonics, DLGC_WANTARROWS keeps the
    // arrow keys in the edit, and DLGC_HASSETSEL tells the dialog that the text can be selected.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    // The range in wp and lp is ignored: each kEmSetSel counts as selecting everything.
    // GWLP_USERDATA is the flag for it.
    case kEmSetSel: SetWindowLongPtrW(hwnd, GWLP_USERDATA, 1); return 0;
    case WM_CHAR: {
        const auto c = static_cast<wchar_t>(wp);
        // Control characters such as Tab, Enter and Backspace are swallowed. Like a refused
        // non-digit, they return before the flag is reset, so the selection stays.
        if (c < L' ')
            return 0;
        if ((GetWindowLongPtrW(hwnd, GWL_STYLE) & ES_NUMBER) != 0 && (c < L'0' || c > L'9'))
            return 0;
        wchar_t buffer[256] = {};
        // With the text selected the buffer stays empty and the new character replaces everything.
        // Otherwise "12" and a typed 3 give "123". The count includes the terminating null, so at
        // most 254 characters are carried over.
        if (GetWindowLongPtrW(hwnd, GWLP_USERDATA) == 0)
            GetWindowTextW(hwnd, buffer, 255);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        std::wstring text = buffer;
        text.push_back(c);
        SetWindowTextW(hwnd, text.c_str());
        return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

inline LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    // Lets the mouse through to the window underneath, so a label doesn't take clicks.
    case WM_NCHITTEST: return HTTRANSPARENT;
    // Kept so that tests can read back which font the dialog sent; 0 means that none came.
    case WM_SETFONT: SetWindowLongPtrW(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(wp)); return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

// A drop-down list: a press opens the list below the field (a one-pixel frame round the items) and
// takes the mouse; the release over an item selects it (kCbnSelChange, kCbnSelEndOk) and closes the
// list (kCbnCloseUp). kCbGetDroppedControlRect gives the box with its list.
struct ComboData {
    std::vector<std::wstring> items;
    // Index into items, or -1 while nothing is selected.
    int selection = -1;
    bool dropped = false;
};
inline std::map<HWND, ComboData>& Combos()
{
    // One entry for each combo window, made by operator[] on first use. References into a std::map
    // stay valid while other entries are added, so ComboProc can hold one across calls that create
    // more combos.
    static std::map<HWND, ComboData> combos;
    return combos;
}
inline RECT ComboListRect(HWND hwnd)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    const int height = static_cast<int>(Combos()[hwnd].items.size()) * kComboItemHeight;
    // Covers the items without the frame, in screen coordinates; the 1 skips the frame's top line.
    // With the box ending at 50 and three items the list runs from 51 to 81, and the dropped
    // rectangle, which includes the lower frame line, ends at 82.
    return RECT{r.left, r.bottom + 1, r.right, r.bottom + 1 + height};
}
inline LRESULT CALLBACK ComboProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    ComboData& c = Combos()[hwnd];
    switch (msg) {
    // This is the last message a window gets, so the entry isn't made again. Left in place, it
    // would hand its items to a later window with the same handle. c is dead after the erase.
    case WM_NCDESTROY: Combos().erase(hwnd); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case kCbAddString: c.items.emplace_back(reinterpret_cast<const wchar_t*>(lp)); return c.items.size() - 1;
    case kCbGetCount: return static_cast<LRESULT>(c.items.size());
    case kCbGetCurSel: return c.selection;
    case kCbGetLbTextLen: return static_cast<LRESULT>(c.items.at(wp).size());
    case kCbGetLbText:
        std::copy(c.items.at(wp).begin(), c.items.at(wp).end(), reinterpret_cast<wchar_t*>(lp));
        // The terminating null is not part of the length that kCbGetLbTextLen returns, so the
        // caller's buffer needs one character more than that.
        reinterpret_cast<wchar_t*>(lp)[c.items.at(wp).size()] = 0;
        return static_cast<LRESULT>(c.items.at(wp).size());
    case kCbGetItemHeight: return kComboItemHeight;
    case kCbGetDroppedState: return c.dropped ? TRUE : FALSE;
    case kCbGetDroppedControlRect: {
        RECT box{};
        GetWindowRect(hwnd, &box);
        *reinterpret_cast<RECT*>(lp) = RECT{box.left, box.top, box.right, ComboListRect(hwnd).bottom + 1};
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (!c.dropped) {
            // Set before the notification, so a handler that asks for the dropped state gets TRUE.
            // A further press while the list is open does nothing.
            c.dropped = true;
            Notify(hwnd, kCbnDropDown);
            // The list lies outside the control's own window, so without the capture a release
            // over an item would not arrive here.
            SetCapture(hwnd);
        }
        return 0;
    case WM_LBUTTONUP: {
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        ClientToScreen(hwnd, &p);
        const RECT list = ComboListRect(hwnd);
        // A release outside the items, such as the one that ends the opening click on the field,
        // leaves the list open. The top counts as inside and the bottom doesn't, so the index
        // below stays under the item count: 25 pixels below the top gives 25 / 10 = 2.
        if (!c.dropped || p.y < list.top || p.y >= list.bottom)
            return 0;
        c.selection = (p.y - list.top) / kComboItemHeight;
        // The selection is already stored when the parent hears of it. Both selection codes come
        // while the list still counts as open; kCbnCloseUp follows after the state is reset and
        // the mouse released.
        Notify(hwnd, kCbnSelChange);
        Notify(hwnd, kCbnSelEndOk);
        c.dropped = false;
        ReleaseCapture();
        Notify(hwnd, kCbnCloseUp);
        return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

inline void RegisterTestControls()
{
    // The initializer of a local static runs once in the process, so each fixture can call this,
    // while the classes are registered a single time and stay.
    static const bool done = [] {
        const std::pair<const wchar_t*, WNDPROC> classes[] = {
            {L"Button", &ButtonProc}, {L"Edit", &EditProc}, {L"Static", &StaticProc}, {L"ComboBox", &ComboProc}};
        for (const auto& [name, proc] : classes) {
            WNDCLASSW wc{};
            wc.lpfnWndProc = proc;
            wc.hInstance = kTestInstance;
            wc.lpszClassName = name;
            RegisterClassW(&wc);
        }
        return true;
    }();
    (void)done;
}

// One control of a test template.
inline rc::DialogItem Item(uint16_t classOrdinal, int id, DWORD style, int16_t x, int16_t y, int16_t cx, int16_t cy,
                           const wchar_t* text = L"")
{
    rc::DialogItem item;
    // Added for each control, so tests pass just the type, WS_TABSTOP and WS_GROUP. Position and
    // size are in dialog units.
    item.style = style | WS_CHILD | WS_VISIBLE;
    item.id = static_cast<uint32_t>(id);
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.windowClass = rc::TextOrOrdinal::Ordinal(classOrdinal);
    item.text = rc::TextOrOrdinal::Text(text);
    return item;
}
inline rc::DialogItem Push(int id, DWORD style = BS_PUSHBUTTON | WS_TABSTOP, int16_t x = 7, int16_t y = 7)
{
    return Item(rc::kButtonClass, id, style, x, y, 50, 14);
}

class DialogFixture : public testing_support::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        RegisterTestControls();
        // Gives text fixed measures, so the pixel sizes that tests expect don't depend on the
        // fonts of the machine. TearDown undoes it before the base fixture cleans up.
        platform::UseFixedMetricFont(true);
    }
    void TearDown() override
    {
        platform::UseFixedMetricFont(false);
        WindowFixture::TearDown();
    }

    // A DIALOGEX template in "Test Fixed" 8 pt.
    static rc::DialogTemplate Template(std::vector<rc::DialogItem> items, DWORD style = 0)
    {
        rc::DialogTemplate t;
        // DS_SETFONT announces the font set below; a test that wants a dialog without a font has
        // to clear both.
        t.style = style | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
        t.cx = 447;
        t.cy = 249;
        t.caption = L"Test dialog";
        t.font = rc::DialogFont{8, L"Test Fixed", 400, 0, 1};
        t.items = std::move(items);
        return t;
    }
    static std::vector<uint8_t> Bytes(const rc::DialogTemplate& t) { return rc::DialogEncoder::Encode(t); }
    static LPCDLGTEMPLATEW As(const std::vector<uint8_t>& bytes)
    {
        // Points into the vector without copying, so the vector must outlive the call that reads
        // it. The pointer carries no size either, so cut templates are tested through resource
        // entries, which have one.
        return reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data());
    }
};

} // namespace dialog_test
