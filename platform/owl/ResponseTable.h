// Response tables: each window class lists the messages, commands, command enablers and child
// notifications it handles, and a lookup searches the class's own table before its bases' tables, so
// a derived class answers first.
//
//   class TMyWindow : public owl::TWindow {
//       ...
//       DECLARE_RESPONSE_TABLE(TMyWindow);   // last in the class: it leaves the access private
//   };
//   DEFINE_RESPONSE_TABLE1(TMyWindow, owl::TWindow)
//       EV_WM_SIZE,
//       EV_COMMAND(1000, CmReset),
//       EV_COMMAND_ENABLE(1000, CeReset),
//   END_RESPONSE_TABLE;
//
// An EV_WM_xxx entry calls the class's Evxxx handler with the message's parameters unpacked; a
// handler that the class does not declare is its base's, whose default is the window's default
// processing. Entries are matched in table order, the first match winning.
#pragma once

#include "platform/owl/CommandEnabler.h"
#include "platform/owl/Geometry.h"
#include "platform/win32/Message.h"
#include "platform/win32/OwnerDraw.h"
#include "platform/win32/WindowPos.h"

namespace owl {

class TEventHandler;

// Sent to an edit whose text its validator refused (wParam the edit).
constexpr UINT WM_CHILDINVALID = 0x7FFE;

enum class TEntryKind : unsigned char {
    End,           // closes a table
    Message,       // a window message
    Command,       // WM_COMMAND from a menu, an accelerator or a button (notification 0 or 1) with an id
    CommandEnable, // WM_COMMAND_ENABLE for a command id
    NotifyAtChild, // a control's notification code, handled by the control's own object
    Notify,        // a control's notification at its parent: Id is MAKELONG(control id, notification code)
};

// Calls the handler of one entry on the object that found it.
using TDispatcher = LRESULT (*)(TEventHandler& object, WPARAM wParam, LPARAM lParam);

struct TResponseTableEntry {
    TEntryKind Kind;
    UINT Msg; // the message (WM_COMMAND, WM_COMMAND_ENABLE for commands and enablers)
    UINT Id;  // the command id, or the notification code of a NotifyAtChild entry; 0 for messages
    TDispatcher Dispatcher;
};

// What a lookup searches for; Find sets Entry to the entry found.
struct TEventInfo {
    TEventInfo(TEntryKind kind, UINT msg, UINT id = 0) : Kind(kind), Msg(msg), Id(id) {}

    TEntryKind Kind;
    UINT Msg;
    UINT Id;
    const TResponseTableEntry* Entry = nullptr;
};

// The base of every class with a response table.
class TEventHandler {
public:
    virtual ~TEventHandler() = default;

    // Searches the tables, the object's own first; true with info.Entry set when one matches.
    virtual bool Find(TEventInfo& info);
    // Calls the entry Find found.
    LRESULT Dispatch(const TEventInfo& info, WPARAM wParam, LPARAM lParam)
    {
        return info.Entry->Dispatcher(*this, wParam, lParam);
    }

protected:
    // Searches one table (ended by a TEntryKind::End entry).
    static bool SearchEntries(const TResponseTableEntry* entries, TEventInfo& info);
};

} // namespace owl

// clang-format off
#define DECLARE_RESPONSE_TABLE(cls) \
public:                             \
    bool Find(::owl::TEventInfo& eventInfo) override; \
                                    \
private:                            \
    static_assert(true, "")

