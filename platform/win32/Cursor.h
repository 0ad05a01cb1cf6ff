// Mouse cursors and the pointer position, headless: the shape set last and the pointer position are
// remembered process-wide, nothing is drawn. The host or a test may read and set them through the
// platform:: functions below.
#pragma once

#include "platform/win32/WinTypes.h"

using HCURSOR = struct HCURSOR__*;

// The system cursors, loaded with a null instance handle.
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_UPARROW MAKEINTRESOURCEW(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)

// A system cursor (instance null, name one of the IDC_ ids): the same handle on every call. Cursors
// of a module's own resources do not exist: ERROR_RESOURCE_NAME_NOT_FOUND, as for an unknown id.
HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name);
#define LoadCursor LoadCursorW

// Sets the current cursor (null: none) and returns the previous one.
HCURSOR WINAPI SetCursor(HCURSOR cursor);
HCURSOR WINAPI GetCursor();

// The pointer position in screen coordinates. GetCursorPos fails (ERROR_INVALID_PARAMETER) for a null point.
BOOL WINAPI GetCursorPos(LPPOINT point);
BOOL WINAPI SetCursorPos(int x, int y);

namespace platform {

// The IDC_ id of a system cursor handle; 0 for null or a handle that is no system cursor.
WORD SystemCursorId(HCURSOR cursor);

// How many times SetCursorPos has been called since the last reset.
unsigned SetCursorPosCount();

// Back to the start state: no cursor, pointer at (0, 0), no SetCursorPos calls counted.
void ResetCursorState();

} // namespace platform
