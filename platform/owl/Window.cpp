/*
 * Ties native windows to TWindow objects and routes their messages. StdWndProc finds the object in
 * a shared registry, ReceiveMessage adds the set-up and clean-up steps, and WindowProc tries the
 * command routes or the response table before falling back to the window's earlier procedure.
 * While a message is handled, current_ holds it, so that DefaultProcessing can pass it on
 * unchanged. A handler may destroy the window or delete the object, so code that goes on after
 * such a call checks Handle or a local copy of the alive_ flag.
 */
#include "platform/owl/Window.h"

#include "platform/owl/Application.h"
#include "platform/owl/Control.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Focus.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Paint.h"
#include "platform/win32/System.h"
#include "platform/win32/WindowInternal.h"

#include <algorithm>
#include <map>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>

namespace owl {

namespace {

// Bind enters an object here and Unbind takes it out; the registry does not own the objects.
struct WindowRegistry {
    std::unordered_map<HWND, TWindow*> objects; // handle -> its window object
    TWindow* creating = nullptr;                // the object whose window CreateWindowExW is making
};

WindowRegistry& Registry()
{
    // Built on first use, so it is ready even for a window object constructed during static
    // initialisation.
    static WindowRegistry registry;
    return registry;
}

// The idle pass of one window tree: the first window objects on each path down from window.
void IdleTree(HWND window, long idleCount)
{
    // The walk ends at an object because its IdleAction carries the pass on to its own children.
    if (TWindow* object = GetWindowPtr(window)) {
        object->IdleAction(idleCount);
        return;
    }
    const platform::detail::Window* w = platform::detail::LookupWindow(window);
    // A handle from a copied list may be gone by the time its turn comes.
    if (w == nullptr)
        return;
    const std::vector<HWND> children = w->children; // an idle action may change the tree
    for (HWND child : children)
        IdleTree(child, idleCount);
}

// The pump's two extension points: each queued message is offered to the window objects from its
// window outwards; the idle pass walks every top-level window's tree. Handlers installed before are
// kept and run first.
void InstallPumpHooks()
{
    static bool installed = false;
    // A second installation would chain the hook to itself and offer an unclaimed message to the
    // objects twice.
    if (installed)
        return;
    installed = true;
    // The earlier handler is known only once SetMessagePreprocessor returns, after the lambda is
    // built, so the lambda shares a holder that is filled afterwards.
    auto previousPreprocessor = std::make_shared<platform::MessagePreprocessor>();
    *previousPreprocessor = platform::SetMessagePreprocessor([previousPreprocessor](MSG& msg) {
        if (*previousPreprocessor && (*previousPreprocessor)(msg))
            return true;
        // The first object to answer true ends the walk and claims the message. A message without
        // a window skips the loop.
        for (HWND window = msg.hwnd; window != nullptr; window = ::GetParent(window))
            if (TWindow* object = GetWindowPtr(window); object != nullptr && object->PreProcessMsg(msg))
                return true;
        return false;
    });
    auto previousIdle = std::make_shared<platform::IdleHandler>();
    *previousIdle = platform::SetIdleHandler([previousIdle] {
        if (*previousIdle)
            (*previousIdle)();
        // A copy, because idle actions may open or close top-level windows.
        const std::vector<HWND> topLevel = platform::detail::Ui().topLevel;
        for (HWND window : topLevel)
            IdleTree(window, 0);
    });
}

} // namespace

TWindow* GetWindowPtr(HWND window)
{
    // Answers null for a null or dead handle as well as for a window that has no object.
    if (window == nullptr || !IsWindow(window))
        return nullptr;
    const auto& objects = Registry().objects;
    const auto it = objects.find(window);
    return it != objects.end() ? it->second : nullptr;
}

bool TEventHandler::Find(TEventInfo&) { return false; }

bool TEventHandler::SearchEntries(const TResponseTableEntry* entries, TEventInfo& info)
{
    // Kind, Msg and Id must all match, and the first match wins. The End entry is the loop's only
    // bound, so each table needs one.
    for (const TResponseTableEntry* e = entries; e->Kind != TEntryKind::End; ++e)
        if (e->Kind == info.Kind && e->Msg == info.Msg && e->Id == info.Id) {
            info.Entry = e;
            return true;
        }
    return false;
}

// clang-format off
DEFINE_RESPONSE_TABLE1(TWindow, TEventHandler)
    EV_WM_PAINT,
    EV_WM_SETCURSOR,
    EV_WM_HSCROLL,
    EV_WM_VSCROLL,
    EV_WM_DRAWITEM,
    EV_WM_MEASUREITEM,
END_RESPONSE_TABLE;
// clang-format on

TWindow::TWindow(TWindow* parent, LPCWSTR title, TModule* module) : title_(title != nullptr ? title : L"")
{
    Init(parent, module);
    if (parent != nullptr) {
        Attr.Style = WS_CHILD | WS_VISIBLE;
        // A child is not created here: its parent's SetupWindow creates the children that carry
        // this flag.
        SetFlag(wfAutoCreate);
    } else {
        Attr.Style = WS_OVERLAPPEDWINDOW;
        Attr.X = Attr.Y = Attr.W = Attr.H = CW_USEDEFAULT;
    }
}

// Wraps a window that already exists. The parent object comes from the native parent and is null
// if that has none. WM_CREATE is long past, so SetupWindow is not run.
TWindow::TWindow(HWND window, TModule* module)
{
    Init(GetWindowPtr(::GetParent(window)), module);
    Handle = window;
    SubclassWindowFunction();
    GetWindowTextTitle();
    GetHWndState();
    // wfAlias makes Destroy and the destructor detach from the window instead of destroying it;
    // wfFullyCreated lets a later WM_DESTROY run CleanupWindow.
    SetFlag(wfAlias | wfFullyCreated);
}

void TWindow::Init(TWindow* parent, TModule* module)
{
    InstallPumpHooks();
    parent_ = parent;
    module_ = module != nullptr ? module : parent != nullptr ? parent->module_ : nullptr;
    // From here on the parent owns the object: its destructor deletes the children left in the
    // list, so a child must come from new.
    if (parent != nullptr)
        parent->children_.push_back(this);
}

// The window goes first, then the child objects, then the entry in the parent's list. The alive_
// flag is cleared last, which tells calls of this object still on the stack to leave its members
// alone.
TWindow::~TWindow()
{
    if (Handle != nullptr) {
        // Derived parts are already destroyed, so messages sent by DestroyWindow reach TWindow's
        // own versions of the virtual methods.
        if (IsFlagSet(wfAlias))
            Detach();
        else
            ::DestroyWindow(Handle);
        // A window already on its way out (deleted from its own WM_DESTROY) must not reach this object again.
        if (Handle != nullptr)
            Unbind();
    }
    // Each child's destructor removes it from children_, which is what ends this loop and why it
    // holds no iterator.
    while (!children_.empty())
        delete children_.back();
    if (parent_ != nullptr) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    *alive_ = false;
}

bool TWindow::Register()
{
    WNDCLASSW windowClass{};
    GetWindowClass(windowClass);
    // Another object of the same type may have registered the class already, which serves as well.
    return RegisterClassW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Runs two ways. With a class that uses StdWndProc, the first message binds the object and
// WM_CREATE runs SetupWindow, all inside CreateWindowExW. With a control's class, both steps
// follow after the call returns.
bool TWindow::Create()
{
    if (Handle != nullptr)
        return true;
    const HWND parent = parent_ != nullptr ? parent_->Handle : nullptr;
    const HINSTANCE instance = module_ != nullptr ? module_->GetHandle() : nullptr;
    auto make = [&] {
        WindowRegistry& registry = Registry();
        // Creations can nest, so the outer object is put back afterwards. That also clears the
        // mark when a control's own procedure never took it.
        TWindow* const outer = std::exchange(registry.creating, this);
        const HWND made =
            CreateWindowExW(Attr.ExStyle, GetClassName(), title_.c_str(), Attr.Style, Attr.X, Attr.Y, Attr.W, Attr.H,
                            parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(Attr.Id)), instance, Attr.Param);
        registry.creating = outer;
        return made;
    };
    HWND made = make();
    // Classes are registered on demand: the first window of a type fails here, registers its class
    // and is tried once more.
    if (made == nullptr && GetLastError() == ERROR_CANNOT_FIND_WND_CLASS && Register())
        made = make();
    if (made == nullptr)
        return false;
    if (Handle != made) {
        // A class with a procedure of its own (a control): take the window over now that it exists.
        Handle = made;
        SubclassWindowFunction();
        SetupWindow();
        // SetupWindow may have destroyed the window; Handle is then null and the flag must stay
        // off.
        if (Handle == made)
            SetFlag(wfFullyCreated);
    }
    return Handle != nullptr;
}

// Ends the window, not the object: Handle becomes null through Unbind, reached by Detach or
// WM_NCDESTROY.
void TWindow::Destroy(int)
{
    if (Handle == nullptr)
        return;
    if (IsFlagSet(wfAlias))
        Detach();
    else
        ::DestroyWindow(Handle);
}

void TWindow::Bind(HWND window)
{
    Handle = window;
    Registry().objects[window] = this;
    // A procedure saved by SubclassWindowFunction is kept; otherwise unhandled messages would
    // bypass the control's own code.
    if (defaultProc_ == nullptr)
        defaultProc_ = DefWindowProcW;
}

void TWindow::Unbind()
{
    auto& objects = Registry().objects;
    const auto it = objects.find(Handle);
    // The handle may have been bound to another object since, and that entry must stay.
    if (it != objects.end() && it->second == this)
        objects.erase(it);
    Handle = nullptr;
    ClearFlag(wfFullyCreated);
}

void TWindow::Detach()
{
    // The old procedure goes back only while StdWndProc is still the current one; otherwise this
    // would cut out a procedure installed on top of it later.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(Handle, GWLP_WNDPROC)) == &TWindow::StdWndProc &&
        defaultProc_ != nullptr)
        SetWindowLongPtrW(Handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(defaultProc_));
    // Cleared so that a later Bind starts again from DefWindowProcW.
    defaultProc_ = nullptr;
    Unbind();
}

