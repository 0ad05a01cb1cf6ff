// The toolkit's clipboard object: opens the clipboard for a window while it lives.
#pragma once

#include "platform/win32/Clipboard.h"

namespace owl {

class TClipboard {
public:
    // Opens the clipboard for owner; IsOpen tells whether that worked (busy elsewhere: no).
    explicit TClipboard(HWND owner);
    // Closes it when this object opened it.
    ~TClipboard();
    TClipboard(const TClipboard&) = delete;
    TClipboard& operator=(const TClipboard&) = delete;

    bool IsOpen() const { return open_; }
    explicit operator bool() const { return open_; }
    bool OpenClipboard(HWND owner);
    void CloseClipboard();

    // The Win32 calls, on the clipboard this object holds open.
    bool EmptyClipboard();
    // The clipboard owns data from here on when the answer is not null; otherwise the caller keeps it.
    HANDLE SetClipboardData(UINT format, HANDLE data);
    HANDLE GetClipboardData(UINT format) const;
    bool IsClipboardFormatAvailable(UINT format) const;

private:
    bool open_ = false;
};

} // namespace owl
