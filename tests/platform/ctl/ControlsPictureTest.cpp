// A window holding every kind of control, saved as a PNG for a person to look at.
#include "tests/platform/ctl/ControlFixture.h"
#include "tests/platform/ctl/TWavePicture.h"
#include "tests/common/RemovedAtEnd.h"

#include <string>
#include <unistd.h>

namespace {

constexpr const wchar_t* kFaceClass = L"CtlPictureWindow";

// Places a visible child at client coordinates of parent. For a child window the menu argument of
// CreateWindowExW carries the control id, hence the casts.
HWND Add(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int x, int y, int w, int h, int id)
{
    return CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// Uses the plain window fixture because the test registers and makes its own parent, with a
// button-coloured background.
class ControlsPictureTest : public testing_support::WindowFixture {};

TEST_F(ControlsPictureTest, EveryControlKindInOneWindow)
{
    WNDCLASSW wc{};
    // The default procedure is enough: the parent has to paint its background but need not answer
    // the controls' notices.
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = kFaceClass;
    // A class brush may be given as a system colour index plus one, so that index 0 is not
    // mistaken for no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    RegisterClassW(&wc);
    const HWND window = CreateWindowExW(0, kFaceClass, L"Controls", WS_POPUP | WS_VISIBLE, 50, 50, 440, 260, nullptr,
                                        nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Made before the controls it surrounds. New windows go on top, so the box lies beneath them.
    Add(window, L"Button", L"&Data source", BS_GROUPBOX, 8, 6, 200, 112, 100);
    const HWND channel = Add(window, L"ComboBox", L"", CBS_DROPDOWNLIST | WS_VSCROLL, 16, 26, 184, 120, 1001);
    for (const wchar_t* name : {L"ECG", L"Pressure", L"Respiration"})
        SendMessageW(channel, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessageW(channel, CB_SETCURSEL, 0, 0);
    // WS_GROUP opens the radio group that the next button joins, so checking one of the pair by a
    // click would clear the other.
    const HWND whole = Add(window, L"Button", L"&Whole channel", BS_AUTORADIOBUTTON | WS_GROUP, 16, 58, 180, 20, 1024);
    Add(window, L"Button", L"&Selection", BS_AUTORADIOBUTTON, 16, 82, 180, 20, 1025);
    SendMessageW(whole, BM_SETCHECK, BST_CHECKED, 0);

    Add(window, L"Static", L"&Preset:", SS_LEFT, 220, 10, 60, 18, 101);
    const HWND preset = Add(window, L"ComboBox", L"Mouse", CBS_DROPDOWN | CBS_AUTOHSCROLL, 284, 8, 148, 120, 1008);
    for (const wchar_t* name : {L"Human", L"Mouse", L"Rat"})
        SendMessageW(preset, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    Add(window, L"Static", L"Typical &QRS width is", SS_LEFT, 220, 40, 130, 18, 102);
    const HWND qrs = Add(window, L"Edit", L"12.5", ES_LEFT | ES_AUTOHSCROLL | WS_BORDER, 352, 38, 80, 22, 1002);
    Add(window, L"Static", L"Beats to average", SS_LEFT, 220, 70, 130, 18, 103);
    Add(window, L"Edit", L"8", ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_DISABLED, 352, 68, 80, 22, 1023);
    const HWND rodent = Add(window, L"Button", L"R&odent T wave", BS_AUTOCHECKBOX, 220, 98, 140, 20, 1010);
    SendMessageW(rodent, BM_SETCHECK, BST_CHECKED, 0);
    Add(window, L"Button", L"Centred", BS_CHECKBOX | BS_CENTER, 220, 122, 212, 20, 1011);

    const HWND picture = Add(window, L"Static", L"", SS_BITMAP, 16, 130, 10, 10, 1035);
    // The test keeps ownership of this bitmap and must hold it until the window that shows it is
    // gone.
    const HBITMAP wave = testing_support::TWavePicture();
    SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(wave));
    Add(window, L"Static", L"A centred label that breaks between words", SS_CENTER, 96, 130, 120, 40, 104);

    Add(window, L"Button", L"OK", BS_DEFPUSHBUTTON, 220, 220, 66, 26, 1);
    Add(window, L"Button", L"Cancel", BS_PUSHBUTTON, 294, 220, 66, 26, 2);
    Add(window, L"Button", L"Help", BS_PUSHBUTTON | WS_DISABLED, 368, 220, 66, 26, 9);

    // Gives the edit the focus and selects its first two characters, "12" of "12.5", so the
    // picture also shows a selection.
    SetFocus(qrs);
    SendMessageW(qrs, EM_SETSEL, 0, 2);
    // The process id in the name keeps test runs at the same time from writing to one file.
    const std::string path = ::testing::TempDir() + "ctl-controls-" + std::to_string(getpid()) + ".png";
    const testfiles::RemovedAtEnd removed(path);
    ASSERT_TRUE(platform::SaveWindowPng(window, path)) << path;
    // (2, 2) is left of and above every control, the nearest being the group box at (8, 6), so it
    // shows the parent's own background.
    EXPECT_EQ(platform::PixelAt(window, 2, 2), GetSysColor(COLOR_BTNFACE));
    std::printf("controls picture: %s\n", path.c_str());

    // The order matters: the window goes first, since its picture control still uses the bitmap
    // and a class cannot be unregistered while a window of it exists.
    DestroyWindow(window);
    DeleteObject(wave);
    UnregisterClassW(kFaceClass, nullptr);
}

} // namespace