HWND TWindow::GetParentH() const
{
    if (Handle != nullptr)
        return ::GetParent(Handle);
    return parent_ != nullptr ? parent_->Handle : nullptr;
}

TApplication* TWindow::GetApplication() const { return GetApplicationObject(); }

LRESULT CALLBACK TWindow::StdWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TWindow* object = GetWindowPtr(window);
    WindowRegistry& registry = Registry();
    // Taking the mark at once keeps windows made during this object's own set-up from being bound
    // to it.
    if (object == nullptr && registry.creating != nullptr) {
        // The first message of the window that Create is making.
        object = std::exchange(registry.creating, nullptr);
        object->Bind(window);
    }
    if (object == nullptr)
        return DefWindowProcW(window, msg, wParam, lParam);
    return object->ReceiveMessage(msg, wParam, lParam);
}

// Runs call with current_ set to this message and then restores the outer one. Without that, a
// message sent from inside a handler would change what the handler's later DefaultProcessing
// passes on.
template <class Call>
LRESULT TWindow::WithEvent(UINT msg, WPARAM wParam, LPARAM lParam, Call call)
{
    // The local copy keeps the flag readable after call has deleted the object.
    const std::shared_ptr<bool> alive = alive_;
    const TCurrentEvent outer = std::exchange(current_, TCurrentEvent{msg, wParam, lParam});
    const LRESULT result = call();
    if (*alive)
        current_ = outer;
    return result;
}

