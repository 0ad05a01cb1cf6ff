/*
 * Registers a window class whose messages all go to DefWindowProcW and makes the host's top-level
 * window from it, without WS_VISIBLE, so it stays hidden until shown.
 */
#include "host/app/HostMainWindow.h"

#include "platform/win32/Cursor.h"
#include "platform/win32/Errors.h"
#include "platform/win32/System.h"
#include "platform/win32/Window.h"

namespace {

constexpr const wchar_t* kMainWindowClass = L"WavemillMainWindow";

bool RegisterMainWindowClass()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = kMainWindowClass;
    // A class left from an earlier start of the host will do as well, so a second call still makes
    // its window.
    return RegisterClassW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

HWND CreateHostMainWindow()
{
    if (!RegisterMainWindowClass())
        return nullptr;
    return CreateWindowExW(0, kMainWindowClass, L"Wavemill", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
}
