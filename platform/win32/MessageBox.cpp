#include "platform/win32/MessageBox.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/Errors.h"
#include "platform/win32/WindowInternal.h"

#include <cstdio>
#include <iterator>
#include <mutex>
#include <utility>

namespace {

// Reached through a function so that message boxes work during static initialisation too.
struct ResponderSlot {
    std::mutex mutex;
    platform::MessageBoxResponder responder;
};

ResponderSlot& Slot()
{
    static ResponderSlot slot;
    return slot;
}

// The buttons of each button set, left to right.
struct ButtonSet {
    size_t count;
    int buttons[3];
};

constexpr ButtonSet kButtonSets[] = {
    {1, {IDOK}},
    {2, {IDOK, IDCANCEL}},
    {3, {IDABORT, IDRETRY, IDIGNORE}},
    {3, {IDYES, IDNO, IDCANCEL}},
    {2, {IDYES, IDNO}},
    {2, {IDRETRY, IDCANCEL}},
    {3, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}},
};

platform::MessageBoxResponder CurrentResponder()
{
    ResponderSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    return slot.responder;
}

// Without a responder the box is shown on standard error and closed with its default button.
int AnswerOnStandardError(const platform::MessageBoxRequest& request)
{
    const std::string line = platform::WideToUtf8(request.caption) + ": " + platform::WideToUtf8(request.text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return platform::DefaultMessageBoxAnswer(request.flags);
}

} // namespace

int WINAPI MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD languageId)
{
    if ((type & MB_TYPEMASK) >= std::size(kButtonSets)) {
        SetLastError(ERROR_INVALID_MSGBOX_STYLE);
        return 0;
    }
    platform::MessageBoxRequest request;
    request.owner = owner;
    request.text = text != nullptr ? text : L"";
    request.caption = caption != nullptr ? caption : L"Error";
    request.flags = type;
    request.languageId = languageId;

    // A modal box starts: a mouse gesture in progress ends first.
    platform::detail::CancelMode();
    // Called outside the lock, so that a responder may itself show or replace message boxes.
    const platform::MessageBoxResponder answer = CurrentResponder();
    return answer ? answer(request) : AnswerOnStandardError(request);
}

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    return MessageBoxExW(owner, text, caption, type, 0);
}

namespace platform {

MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder newResponder)
{
    ResponderSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    return std::exchange(slot.responder, std::move(newResponder));
}

int DefaultMessageBoxAnswer(UINT flags)
{
    const UINT set = flags & MB_TYPEMASK;
    if (set >= std::size(kButtonSets))
        return 0;
    const ButtonSet& buttons = kButtonSets[set];
    const size_t index = (flags & MB_DEFMASK) >> 8;
    return buttons.buttons[index < buttons.count ? index : 0];
}

ScopedMessageBoxResponder::ScopedMessageBoxResponder(MessageBoxResponder newResponder)
    : previous_(SetMessageBoxResponder(std::move(newResponder)))
{
}

ScopedMessageBoxResponder::~ScopedMessageBoxResponder()
{
    SetMessageBoxResponder(std::move(previous_));
}

} // namespace platform
