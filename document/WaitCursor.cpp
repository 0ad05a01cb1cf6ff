#include "document/WaitCursor.h"

WaitCursor::WaitCursor() : saved_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}

WaitCursor::~WaitCursor()
{
    if (saved_ != nullptr)
        SetCursor(saved_);
    POINT point{};
    if (GetCursorPos(&point))
        SetCursorPos(point.x, point.y);
}
