// GDI objects as the handle table holds them. Private to the platform layer; the drawing calls add
// what they need to these records.
#pragma once

#include "platform/gdi/Region.h"
#include "platform/win32/HandleTable.h"
#include "platform/win32/WinTypes.h"

namespace platform::detail {

// A solid brush. Stock brushes (the system-colour brushes) are never deleted.
struct BrushObject : HandleObject {
    COLORREF colour = 0;
    bool stock = false;
};
using BrushHandles = HandleTable<BrushObject, HandleKind::Brush>;

struct RegionObject : HandleObject {
    platform::Region region;
};
using RegionHandles = HandleTable<RegionObject, HandleKind::Region>;

// A device context. A window's DC paints into its top-level window's surface: origin is where the
// window's client (0, 0) lies on that surface, clip the surface pixels it may touch.
struct DcObject : HandleObject {
    HWND window = nullptr;
    POINT origin{0, 0};
    platform::Region clip;
};
using DcHandles = HandleTable<DcObject, HandleKind::Dc>;

} // namespace platform::detail
