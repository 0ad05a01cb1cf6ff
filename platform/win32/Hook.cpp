/*
 * Keeps the installed hooks in one chain and runs them by kind. CallHooks starts just the newest
 * live hook of a kind; older ones run only if that procedure calls CallNextHookEx. A hook lives in
 * two places: its handle in the handle table, which dies at once on removal, and its link in the
 * chain, which may outlast it while hooks run. The chain has no lock of its own.
 */
#include "platform/win32/Hook.h"

#include "platform/win32/Errors.h"
#include "platform/win32/System.h"
#include "platform/win32/WindowInternal.h"

#include <algorithm>

using namespace platform::detail;

namespace {

struct HookObject : HandleObject {
    int kind = 0;
};
using HookHandles = HandleTable<HookObject, HandleKind::Hook>;

struct Link {
    HHOOK hook;
    int kind;
    HOOKPROC proc;
    bool live;
};

// Every installed hook, newest first. A removed hook stays in the chain, not live, while any hook runs,
// so that a chain passing through it can go on.
struct Chain {
    std::vector<Link> links;
    // The depth of hook procedures now running, of every kind. It is 2 while one hook has called
    // the next.
    int running = 0;
};

Chain& Hooks()
{
    static Chain chain;
    return chain;
}

// Waits until no hook runs, as CallNextHookEx needs the link of a removed hook to find its place.
// CallFrom tries again after each procedure, so the outermost one to return clears the dead links.
void Purge()
{
    Chain& chain = Hooks();
    if (chain.running == 0)
        chain.links.erase(std::remove_if(chain.links.begin(), chain.links.end(), [](const Link& l) { return !l.live; }),
                          chain.links.end());
}

// Runs the first live hook of the kind from position index on.
LRESULT CallFrom(std::size_t index, int kind, int code, WPARAM wParam, LPARAM lParam)
{
    Chain& chain = Hooks();
    for (std::size_t i = index; i < chain.links.size(); ++i) {
        // A copy, because the procedure may install a hook, and the insertion moves the links in
        // memory.
        const Link link = chain.links[i];
        if (link.kind != kind || !link.live)
            continue;
        ++chain.running;
        const LRESULT result = link.proc(code, wParam, lParam);
        --chain.running;
        Purge();
        return result;
    }
    return 0;
}

} // namespace

namespace platform::detail {

bool HasHooks(int kind)
{
    const Chain& chain = Hooks();
    return std::any_of(chain.links.begin(), chain.links.end(),
                       [kind](const Link& l) { return l.kind == kind && l.live; });
}

LRESULT CallHooks(int kind, int code, WPARAM wParam, LPARAM lParam) { return CallFrom(0, kind, code, wParam, lParam); }

} // namespace platform::detail

HHOOK WINAPI SetWindowsHookExW(int kind, HOOKPROC proc, HINSTANCE, DWORD threadId)
{
    if (kind != WH_KEYBOARD && kind != WH_MOUSE && kind != WH_CALLWNDPROCRET) {
        SetLastError(ERROR_INVALID_HOOK_FILTER);
        return nullptr;
    }
    if (proc == nullptr) {
        SetLastError(ERROR_INVALID_FILTER_PROC);
        return nullptr;
    }
    // Only 0 and the calling thread are accepted; a hook cannot be set for another thread.
    if (threadId != 0 && threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_unique<HookObject>();
    object->kind = kind;
    const HHOOK hook = HookHandles::Add<HHOOK>(std::move(object));
    Chain& chain = Hooks();
    // Put in front, so that the newest hook runs first.
    chain.links.insert(chain.links.begin(), Link{hook, kind, proc, true});
    return hook;
}

LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam)
{
    Chain& chain = Hooks();
    const auto it =
        std::find_if(chain.links.begin(), chain.links.end(), [hook](const Link& l) { return l.hook == hook; });
    if (it == chain.links.end())
        return 0;
    // The place is looked up by handle on each call, so hooks installed meanwhile do not shift it.
    // With links C, B, A, a call from B starts at index 2, and CallFrom then skips links of other
    // kinds and dead ones. Past the end the result is 0.
    const std::size_t next = static_cast<std::size_t>(it - chain.links.begin()) + 1;
    return CallFrom(next, it->kind, code, wParam, lParam);
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hook)
{
    // The handle dies here, so a second removal fails even while the link is still in the chain.
    if (HookHandles::Remove(hook) == nullptr) {
        SetLastError(ERROR_INVALID_HOOK_HANDLE);
        return FALSE;
    }
    Chain& chain = Hooks();
    for (Link& link : chain.links)
        if (link.hook == hook)
            link.live = false;
    Purge();
    return TRUE;
}

namespace platform {

std::size_t LiveHookCount() { return HookHandles::LiveCount(); }

} // namespace platform
