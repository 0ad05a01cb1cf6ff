// Modal dialogs and the sessions that drive them.
#include "platform/win32/DialogSession.h"

#include "platform/ctl/ComboBox.h"

#include "platform/win32/DialogInternal.h"
#include "platform/win32/Focus.h"
#include "platform/win32/Input.h"
#include "platform/win32/System.h"
#include "platform/win32/Timer.h"
#include "platform/win32/WindowPos.h"

#include <algorithm>
#include <cwctype>
#include <optional>
#include <utility>

using namespace platform::detail;

namespace {

// The one process-wide responder, built on first use, so installing one from another static's
// constructor finds it ready.
platform::DialogResponder& Responder()
{
    static platform::DialogResponder responder;
    return responder;
}

// While a modal dialog runs: its messages pass the preprocessor that was installed, then the dialog.
class ModalLoop {
public:
    // The setter answers what it replaces, so an empty preprocessor is installed first just to
    // obtain the previous one.
    explicit ModalLoop(HWND dialog) : previous_(platform::SetMessagePreprocessor({}))
    {
        // The lambda holds its own copy of the previous preprocessor and does not refer to this
        // object. For nested dialogs the outer dialog's filter thus runs first; its
        // IsDialogMessageW answers FALSE for windows outside that dialog, and the message goes on
        // to the inner one.
        platform::SetMessagePreprocessor([outer = previous_, dialog](MSG& msg) {
            if (outer && outer(msg))
                return true;
            // Looked up for each message, since a handler may end or destroy the dialog in the
            // middle of pumping. True tells the pump that the message is already dealt with:
            // IsDialogMessageW translates and dispatches by itself what it does not use.
            const DialogState* s = DialogOf(dialog);
            return s != nullptr && !s->ended && IsDialogMessageW(dialog, &msg) != FALSE;
        });
    }
    // Restores unconditionally, so loops have to end in the reverse order of their start; the
    // scopes in RunModal see to that.
    ~ModalLoop() { platform::SetMessagePreprocessor(previous_); }
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;

private:
    platform::MessagePreprocessor previous_;
};

// While a session runs: message boxes are answered by the responder installed before the outermost
// session and recorded in the innermost one.
class MessageBoxRecorder {
public:
    // Recorders form a chain through outer_, with Innermost() as its head. The report is held by
    // reference and has to outlive the recorder.
    explicit MessageBoxRecorder(platform::DialogSessionReport& report) : report_(report), outer_(Innermost())
    {
        Innermost() = this;
        if (outer_ != nullptr)
            return; // the outermost recorder's responder serves
        previous_ = platform::SetMessageBoxResponder({});
        // The recorder is looked up when a box is shown, not when the lambda is made. That way the
        // single responder of the outermost session writes to whichever session is innermost at
        // that moment.
        platform::SetMessageBoxResponder([base = previous_](const platform::MessageBoxRequest& request) {
            Innermost()->report_.messageBoxes.push_back(request);
            return base ? base(request) : platform::DefaultMessageBoxAnswer(request.flags);
        });
    }
    ~MessageBoxRecorder()
    {
        // The head steps back to the enclosing session. Only the outermost recorder replaced the
        // responder, so only it puts the old one back.
        Innermost() = outer_;
        if (outer_ == nullptr)
            platform::SetMessageBoxResponder(previous_);
    }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

private:
    static MessageBoxRecorder*& Innermost()
    {
        static MessageBoxRecorder* innermost = nullptr;
        return innermost;
    }

    platform::DialogSessionReport& report_;
    MessageBoxRecorder* outer_;
    platform::MessageBoxResponder previous_; // the responder before the outermost session
};

std::wstring ComboItem(HWND combo, int index)
{
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // An error such as a bad index comes back negative and gives an empty text.
    if (length < 0)
        return {};
    // The message writes a terminating null after the text, hence one character more; the resize
    // below drops it again.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

bool SameIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(x) == std::towlower(y);
           });
}

