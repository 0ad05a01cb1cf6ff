// Records the messages window procedures saw, to compare with a table of expected messages, and a
// fixture that creates logging windows and checks that none leaks.
//
// Windows of the class MessageLog::kClass (or any class registered with MessageLog::Register) log
// into the MessageLog alive at the time and answer through its handlers, else DefWindowProcW.
#pragma once

#include "platform/Windows.h"
#include "tests/common/RectCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <vector>

namespace testing_support {

struct LoggedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class MessageLog {
public:
    using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
    static constexpr const wchar_t* kClass = L"TestLogWindow";

    MessageLog() : previous_(Current())
    {
        Register(kClass, 0);
        Current() = this;
    }
    ~MessageLog() { Current() = previous_; }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    // Registers a logging class of this name and class style (once per process).
    static void Register(const wchar_t* name, UINT style)
    {
        WNDCLASSW wc{};
        wc.style = style;
        wc.lpfnWndProc = &MessageLog::Proc;
        wc.lpszClassName = name;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        RegisterClassW(&wc); // fails harmlessly when it exists
    }

    // Answers message with handler instead of DefWindowProcW (after logging it).
    void On(UINT message, Handler handler) { handlers_[message] = std::move(handler); }

    const std::vector<LoggedMessage>& Entries() const { return entries_; }
    void Clear() { entries_.clear(); }

    // The message numbers window saw, in order; with only, just those numbers.
    std::vector<UINT> Messages(HWND window, std::initializer_list<UINT> only = {}) const
    {
        std::vector<UINT> seen;
        for (const LoggedMessage& e : entries_)
            if (e.hwnd == window && (only.size() == 0 || std::find(only.begin(), only.end(), e.message) != only.end()))
                seen.push_back(e.message);
        return seen;
    }
    // (window, message) pairs of every window, in order, keeping only these numbers.
    std::vector<std::pair<HWND, UINT>> Sequence(std::initializer_list<UINT> only) const
    {
        std::vector<std::pair<HWND, UINT>> seen;
        for (const LoggedMessage& e : entries_)
            if (std::find(only.begin(), only.end(), e.message) != only.end())
                seen.emplace_back(e.hwnd, e.message);
        return seen;
    }
    // The entries of one message number.
    std::vector<LoggedMessage> Of(UINT message) const
    {
        std::vector<LoggedMessage> found;
        for (const LoggedMessage& e : entries_)
            if (e.message == message)
                found.push_back(e);
        return found;
    }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        MessageLog* log = Current();
        if (log == nullptr)
            return DefWindowProcW(hwnd, message, wParam, lParam);
        log->entries_.push_back({hwnd, message, wParam, lParam});
        const auto it = log->handlers_.find(message);
        if (it != log->handlers_.end()) {
            const Handler handler = it->second; // the handler may replace itself
            return handler(hwnd, message, wParam, lParam);
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

private:
    static MessageLog*& Current()
    {
        static MessageLog* current = nullptr;
        return current;
    }

    MessageLog* previous_;
    std::vector<LoggedMessage> entries_;
    std::map<UINT, Handler> handlers_;
};

// A fixture with a MessageLog: creates logging windows, destroys what is left and drains the queue on
// TearDown, then checks that no window, hook or timer leaked.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        liveWindows_ = platform::LiveWindowCount();
        liveHooks_ = platform::LiveHookCount();
        liveTimers_ = platform::LiveTimerCount();
    }
    void TearDown() override
    {
        for (auto it = created_.rbegin(); it != created_.rend(); ++it)
            if (IsWindow(*it))
                DestroyWindow(*it);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {}
        EXPECT_EQ(platform::LiveWindowCount(), liveWindows_) << "a window leaked";
        EXPECT_EQ(platform::LiveHookCount(), liveHooks_) << "a hook leaked";
        EXPECT_EQ(platform::LiveTimerCount(), liveTimers_) << "a timer leaked";
    }

    // A logging window; rect in the parent's client coordinates (screen for a top-level window).
    HWND Create(DWORD style, RECT rect, HWND parent = nullptr, DWORD exStyle = 0, const wchar_t* className = nullptr)
    {
        const HWND window = CreateWindowExW(exStyle, className != nullptr ? className : MessageLog::kClass, L"", style,
                                            rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                                            nullptr, nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        created_.push_back(window);
        return window;
    }
    HWND Popup(RECT rect, DWORD style = WS_VISIBLE) { return Create(WS_POPUP | style, rect); }
    HWND Child(HWND parent, RECT rect, DWORD style = WS_VISIBLE) { return Create(WS_CHILD | style, rect, parent); }

    MessageLog log;

private:
    std::vector<HWND> created_;
    std::size_t liveWindows_ = 0;
    std::size_t liveHooks_ = 0;
    std::size_t liveTimers_ = 0;
};

} // namespace testing_support
