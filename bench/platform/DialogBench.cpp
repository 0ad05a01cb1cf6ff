// Modal dialogs: a 40-control dialog created from its template, initialised and ended by a dialog
// script (type into an edit, check a box, click OK) (target: 5 ms).
#include "platform/Windows.h"
#include "platform/rc/DialogTemplate.h"

#include <benchmark/benchmark.h>

#include <variant>

namespace {

// Stand-ins for the standard controls where the platform has none registered: a click on a button
// toggles its check and sends BN_CLICKED; an edit appends the characters it gets.
LRESULT CALLBACK ButtonStandIn(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETDLGCODE: return DLGC_BUTTON;
    case WM_LBUTTONUP:
        // The check state lives in the window's user data as 0 or 1. It flips before the parent is
        // told, so a handler that asks for it during WM_COMMAND gets the new state.
        SetWindowLongPtrW(window, GWLP_USERDATA, GetWindowLongPtrW(window, GWLP_USERDATA) != 0 ? 0 : 1);
        // The control id fills the low word; the high word stays 0, which is the BN_CLICKED code.
        SendMessageW(GetParent(window), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(window)),
                     reinterpret_cast<LPARAM>(window));
        return 0;
    case 0x00F0: return GetWindowLongPtrW(window, GWLP_USERDATA); // BM_GETCHECK
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK EditStandIn(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // DLGC_WANTCHARS asks the dialog's keyboard handling to pass WM_CHAR on to this control.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL;
    case WM_CHAR: {
        wchar_t text[64] = {};
        // The count of 62 includes the terminator, so at most 61 characters are read back and the
        // text never grows past 62.
        GetWindowTextW(window, text, 62);
        const std::wstring next = std::wstring(text) + static_cast<wchar_t>(wParam);
        SetWindowTextW(window, next.c_str());
        return 0;
    }
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

void EnsureControls()
{
    // The static initialiser runs the registration once per process, however often the bench is
    // entered.
    static const bool done = [] {
        // The first window registers the platform's own classes.
        DestroyWindow(CreateWindowExW(0, L"#32770", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
        const std::pair<const wchar_t*, WNDPROC> classes[] = {
            {L"Button", &ButtonStandIn}, {L"Edit", &EditStandIn}, {L"Static", &DefWindowProcW}};
        for (const auto& [name, proc] : classes) {
            WNDCLASSW wc{};
            wc.lpfnWndProc = proc;
            wc.lpszClassName = name;
            RegisterClassW(&wc); // fails where the platform has the class
        }
        return true;
    }();
    (void)done;
}

// Positions and the fixed 60 x 12 size are in dialog units, which scale with the template's font.
rc::DialogItem Control(uint16_t cls, int id, DWORD style, int16_t x, int16_t y, const wchar_t* text)
{
    rc::DialogItem item;
    item.style = style | WS_CHILD | WS_VISIBLE;
    item.id = static_cast<uint32_t>(id);
    item.x = x;
    item.y = y;
    item.cx = 60;
    item.cy = 12;
    item.windowClass = rc::TextOrOrdinal::Ordinal(cls);
    item.text = rc::TextOrOrdinal::Text(text);
    return item;
}

// 18 labels with 18 number edits, two check boxes, OK and Cancel.
std::vector<uint8_t> FortyControls()
{
    rc::DialogTemplate t;
    // DS_SETFONT must stay while a font is given: the template format carries font fields only
    // with this style.
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = 300;
    t.cy = 260;
    t.caption = L"Forty controls";
    t.font = rc::DialogFont{8, L"DejaVu Sans", 400, 0, 1};
    for (int i = 0; i < 18; ++i) {
        // Rows are 13 units apart for controls 12 high; the last, i = 17, starts at 228 and ends
        // at 240, inside the height of 260.
        const auto y = static_cast<int16_t>(7 + 13 * i);
        t.items.push_back(Control(rc::kStaticClass, 2000 + i, SS_LEFT, 7, y, L"&Value"));
        // Ids follow the row, so the script's 1004 is the fifth edit.
        t.items.push_back(Control(rc::kEditClass, 1000 + i, ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 80, y,
                                  L""));
    }
    t.items.push_back(Control(rc::kButtonClass, 3000, BS_AUTOCHECKBOX | WS_TABSTOP, 160, 7, L"Filter"));
    t.items.push_back(Control(rc::kButtonClass, 3001, BS_AUTOCHECKBOX | WS_TABSTOP, 160, 20, L"Average"));
    t.items.push_back(Control(rc::kButtonClass, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 230, 7, L"OK"));
    t.items.push_back(Control(rc::kButtonClass, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 230, 24, L"Cancel"));
    return rc::DialogEncoder::Encode(t);
}

// The id of the button that ends the dialog becomes the modal call's return value, which lets the
// bench tell OK from Cancel.
INT_PTR CALLBACK EndOnOk(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

void ScriptedFortyControlDialog(benchmark::State& state)
{
    EnsureControls();
    const std::vector<uint8_t> bytes = FortyControls();
    // Parsed once, outside the timed loop; std::get throws if the parser returns another
    // alternative. The 1 in "click 1" is IDOK.
    const auto script =
        std::get<platform::DialogScript>(platform::ParseDialogScript(L"type 1004 125\ncheck 3001 on\nclick 1"));
    // Must exist before the modal call, which returns only once the dialog has ended. It holds the
    // script by reference, so the script is declared first and outlives it.
    platform::ScopedDialogResponder responder(
        [&script](platform::DialogSession& session) { platform::RunDialogScript(session, script); });
    for (auto _ : state) {
        const INT_PTR result = DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                                       nullptr, &EndOnOk, 0);
        if (result != IDOK)
            state.SkipWithError("the script did not end the dialog with OK");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(ScriptedFortyControlDialog)->Unit(benchmark::kMillisecond);

} // namespace
