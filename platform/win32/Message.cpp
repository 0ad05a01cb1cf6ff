/*
 * Carries window messages for a headless platform, either straight to a window procedure or
 * through one shared queue guarded by a mutex. Posting stamps a message with clock and pointer
 * position and appends it; taking searches from the front with a window and number filter and
 * offers removed mouse and key messages to the hooks. The pump ties these together: take,
 * preprocess, translate, dispatch, then paint, repeating until both queue and paints are exhausted
 * or a message budget runs out. Its settings live in one function-local state. Hooks and handlers
 * run with the queue unlocked, so they can post or pump again.
 */
#include "platform/win32/Message.h"

#include "platform/win32/Cursor.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Timer.h"
#include "platform/win32/VirtualKeys.h"
#include "platform/win32/WindowInternal.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <utility>

using namespace platform::detail;

namespace {

struct PumpState {
    std::size_t limit = 1000000;
    std::wstring diagnostic;
    platform::MessagePreprocessor preprocessor;
    platform::IdleHandler idle;
    bool paintsHeld = false;
};

// Built on first use, so the setters also work during static initialisation of other code.
PumpState& Pump()
{
    static PumpState state;
    return state;
}

// The range ends at WM_MOUSEWHEEL, so the wheel counts; the WM_NC mouse messages lie outside it.
bool IsMouseMessage(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST; }

bool IsKeyMessage(UINT message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

bool Matches(const MSG& msg, HWND window, UINT first, UINT last)
{
    // Only 0 and 0 together mean no filter. With first 0x100 and last 0, each number fails one of
    // the two tests and nothing matches.
    if (first != 0 || last != 0)
        if (msg.message < first || msg.message > last)
            return false;
    // This handle value is a marker, so it must be handled before the window tree is consulted.
    if (window == reinterpret_cast<HWND>(-1))
        return msg.hwnd == nullptr;
    return window == nullptr || IsDescendantOrSelf(window, msg.hwnd);
}

// Whether the mouse or keyboard hooks drop a message being removed.
bool HooksDrop(const MSG& msg)
{
    if (IsMouseMessage(msg.message) && HasHooks(WH_MOUSE)) {
        // The hook gets a pointer to this local, valid only during the call.
        MOUSEHOOKSTRUCT info{msg.pt, msg.hwnd, static_cast<UINT>(HTCLIENT), 0};
        return CallHooks(WH_MOUSE, HC_ACTION, msg.message, reinterpret_cast<LPARAM>(&info)) != 0;
    }
    if (IsKeyMessage(msg.message) && HasHooks(WH_KEYBOARD))
        return CallHooks(WH_KEYBOARD, HC_ACTION, msg.wParam, msg.lParam) != 0;
    return false;
}

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{window, message, wParam, lParam, static_cast<DWORD>(Ui().clock), {0, 0}};
    GetCursorPos(&msg.pt);
    return msg;
}

} // namespace

// Also read by injected typing (win32/Input).
wchar_t platform::detail::CharacterOf(UINT vk, bool shift, bool capsLock, bool control)
{
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl turns a letter into its control code whatever Shift and Caps Lock say: Ctrl+C gives
        // 'C' - 'A' + 1 = 3.
        if (control)
            return static_cast<wchar_t>(vk - 'A' + 1);
        // Shift and Caps Lock cancel each other, so both together give a lower-case letter. Caps
        // Lock affects letters only.
        const bool upper = shift != capsLock;
        return static_cast<wchar_t>(upper ? vk : vk - 'A' + 'a');
    }
    if (control)
        return 0;
    // The string is indexed by digit, starting with 0: Shift+2 picks index 2, '@'.
    if (vk >= '0' && vk <= '9')
        return shift ? L")!@#$%^&*("[vk - '0'] : static_cast<wchar_t>(vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return static_cast<wchar_t>(L'0' + (vk - VK_NUMPAD0));
    struct Key {
        UINT vk;
        wchar_t plain;
        wchar_t shifted;
    };
    static constexpr Key keys[] = {
        {VK_SPACE, L' ', L' '},     {VK_RETURN, L'\r', L'\r'},  {VK_BACK, L'\b', L'\b'},     {VK_TAB, L'\t', L'\t'},
        {VK_ESCAPE, 0x1B, 0x1B},    {VK_MULTIPLY, L'*', L'*'},  {VK_ADD, L'+', L'+'},        {VK_SUBTRACT, L'-', L'-'},
        {VK_DECIMAL, L'.', L'.'},   {VK_DIVIDE, L'/', L'/'},    {VK_OEM_1, L';', L':'},      {VK_OEM_PLUS, L'=', L'+'},
        {VK_OEM_COMMA, L',', L'<'}, {VK_OEM_MINUS, L'-', L'_'}, {VK_OEM_PERIOD, L'.', L'>'}, {VK_OEM_2, L'/', L'?'},
        {VK_OEM_3, L'`', L'~'},     {VK_OEM_4, L'[', L'{'},     {VK_OEM_5, L'\\', L'|'},     {VK_OEM_6, L']', L'}'},
        {VK_OEM_7, L'\'', L'"'},
    };
    for (const Key& key : keys)
        if (key.vk == vk)
            return shift ? key.shifted : key.plain;
    return 0;
}

