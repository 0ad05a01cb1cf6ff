/*
 * Keeps the window tree and the class table, and creates, destroys, queries and enumerates
 * windows. WindowHandles owns the window objects, while parents, siblings, owners and the shared
 * UiState refer to them by handle and look them up again when needed. A message handler may
 * destroy any window, so code that sends messages holds a DispatchScope and tests dead afterwards.
 * Release takes a window out of the tree and the handle table and parks its object in UiState; the
 * outermost scope frees it. Destruction sends WM_DESTROY from the parent down, then WM_NCDESTROY
 * from the children up, releasing each window after its own.
 */
#include "platform/win32/Window.h"

#include "platform/gdi/ObjectInternal.h"
#include "platform/win32/Errors.h"
#include "platform/win32/System.h"
#include "platform/win32/WindowInternal.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <utility>

namespace platform::detail {

UiState& Ui()
{
    static UiState state;
    return state;
}

DispatchScope::~DispatchScope()
{
    UiState& ui = Ui();
    // Inner scopes just count down; callers further up the stack may still hold references to
    // released windows, so freeing waits for the outermost one.
    if (--ui.dispatchDepth != 0)
        return;
    // A scope stays open while the objects go, in case a control's state destroys more windows.
    ++ui.dispatchDepth;
    // The batch is moved out first, because a destructor may release more windows and so append to
    // ui.released while the batch is being cleared. The loop runs until no new ones arrive.
    while (!ui.released.empty()) {
        std::vector<std::unique_ptr<Window>> released = std::move(ui.released);
        ui.released.clear();
        released.clear();
    }
    --ui.dispatchDepth;
}

// The lookup for public functions, which report a bad handle through the last error. Internal
// walks use LookupWindow, which is expected to find nothing at times.
Window* WindowOrFail(HWND window)
{
    Window* w = LookupWindow(window);
    if (w == nullptr)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

LRESULT CallProcedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Keeps the window's object in memory until the procedure has returned, even if the procedure
    // destroys its own window.
    DispatchScope scope;
    const WNDPROC proc = window.proc;
    return proc != nullptr ? proc(window.self, message, wParam, lParam) : 0;
}

// Goes through the handle table, so a parent that has been released gives null and not a dangling
// pointer.
Window* ParentOf(const Window& window) { return window.parent != nullptr ? LookupWindow(window.parent) : nullptr; }

// Climbs the parent links to the top-level window. If a parent can no longer be found, the last
// window reached is the answer; an unknown handle gives null.
HWND TopLevelOf(HWND window)
{
    Window* w = LookupWindow(window);
    while (w != nullptr && !IsTopLevel(*w)) {
        Window* parent = ParentOf(*w);
        if (parent == nullptr)
            break;
        w = parent;
    }
    return w != nullptr ? w->self : nullptr;
}

// Climbs from window towards the root, so the cost is the depth of the tree. Owner links are not
// followed: an owned popup is no descendant of its owner.
bool IsDescendantOrSelf(HWND ancestor, HWND window)
{
    for (Window* w = LookupWindow(window); w != nullptr; w = ParentOf(*w))
        if (w->self == ancestor)
            return true;
    return false;
}

// The live list, front window first. Copy it before sending messages, since handlers can insert or
// erase entries.
std::vector<HWND>& SiblingsOf(const Window& window)
{
    Window* parent = ParentOf(window);
    return parent != nullptr ? parent->children : Ui().topLevel;
}

// Window and client rectangles are relative to the parent's client area, so the client origins of
// all ancestors add up: a parent client at (100, 50) holding a panel client at (10, 20) puts the
// panel's children at (110, 70).
POINT ParentOrigin(const Window& window)
{
    POINT origin{0, 0};
    for (Window* p = ParentOf(window); p != nullptr; p = ParentOf(*p)) {
        origin.x += p->client.left;
        origin.y += p->client.top;
    }
    return origin;
}

RECT ScreenRect(const Window& window)
{
    const POINT o = ParentOrigin(window);
    return RECT{window.rect.left + o.x, window.rect.top + o.y, window.rect.right + o.x, window.rect.bottom + o.y};
}

RECT ClientScreenRect(const Window& window)
{
    const POINT o = ParentOrigin(window);
    return RECT{window.client.left + o.x, window.client.top + o.y, window.client.right + o.x,
                window.client.bottom + o.y};
}

// One hidden ancestor hides the whole subtree, whatever the window's own style says.
bool ShowsOnScreen(const Window& window)
{
    for (const Window* w = &window; w != nullptr; w = ParentOf(*w))
        if ((w->style & WS_VISIBLE) == 0)
            return false;
    return true;
}

} // namespace platform::detail