#define OWL_BEGIN_RESPONSE_TABLE(cls, ...)                                            \
    bool cls::Find(::owl::TEventInfo& eventInfo)                                      \
    {                                                                                 \
        using TMyClass = cls;                                                         \
        const auto searchBases = [this, &eventInfo] { return __VA_ARGS__; };          \
        static const ::owl::TResponseTableEntry entries[] = {

#define DEFINE_RESPONSE_TABLE1(cls, b1) OWL_BEGIN_RESPONSE_TABLE(cls, b1::Find(eventInfo))
#define DEFINE_RESPONSE_TABLE2(cls, b1, b2) OWL_BEGIN_RESPONSE_TABLE(cls, b1::Find(eventInfo) || b2::Find(eventInfo))
#define DEFINE_RESPONSE_TABLE3(cls, b1, b2, b3) \
    OWL_BEGIN_RESPONSE_TABLE(cls, b1::Find(eventInfo) || b2::Find(eventInfo) || b3::Find(eventInfo))

#define END_RESPONSE_TABLE                                                 \
    {::owl::TEntryKind::End, 0, 0, nullptr}                                \
    }                                                                      \
    ;                                                                      \
    return SearchEntries(entries, eventInfo) || searchBases();             \
    }                                                                      \
    static_assert(true, "")

// One entry whose handler body sees `self` (the class's object), `wParam` and `lParam`.
#define OWL_ENTRY(kind, msg, id, ...)                                                                    \
    {::owl::TEntryKind::kind, msg, id,                                                                   \
     [](::owl::TEventHandler& object_, [[maybe_unused]] WPARAM wParam, [[maybe_unused]] LPARAM lParam) \
         -> LRESULT {                                                                                    \
         [[maybe_unused]] TMyClass& self = static_cast<TMyClass&>(object_);                              \
         __VA_ARGS__                                                                                     \
     }}

#define OWL_POINT_LPARAM ::owl::TPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))

// LRESULT method(WPARAM, LPARAM) for any message.
#define EV_MESSAGE(msg, method) OWL_ENTRY(Message, msg, 0, return self.method(wParam, lParam);)
// void method() for a command id.
#define EV_COMMAND(id, method) OWL_ENTRY(Command, WM_COMMAND, id, self.method(); return 0;)
// void method(TCommandEnabler&) for a command id.
#define EV_COMMAND_ENABLE(id, method)                                           \
    OWL_ENTRY(CommandEnable, ::owl::WM_COMMAND_ENABLE, id,                      \
              self.method(*reinterpret_cast<::owl::TCommandEnabler*>(lParam)); \
              return 0;)
// void method() in a control's class for its own notification code.
#define EV_NOTIFY_AT_CHILD(notifyCode, method) OWL_ENTRY(NotifyAtChild, WM_COMMAND, notifyCode, self.method(); return 0;)
// void method() in the parent's class for one control's notification code.
#define EV_CHILD_NOTIFY(id, notifyCode, method) \
    OWL_ENTRY(Notify, WM_COMMAND, static_cast<UINT>(MAKELONG(id, notifyCode)), self.method(); return 0;)
#define EV_BN_CLICKED(id, method) EV_CHILD_NOTIFY(id, 0 /* BN_CLICKED */, method)
#define EV_CBN_SELCHANGE(id, method) EV_CHILD_NOTIFY(id, 1 /* CBN_SELCHANGE */, method)
#define EV_CBN_KILLFOCUS(id, method) EV_CHILD_NOTIFY(id, 4 /* CBN_KILLFOCUS */, method)
#define EV_CBN_EDITCHANGE(id, method) EV_CHILD_NOTIFY(id, 5 /* CBN_EDITCHANGE */, method)
#define EV_CBN_DROPDOWN(id, method) EV_CHILD_NOTIFY(id, 7 /* CBN_DROPDOWN */, method)

// Messages, with the handlers' forms.
// void EvSize(UINT sizeType, const TSize& size)
#define EV_WM_SIZE \
    OWL_ENTRY(Message, WM_SIZE, 0, self.EvSize(static_cast<UINT>(wParam), ::owl::TSize(LOWORD(lParam), HIWORD(lParam))); return 0;)
// void EvMove(const TPoint& clientOrigin)
#define EV_WM_MOVE OWL_ENTRY(Message, WM_MOVE, 0, self.EvMove(OWL_POINT_LPARAM); return 0;)
// void EvPaint()
#define EV_WM_PAINT OWL_ENTRY(Message, WM_PAINT, 0, self.EvPaint(); return 0;)
// bool EvEraseBkgnd(HDC dc): true when erased
#define EV_WM_ERASEBKGND \
    OWL_ENTRY(Message, WM_ERASEBKGND, 0, return self.EvEraseBkgnd(reinterpret_cast<HDC>(wParam)) ? TRUE : FALSE;)
