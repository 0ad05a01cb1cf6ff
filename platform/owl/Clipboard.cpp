/*
 * Guards the Win32 clipboard calls with one open flag: while it is false, emptying, setting and
 * getting answer false or null without calling Win32. The format query needs no open clipboard and
 * skips the flag.
 */
#include "platform/owl/Clipboard.h"

namespace owl {

TClipboard::TClipboard(HWND owner) { OpenClipboard(owner); }

TClipboard::~TClipboard() { CloseClipboard(); }

bool TClipboard::OpenClipboard(HWND owner)
{
    // Once open, a further call answers true and ignores its owner argument.
    if (!open_)
        open_ = ::OpenClipboard(owner) != FALSE;
    return open_;
}

void TClipboard::CloseClipboard()
{
    if (open_) {
        ::CloseClipboard();
        open_ = false;
    }
}

bool TClipboard::EmptyClipboard() { return open_ && ::EmptyClipboard() != FALSE; }

HANDLE TClipboard::SetClipboardData(UINT format, HANDLE data)
{
    return open_ ? ::SetClipboardData(format, data) : nullptr;
}

HANDLE TClipboard::GetClipboardData(UINT format) const { return open_ ? ::GetClipboardData(format) : nullptr; }

bool TClipboard::IsClipboardFormatAvailable(UINT format) const { return ::IsClipboardFormatAvailable(format) != FALSE; }

} // namespace owl