POINT CentreOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The open list of a combo box on screen: the part of its dropped rectangle (the box with its list)
// below or above the box, inside the list's one-pixel frame.
std::optional<RECT> OpenListOf(HWND combo)
{
    RECT r{};
    RECT box{};
    if (SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r)) == CB_ERR ||
        GetWindowRect(combo, &box) == FALSE)
        return std::nullopt;
    // With the box at 100 to 120 and the dropped rectangle at 100 to 220, the list opens downwards
    // and 121 to 220 is left. With the dropped rectangle at 20 to 120 it opens upwards and 20 to
    // 99 is left.
    if (r.top >= box.top && r.bottom > box.bottom)
        r.top = box.bottom + 1;
    else if (r.bottom <= box.bottom && r.top < box.top)
        r.bottom = box.top - 1;
    if (r.bottom <= r.top)
        return std::nullopt;
    return r;
}

// Ends a dialog the responder left running, as WM_CLOSE would; a dialog that refuses is ended anyway.
void CloseAsCancel(HWND dialog)
{
    SendMessageW(dialog, WM_CLOSE, 0, 0);
    platform::PumpMessages();
    // Looked up only after the pumping, because handling WM_CLOSE may have ended the dialog or
    // removed its state.
    const DialogState* s = DialogOf(dialog);
    if (s != nullptr && !s->ended)
        EndDialog(dialog, IDCANCEL);
}

// Runs a modal dialog from creation to destruction on the caller's stack and answers its result,
// or -1 when it cannot be created. Nothing waits for a user: the responder acts once, and a dialog
// still running after that is closed.
INT_PTR RunModal(HINSTANCE instance, const BYTE* bytes, std::size_t size, HWND owner, DLGPROC proc, LPARAM param)
{
    HWND dialog = CreateDialogFromTemplate(instance, bytes, size, owner, proc, param, true);
    if (dialog == nullptr)
        return -1;
    // Only an owner that was enabled is disabled, and only that one is enabled again at the end.
    // An owner already disabled by someone else, such as an outer modal dialog, stays so.
    const bool disableOwner = owner != nullptr && IsWindowEnabled(owner);
    if (disableOwner)
        EnableWindow(owner, FALSE);
    platform::DialogSession session(dialog);
    // A copy, so a responder installed while this dialog runs applies to later dialogs and the
    // same one gets both act and ended here.
    const platform::DialogResponder responder = Responder();
    {
        ModalLoop loop(dialog);
        // The dialog procedure may have called EndDialog during WM_INITDIALOG; such a dialog is
        // never shown.
        if (DialogState* s = DialogOf(dialog); s != nullptr && !s->ended)
            ShowWindow(dialog, SW_SHOWNORMAL);
        // Messages left from creation and showing are handled before the responder looks at the
        // dialog. They may end it, hence the Running test that follows.
        platform::PumpMessages();
        if (responder && session.Running()) {
            MessageBoxRecorder recorder(session.Report());
            responder.act(session);
            // Noted before the dialog is closed below, after which it could no longer be told
            // apart from one the responder ended.
            if (session.Running())
                session.Report().leftOpen = true;
        }
        if (session.Running())
            CloseAsCancel(dialog);
        platform::PumpMessages();
    }
    const DialogState* s = DialogOf(dialog);
    // Read before the window is destroyed. A dialog whose state is already gone counts as
    // cancelled.
    const INT_PTR result = s != nullptr ? s->result : IDCANCEL;
    session.Report().result = result;
    // The owner is enabled before the dialog is destroyed, the usual Win32 order, so that it can
    // become active again. Either window may have been destroyed by a handler meanwhile, hence
    // both IsWindow tests.
    if (disableOwner && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    // Called last, when the report is complete and the dialog's window is gone.
    if (responder.ended)
        responder.ended(session.Report());
    return result;
}

} // namespace

INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner, DLGPROC proc,
                                       LPARAM param)
{
    // A template in memory comes without a size, unlike one found as a resource, so no real bound
    // can be passed.
    return RunModal(instance, reinterpret_cast<const BYTE*>(dialogTemplate), kUnboundedTemplate, owner, proc, param);
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    const BYTE* bytes = nullptr;
    std::size_t size = 0;
    if (!FindDialogTemplate(instance, templateName, bytes, size))
        return -1;
    return RunModal(instance, bytes, size, owner, proc, param);
}

namespace platform {

// RunModal builds the session after creation, so the report keeps the caption as it stood after
// WM_INITDIALOG. Caption() reads the current one instead.
DialogSession::DialogSession(HWND dialog) : dialog_(dialog) { report_.caption = WindowTextOf(dialog); }

bool DialogSession::Running() const
{
    const DialogState* s = DialogOf(dialog_);
    return s != nullptr && !s->ended;
}

std::wstring DialogSession::Caption() const { return WindowTextOf(dialog_); }

std::wstring DialogSession::Text(int id) const
{
    HWND control = GetDlgItem(dialog_, id);
    // A missing control and an empty one give the same answer.
    return control != nullptr ? WindowTextOf(control) : std::wstring{};
}

bool DialogSession::IsChecked(int id) const { return IsDlgButtonChecked(dialog_, id) == kChecked; }

int DialogSession::Selection(int id) const
{
    HWND control = GetDlgItem(dialog_, id);
    // CB_GETCURSEL answers CB_ERR, which is -1, when nothing is selected, so this matches the
    // answer for a missing control.
    return control != nullptr ? static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0)) : -1;
}

bool DialogSession::IsEnabled(int id) const
{
    HWND control = GetDlgItem(dialog_, id);
    return control != nullptr && IsWindowEnabled(control);
}

int DialogSession::Focus() const
{
    HWND focus = GetFocus();
    return focus != nullptr && IsChild(dialog_, focus) ? GetDlgCtrlID(focus) : 0;
}

// Always false, so that an action can record its reason and leave in one return statement.
bool DialogSession::Refuse(std::wstring reason)
{
    report_.refusals.push_back(std::move(reason));
    return false;
}

bool DialogSession::Expect(bool condition, std::wstring reason) { return condition || Refuse(std::move(reason)); }

// The gate in front of the actions on a control. The tests run from the dialog down to the
// control's state, and only the first that fails is recorded, as in "click 5: control 5 is
// hidden".
HWND DialogSession::Usable(int id, const wchar_t* action)
{
    const std::wstring what = std::wstring(action) + L" " + std::to_wstring(id) + L": ";
    if (!Running()) {
        Refuse(what + L"the dialog has ended");
        return nullptr;
    }
    HWND control = GetDlgItem(dialog_, id);
    if (control == nullptr)
        Refuse(what + L"the dialog has no control " + std::to_wstring(id));
    else if (!IsWindowVisible(control))
        Refuse(what + L"control " + std::to_wstring(id) + L" is hidden");
    else if (!IsWindowEnabled(control))
        Refuse(what + L"control " + std::to_wstring(id) + L" is disabled");
    else
        return control;
    return nullptr;
}

bool DialogSession::ClickControl(HWND control, int id, const POINT* at)
{
    RECT r{};
    GetWindowRect(control, &r);
    const POINT point = at != nullptr ? *at : CentreOf(r);
    HWND hit = WindowFromPoint(point);
    // A hit on a child counts as well, since a combo box may have its edit field at that point.
    // Without this test the click would land on the covering window and the action would still
    // report success.
    if (hit != control && !IsChild(control, hit))
        return Refuse(L"click " + std::to_wstring(id) + L": control " + std::to_wstring(id) +
                      L" is covered at its centre by another window");
    platform::Click(point);
    // True means that the click was sent, not that the control reacted; Check and Choose read the
    // state back for that reason.
    return true;
}

