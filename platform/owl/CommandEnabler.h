// Command enabling: before a command's button or menu item is shown, a TCommandEnabler for its id
// travels to the windows as WM_COMMAND_ENABLE (lParam: the enabler); the window whose response table
// has an EV_COMMAND_ENABLE entry for the id sets the command's state through it.
#pragma once

#include "platform/win32/WinTypes.h"

namespace owl {

// The toolkit's command-enable message (lParam: the TCommandEnabler*).
constexpr UINT WM_COMMAND_ENABLE = 0x7FFF;

class TCommandEnabler {
public:
    enum TCommandState { Unchecked = 0, Checked = 1, Indeterminate = 2 };

    // id: the command asked about; receiver: the window that asks (null: none in particular).
    explicit TCommandEnabler(UINT id, HWND receiver = nullptr) : Id(id), HWndReceiver(receiver) {}
    virtual ~TCommandEnabler() = default;

    // Each marks the enabler handled; derived enablers apply the state to their button or item.
    virtual void Enable(bool enable = true);
    virtual void SetText(LPCWSTR text);
    virtual void SetCheck(int state);

    UINT GetId() const { return Id; }
    HWND GetReceiver() const { return HWndReceiver; }
    bool IsReceiver(HWND window) const { return window != nullptr && window == HWndReceiver; }
    // Whether some handler answered.
    bool GetHandled() const { return handled_; }
    // The state asked for last (enabled until a handler says otherwise).
    bool GetEnabled() const { return enabled_; }

protected:
    void SetHandled() { handled_ = true; }

    const UINT Id;
    const HWND HWndReceiver;

private:
    bool handled_ = false;
    bool enabled_ = true;
};

} // namespace owl