using namespace platform::detail;

namespace {

// Registered classes by (lower-case name, instance); atoms count up from 0xC000 as the system's do.
struct ClassTable {
    // The name comes first in the key, so all classes of one name stand together, which FindClass
    // relies on. Windows share ownership of their class.
    std::map<std::pair<std::wstring, HINSTANCE>, std::shared_ptr<WindowClass>> classes;
    ATOM nextAtom = 0xC000;
};

ClassTable& Classes()
{
    static ClassTable table;
    return table;
}

std::wstring Folded(const std::wstring& name)
{
    std::wstring folded = name;
    std::transform(folded.begin(), folded.end(), folded.begin(), [](wchar_t c) { return std::towlower(c); });
    return folded;
}

// The class a name (or an atom) stands for: the instance's own first, else one of any instance.
std::shared_ptr<WindowClass> FindClass(LPCWSTR name, HINSTANCE instance)
{
    ClassTable& table = Classes();
    if (name == nullptr)
        return nullptr;
    // Null has been refused above because it would pass this test. An atom has to be searched for
    // entry by entry, as the map is ordered by name.
    if (IS_INTRESOURCE(name)) {
        const ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
        for (const auto& [key, cls] : table.classes)
            if (cls->atom == atom && (key.second == instance || instance == nullptr))
                return cls;
        for (const auto& [key, cls] : table.classes)
            if (cls->atom == atom)
                return cls;
        return nullptr;
    }
    const std::wstring folded = Folded(name);
    const auto own = table.classes.find({folded, instance});
    if (own != table.classes.end())
        return own->second;
    // A null instance sorts lowest, so this lands on the first class of that name. When the name
    // is not registered it lands on a later name or the end, hence the check.
    const auto any = table.classes.lower_bound({folded, nullptr});
    return any != table.classes.end() && any->first.first == folded ? any->second : nullptr;
}

// Puts a new window in front of its siblings, except that an ordinary top-level window goes behind
// the topmost ones: B added to [T1, T2, A] gives [T1, T2, B, A].
void Link(Window& w)
{
    std::vector<HWND>& siblings = SiblingsOf(w);
    auto at = siblings.begin();
    if (IsTopLevel(w) && (w.exStyle & WS_EX_TOPMOST) == 0)
        at = std::find_if(siblings.begin(), siblings.end(), [](HWND h) {
            const Window* s = LookupWindow(h);
            return s == nullptr || (s->exStyle & WS_EX_TOPMOST) == 0;
        });
    siblings.insert(at, w.self);
    GeometryChanged();
}

// The last step of a window: out of the tree, the queue and the handle table; the object waits in the
// released list for the outermost dispatch scope (one is always open here).
void Release(Window& w)
{
    // Must come before the window leaves the handle table, and while its parent is still there, or
    // the wrong list would be searched.
    std::vector<HWND>& siblings = SiblingsOf(w);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), w.self), siblings.end());
    GeometryChanged();
    DropMessagesOf(w.self);
    KillTimersOf(w.self);
    platform::gdi::ReleaseWindowDcs(w.self);
    UiState& ui = Ui();
    // No shared state may go on naming a handle that is about to disappear.
    if (ui.focus == w.self)
        ui.focus = nullptr;
    if (ui.capture == w.self)
        ui.capture = nullptr;
    if (ui.active == w.self)
        ui.active = nullptr;
    // UnregisterClassW refuses a class while this count is not zero.
    if (w.windowClass != nullptr)
        --w.windowClass->windows;
    // From here lookups of the handle fail, but references to the object stay usable until the
    // outermost scope closes. The dead flag is how code holding one finds out.
    std::unique_ptr<Window> object = WindowHandles::Remove(w.self);
    assert(object != nullptr && "a window was released twice");
    object->dead = true;
    ui.released.push_back(std::move(object));
}

