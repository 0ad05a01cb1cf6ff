// The wait cursor for the length of a scope. At the end the saved cursor is set back and the pointer is put
// where it is, so that the window under it sets its own cursor shape again.
#pragma once

#include "platform/win32/Cursor.h"

// The end of a wait-cursor scope: sets saved back when there is one, then puts the pointer where it is
// (GetCursorPos, SetCursorPos), so that the window under it sets its own cursor again.
void RestoreCursor(HCURSOR saved);

class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR saved_;
};
