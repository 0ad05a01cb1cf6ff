// A window fixture for the standard controls: a visible parent of the logging class that the controls
// notify, and helpers that create controls in it and read the notices it got.
#pragma once

#include "platform/Windows.h"
#include "platform/gdi/Snapshot.h"
#include "tests/common/MessageLog.h"

#include <vector>

namespace testing_support {

class ControlFixture : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        parent_ = Popup(RECT{100, 100, 500, 400}, WS_VISIBLE);
    }

    // A control of class in the parent, client coordinates of the parent.
    HWND Control(const wchar_t* className, DWORD style, RECT rect, int id, const wchar_t* text = L"")
    {
        const HWND control = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                                             rect.right - rect.left, rect.bottom - rect.top, parent_,
                                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        EXPECT_NE(control, nullptr);
        return control;
    }

    // The notice codes (high words of WM_COMMAND) the parent got from control id, in order.
    std::vector<WORD> Notices(int id) const
    {
        std::vector<WORD> codes;
        for (const LoggedMessage& m : log.Of(WM_COMMAND))
            if (m.hwnd == parent_ && LOWORD(m.wParam) == id)
                codes.push_back(HIWORD(m.wParam));
        return codes;
    }

    // The screen point at client (x, y) of window.
    static POINT ScreenPoint(HWND window, int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(window, &p);
        return p;
    }
    static POINT Centre(HWND window)
    {
        RECT r{};
        GetClientRect(window, &r);
        return ScreenPoint(window, r.right / 2, r.bottom / 2);
    }

    static std::wstring Text(HWND window)
    {
        wchar_t buffer[256] = {};
        GetWindowTextW(window, buffer, 256);
        return buffer;
    }

    HWND parent_ = nullptr;
};

} // namespace testing_support
