// GDI objects as the handle table holds them. Private to the platform layer; the drawing calls add
// what they need to these records.
#pragma once

#include "platform/win32/HandleTable.h"
#include "platform/win32/WinTypes.h"

namespace platform::detail {

// A solid brush. Stock brushes (the system-colour brushes) are never deleted.
struct BrushObject : HandleObject {
    COLORREF colour = 0;
    bool stock = false;
};
using BrushHandles = HandleTable<BrushObject, HandleKind::Brush>;

} // namespace platform::detail
