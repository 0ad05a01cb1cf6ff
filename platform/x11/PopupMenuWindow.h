// A pop-up menu shown as windows of its own, for the desktop: a borderless pop-up at the menu's point with
// one child window per item (class "PopupMenuItem", the item's text), drawn by the platform like any
// control. A click on an enabled command chooses it; a click on a sub-menu opens it beside the item; a
// click outside the menu or Esc closes it with nothing chosen. The item under the pointer is highlighted;
// Up and Down move the highlight (over separators, wrapping), Enter chooses it, Right opens a sub-menu and
// Left closes one, and an item's mnemonic letter ("&Save": S) chooses it; when several items have that
// letter, each press selects the next of them and Enter chooses. Mnemonics are drawn underlined. Left in the top level, or Right on
// an item without a sub-menu, closes the menu with LastMenuExit() Left or Right, for a menu bar to move on. An item's image shows in the
// indent at its left (16 x 16: 3 pixels in, centred on the item's height), framed when the item is checked.
#pragma once

#include "platform/win32/Menu.h"

#include <functional>

namespace platform {

// Shows the menu and runs run(done) until the user has chosen; the chosen command id, 0 for none.
UINT ShowPopupMenu(const PopupMenuRequest& request, const std::function<void(const std::function<bool()>&)>& run);

} // namespace platform