// void EvXxx(UINT modKeys, const TPoint& point), point in client coordinates
#define OWL_MOUSE_ENTRY(msg, method) \
    OWL_ENTRY(Message, msg, 0, self.method(static_cast<UINT>(wParam), OWL_POINT_LPARAM); return 0;)
#define EV_WM_MOUSEMOVE OWL_MOUSE_ENTRY(WM_MOUSEMOVE, EvMouseMove)
#define EV_WM_LBUTTONDOWN OWL_MOUSE_ENTRY(WM_LBUTTONDOWN, EvLButtonDown)
#define EV_WM_LBUTTONUP OWL_MOUSE_ENTRY(WM_LBUTTONUP, EvLButtonUp)
#define EV_WM_LBUTTONDBLCLK OWL_MOUSE_ENTRY(WM_LBUTTONDBLCLK, EvLButtonDblClk)
#define EV_WM_RBUTTONDOWN OWL_MOUSE_ENTRY(WM_RBUTTONDOWN, EvRButtonDown)
#define EV_WM_MBUTTONDOWN OWL_MOUSE_ENTRY(WM_MBUTTONDOWN, EvMButtonDown)
// bool EvMouseWheel(UINT modKeys, int zDelta, const TPoint& screenPoint): false passes the wheel on
#define EV_WM_MOUSEWHEEL                                                                                   \
    OWL_ENTRY(Message, WM_MOUSEWHEEL, 0,                                                                   \
              return self.EvMouseWheel(LOWORD(wParam), GET_WHEEL_DELTA_WPARAM(wParam), OWL_POINT_LPARAM) \
                         ? 0                                                                               \
                         : self.DefaultProcessing();)
// void EvMouseLeave()
#define EV_WM_MOUSELEAVE OWL_ENTRY(Message, WM_MOUSELEAVE, 0, self.EvMouseLeave(); return 0;)
// void EvXxx(UINT key, UINT repeatCount, UINT flags)
#define OWL_KEY_ENTRY(msg, method) \
    OWL_ENTRY(Message, msg, 0, self.method(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;)
#define EV_WM_CHAR OWL_KEY_ENTRY(WM_CHAR, EvChar)
#define EV_WM_KEYDOWN OWL_KEY_ENTRY(WM_KEYDOWN, EvKeyDown)
#define EV_WM_KEYUP OWL_KEY_ENTRY(WM_KEYUP, EvKeyUp)
// void EvTimer(UINT timerId)
#define EV_WM_TIMER OWL_ENTRY(Message, WM_TIMER, 0, self.EvTimer(static_cast<UINT>(wParam)); return 0;)
// UINT EvNCHitTest(const TPoint& screenPoint)
#define EV_WM_NCHITTEST OWL_ENTRY(Message, WM_NCHITTEST, 0, return static_cast<LRESULT>(self.EvNCHitTest(OWL_POINT_LPARAM));)
// UINT EvGetDlgCode(const MSG* msg)
#define EV_WM_GETDLGCODE \
    OWL_ENTRY(Message, WM_GETDLGCODE, 0, return static_cast<LRESULT>(self.EvGetDlgCode(reinterpret_cast<const MSG*>(lParam)));)
// bool EvSetCursor(HWND cursorWindow, UINT hitTest, UINT mouseMsg): true when the cursor is set
#define EV_WM_SETCURSOR                                                                                    \
    OWL_ENTRY(Message, WM_SETCURSOR, 0,                                                                    \
              return self.EvSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam)) ? TRUE \
                                                                                                      : FALSE;)