LRESULT TWindow::ReceiveMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const std::shared_ptr<bool> alive = alive_;
    return WithEvent(msg, wParam, lParam, [&]() -> LRESULT {
        switch (msg) {
        case WM_CREATE:
            SetupWindow();
            // Set-up has done away with the window or the object; -1 from WM_CREATE makes
            // CreateWindowExW fail.
            if (!*alive || Handle == nullptr)
                return -1;
            SetFlag(wfFullyCreated);
            return WindowProc(msg, wParam, lParam);
        case WM_DESTROY:
            // CleanupWindow runs only after a completed set-up, and clearing the flag first keeps
            // it from running twice.
            if (IsFlagSet(wfFullyCreated)) {
                ClearFlag(wfFullyCreated);
                CleanupWindow();
                if (!*alive)
                    return 0;
            }
            return WindowProc(msg, wParam, lParam);
        case WM_NCDESTROY: {
            // The last message still needs Handle and defaultProc_, so the object is unbound after
            // it.
            const LRESULT result = WindowProc(msg, wParam, lParam);
            if (*alive)
                Unbind();
            return result;
        }
        default: return WindowProc(msg, wParam, lParam);
        }
    });
}

LRESULT TWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND: return EvCommand(LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
    case WM_COMMAND_ENABLE:
        // lParam is the address of the sender's enabler, so this message has to be sent, not
        // posted, for the enabler to be still there.
        if (lParam != 0)
            EvCommandEnable(*reinterpret_cast<TCommandEnabler*>(lParam));
        return 0;
    default: break;
    }
    TEventInfo info(TEntryKind::Message, msg);
    if (Find(info))
        return Dispatch(info, wParam, lParam);
    // With no table entry the message goes to the subclassed control's procedure, or to
    // DefWindowProcW for a window of the toolkit's own class.
    return defaultProc_ != nullptr ? CallWindowProcW(defaultProc_, Handle, msg, wParam, lParam) : 0;
}

