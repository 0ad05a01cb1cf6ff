/*
 * Swaps in the wait cursor, keeping the handle SetCursor returns so that the destructor can
 * restore it.
 */
#include "document/WaitCursor.h"

WaitCursor::WaitCursor() : saved_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}

WaitCursor::~WaitCursor() { RestoreCursor(saved_); }

void RestoreCursor(HCURSOR saved)
{
    if (saved != nullptr)
        SetCursor(saved);
    POINT point{};
    if (GetCursorPos(&point))
        SetCursorPos(point.x, point.y);
}
