// Modal dialogs without blocking: once a modal dialog is created and initialised, the dialog responder
// installed by the host or a test gets a session and acts on the dialog as a user would, through the
// input path (clicks at a control's centre, key strokes). Between its actions the dialog's loop runs:
// every pumped message passes the pump's preprocessor, then IsDialogMessageW of the dialog.
//
// Each action checks first that the dialog still runs and that the control exists, shows and is
// enabled; otherwise it is refused: it answers false and the reason is recorded. When the responder
// returns while the dialog still runs, the dialog is closed as WM_CLOSE closes it (IDCANCEL) and the
// session reports it "left open". Without a responder a modal dialog ends at once with IDCANCEL.
//
// Message boxes shown while a session runs are answered by the message-box responder (else by their
// default button) and recorded in that session. A modal dialog opened from a session gets a session of
// its own from the same responder.
#pragma once

#include "platform/win32/Dialog.h"
#include "platform/win32/MessageBox.h"

#include <concepts>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// Modifier keys held down around a key stroke.
enum KeyModifiers : unsigned {
    kNoModifiers = 0,
    kShift = 1,
    kControl = 2,
    kAlt = 4,
};

// What a session did, for whoever installed the responder.
struct DialogSessionReport {
    std::wstring caption;
    INT_PTR result = 0;
    bool leftOpen = false;
    std::vector<std::wstring> refusals;
    std::vector<MessageBoxRequest> messageBoxes;
};

class DialogSession {
public:
    explicit DialogSession(HWND dialog);
    DialogSession(const DialogSession&) = delete;
    DialogSession& operator=(const DialogSession&) = delete;

    // Actions; false when refused (see Refusals).
    bool Click(int id);
    // Clicks a check box or radio button when its check differs from on.
    bool Check(int id, bool on);
    // Gives the control the focus, selects all its text and types text, one key stroke per character.
    bool Type(int id, std::wstring_view text);
    // Opens the combo box's list and clicks the item: by its text (exactly, else ignoring case) or index.
    bool Choose(int id, std::wstring_view item);
    bool Choose(int id, int index);
    // A key stroke to the focus with these modifiers held.
    bool Key(UINT virtualKey, unsigned modifiers = kNoModifiers);
    // Lets ms pass on the virtual clock (the dialog's timers fire).
    bool Wait(DWORD ms);
    // A check the responder makes; a failed one is recorded as a refusal.
    bool Expect(bool condition, std::wstring reason);

    // Queries.
    HWND Dialog() const { return dialog_; }
    bool Running() const;
    std::wstring Caption() const;
    std::wstring Text(int id) const;
    bool IsChecked(int id) const;
    int Selection(int id) const; // a combo box's selected index; -1 for none
    bool IsEnabled(int id) const;
    int Focus() const;           // the id of the control with the focus; 0 for none
    const std::vector<MessageBoxRequest>& MessageBoxes() const { return report_.messageBoxes; }
    const std::vector<std::wstring>& Refusals() const { return report_.refusals; }

    // Used by the modal loop.
    DialogSessionReport& Report() { return report_; }

private:
    // The control if the dialog runs and it can be used; otherwise null with the refusal recorded.
    HWND Usable(int id, const wchar_t* action);
    bool Refuse(std::wstring reason);
    // Clicks the control where a user would: at its centre, or at the given screen point inside it.
    bool ClickControl(HWND control, int id, const POINT* at = nullptr);

    HWND dialog_;
    DialogSessionReport report_;
};

// A responder: acts on each modal dialog as it starts; ended (optional) gets each session's report.
struct DialogResponder {
    std::function<void(DialogSession&)> act;
    std::function<void(const DialogSessionReport&)> ended;

    DialogResponder() = default;
    template <class Act>
        requires std::invocable<Act&, DialogSession&>
    DialogResponder(Act a, std::function<void(const DialogSessionReport&)> e = {}) : act(std::move(a)), ended(std::move(e))
    {
    }
    explicit operator bool() const { return static_cast<bool>(act); }
};

// Installs the process-wide responder (an empty one removes it) and answers the previous one.
DialogResponder SetDialogResponder(DialogResponder responder);

// Installs a responder for the lifetime of the object and restores the previous one afterwards.
class ScopedDialogResponder {
public:
    explicit ScopedDialogResponder(DialogResponder responder);
    ~ScopedDialogResponder();
    ScopedDialogResponder(const ScopedDialogResponder&) = delete;
    ScopedDialogResponder& operator=(const ScopedDialogResponder&) = delete;

private:
    DialogResponder previous_;
};

// A dialog script: one action per line.
//   click ID | check ID on|off | type ID TEXT | choose ID ITEM-TEXT | key [MOD+]...KEY
//   | wait MS | expect-text ID TEXT
// TEXT and ITEM-TEXT are the rest of the line after one space. KEY is a letter, a digit or one of RETURN,
// ESCAPE, TAB, SPACE, BACK, DELETE, HOME, END, LEFT, RIGHT, UP, DOWN, F1..F12; MOD is SHIFT, CTRL or ALT.
// Blank lines and lines starting with "#" are skipped.
struct DialogScriptStep {
    enum class Kind { Click, Check, Type, Choose, Key, Wait, ExpectText };
    Kind kind = Kind::Click;
    int id = 0;
    bool on = false;
    std::wstring text;
    UINT key = 0;
    unsigned modifiers = kNoModifiers;
    DWORD ms = 0;
    int line = 0;
};
struct DialogScript {
    std::vector<DialogScriptStep> steps;
};
// The script, or the error naming the first line it cannot read ("line 3: unknown action 'klick 1'").
std::variant<DialogScript, std::wstring> ParseDialogScript(std::wstring_view text);
// Runs the steps in order on the session; stops at the first refused one.
void RunDialogScript(DialogSession& session, const DialogScript& script);

} // namespace platform