// For a message passed on by another window, as ForwardScroll does: it sets current_ but skips the
// creation and destruction steps of ReceiveMessage.
LRESULT TWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return WithEvent(msg, wParam, lParam, [&] { return WindowProc(msg, wParam, lParam); });
}

// Sends on the message in current_, not the handler's arguments, so changes a handler makes to
// those have no effect here.
LRESULT TWindow::DefaultProcessing()
{
    if (defaultProc_ == nullptr || Handle == nullptr)
        return 0;
    return CallWindowProcW(defaultProc_, Handle, current_.Msg, current_.WParam, current_.LParam);
}

// Tries three handlers in turn and stops at the first found: the child control's own, this
// window's for that control and code, and this window's for the command id.
LRESULT TWindow::EvCommand(UINT id, HWND control, UINT notifyCode)
{
    if (TWindow* child = GetWindowPtr(control); child != nullptr && child != this) {
        TEventInfo info(TEntryKind::NotifyAtChild, WM_COMMAND, notifyCode);
        // The child gets the event as its own current_, so its DefaultProcessing reaches the
        // child's procedure and not this window's.
        if (child->Find(info))
            return child->WithEvent(current_.Msg, current_.WParam, current_.LParam,
                                    [&] { return child->Dispatch(info, current_.WParam, current_.LParam); });
    }
    if (control != nullptr) {
        // Id and code share one key: id 100 with code 2 is looked up as 0x00020064.
        TEventInfo info(TEntryKind::Notify, WM_COMMAND, static_cast<UINT>(MAKELONG(id, notifyCode)));
        if (Find(info))
            return Dispatch(info, current_.WParam, current_.LParam);
    }
    // Menu items and button clicks arrive with code 0, accelerators with 1.
    if (notifyCode == 0 || notifyCode == 1) {
        TEventInfo info(TEntryKind::Command, WM_COMMAND, id);
        if (Find(info))
            return Dispatch(info, current_.WParam, current_.LParam);
    }
    return DefaultProcessing();
}

void TWindow::EvCommandEnable(TCommandEnabler& enabler)
{
    TEventInfo info(TEntryKind::CommandEnable, WM_COMMAND_ENABLE, enabler.GetId());
    if (Find(info)) {
        Dispatch(info, 0, reinterpret_cast<LPARAM>(&enabler));
        return;
    }
    // Without a handler here the question climbs from parent to parent until one answers or there
    // is none left.
    if (const HWND parent = GetParentH())
        SendMessageW(parent, WM_COMMAND_ENABLE, 0, reinterpret_cast<LPARAM>(&enabler));
}

bool TWindow::PreProcessMsg(MSG&) { return false; }

bool TWindow::IdleAction(long idleCount)
{
    const platform::detail::Window* w = platform::detail::LookupWindow(Handle);
    if (w == nullptr)
        return false;
    const std::vector<HWND> children = w->children;
    // IdleTree stopped at this object, so the children are walked from here.
    for (HWND child : children)
        IdleTree(child, idleCount);
    return false;
}