// Marks the whole subtree before any WM_DESTROY is sent, so that a handler calling DestroyWindow
// on a child gets TRUE at once and does not start a second teardown.
void MarkDestroying(Window& w)
{
    w.destroying = true;
    for (HWND child : w.children)
        if (Window* c = LookupWindow(child))
            MarkDestroying(*c);
}

// Sends WM_DESTROY to the parent first, then to its children, while all of them still have valid
// handles. Needs an open dispatch scope, as w is used after the message.
void SendDestroy(HWND window)
{
    Window* w = LookupWindow(window);
    if (w == nullptr)
        return;
    SendMessageW(window, WM_DESTROY, 0, 0);
    if (w->dead)
        return;
    // A copy, because handlers may change the list; children gone by their turn are skipped by the
    // lookup at the top.
    const std::vector<HWND> children = w->children;
    for (HWND child : children)
        SendDestroy(child);
}

// Works from the leaves up: the children are released first, so each still finds its parent's
// list, and the window itself goes last.
void SendNcDestroy(HWND window)
{
    Window* w = LookupWindow(window);
    if (w == nullptr)
        return;
    const std::vector<HWND> children = w->children;
    for (HWND child : children)
        SendNcDestroy(child);
    if (w->dead)
        return;
    SendMessageW(window, WM_NCDESTROY, 0, 0);
    if (!w->dead)
        Release(*w);
}

// Zero can also be a stored value, so callers tell the two apart by the last error.
LONG_PTR FailIndex()
{
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

// A dialog's own values sit at the non-negative indexes 0, 8 and 16; null for any other index.
template <class W>
auto DialogValue(W& w, int index) -> decltype(&w.dialogValues[0])
{
    // Index 8 is the second slot; 12 is refused because it falls inside a slot. The function is a
    // template so that it serves const and non-const windows alike.
    if (!w.dialog || index < 0 || index % 8 != 0 || index / 8 >= static_cast<int>(w.dialogValues.size()))
        return nullptr;
    return &w.dialogValues[static_cast<std::size_t>(index / 8)];
}

// Copies text into buffer as the Get...W calls do: at most maxCount - 1 characters and a zero.
int CopyText(const std::wstring& text, LPWSTR buffer, int maxCount)
{
    if (buffer == nullptr || maxCount <= 0)
        return 0;
    // One place is kept for the zero: "Button" into a buffer of 4 gives "But" and the answer 3.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(maxCount - 1));
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = L'\0';
    return static_cast<int>(n);
}

} // namespace

ATOM WINAPI RegisterClassW(const WNDCLASSW* windowClass)
{
    // The test for an integer name must precede reading the first character, since such a pointer
    // does not lead to any text.
    if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr || windowClass->lpszClassName == nullptr ||
        IS_INTRESOURCE(windowClass->lpszClassName) || windowClass->lpszClassName[0] == L'\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    ClassTable& table = Classes();
    // Names clash without regard to case but per instance, so two instances may each register the
    // same name. The class itself keeps the spelling given.
    const auto key = std::make_pair(Folded(windowClass->lpszClassName), windowClass->hInstance);
    if (table.classes.count(key) != 0) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->name = windowClass->lpszClassName;
    cls->atom = table.nextAtom++;
    cls->style = windowClass->style;
    cls->proc = windowClass->lpfnWndProc;
    cls->instance = windowClass->hInstance;
    cls->icon = windowClass->hIcon;
    cls->cursor = windowClass->hCursor;
    cls->background = windowClass->hbrBackground;
    // Read now, because the next line moves cls away.
    const ATOM atom = cls->atom;
    table.classes.emplace(key, std::move(cls));
    return atom;
}

BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE instance)
{
    ClassTable& table = Classes();
    const std::shared_ptr<WindowClass> cls = FindClass(className, instance);
    // FindClass may fall back to another instance's class, which this instance must not remove.
    if (cls == nullptr || cls->instance != instance) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (cls->windows != 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    // The key is built from the stored name, as className may have been an atom.
    table.classes.erase({Folded(cls->name), cls->instance});
    return TRUE;
}

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    RegisterSystemClasses();
    const std::shared_ptr<WindowClass> cls = FindClass(className, instance);
    if (cls == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    const bool child = (style & WS_CHILD) != 0;
    if (child && parent == nullptr) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    if (parent != nullptr && WindowOrFail(parent) == nullptr)
        return nullptr;
    // A window that is neither child nor popup is an overlapped one and gets a caption whether
    // asked for or not.
    if (!child && (style & WS_POPUP) == 0)
        style |= WS_CAPTION | WS_CLIPSIBLINGS;
    // A default x makes the given y irrelevant; likewise a default width replaces the height. On a
    // work area of 1600 by 900 a top-level window becomes 1200 by 675, a child 0 by 0.
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    if (width == CW_USEDEFAULT) {
        const RECT work = platform::Screen().workArea;
        width = child ? 0 : Width(work) * 3 / 4;
        height = child ? 0 : Height(work) * 3 / 4;
    }
    width = std::max(width, 0);
    height = std::max(height, 0);

    auto object = std::make_unique<Window>();
    Window& w = *object;
    w.windowClass = cls;
    w.proc = cls->proc;
    // Visibility is held back until ShowWindow at the end, so the creation messages reach a window
    // that is still hidden.
    w.style = style & ~WS_VISIBLE;
    w.exStyle = exStyle;
    // For a child the menu argument carries its control id.
    w.id = child ? static_cast<LONG_PTR>(reinterpret_cast<ULONG_PTR>(menu)) : 0;
    w.instance = instance;
    w.parent = child ? parent : nullptr;
    // A window without WS_CHILD treats parent as its owner, raised to the top-level window that
    // contains it.
    w.owner = child ? nullptr : TopLevelOf(parent);
    w.rect = RECT{x, y, x + width, y + height};
    w.client = w.rect;
    w.normalRect = w.rect;
    w.threadId = GetCurrentThreadId();
    // The table takes over ownership; the object itself does not move, so w stays valid.
    const HWND self = WindowHandles::Add<HWND>(std::move(object));
    w.self = self;
    ++cls->windows;
    Link(w);

    DispatchScope scope;
    // The handlers see the resolved position and size, and the style with WS_VISIBLE still in it
    // if the caller asked for that.
    CREATESTRUCTW create{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                         windowName, className, exStyle};
    if (SendMessageW(self, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) == FALSE) {
        // A refused WM_NCCREATE skips WM_DESTROY; the window gets just WM_NCDESTROY and its
        // release.
        SendNcDestroy(self);
        return nullptr;
    }
    if (w.dead)
        return nullptr;
    // The handler receives the window rectangle and changes it in place into the client rectangle,
    // both in the parent's client coordinates.
    RECT client = w.rect;
    SendMessageW(self, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
    w.client = client;
    GeometryChanged();
    if (SendMessageW(self, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(self);
        return nullptr;
    }
    if (w.dead)
        return nullptr;
    // Sent after WM_CREATE, so that the handlers can rely on what WM_CREATE set up. Any of these
    // may destroy the window, hence the last tests of dead.
    SendMessageW(self, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width(w.client), Height(w.client)));
    SendMessageW(self, WM_MOVE, 0, MAKELPARAM(w.client.left, w.client.top));
    if ((style & WS_VISIBLE) != 0 && !w.dead)
        ShowWindow(self, SW_SHOW);
    return w.dead ? nullptr : self;
}

BOOL WINAPI DestroyWindow(HWND window)
{
    Window* w = WindowOrFail(window);
    if (w == nullptr)
        return FALSE;
    // A nested call from a handler of the same teardown counts as success and does nothing.
    if (w->destroying)
        return TRUE;
    DispatchScope scope;
    // Set before the owned windows go and before hiding, because both can run handlers that call
    // DestroyWindow on this window again.
    w->destroying = true;
    if (IsTopLevel(*w)) {
        // Owned windows go first. The list is a copy and each entry is looked up again, since
        // destroying one may take others with it.
        const std::vector<HWND> topLevel = Ui().topLevel;
        for (HWND other : topLevel)
            if (const Window* o = LookupWindow(other); o != nullptr && o->owner == window)
                DestroyWindow(other);
    }
    if ((w->style & WS_VISIBLE) != 0)
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (w->dead)
        return TRUE;
    MarkDestroying(*w);
    UiState& ui = Ui();
    if (ui.active == window) {
        const HWND next = NextActiveCandidate(window);
        // Cleared before Activate runs, so the dying window is no longer recorded as the active
        // one.
        ui.active = nullptr;
        if (next != nullptr)
            Activate(next);
    }
    // Focus and capture may sit on a descendant, so the whole subtree is tested. This happens
    // before WM_DESTROY, while the handles still work.
    if (IsDescendantOrSelf(window, ui.focus))
        MoveFocusOutOf(window);
    if (IsDescendantOrSelf(window, ui.capture))
        ui.capture = nullptr;
    SendDestroy(window);
    SendNcDestroy(window);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND window) { return LookupWindow(window) != nullptr ? TRUE : FALSE; }

HWND WINAPI GetParent(HWND window)
{
    const Window* w = WindowOrFail(window);
    if (w == nullptr)
        return nullptr;
    if (!IsTopLevel(*w))
        return w->parent;
    // An owner is reported for popups alone; an overlapped window with an owner gives null here,
    // though GWLP_HWNDPARENT does return it.
    return (w->style & WS_POPUP) != 0 ? w->owner : nullptr;
}

HWND WINAPI GetWindow(HWND window, UINT relation)
{
    const Window* w = WindowOrFail(window);
    if (w == nullptr)
        return nullptr;
    // The first child is the front one; GW_HWNDNEXT goes from it towards the back, GW_HWNDPREV
    // towards the front.
    if (relation == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (relation != GW_HWNDNEXT && relation != GW_HWNDPREV)
        return nullptr;
    const std::vector<HWND>& siblings = SiblingsOf(*w);
    const auto at = std::find(siblings.begin(), siblings.end(), window);
    if (at == siblings.end())
        return nullptr;
    if (relation == GW_HWNDNEXT)
        return at + 1 == siblings.end() ? nullptr : *(at + 1);
    return at == siblings.begin() ? nullptr : *(at - 1);
}

BOOL WINAPI IsChild(HWND parent, HWND child)
{
    // Covers descendants at any depth, but not the window itself.
    return child != parent && LookupWindow(parent) != nullptr && IsDescendantOrSelf(parent, child) ? TRUE : FALSE;
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index)
{
    const Window* w = WindowOrFail(window);
    if (w == nullptr)
        return 0;
    switch (index) {
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_ID: return w->id;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_USERDATA: return w->userData;
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(IsTopLevel(*w) ? w->owner : w->parent);
    default:
        if (const LONG_PTR* slot = DialogValue(*w, index))
            return *slot;
        return FailIndex();
    }
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    Window* w = WindowOrFail(window);
    if (w == nullptr)
        return 0;
    LONG_PTR previous = 0;
    switch (index) {
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        DispatchScope scope;
        // The reference stays valid across the messages because the scope above keeps the object
        // alive.
        DWORD& field = index == GWL_STYLE ? w->style : w->exStyle;
        previous = static_cast<LONG_PTR>(field);
        STYLESTRUCT change{field, static_cast<DWORD>(value)};
        SendMessageW(window, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
        if (w->dead)
            return previous;
        // Takes styleNew back from the struct, so a WM_STYLECHANGING handler can alter or veto the
        // change.
        field = change.styleNew;
        GeometryChanged();
        SendMessageW(window, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
        break;
    }
    case GWLP_ID: previous = std::exchange(w->id, value); break;
    case GWLP_WNDPROC:
        // The caller needs the old procedure to pass on messages it does not handle itself.
        previous = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_USERDATA: previous = std::exchange(w->userData, value); break;
    case GWLP_HINSTANCE:
        previous = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        break;
    case GWLP_HWNDPARENT: {
        // A top-level window's owner: the top-level window of the one given (none for null); never itself
        // or a window it owns.
        const HWND owner = value != 0 ? TopLevelOf(reinterpret_cast<HWND>(value)) : nullptr;
        bool cycle = false;
        // Follows the owners upwards from the new one. If A owns B, making B the owner of A leads
        // from B to A and is refused; accepting it would make such walks endless.
        for (const Window* o = LookupWindow(owner); o != nullptr && !cycle; o = LookupWindow(o->owner))
            cycle = o == w;
        if (!IsTopLevel(*w) || (value != 0 && owner == nullptr) || cycle) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        previous = reinterpret_cast<LONG_PTR>(std::exchange(w->owner, owner));
        GeometryChanged();
        break;
    }
    default:
        if (LONG_PTR* slot = DialogValue(*w, index))
            return std::exchange(*slot, value);
        return FailIndex();
    }
    return previous;
}

// Cuts the value to 32 bits, which suits styles and ids; read pointers through GetWindowLongPtrW.
LONG WINAPI GetWindowLongW(HWND window, int index) { return static_cast<LONG>(GetWindowLongPtrW(window, index)); }

int WINAPI GetDlgCtrlID(HWND window) { return static_cast<int>(GetWindowLongPtrW(window, GWLP_ID)); }

LONG WINAPI SetWindowLongW(HWND window, int index, LONG value)
{
    // The value is sign-extended on the way in; a style is cut back to its 32 bits there, so
    // WS_POPUP and other high bits survive.
    return static_cast<LONG>(SetWindowLongPtrW(window, index, value));
}

int WINAPI GetClassNameW(HWND window, LPWSTR buffer, int maxCount)
{
    const Window* w = WindowOrFail(window);
    if (w == nullptr)
        return 0;
    if (buffer == nullptr || maxCount <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return CopyText(w->windowClass->name, buffer, maxCount);
}

BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text)
{
    if (WindowOrFail(window) == nullptr)
        return FALSE;
    // The text goes through the window procedure, so a control can keep or refuse it in its own
    // way.
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

int WINAPI GetWindowTextW(HWND window, LPWSTR buffer, int maxCount)
{
    if (WindowOrFail(window) == nullptr || buffer == nullptr || maxCount <= 0)
        return 0;
    // A procedure that ignores WM_GETTEXT thus leaves an empty string and not stale memory.
    buffer[0] = L'\0';
    return static_cast<int>(
        SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthW(HWND window)
{
    if (WindowOrFail(window) == nullptr)
        return 0;
    return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam)
{
    if (proc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Works on a copy, so proc may create or destroy windows: those gone are skipped, new ones are
    // not visited.
    const std::vector<HWND> windows = Ui().topLevel;
    for (HWND window : windows)
        if (LookupWindow(window) != nullptr && !proc(window, lParam))
            return FALSE;
    return TRUE;
}

namespace {

// Visits each child before that child's own children. False means that proc asked to stop, and it
// ends every level of the recursion.
bool EnumChildren(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    const Window* p = LookupWindow(parent);
    if (p == nullptr)
        return true;
    const std::vector<HWND> children = p->children;
    for (HWND child : children) {
        if (LookupWindow(child) == nullptr)
            continue;
        // If proc destroyed the child, the nested call finds no window and answers true, so the
        // enumeration goes on with the next sibling.
        if (!proc(child, lParam) || !EnumChildren(child, proc, lParam))
            return false;
    }
    return true;
}

} // namespace

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    if (WindowOrFail(parent) == nullptr)
        return FALSE;
    if (proc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return EnumChildren(parent, proc, lParam) ? TRUE : FALSE;
}

DWORD WINAPI GetWindowThreadProcessId(HWND window, DWORD* processId)
{
    const Window* w = WindowOrFail(window);
    if (w == nullptr)
        return 0;
    if (processId != nullptr)
        *processId = GetCurrentProcessId();
    return w->threadId;
}

namespace platform {

std::size_t LiveWindowCount() { return WindowHandles::LiveCount(); }

} // namespace platform