namespace {

std::wstring Hex(std::uintptr_t value)
{
    std::wostringstream text;
    text << L"0x" << std::hex << value;
    return text.str();
}

void Diagnose(std::size_t limit)
{
    std::wstring text =
        L"PumpMessages stopped after " + std::to_wstring(limit) + L" messages in one call: the queue does not empty";
    {
        // The lock covers only the look at the front message, which stays queued, and ends before
        // the text is stored and printed.
        UiState& ui = Ui();
        std::lock_guard lock(ui.queueMutex);
        if (!ui.queue.empty()) {
            const MSG& next = ui.queue.front();
            text += L" (next: message " + Hex(next.message) + L" to window " +
                    Hex(reinterpret_cast<std::uintptr_t>(next.hwnd)) + L")";
        }
    }
    Pump().diagnostic = text;
    std::fprintf(stderr, "%ls\n", text.c_str());
}

// Dispatches queued messages until none is left; false when the budget ran out first.
bool RunQueue(std::size_t& budget)
{
    MSG msg{};
    for (;;) {
        // Emptiness is tested before the budget, so a queue that empties on the last allowed
        // message still succeeds: with a budget of 3, three messages answer true, while a fourth
        // stays queued and answers false.
        if (platform::QueuedMessageCount() == 0)
            return true;
        if (budget == 0)
            return false;
        // Hooks may have dropped what was left, so the count is tested again. Dropped messages
        // cost no budget.
        if (!TakeMessage(msg, nullptr, 0, 0, true))
            continue;
        --budget;
        // A copy, so the preprocessor can replace or remove itself while it runs.
        const platform::MessagePreprocessor preprocessor = Pump().preprocessor;
        if (preprocessor && preprocessor(msg))
            continue;
        // Must precede the dispatch: the character is then already at the front of the queue when
        // the key handler runs, and anything the handler posts comes after it.
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Messages, then paints, until neither is left; false when the budget ran out first. While paints are
// held only the messages run.
bool RunQueueAndPaint(std::size_t& budget)
{
    if (Pump().paintsHeld)
        return RunQueue(budget);
    for (;;) {
        // Both steps draw on the same budget, so messages and paints that keep causing each other
        // still come to an end.
        if (!RunQueue(budget) || !PaintPass(budget))
            return false;
        if (platform::QueuedMessageCount() == 0 && !AnyWindowNeedsPaint())
            return true;
    }
}

} // namespace

namespace platform::detail {

void PostToQueue(const MSG& msg)
{
    UiState& ui = Ui();
    std::lock_guard lock(ui.queueMutex);
    ui.queue.push_back(msg);
}

// Finds the oldest match and, when removing, asks the hooks; a dropped message makes the search
// start again. Hooks are called after the lock's block has closed, so they can post. A mere peek
// never consults them. When the answer is false, msg may still hold a message that a hook dropped.
bool TakeMessage(MSG& msg, HWND window, UINT first, UINT last, bool remove)
{
    UiState& ui = Ui();
    for (;;) {
        {
            std::lock_guard lock(ui.queueMutex);
            const auto it = std::find_if(ui.queue.begin(), ui.queue.end(),
                                         [&](const MSG& m) { return Matches(m, window, first, last); });
            if (it == ui.queue.end())
                return false;
            msg = *it;
            if (remove)
                ui.queue.erase(it);
        }
        if (!remove || !HooksDrop(msg))
            return true;
    }
}

// Matches the exact handle only; messages to the window's descendants remain.
void DropMessagesOf(HWND window)
{
    UiState& ui = Ui();
    std::lock_guard lock(ui.queueMutex);
    ui.queue.erase(
        std::remove_if(ui.queue.begin(), ui.queue.end(), [window](const MSG& m) { return m.hwnd == window; }),
        ui.queue.end());
}

} // namespace platform::detail

LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = WindowOrFail(window);
    if (w == nullptr)
        return 0;
    DispatchScope scope;
    const LRESULT result = CallProcedure(*w, message, wParam, lParam);
    // From here on only the handle is used, not w, since the procedure may have destroyed the
    // window.
    if (HasHooks(WH_CALLWNDPROCRET)) {
        CWPRETSTRUCT info{result, lParam, wParam, message, window};
        CallHooks(WH_CALLWNDPROCRET, HC_ACTION, 1, reinterpret_cast<LPARAM>(&info));
    }
    return result;
}

BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Tested before the window lookup, because the broadcast value is not a real window. It
    // answers TRUE even when there is no top-level window.
    if (window == HWND_BROADCAST) {
        const std::vector<HWND> windows = Ui().topLevel;
        for (HWND top : windows)
            PostToQueue(MakeMessage(top, message, wParam, lParam));
        return TRUE;
    }
    if (window != nullptr && WindowOrFail(window) == nullptr)
        return FALSE;
    PostToQueue(MakeMessage(window, message, wParam, lParam));
    return TRUE;
}