bool TWindow::Show(int cmdShow)
{
    // Before creation the wish is kept in the style for Create. Both paths answer whether the
    // window was visible before.
    if (Handle == nullptr) {
        const bool wasVisible = (Attr.Style & WS_VISIBLE) != 0;
        if (cmdShow == SW_HIDE)
            Attr.Style &= ~WS_VISIBLE;
        else
            Attr.Style |= WS_VISIBLE;
        return wasVisible;
    }
    return ShowWindow(Handle, cmdShow) != FALSE;
}

bool TWindow::MoveWindow(int x, int y, int w, int h, bool repaint)
{
    // Without a window the place is kept for Create; with one, Attr is left as it was.
    if (Handle == nullptr) {
        Attr.X = x;
        Attr.Y = y;
        Attr.W = w;
        Attr.H = h;
        return true;
    }
    return ::MoveWindow(Handle, x, y, w, h, repaint ? TRUE : FALSE) != FALSE;
}

bool TWindow::MoveWindow(const TRect& rect, bool repaint)
{
    return MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), repaint);
}

bool TWindow::SetWindowPos(HWND insertAfter, int x, int y, int w, int h, UINT flags)
{
    return ::SetWindowPos(Handle, insertAfter, x, y, w, h, flags) != FALSE;
}

bool TWindow::SetWindowPos(HWND insertAfter, const TRect& rect, UINT flags)
{
    return SetWindowPos(insertAfter, rect.left, rect.top, rect.Width(), rect.Height(), flags);
}

TRect TWindow::GetClientRect() const
{
    TRect rect;
    GetClientRect(rect);
    return rect;
}

void TWindow::GetClientRect(TRect& rect) const
{
    if (!::GetClientRect(Handle, &rect))
        rect = TRect();
}

void TWindow::ClientToScreen(TPoint& point) const { ::ClientToScreen(Handle, &point); }

void TWindow::Invalidate(bool erase) { ::InvalidateRect(Handle, nullptr, erase ? TRUE : FALSE); }

void TWindow::InvalidateRect(const TRect& rect, bool erase) { ::InvalidateRect(Handle, &rect, erase ? TRUE : FALSE); }

void TWindow::UpdateWindow() { ::UpdateWindow(Handle); }

int TWindow::ScrollWindowEx(int dx, int dy, const TRect* scroll, const TRect* clip, HRGN update, TRect* updateRect,
                            UINT flags)
{
    return ::ScrollWindowEx(Handle, dx, dy, scroll, clip, update, updateRect, flags);
}

UINT_PTR TWindow::SetTimer(UINT_PTR timerId, UINT timeout, TIMERPROC proc)
{
    return ::SetTimer(Handle, timerId, timeout, proc);
}

bool TWindow::KillTimer(UINT_PTR timerId) { return ::KillTimer(Handle, timerId) != FALSE; }

HWND TWindow::SetFocus() { return ::SetFocus(Handle); }

HWND TWindow::SetCapture() { return ::SetCapture(Handle); }

void TWindow::ReleaseCapture() { ::ReleaseCapture(); }

bool TWindow::SetCursor(TModule* module, LPCWSTR resId)
{
    if (resId == nullptr) {
        cursor_ = nullptr;
        return true;
    }
    // Only stored here; EvSetCursor shows it at the next WM_SETCURSOR. A null module loads a
    // system cursor.
    cursor_ = LoadCursorW(module != nullptr ? module->GetHandle() : nullptr, resId);
    return cursor_ != nullptr;
}

int TWindow::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type)
{
    const TApplication* application = GetApplication();
    if (caption == nullptr)
        caption = application != nullptr ? application->GetName() : L"";
    return MessageBoxW(Handle, text, caption, type);
}

void TWindow::SubclassWindowFunction()
{
    if (Handle == nullptr)
        return;
    const auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(Handle, GWLP_WNDPROC));
    if (current == nullptr)
        return;
    // If StdWndProc is already in place there is nothing to save: keeping it as defaultProc_ would
    // make unhandled messages call it without end.
    if (current != &TWindow::StdWndProc) {
        defaultProc_ = current;
        SetWindowLongPtrW(Handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWindow::StdWndProc));
    }
    Bind(Handle);
}

