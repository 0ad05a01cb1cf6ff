// The toolkit's window: a C++ object bound to a window handle, whose messages go through its class's
// response table (ResponseTable.h) before the window's default processing.
//
// A TWindow is built first and its window made later by Create (or, for a child with the auto-create
// flag, by its parent's SetupWindow). The object outlives its window: Destroy, or the window's
// destruction by any other road, runs CleanupWindow (parents before children, while the windows still
// exist) and leaves the object without a handle. Deleting a TWindow destroys its window and deletes
// the child objects it still has. An alias (TWindow(HWND, module)) stands for a window made elsewhere:
// its messages reach the object first and then the window's own procedure; it never destroys that window.
#pragma once

#include "platform/owl/Dc.h"
#include "platform/owl/Geometry.h"
#include "platform/owl/ResponseTable.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/Timer.h"
#include "platform/win32/Window.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace owl {

class TApplication;
class TModule;
class TWindow;

// The flags of a window object (SetFlag, ClearFlag, IsFlagSet).
enum TWindowFlag : UINT {
    wfAlias = 0x1,         // stands for a window made elsewhere
    wfAutoCreate = 0x2,    // created by the parent's SetupWindow
    wfFullyCreated = 0x20, // SetupWindow has run and the window is not being destroyed
};

// What Create makes the window with. Children start as WS_CHILD | WS_VISIBLE at (0, 0) with no size,
// top-level windows as WS_OVERLAPPEDWINDOW with the default position and size.
struct TWindowAttr {
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0;
    int Y = 0;
    int W = 0;
    int H = 0;
    int Id = 0;
    LPVOID Param = nullptr;
};

// The window object bound to a handle; null for a window that has none (not made by this layer and no
// alias), and for a null or dead handle.
TWindow* GetWindowPtr(HWND window);

class TWindow : public TEventHandler {
public:
    TWindow(TWindow* parent, LPCWSTR title = nullptr, TModule* module = nullptr);
    // A top-level window.
    TWindow(std::nullptr_t, LPCWSTR title = nullptr, TModule* module = nullptr)
        : TWindow(static_cast<TWindow*>(nullptr), title, module)
    {}
    // An alias of an existing window: its procedure is subclassed, its text, style and position read.
    explicit TWindow(HWND window, TModule* module = nullptr);
    ~TWindow() override;
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    // Life cycle.
    // Makes the window (registering its class when no class of GetClassName exists yet): WM_CREATE
    // runs SetupWindow. False when the window could not be made (the last error says why); true when
    // it exists already.
    virtual bool Create();
    // Destroys the window (an alias lets go of it instead); the object stays.
    virtual void Destroy(int retVal = 0);
    HWND GetHandle() const { return Handle; }
    operator HWND() const { return Handle; }

    TWindowAttr& GetWindowAttr() { return Attr; }
    void SetFlag(UINT mask) { flags_ |= mask; }
    void ClearFlag(UINT mask) { flags_ &= ~mask; }
    bool IsFlagSet(UINT mask) const { return (flags_ & mask) == mask; }
    int GetId() const { return Attr.Id; }

    TWindow* GetParentO() const { return parent_; }
    HWND GetParentH() const;
    // The child objects, in the order they were made.
    const std::vector<TWindow*>& GetChildren() const { return children_; }
    TModule* GetModule() const { return module_; }
    // The process's application object (null when there is none).
    TApplication* GetApplication() const;
    LPCWSTR GetCaption() const { return title_.c_str(); }

    // Message handling.
    // Runs the message through the response tables; unhandled messages get the default processing.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // WindowProc for a message sent to this object directly (a forwarded notification or enabler).
    LRESULT HandleMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // The default answer to the message being handled: the procedure the window had before (for aliases
    // and controls) or DefWindowProcW.
    LRESULT DefaultProcessing();
    // Sees every queued message for this window or its descendants before translation and dispatch,
    // the innermost window first; true consumes it. The default consumes nothing.
    virtual bool PreProcessMsg(MSG& msg);
    // Once per pump when the queue has run dry: the default passes the call on to the child windows.
    // The answer is whether more idle processing is wanted.
    virtual bool IdleAction(long idleCount);