void WINAPI PostQuitMessage(int exitCode)
{
    // Queued like any other message, so what was posted earlier is taken first.
    PostToQueue(MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0));
}

BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT first, UINT last)
{
    if (msg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        // -1 is non-zero, so a loop that tests only for zero would take it for a message.
        return -1;
    }
    if (!TakeMessage(*msg, window, first, last, true))
        *msg = MakeMessage(nullptr, WM_QUIT, 0, 0);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT first, UINT last, UINT remove)
{
    if (msg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TakeMessage(*msg, window, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WINAPI TranslateMessage(const MSG* msg)
{
    if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    const auto& keys = Ui().keys;
    // Bit 0x80 means the key is held down; bit 0x01 is the toggle state, which is what counts for
    // Caps Lock.
    const bool shift = (keys[VK_SHIFT] & 0x80) != 0;
    const bool control = (keys[VK_CONTROL] & 0x80) != 0;
    const bool capsLock = (keys[VK_CAPITAL] & 0x01) != 0;
    const wchar_t c = CharacterOf(static_cast<UINT>(msg->wParam), shift, capsLock, control);
    if (c == 0)
        return FALSE;
    const UINT message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // The copy keeps the window, lParam, time and position of the key message.
    MSG character = *msg;
    character.message = message;
    character.wParam = static_cast<WPARAM>(c);
    // Right after the key message, ahead of what was posted before it was taken.
    UiState& ui = Ui();
    std::lock_guard lock(ui.queueMutex);
    ui.queue.push_front(character);
    return TRUE;
}

LRESULT WINAPI DispatchMessageW(const MSG* msg)
{
    if (msg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Comes before the null-window test, so a timer without a window still reaches its procedure.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        DispatchScope scope;
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (msg->hwnd == nullptr)
        return 0;
    Window* w = WindowOrFail(msg->hwnd);
    if (w == nullptr)
        return 0;
    return CallProcedure(*w, msg->message, msg->wParam, msg->lParam);
}

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (proc == nullptr)
        return 0;
    DispatchScope scope;
    return proc(window, message, wParam, lParam);
}

namespace platform {

bool PumpMessages()
{
    PumpState& pump = Pump();
    // One budget covers the runs before and after the idle handler. It is local, so a nested call
    // starts with its own, and a limit changed by a handler does not alter it.
    std::size_t budget = pump.limit;
    DispatchScope scope;
    bool ok = RunQueueAndPaint(budget);
    // Skipped when the budget has run out. The handler runs once and is not called again for the
    // messages it causes, so one that posts each time cannot keep the pump going.
    if (ok && pump.idle) {
        const IdleHandler idle = pump.idle;
        idle();
        ok = RunQueueAndPaint(budget);
    }
    if (!ok)
        Diagnose(pump.limit);
    return ok;
}

std::size_t SetPumpLimit(std::size_t messages) { return std::exchange(Pump().limit, messages); }

// A later successful pump does not clear the text.
std::wstring PumpDiagnostic() { return Pump().diagnostic; }

MessagePreprocessor SetMessagePreprocessor(MessagePreprocessor preprocessor)
{
    return std::exchange(Pump().preprocessor, std::move(preprocessor));
}

IdleHandler SetIdleHandler(IdleHandler handler) { return std::exchange(Pump().idle, std::move(handler)); }

// Read at the start of each message-and-paint run, so a change made by a message handler does not
// affect the run in progress.
bool HoldPaints(bool hold) { return std::exchange(Pump().paintsHeld, hold); }

void BroadcastSysColorChange()
{
    DispatchScope scope;
    // Works on a copy because a window procedure may create or destroy windows meanwhile; each
    // handle is looked up again before sending, so windows gone by then are skipped.
    const std::vector<HWND> windows = detail::Ui().topLevel;
    for (HWND window : windows)
        if (LookupWindow(window) != nullptr)
            SendMessageW(window, WM_SYSCOLORCHANGE, 0, 0);
}

// Counts thread messages too. The lock is released on return, so the number is only a snapshot.
std::size_t QueuedMessageCount()
{
    UiState& ui = detail::Ui();
    std::lock_guard lock(ui.queueMutex);
    return ui.queue.size();
}

} // namespace platform