bool DialogSession::Click(int id)
{
    HWND control = Usable(id, L"click");
    return control != nullptr && ClickControl(control, id);
}

bool DialogSession::Check(int id, bool on)
{
    HWND control = Usable(id, L"check");
    if (control == nullptr)
        return false;
    // No click is made when the state already fits, so the dialog procedure gets no notification
    // in that case.
    if (IsChecked(id) == on)
        return true;
    if (!ClickControl(control, id))
        return false;
    // A click does not have to bring the wanted state: an automatic radio button stays checked
    // when clicked, so asking for off on a checked one is refused here.
    if (IsChecked(id) != on)
        return Refuse(L"check " + std::to_wstring(id) + L": control " + std::to_wstring(id) + L" stays " +
                      (on ? L"unchecked" : L"checked"));
    return true;
}

bool DialogSession::Type(int id, std::wstring_view text)
{
    HWND control = Usable(id, L"type");
    if (control == nullptr)
        return false;
    // TRUE says that wParam is a window handle. Going through the dialog instead of calling
    // SetFocus lets it keep its default button in step with the focus.
    SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    // Keys go to whichever window has the focus, so without this test the text could end up in
    // another control.
    if (GetFocus() != control)
        return Refuse(L"type " + std::to_wstring(id) + L": control " + std::to_wstring(id) + L" takes no focus");
    // 0 to -1 selects everything, so the first typed character replaces the old text.
    SendMessageW(control, kEmSetSel, 0, -1);
    platform::TypeText(text);
    return true;
}

bool DialogSession::Choose(int id, std::wstring_view item)
{
    HWND control = Usable(id, L"choose");
    if (control == nullptr)
        return false;
    const int count = static_cast<int>(SendMessageW(control, CB_GETCOUNT, 0, 0));
    std::vector<std::wstring> items;
    // A control that answers CB_ERR gives a count of -1: the loop does not run and the refusal
    // below lists "none".
    for (int i = 0; i < count; ++i)
        items.push_back(ComboItem(control, i));
    // The exact match goes first so that items differing only in case can each be chosen. With
    // "abc" and "ABC" offered, "ABC" finds the second, while "Abc" falls back to the first. Of
    // equal items the first is taken.
    auto found = std::find(items.begin(), items.end(), item);
    if (found == items.end())
        found = std::find_if(items.begin(), items.end(), [item](const std::wstring& s) { return SameIgnoringCase(s, item); });
    if (found == items.end()) {
        std::wstring offered;
        for (const std::wstring& s : items)
            offered += (offered.empty() ? L"\"" : L", \"") + s + L"\"";
        return Refuse(L"choose " + std::to_wstring(id) + L": no item \"" + std::wstring(item) + L"\" (items: " +
                      (offered.empty() ? L"none" : offered) + L")");
    }
    return Choose(id, static_cast<int>(found - items.begin()));
}