    // Window operations (null-handle calls fail as the Win32 calls do).
    bool Show(int cmdShow);
    bool MoveWindow(int x, int y, int w, int h, bool repaint = false);
    bool MoveWindow(const TRect& rect, bool repaint = false);
    bool SetWindowPos(HWND insertAfter, int x, int y, int w, int h, UINT flags);
    bool SetWindowPos(HWND insertAfter, const TRect& rect, UINT flags);
    TRect GetClientRect() const;
    void GetClientRect(TRect& rect) const;
    void ClientToScreen(TPoint& point) const;
    // Painting state: the whole client area or rect joins the update region.
    void Invalidate(bool erase = true);
    void InvalidateRect(const TRect& rect, bool erase = true);
    void UpdateWindow();
    // Moves the client area's pixels by (dx, dy) (see ScrollWindowEx); answers the uncovered band's kind.
    int ScrollWindowEx(int dx, int dy, const TRect* scroll = nullptr, const TRect* clip = nullptr,
                       HRGN update = nullptr, TRect* updateRect = nullptr, UINT flags = 0);
    // Timers of this window (WM_TIMER to EvTimer unless proc is given).
    UINT_PTR SetTimer(UINT_PTR timerId, UINT timeout, TIMERPROC proc = nullptr);
    bool KillTimer(UINT_PTR timerId);
    HWND SetFocus();
    HWND SetCapture();
    void ReleaseCapture();
    // The cursor the window shows over its client area (resource of module, or a system cursor for a
    // null module); null resId goes back to the class cursor.
    bool SetCursor(TModule* module, LPCWSTR resId);
    int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = 0x0 /* MB_OK */);

    // Taking over an existing window: route its procedure through this object, read its text into the
    // title and its style and position into Attr.
    void SubclassWindowFunction();
    void GetWindowTextTitle();
    void GetHWndState(bool forceStyleSync = false);

    // Overridables.
    virtual void SetupWindow();
    virtual void CleanupWindow();
    // The class Create registers when none of GetClassName exists: CS_DBLCLKS, the arrow cursor and the
    // window colour. The default class name is one per window type.
    virtual void GetWindowClass(WNDCLASSW& windowClass);
    virtual LPCWSTR GetClassName();
    virtual void Paint(TDC& dc, bool erase, TRect& rect);
    // Whether the window may close: the default asks every child object, the first refusal winning.
    virtual bool CanClose();

    // Default handlers of the messages the response tables name: each gives the default processing
    // unless said otherwise.
    void EvSize(UINT sizeType, const TSize& size);
    void EvMove(const TPoint& clientOrigin);
    // Paints through Paint between BeginPaint and EndPaint.
    void EvPaint();
    bool EvEraseBkgnd(HDC dc);
    void EvMouseMove(UINT modKeys, const TPoint& point);
    void EvLButtonDown(UINT modKeys, const TPoint& point);
    void EvLButtonUp(UINT modKeys, const TPoint& point);
    void EvLButtonDblClk(UINT modKeys, const TPoint& point);
    void EvRButtonDown(UINT modKeys, const TPoint& point);
    void EvMButtonDown(UINT modKeys, const TPoint& point);
    bool EvMouseWheel(UINT modKeys, int zDelta, const TPoint& point);
    void EvMouseLeave();
    void EvChar(UINT key, UINT repeatCount, UINT flags);
    void EvKeyDown(UINT key, UINT repeatCount, UINT flags);
    void EvKeyUp(UINT key, UINT repeatCount, UINT flags);
    void EvTimer(UINT timerId);
    UINT EvNCHitTest(const TPoint& point);
    UINT EvGetDlgCode(const MSG* msg);
    // The cursor given by SetCursor over the client area, else the default processing.
    bool EvSetCursor(HWND cursorWindow, UINT hitTest, UINT mouseMsg);
    UINT EvMouseActivate(HWND topParent, UINT hitCode, UINT mouseMsg);
    void EvSetFocus(HWND lostFocus);
    void EvKillFocus(HWND getFocus);
    void EvEnable(bool enabled);
    void EvCancelMode();
    void EvActivateApp(bool active, DWORD threadId);
    void EvSysColorChange();
    int EvGetText(int bufferSize, LPWSTR buffer);
    int EvGetTextLength();
    // A control's scroll notification goes on to the control's own object; the window's own bars get
    // the default processing.
    void EvHScroll(UINT scrollCode, UINT thumbPos, HWND control);
    void EvVScroll(UINT scrollCode, UINT thumbPos, HWND control);
    void EvWindowPosChanged(const WINDOWPOS& pos);
    void EvClose();
    // Owner-drawn controls: the item goes to the control object's DrawItem / MeasureItem (TControl),
    // else the default processing.
    void EvDrawItem(UINT ctrlId, const DRAWITEMSTRUCT& draw);
    void EvMeasureItem(UINT ctrlId, MEASUREITEMSTRUCT& measure);

protected:
    // WM_COMMAND: a control's notification first to the control's object (EV_NOTIFY_AT_CHILD), then
    // this table's entry for the control and code (EV_CHILD_NOTIFY, EV_BN_CLICKED, ...), then its
    // EV_COMMAND for the id (notification 0 or 1); otherwise the default processing.
    virtual LRESULT EvCommand(UINT id, HWND control, UINT notifyCode);
    // WM_COMMAND_ENABLE: this table's EV_COMMAND_ENABLE for the id, else the parent window's.
    virtual void EvCommandEnable(TCommandEnabler& enabler);

    // False once the object is gone: a caller holding it can tell whether a handler deleted the object.
    std::shared_ptr<bool> AliveFlag() const { return alive_; }

    TWindowAttr Attr;
    HWND Handle = nullptr;

private:
    struct TCurrentEvent {
        UINT Msg = 0;
        WPARAM WParam = 0;
        LPARAM LParam = 0;
    };

    // The procedure of every window this layer makes or takes over.
    static LRESULT CALLBACK StdWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

    void Init(TWindow* parent, TModule* module);
    bool Register();
    void Bind(HWND window);
    void Unbind();
    void Detach();
    // The life-cycle steps around WindowProc for a message from the window's procedure.
    LRESULT ReceiveMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // Runs call with msg as the message being handled (for DefaultProcessing).
    template <class Call>
    LRESULT WithEvent(UINT msg, WPARAM wParam, LPARAM lParam, Call call);
    void ForwardScroll(HWND control);

    TWindow* parent_ = nullptr;
    std::vector<TWindow*> children_;
    TModule* module_ = nullptr;
    std::wstring title_;
    UINT flags_ = 0;
    WNDPROC defaultProc_ = nullptr; // the procedure DefaultProcessing calls
    HCURSOR cursor_ = nullptr;
    TCurrentEvent current_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // false once the object is gone

    DECLARE_RESPONSE_TABLE(TWindow);
};

} // namespace owl
