// The items of the grid's context menus: asked for the cell (table row and column) the menu is for.
#pragma once

#include "core/String.h"
#include "platform/com/Unknown.h"

inline constexpr IID IID_ITableMenuSource = "{5E0C2B7A-3D94-4F1B-9C6E-7A21D08B4F53}"_guid;

struct ITableMenuSource : public IUnknown {
    // The first argument is always 0.
    STDMETHOD(GetMenuItemCount)(int reserved, int row, int column, int* count) PURE;
    STDMETHOD(GetMenuItemText)(int reserved, int row, int column, int index, KVT::String* text) PURE;
};

KVT_INTERFACE_ID(ITableMenuSource, IID_ITableMenuSource);