// Works as a user does: opens the list, scrolls the item into view, clicks it, then checks the
// selection. Each stage has its own refusal, so the report tells how far it got.
bool DialogSession::Choose(int id, int index)
{
    HWND control = Usable(id, L"choose");
    if (control == nullptr)
        return false;
    const std::wstring what = L"choose " + std::to_wstring(id) + L": ";
    const int count = static_cast<int>(SendMessageW(control, CB_GETCOUNT, 0, 0));
    if (index < 0 || index >= count)
        return Refuse(what + L"no item " + std::to_wstring(index) + L" (" + std::to_wstring(count) + L" items)");
    // The list opens by a click on the arrow button at the right end: on a combo box with an edit field
    // a click in the field only places the caret.
    RECT box{};
    GetWindowRect(control, &box);
    // Aims at the middle of a button as wide as a scroll bar: with a right edge of 200 and a width
    // of 17, x is 200 - 1 - 8 = 191.
    const POINT arrow{box.right - 1 - std::max(1, GetSystemMetrics(SM_CXVSCROLL) / 2), (box.top + box.bottom) / 2};
    // A list that is already open is left alone, because a click on the arrow would close it.
    if (SendMessageW(control, CB_GETDROPPEDSTATE, 0, 0) == 0 && !ClickControl(control, id, &arrow))
        return false;
    const std::optional<RECT> list = SendMessageW(control, CB_GETDROPPEDSTATE, 0, 0) != 0 ? OpenListOf(control)
                                                                                           : std::nullopt;
    if (!list)
        return Refuse(what + L"control " + std::to_wstring(id) + L" opens no list");
    const int height = static_cast<int>(SendMessageW(control, CB_GETITEMHEIGHT, 0, 0));
    const auto topIndex = [control] {
        // An error answer of -1 is treated as an unscrolled list.
        return std::max(0, static_cast<int>(SendMessageW(control, CB_GETTOPINDEX, 0, 0)));
    };
    int top = topIndex();
    // An item out of view: the wheel over the list scrolls it there, a notch at a time, as a user would.
    const int shown = height > 0 ? std::max(1, static_cast<int>(list->bottom - list->top) / height) : 0;
    const POINT middle{(list->left + list->right) / 2, (list->top + list->bottom) / 2};
    while (shown > 0 && (index < top || index >= top + shown)) {
        platform::Wheel(middle, index < top ? 1 : -1);
        const int now = topIndex();
        // The notch moved nothing, so more of them would not help; without this exit the loop
        // would not end.
        if (now == top)
            break;
        top = now;
    }
    // The middle of the item's row. With the list's top at 121, rows of 16, top index 5 and index
    // 7, y is 121 + 2 * 16 + 8 = 161.
    const POINT at{(list->left + list->right) / 2, list->top + (index - top) * height + height / 2};
    // Scrolling may have stopped early, and a click outside the list would hit something else.
    if (height <= 0 || index < top || at.y >= list->bottom)
        return Refuse(what + L"item " + std::to_wstring(index) + L" is not in view in the open list");
    platform::Click(at);
    // The click can miss its aim, or a handler in the dialog can change the selection at once;
    // success is reported only for the index asked for.
    if (static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0)) != index)
        return Refuse(what + L"clicking item " + std::to_wstring(index) + L" did not select it");
    return true;
}

// Goes to whatever has the focus, so no control is checked, only that the dialog runs.
bool DialogSession::Key(UINT virtualKey, unsigned modifiers)
{
    if (!Running())
        return Refuse(L"key: the dialog has ended");
    const UINT held[] = {VK_SHIFT, VK_CONTROL, VK_MENU};
    const unsigned bits[] = {kShift, kControl, kAlt};
    for (int i = 0; i < 3; ++i)
        if ((modifiers & bits[i]) != 0)
            platform::KeyDown(held[i]);
    platform::PressKey(virtualKey);
    // Released in reverse order, like nested brackets: kShift | kControl gives Shift down, Ctrl
    // down, the key, Ctrl up, Shift up. The releases are sent even if the key ended the dialog;
    // otherwise a modifier would stay held for later input.
    for (int i = 2; i >= 0; --i)
        if ((modifiers & bits[i]) != 0)
            platform::KeyUp(held[i]);
    return true;
}

// Does not ask whether the dialog still runs, so a wait is never refused, and a timer may end the
// dialog during it.
bool DialogSession::Wait(DWORD ms)
{
    platform::AdvanceClock(ms);
    return true;
}

DialogResponder SetDialogResponder(DialogResponder responder) { return std::exchange(Responder(), std::move(responder)); }

ScopedDialogResponder::ScopedDialogResponder(DialogResponder responder)
    : previous_(SetDialogResponder(std::move(responder)))
{
}

// Puts back whatever was installed at construction, so these objects have to be destroyed in
// reverse order; nested scopes do that by themselves.
ScopedDialogResponder::~ScopedDialogResponder() { SetDialogResponder(std::move(previous_)); }

} // namespace platform