void TWindow::GetWindowTextTitle()
{
    const int length = GetWindowTextLengthW(Handle);
    // One more for the terminator, which resize drops again: "abc" needs 4 and ends with 3.
    std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(Handle, text.data(), static_cast<int>(text.size()))));
    title_ = std::move(text);
}

void TWindow::GetHWndState(bool)
{
    if (!IsWindow(Handle))
        return;
    Attr.Style = static_cast<DWORD>(GetWindowLongPtrW(Handle, GWL_STYLE));
    Attr.ExStyle = static_cast<DWORD>(GetWindowLongPtrW(Handle, GWL_EXSTYLE));
    Attr.Id = static_cast<int>(GetWindowLongPtrW(Handle, GWLP_ID));
    RECT rect{};
    GetWindowRect(Handle, &rect);
    // A child's place is relative to its parent's client area: screen x 150 becomes 50 when that
    // area starts at 100.
    if ((Attr.Style & WS_CHILD) != 0)
        MapWindowPoints(nullptr, ::GetParent(Handle), reinterpret_cast<POINT*>(&rect), 2);
    Attr.X = rect.left;
    Attr.Y = rect.top;
    Attr.W = rect.right - rect.left;
    Attr.H = rect.bottom - rect.top;
}

void TWindow::SetupWindow()
{
    // Children made meanwhile by a child's own set-up join the list; take a copy of the ones to create.
    const std::vector<TWindow*> children = children_;
    const std::shared_ptr<bool> alive = alive_;
    for (TWindow* child : children) {
        if (!*alive || Handle == nullptr)
            return;
        // A sibling's set-up may have deleted this child, so the pointer is looked up in the live
        // list before it is dereferenced.
        if (std::find(children_.begin(), children_.end(), child) != children_.end() && child->IsFlagSet(wfAutoCreate) &&
            child->Handle == nullptr)
            child->Create();
    }
}

void TWindow::CleanupWindow() {}

void TWindow::GetWindowClass(WNDCLASSW& windowClass)
{
    // Without CS_DBLCLKS the system sends no double-click messages, and EvLButtonDblClk would not
    // be reached.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &TWindow::StdWndProc;
    windowClass.hInstance = module_ != nullptr ? module_->GetHandle() : nullptr;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A class brush given as a system colour is the colour's index plus one, so that index 0 is
    // not taken for no brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = GetClassName();
}

LPCWSTR TWindow::GetClassName()
{
    // One class per window type by default, so that a type whose GetWindowClass differs (class styles,
    // background) never shares the class another type registered first. Keyed by the type's name, copied:
    // the type may live in a module that is unloaded and loaded again.
    static std::map<std::string, std::wstring> names;
    const std::string type = typeid(*this).name();
    // Map entries stay where they are when others are added, so the pointer returned below remains
    // valid.
    const auto [it, added] = names.try_emplace(type);
    if (added)
        it->second = L"OwlWindow:" + std::wstring(type.begin(), type.end());
    return it->second.c_str();
}

void TWindow::Paint(TDC&, bool, TRect&) {}

bool TWindow::CanClose()
{
    const std::vector<TWindow*> children = children_;
    // Stops at the first child that refuses; a window without children can close.
    return std::all_of(children.begin(), children.end(), [](TWindow* child) { return child->CanClose(); });
}

void TWindow::EvDrawItem(UINT, const DRAWITEMSTRUCT& draw)
{
    // The system sends the drawing request to the control's parent. The cast gives null both for a
    // window without an object and for one that is no TControl.
    if (auto* control = dynamic_cast<TControl*>(GetWindowPtr(draw.hwndItem)); control != nullptr)
        control->DrawItem(draw);
    else
        DefaultProcessing();
}

void TWindow::EvMeasureItem(UINT ctrlId, MEASUREITEMSTRUCT& measure)
{
    // The first measuring comes while the control is being made, before its object holds the handle.
    for (TWindow* child : children_)
        if (auto* control = dynamic_cast<TControl*>(child);
            control != nullptr && control->GetId() == static_cast<int>(ctrlId)) {
            control->MeasureItem(measure);
            return;
        }
    DefaultProcessing();
}

