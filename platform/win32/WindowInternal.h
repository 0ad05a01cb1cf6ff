// State of the window system that the win32 files share (and the gdi, ctl and owl layers build on).
// Private to the platform layer.
//
// - Windows: Window objects in the handle table (LookupWindow), a tree of children in Z order under
//   the screen's top-level list; rectangles relative to the parent's client area (the screen for
//   top-level windows), with helpers for screen and client mapping.
// - The user-interface thread's state (Ui()): the posted queue, focus, capture, activation, the key
//   state that input fills and TranslateMessage reads, and the virtual clock.
// - Lifetime: every call into a procedure runs inside a DispatchScope. A window destroyed meanwhile
//   leaves the handle table at once (its handle is dead for every call) and its object stays readable
//   (dead == true) until the outermost scope ends. Code that holds a Window* across a message checks
//   dead afterwards.
// - Control classes keep their per-window state as a ControlState (CreateState, StateOf, DestroyState).
// - Input (win32/Input), scroll bars (win32/ScrollBar) and popup menus meet here: the window bars'
//   values live in the Window, a window-bar drag takes the mouse like a modal loop would.
#pragma once

#include "platform/gdi/Region.h"
#include "platform/gdi/Surface.h"
#include "platform/win32/Focus.h"
#include "platform/win32/HandleTable.h"
#include "platform/win32/Hook.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPos.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::detail {

struct WindowClass {
    std::wstring name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::size_t windows = 0; // live windows of the class
};

// Per-window state of a control class.
struct ControlState {
    virtual ~ControlState() = default;
};

// The values of one scroll bar. A window's own bars (WS_HSCROLL, WS_VSCROLL) start at 0..100, a
// SCROLLBAR control at 0..0. trackPos follows the thumb while it is dragged, else it equals pos.
struct ScrollValues {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    bool tracking = false;
};

struct Window : HandleObject {
    HWND self = nullptr;
    std::shared_ptr<WindowClass> windowClass;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    HWND parent = nullptr;      // WS_CHILD windows only
    HWND owner = nullptr;       // top-level windows only
    std::vector<HWND> children; // Z order, top first
    RECT rect{};                // the window, in the parent's client coordinates (screen for a top-level window)
    RECT client{};              // the client area, in the same coordinates
    RECT normalRect{};          // rect before maximising
    bool zoomed = false;
    std::wstring text; // kept by DefWindowProcW
    DWORD threadId = 0;
    HWND lastActivePopup = nullptr; // of the windows this one owns
    bool destroying = false;        // DestroyWindow has begun
    bool dead = false;              // out of the handle table; released when the outermost dispatch ends
    std::unique_ptr<ControlState> control;
    bool dialog = false;                      // of a dialog: DWLP_MSGRESULT, DWLP_DLGPROC, DWLP_USER below
    std::array<LONG_PTR, 3> dialogValues{};
    std::array<ScrollValues, 2> bars{}; // SB_HORZ, SB_VERT
    // Painting (Paint.cpp).
    platform::Region update;                    // client coordinates
    bool erase = false;                         // WM_ERASEBKGND due with the next BeginPaint
    bool frame = false;                         // WM_NCPAINT due
    std::optional<platform::Region> shape;      // SetWindowRgn, window coordinates
    std::unique_ptr<platform::Surface> surface; // top-level windows only, sized to rect
};

using WindowHandles = HandleTable<Window, HandleKind::Window>;

// The live window behind a handle; null for any other handle.
inline Window* LookupWindow(HWND window) { return WindowHandles::Find(window); }
// The same, setting ERROR_INVALID_WINDOW_HANDLE when there is none.
Window* WindowOrFail(HWND window);

