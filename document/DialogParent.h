// The toolkit window that owns a dialog of the module: the window object of a handle, or, for a window the
// toolkit has no object for (the host's main window), an alias that lives as long as this object. A null
// handle gives no owner.
#pragma once

#include "platform/owl/Window.h"

#include <memory>

class DialogParent {
public:
    explicit DialogParent(HWND window)
    {
        if (window == nullptr || !IsWindow(window))
            return;
        window_ = owl::GetWindowPtr(window);
        if (window_ == nullptr) {
            alias_ = std::make_unique<owl::TWindow>(window);
            window_ = alias_.get();
        }
    }
    DialogParent(const DialogParent&) = delete;
    DialogParent& operator=(const DialogParent&) = delete;

    owl::TWindow* Get() const noexcept { return window_; }

private:
    std::unique_ptr<owl::TWindow> alias_;
    owl::TWindow* window_ = nullptr;
};