// This and the similar handlers below keep the standard behaviour; a derived handler that still
// wants it calls them or DefaultProcessing.
void TWindow::EvSize(UINT, const TSize&) { DefaultProcessing(); }
void TWindow::EvMove(const TPoint&) { DefaultProcessing(); }
void TWindow::EvPaint()
{
    PAINTSTRUCT paint{};
    // BeginPaint also marks the area as painted; without it WM_PAINT would keep coming.
    const HDC dc = BeginPaint(Handle, &paint);
    if (dc == nullptr)
        return;
    TDC paintDc(dc);
    TRect rect(paint.rcPaint);
    Paint(paintDc, paint.fErase != FALSE, rect);
    // The caller's objects must be out of the device context before EndPaint releases it.
    paintDc.RestoreObjects();
    EndPaint(Handle, &paint);
}
bool TWindow::EvEraseBkgnd(HDC) { return DefaultProcessing() != 0; }
void TWindow::EvMouseMove(UINT, const TPoint&) { DefaultProcessing(); }
void TWindow::EvLButtonDown(UINT, const TPoint&) { DefaultProcessing(); }
void TWindow::EvLButtonUp(UINT, const TPoint&) { DefaultProcessing(); }
void TWindow::EvLButtonDblClk(UINT, const TPoint&) { DefaultProcessing(); }
void TWindow::EvRButtonDown(UINT, const TPoint&) { DefaultProcessing(); }
void TWindow::EvMButtonDown(UINT, const TPoint&) { DefaultProcessing(); }
bool TWindow::EvMouseWheel(UINT, int, const TPoint&)
{
    DefaultProcessing();
    return true;
}
void TWindow::EvMouseLeave() { DefaultProcessing(); }
void TWindow::EvChar(UINT, UINT, UINT) { DefaultProcessing(); }
void TWindow::EvKeyDown(UINT, UINT, UINT) { DefaultProcessing(); }
void TWindow::EvKeyUp(UINT, UINT, UINT) { DefaultProcessing(); }
void TWindow::EvTimer(UINT) { DefaultProcessing(); }
UINT TWindow::EvNCHitTest(const TPoint&) { return static_cast<UINT>(DefaultProcessing()); }
UINT TWindow::EvGetDlgCode(const MSG*) { return static_cast<UINT>(DefaultProcessing()); }

bool TWindow::EvSetCursor(HWND cursorWindow, UINT hitTest, UINT)
{
    // Limited to this window's client area, so borders keep their sizing cursors and children
    // their own.
    if (cursor_ != nullptr && cursorWindow == Handle && hitTest == HTCLIENT) {
        ::SetCursor(cursor_);
        return true;
    }
    return DefaultProcessing() != 0;
}

UINT TWindow::EvMouseActivate(HWND, UINT, UINT) { return static_cast<UINT>(DefaultProcessing()); }
void TWindow::EvSetFocus(HWND) { DefaultProcessing(); }
void TWindow::EvKillFocus(HWND) { DefaultProcessing(); }
void TWindow::EvEnable(bool) { DefaultProcessing(); }
void TWindow::EvCancelMode() { DefaultProcessing(); }
void TWindow::EvActivateApp(bool, DWORD) { DefaultProcessing(); }
void TWindow::EvSysColorChange() { DefaultProcessing(); }
int TWindow::EvGetText(int, LPWSTR) { return static_cast<int>(DefaultProcessing()); }
int TWindow::EvGetTextLength() { return static_cast<int>(DefaultProcessing()); }
void TWindow::EvHScroll(UINT, UINT, HWND control) { ForwardScroll(control); }
void TWindow::EvVScroll(UINT, UINT, HWND control) { ForwardScroll(control); }
void TWindow::EvWindowPosChanged(const WINDOWPOS&) { DefaultProcessing(); }
void TWindow::EvClose() { DefaultProcessing(); }

void TWindow::ForwardScroll(HWND control)
{
    TWindow* child = GetWindowPtr(control);
    // A window's own scroll bars come with a null control and take the default path. The test
    // against this stops a control that received its own forwarded notice from forwarding it to
    // itself again.
    if (child != nullptr && child != this)
        child->HandleMessage(current_.Msg, current_.WParam, current_.LParam);
    else
        DefaultProcessing();
}

} // namespace owl