struct UiState {
    std::vector<HWND> topLevel; // Z order, topmost windows first
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND active = nullptr;
    std::array<BYTE, 256> keys{}; // by virtual key: 0x80 down, 0x01 toggled (Caps Lock)
    std::uint64_t clock = 0;      // virtual milliseconds
    HWND pointerWindow = nullptr; // the top-level window a display says is under the pointer; null: any
    bool managedFrames = false;   // a window manager draws captioned top-level windows' frames
    int dispatchDepth = 0;
    std::vector<std::unique_ptr<Window>> released; // destroyed, waiting for the outermost dispatch
    std::mutex queueMutex;
    std::deque<MSG> queue;
};
UiState& Ui();

// Holds off releasing destroyed windows until the outermost scope ends.
class DispatchScope {
public:
    DispatchScope() { ++Ui().dispatchDepth; }
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
};

// Calls the window's procedure inside a DispatchScope (no hooks, no checks).
LRESULT CallProcedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam);

// Tree and geometry.
inline bool IsTopLevel(const Window& window) { return (window.style & WS_CHILD) == 0; }
Window* ParentOf(const Window& window);
HWND TopLevelOf(HWND window);
bool IsDescendantOrSelf(HWND ancestor, HWND window);
std::vector<HWND>& SiblingsOf(const Window& window);
// The screen position of the window's parent client origin ((0, 0) for a top-level window).
POINT ParentOrigin(const Window& window);
RECT ScreenRect(const Window& window);
RECT ClientScreenRect(const Window& window);
// Whether the window and its ancestors have WS_VISIBLE.
bool ShowsOnScreen(const Window& window);
inline LONG Width(const RECT& r) { return r.right - r.left; }
inline LONG Height(const RECT& r) { return r.bottom - r.top; }
// The client area in client coordinates.
inline RECT ClientArea(const Window& window)
{
    return RECT{0, 0, window.client.right - window.client.left, window.client.bottom - window.client.top};
}
inline bool Contains(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The deepest visible, enabled window under a screen point, with its WM_NCHITTEST answer; windows
// answering HTTRANSPARENT let the windows below answer. Null when there is none. While a display names
// the top-level window under the pointer (platform::SetPointerWindow), only that one is looked in.
HWND HitTest(POINT screen, LRESULT* hitCode);
// The style bits that give the window's frame: without border and caption for a captioned top-level
// window while a window manager draws the frames (platform::SetFramesByWindowManager).
DWORD FrameStyle(const Window& window);
// The window width at which the platform's caption shows the window's title whole (its frame, the title in
// the caption's font and the caption buttons).
LONG CaptionFitWidth(const Window& window);

// Painting. Surface coordinates have their origin at the top-left of the top-level window.
// The surface a window paints into (its top-level window's), sized to that window now.
platform::Surface* SurfaceOf(HWND window);
// Where the window's client (0, 0) lies on its surface.
POINT ClientSurfaceOrigin(const Window& window);
// The surface pixels of the window's client area that show: inside its ancestors' client areas and
// shapes, without higher siblings (WS_CLIPSIBLINGS) and its children (WS_CLIPCHILDREN).
platform::Region VisibleClient(const Window& window);
// Counts the changes of any window's place, size, visibility, Z order, style, shape or existence: a
// window DC works its origin and clip out again when it has moved on.
std::uint64_t GeometryGeneration();
void GeometryChanged();
// A window DC over the window's client area, clipped to clip (surface coordinates).
HDC CreateWindowDc(HWND window, const platform::Region& clip);
// A window DC whose (0, 0) is the window's top-left corner, clipped to what shows of its non-client
// parts; released with ReleaseDC.
HDC CreateFrameDc(HWND window);
// Draws the window's border, caption (in the active or inactive colours, with its buttons), client edge
// and scroll bars.
void PaintNonClient(HWND window, bool active);
// The caption button (HTCLOSE, HTMAXBUTTON) of a window that has it, in window coordinates; false when it
// has none.
bool CaptionButtonRect(const Window& window, LRESULT button, RECT& rect);
// The default of WM_SYSCOMMAND.
LRESULT SysCommand(HWND window, WPARAM command, LPARAM lParam);
// The default of WM_NCLBUTTONDOWN and WM_NCLBUTTONDBLCLK over the frame (caption, edges, buttons).
LRESULT FramePress(HWND window, LRESULT hit, POINT screen, bool doubleClick);
// Feeds a mouse event to a frame drag (moving, sizing, a pressed caption button); false when none runs.
bool FrameDragTakesMouse(UINT message, POINT screen);
// Adds area (client coordinates) to the update region, and to the children it covers unless the window
// has WS_CLIPCHILDREN.
void Invalidate(Window& window, const platform::Region& area, bool erase);
// All of the window and its descendants needs painting, frames too (the window was shown).
void InvalidateWhole(Window& window);
// What a change of position, size or visibility needs repainted (the parent's uncovered area, the
// window's new or all of its client area), unless the change came with SWP_NOREDRAW.
void InvalidateAfterMove(Window& window, const RECT& oldRect, const RECT& oldClient, bool wasVisible);
// Sends WM_PAINT (or only WM_NCPAINT for a frame) to the showing windows that need it, parents first,
// each at most once; false when budget ran out first. Each message takes one from budget.
bool PaintPass(std::size_t& budget);
bool AnyWindowNeedsPaint();

// Focus and activation.
void Activate(HWND topLevel);
// The window to activate when window stops being active (hidden or destroyed): its owner when that
// shows, else the topmost showing top-level window other than it; null when none.
HWND NextActiveCandidate(HWND window);
// The focus leaves root's subtree for the nearest showing ancestor outside it (or none). The window
// losing it gets WM_KILLFOCUS unless it is being destroyed.
void MoveFocusOutOf(HWND root);

// Queue.
void PostToQueue(const MSG& msg);
// Takes the first message matching the filter (see GetMessageW), running the mouse and keyboard hooks
// on removal. False when there is none.
bool TakeMessage(MSG& msg, HWND window, UINT first, UINT last, bool remove);
void DropMessagesOf(HWND window);

// The classes the system provides ("ScrollBar"), registered once before the first window is created.
void RegisterSystemClasses();

// Input.
// The character a key gives on the US layout under these modifiers; 0 for none.
wchar_t CharacterOf(UINT vk, bool shift, bool capsLock, bool control);
// A popup menu or a modal loop starts: WM_CANCELMODE to the capture window, then the capture ends.
void CancelMode();
// The pointer moved (injected input or SetCursorPos).
void SetPointer(POINT screen);

// Window scroll bars: the default of WM_NCLBUTTONDOWN on HTHSCROLL or HTVSCROLL starts a drag of the bar;
// while it lasts the bar takes the mouse (moves and the release) instead of the windows.
LRESULT NonClientButtonDown(HWND window, LRESULT hit, POINT screen);
// Feeds a mouse event to the window-bar drag; false when none runs (the event goes to the windows).
bool WindowBarTakesMouse(UINT message, POINT screen);
// Ends a window-bar drag whose window lost the capture (the default of WM_CAPTURECHANGED; the next
// mouse event checks again); true while a drag goes on.
bool SettleWindowBarDrag();

// Timers: a destroyed window's timers go with it.
void KillTimersOf(HWND window);

// Hooks.
bool HasHooks(int kind);
LRESULT CallHooks(int kind, int code, WPARAM wParam, LPARAM lParam);

// Control-class state.
template <class State>
State* StateOf(HWND window)
{
    Window* w = LookupWindow(window);
    return w != nullptr ? dynamic_cast<State*>(w->control.get()) : nullptr;
}
template <class State>
LRESULT CreateState(HWND window)
{
    Window* w = LookupWindow(window);
    if (w == nullptr)
        return FALSE;
    w->control = std::make_unique<State>();
    return TRUE;
}
template <class State>
void DestroyState(HWND window)
{
    if (Window* w = LookupWindow(window))
        w->control.reset();
}

} // namespace platform::detail
