// Message boxes that never block: a responder installed by the host or a test answers them.
//
// With no responder installed the caption and text are written to standard error (UTF-8) and the box
// answers with its default button.
#pragma once

#include "platform/win32/WinTypes.h"

#include <functional>
#include <string>

// Button sets.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
constexpr UINT MB_TYPEMASK = 0xF;

// Icons.
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0xF0;

// Default button (counted from the left of the button set).
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFBUTTON4 = 0x300;
constexpr UINT MB_DEFMASK = 0xF00;

// Modality and window options.
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_MODEMASK = 0x3000;
constexpr UINT MB_HELP = 0x4000;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;
constexpr UINT MB_RIGHT = 0x80000;
constexpr UINT MB_RTLREADING = 0x100000;

// Shows a message box and returns the button that closed it (IDOK ... IDCONTINUE). The capture window
// gets WM_CANCELMODE and the capture ends first. A null caption is "Error",
// a null text empty. Returns 0 with ERROR_INVALID_MSGBOX_STYLE for a button set above MB_CANCELTRYCONTINUE.
int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// MessageBoxW in a language for the buttons (0: the user's language).
int WINAPI MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD languageId);

namespace platform {

// One message box as the responder sees it.
struct MessageBoxRequest {
    HWND owner = nullptr;
    std::wstring text;
    std::wstring caption;
    UINT flags = 0;
    WORD languageId = 0;
};

// Answers a message box with a button id (IDOK, IDCANCEL, ...), which the message box returns as it stands.
using MessageBoxResponder = std::function<int(const MessageBoxRequest&)>;

// Installs the process-wide responder (an empty function removes it) and returns the previous one.
MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder);

// The default button of a message box with these flags: button MB_DEFBUTTONn of its button set, or the first
// button when the set has fewer; 0 for an invalid button set.
int DefaultMessageBoxAnswer(UINT flags);

// Installs a responder for the lifetime of the object and restores the previous one afterwards.
class ScopedMessageBoxResponder {
public:
    explicit ScopedMessageBoxResponder(MessageBoxResponder responder);
    ~ScopedMessageBoxResponder();
    ScopedMessageBoxResponder(const ScopedMessageBoxResponder&) = delete;
    ScopedMessageBoxResponder& operator=(const ScopedMessageBoxResponder&) = delete;

private:
    MessageBoxResponder previous_;
};

} // namespace platform