// UINT EvMouseActivate(HWND topParent, UINT hitCode, UINT mouseMsg): an MA_ answer
#define EV_WM_MOUSEACTIVATE                                                                              \
    OWL_ENTRY(Message, WM_MOUSEACTIVATE, 0,                                                              \
              return static_cast<LRESULT>(                                                               \
                  self.EvMouseActivate(reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam)));)
// void EvSetFocus(HWND lostFocus), void EvKillFocus(HWND getFocus)
#define EV_WM_SETFOCUS OWL_ENTRY(Message, WM_SETFOCUS, 0, self.EvSetFocus(reinterpret_cast<HWND>(wParam)); return 0;)
#define EV_WM_KILLFOCUS OWL_ENTRY(Message, WM_KILLFOCUS, 0, self.EvKillFocus(reinterpret_cast<HWND>(wParam)); return 0;)
// void EvEnable(bool enabled)
#define EV_WM_ENABLE OWL_ENTRY(Message, WM_ENABLE, 0, self.EvEnable(wParam != 0); return 0;)
// void EvCancelMode()
#define EV_WM_CANCELMODE OWL_ENTRY(Message, WM_CANCELMODE, 0, self.EvCancelMode(); return 0;)
// void EvActivateApp(bool active, DWORD threadId)
#define EV_WM_ACTIVATEAPP \
    OWL_ENTRY(Message, WM_ACTIVATEAPP, 0, self.EvActivateApp(wParam != 0, static_cast<DWORD>(lParam)); return 0;)
// void EvSysColorChange()
#define EV_WM_SYSCOLORCHANGE OWL_ENTRY(Message, WM_SYSCOLORCHANGE, 0, self.EvSysColorChange(); return 0;)
// int EvGetText(int bufferSize, LPWSTR buffer): the characters copied; int EvGetTextLength()
#define EV_WM_GETTEXT \
    OWL_ENTRY(Message, WM_GETTEXT, 0, return self.EvGetText(static_cast<int>(wParam), reinterpret_cast<LPWSTR>(lParam));)
#define EV_WM_GETTEXTLENGTH OWL_ENTRY(Message, WM_GETTEXTLENGTH, 0, return self.EvGetTextLength();)
// void EvXScroll(UINT scrollCode, UINT thumbPos, HWND control)
#define OWL_SCROLL_ENTRY(msg, method)                                                                     \
    OWL_ENTRY(Message, msg, 0, self.method(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)); \
              return 0;)
#define EV_WM_HSCROLL OWL_SCROLL_ENTRY(WM_HSCROLL, EvHScroll)
#define EV_WM_VSCROLL OWL_SCROLL_ENTRY(WM_VSCROLL, EvVScroll)
// void EvWindowPosChanged(const WINDOWPOS& pos)
#define EV_WM_WINDOWPOSCHANGED                                                                              \
    OWL_ENTRY(Message, WM_WINDOWPOSCHANGED, 0, self.EvWindowPosChanged(*reinterpret_cast<const WINDOWPOS*>(lParam)); \
              return 0;)
// void EvClose()
#define EV_WM_CLOSE OWL_ENTRY(Message, WM_CLOSE, 0, self.EvClose(); return 0;)
// void EvDrawItem(UINT ctrlId, const DRAWITEMSTRUCT& draw); void EvMeasureItem(UINT ctrlId, MEASUREITEMSTRUCT& measure)
#define EV_WM_DRAWITEM                                                                                     \
    OWL_ENTRY(Message, WM_DRAWITEM, 0,                                                                     \
              self.EvDrawItem(static_cast<UINT>(wParam), *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); \
              return TRUE;)
#define EV_WM_MEASUREITEM                                                                               \
    OWL_ENTRY(Message, WM_MEASUREITEM, 0,                                                               \
              self.EvMeasureItem(static_cast<UINT>(wParam), *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)); \
              return TRUE;)
// void EvChildInvalid(HWND child): an edit found its text invalid
#define EV_WM_CHILDINVALID \
    OWL_ENTRY(Message, ::owl::WM_CHILDINVALID, 0, self.EvChildInvalid(reinterpret_cast<HWND>(wParam)); return 0;)
// clang-format on
