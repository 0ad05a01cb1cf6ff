/*
 * Sets up the standard controls' window attributes and turns their methods into messages or Win32
 * calls on the window handle. The contents stay in the Win32 control; the objects add the text
 * limits and an edit's validator. A limit given before the window exists is applied by
 * SetupWindow, which also runs when a control is bound to a dialog item. An edit's validator
 * checks the text at three points: each printable character before the control gets it, the whole
 * text when the focus leaves, and again when the edit is asked to close.
 */
#include "platform/owl/Control.h"

#include "platform/ctl/Button.h"
#include "platform/ctl/ComboBox.h"
#include "platform/ctl/Edit.h"
#include "platform/ctl/Static.h"
#include "platform/win32/ControlStyles.h"
#include "platform/win32/Focus.h"

#include <algorithm>
#include <string>

namespace owl {

// clang-format off
DEFINE_RESPONSE_TABLE1(TControl, TWindow)
    EV_WM_PAINT,
END_RESPONSE_TABLE;

DEFINE_RESPONSE_TABLE1(TEdit, TTextControl)
    EV_WM_CHAR,
    EV_WM_KILLFOCUS,
    EV_WM_CHILDINVALID,
END_RESPONSE_TABLE;
// clang-format on

TControl::TControl(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h, TModule* module)
    : TWindow(parent, title, module)
{
    Attr.Id = id;
    Attr.X = x;
    Attr.Y = y;
    Attr.W = w;
    Attr.H = h;
}

TControl::TControl(TWindow* parent, int resourceId, TModule* module) : TWindow(parent, nullptr, module)
{
    // The template supplies position and styles as well, so the resource constructors of the
    // derived controls add none.
    Attr.Id = resourceId;
    // The template makes the control; the dialog binds this object to it.
    ClearFlag(wfAutoCreate);
}

void TControl::EvPaint() { DefaultProcessing(); }

void TControl::DrawItem(const DRAWITEMSTRUCT&) {}
void TControl::MeasureItem(MEASUREITEMSTRUCT&) {}

void TControl::BindToDialogItem(HWND control)
{
    // An object that already has a window keeps it, which also stops a second bind from
    // subclassing twice.
    if (Handle != nullptr)
        return;
    // The handle comes first because the following steps work on it. SetupWindow is virtual, so a
    // derived control's set-up, such as an edit's text limit, runs here too.
    Handle = control;
    SubclassWindowFunction();
    GetWindowTextTitle();
    GetHWndState();
    SetupWindow();
    // SetupWindow may run derived code that changes the handle, so the flag is set only when this
    // control is still the bound one.
    if (Handle == control)
        SetFlag(wfFullyCreated);
}

TButton::TButton(TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h, bool isDefault, TModule* module)
    : TControl(parent, id, text, x, y, w, h, module)
{
    Attr.Style |= WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

TButton::TButton(TWindow* parent, int resourceId, TModule* module) : TControl(parent, resourceId, module) {}

TCheckBox::TCheckBox(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h, TModule* module)
    : TButton(parent, id, title, x, y, w, h, false, module)
{
    // The button kind is a number in the low style bits, not a set of flags, so the push button
    // kind set by TButton is cleared before the new one goes in.
    Attr.Style = (Attr.Style & ~BS_TYPEMASK) | BS_AUTOCHECKBOX;
}

TCheckBox::TCheckBox(TWindow* parent, int resourceId, TModule* module) : TButton(parent, resourceId, module) {}

UINT TCheckBox::GetCheck() const { return static_cast<UINT>(::SendMessageW(Handle, BM_GETCHECK, 0, 0)); }

void TCheckBox::SetCheck(UINT check) { ::SendMessageW(Handle, BM_SETCHECK, check, 0); }

TRadioButton::TRadioButton(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h, TModule* module)
    : TCheckBox(parent, id, title, x, y, w, h, module)
{
    // Without the clearing, the check box kind 3 combined with the radio kind 9 would give 11,
    // which is BS_OWNERDRAW.
    Attr.Style = (Attr.Style & ~BS_TYPEMASK) | BS_AUTORADIOBUTTON;
}

TRadioButton::TRadioButton(TWindow* parent, int resourceId, TModule* module) : TCheckBox(parent, resourceId, module) {}

void TTextControl::SetText(LPCWSTR text) { ::SetWindowTextW(Handle, text != nullptr ? text : L""); }

int TTextControl::GetText(LPWSTR buffer, int maxChars) const { return ::GetWindowTextW(Handle, buffer, maxChars); }

std::wstring TTextControl::GetText() const
{
    // One character more than the length leaves room for the terminator: for "abc" the buffer has
    // 4, GetText copies 3 and the resize drops the spare one. The reported length can exceed the
    // real one, so the final size comes from the copy.
    std::wstring text(static_cast<std::size_t>(std::max(GetTextLen(), 0)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(std::max(GetText(text.data(), static_cast<int>(text.size())), 0)));
    return text;
}

int TTextControl::GetTextLen() const { return ::GetWindowTextLengthW(Handle); }

TStatic::TStatic(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h, TModule* module)
    : TTextControl(parent, id, title, x, y, w, h, module)
{
    Attr.Style |= SS_LEFT;
}

TStatic::TStatic(TWindow* parent, int resourceId, TModule* module) : TTextControl(parent, resourceId, module) {}

HANDLE TStatic::SetImage(HANDLE image, UINT imageType)
{
    return reinterpret_cast<HANDLE>(::SendMessageW(Handle, STM_SETIMAGE, imageType, reinterpret_cast<LPARAM>(image)));
}

HANDLE TStatic::GetImage(UINT imageType) const
{
    return reinterpret_cast<HANDLE>(::SendMessageW(Handle, STM_GETIMAGE, imageType, 0));
}

TEdit::TEdit(TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h, UINT textLimit, TModule* module)
    : TTextControl(parent, id, text, x, y, w, h, module), textLimit_(textLimit)
{
    Attr.Style |= WS_TABSTOP | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL;
}

TEdit::TEdit(TWindow* parent, int resourceId, UINT textLimit, TModule* module)
    : TTextControl(parent, resourceId, module), textLimit_(textLimit)
{}

TEdit::~TEdit() = default;

void TEdit::SetupWindow()
{
    TTextControl::SetupWindow();
    // A limit of 0 sends nothing and leaves the control's own default in force.
    if (textLimit_ != 0)
        SetTextLimit(textLimit_);
}

void TEdit::SetTextLimit(UINT limit)
{
    // Remembered even without a window, so that SetupWindow can apply it later.
    textLimit_ = limit;
    if (Handle != nullptr)
        ::SendMessageW(Handle, EM_LIMITTEXT, limit, 0);
}

void TEdit::SetSelection(int start, int end) { ::SendMessageW(Handle, EM_SETSEL, static_cast<WPARAM>(start), end); }

// TRUE lets the user undo the replacement.
void TEdit::Insert(LPCWSTR text) { ::SendMessageW(Handle, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text)); }

// The validator must come from new, since the edit deletes it.
void TEdit::SetValidator(TValidator* validator) { validator_.reset(validator); }

bool TEdit::IsValid(bool reportError)
{
    if (validator_ == nullptr)
        return true;
    const std::wstring text = GetText();
    // Valid gets this edit so that it can report the error; IsValid only tests, without any
    // report.
    return reportError ? validator_->Valid(text.c_str(), this) : validator_->IsValid(text.c_str());
}

bool TEdit::CanClose()
{
    if (IsValid(true))
        return true;
    ::SetFocus(Handle);
    // From 0 to -1 selects the whole text, so typing replaces the refused entry.
    SetSelection(0, -1);
    return false;
}

void TEdit::EvChar(UINT key, UINT, UINT)
{
    // Control characters (Backspace, Ctrl+letters) edit the text without adding to it.
    if (validator_ != nullptr && key >= L' ') {
        // Builds the text as it would be after the key: with "123", the "2" selected and "7"
        // typed, start is 1, end is 2 and the result is "173". On a refusal the key never reaches
        // the control, so its text and selection stay as they were.
        std::wstring text = GetText();
        DWORD start = 0;
        DWORD end = 0;
        ::SendMessageW(Handle, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        // Both ends are held within the copied text, with end not below start, because replace
        // throws when start lies past the end and the length must not wrap.
        start = std::min<DWORD>(start, static_cast<DWORD>(text.size()));
        end = std::clamp<DWORD>(end, start, static_cast<DWORD>(text.size()));
        text.replace(start, end - start, 1, static_cast<wchar_t>(key));
        if (!validator_->IsValidInput(text.data(), false))
            return;
    }
    DefaultProcessing();
}

void TEdit::EvKillFocus(HWND getFocus)
{
    TTextControl::EvKillFocus(getFocus);
    // Left for another window with a text the validator refuses: the parent hears of it once the
    // focus change is done (a window going away or losing the activation takes the focus to nowhere).
    if (validator_ != nullptr && getFocus != nullptr && getFocus != Handle && !IsValid(false))
        ::PostMessageW(GetParentH(), WM_CHILDINVALID, reinterpret_cast<WPARAM>(Handle), 0);
}

void TEdit::EvChildInvalid(HWND)
{
    // The message is posted, so the validator may have been removed by the time it is handled.
    if (validator_ != nullptr)
        validator_->Error(this);
    ::SetFocus(Handle);
}

TComboBox::TComboBox(TWindow* parent, int id, int x, int y, int w, int h, DWORD style, UINT textLimit, TModule* module)
    : TTextControl(parent, id, nullptr, x, y, w, h, module), textLimit_(textLimit)
{
    // The caller's style must include the combo box kind, such as CBS_DROPDOWNLIST; none is chosen
    // here.
    Attr.Style |= WS_TABSTOP | WS_VSCROLL | style;
}

TComboBox::TComboBox(TWindow* parent, int resourceId, UINT textLimit, TModule* module)
    : TTextControl(parent, resourceId, module), textLimit_(textLimit)
{}

void TComboBox::SetupWindow()
{
    TTextControl::SetupWindow();
    if (textLimit_ != 0)
        SetTextLimit(textLimit_);
}

int TComboBox::AddString(LPCWSTR text)
{
    return static_cast<int>(::SendMessageW(Handle, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

void TComboBox::ClearList() { ::SendMessageW(Handle, CB_RESETCONTENT, 0, 0); }

int TComboBox::GetCount() const { return static_cast<int>(::SendMessageW(Handle, CB_GETCOUNT, 0, 0)); }

int TComboBox::SetSelIndex(int index)
{
    return static_cast<int>(::SendMessageW(Handle, CB_SETCURSEL, static_cast<WPARAM>(index), 0));
}

int TComboBox::GetSelIndex() const { return static_cast<int>(::SendMessageW(Handle, CB_GETCURSEL, 0, 0)); }

int TComboBox::GetString(LPWSTR buffer, int index) const
{
    // CB_GETLBTEXT takes no buffer size, so the buffer must hold GetStringLen(index) + 1
    // characters.
    return static_cast<int>(
        ::SendMessageW(Handle, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
}

std::wstring TComboBox::GetString(int index) const
{
    const int length = GetStringLen(index);
    // CB_ERR is -1, so a bad index gives an empty string, the same answer as for an item without
    // text.
    if (length < 0)
        return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(std::max(GetString(text.data(), index), 0)));
    return text;
}

int TComboBox::GetStringLen(int index) const
{
    return static_cast<int>(::SendMessageW(Handle, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0));
}

int TComboBox::SetItemData(int index, LPARAM data)
{
    return static_cast<int>(::SendMessageW(Handle, CB_SETITEMDATA, static_cast<WPARAM>(index), data));
}

LPARAM TComboBox::GetItemData(int index) const
{
    // A bad index answers CB_ERR, which cannot be told from a stored value of -1.
    return ::SendMessageW(Handle, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
}

void TComboBox::SetTextLimit(UINT limit)
{
    // Kept for SetupWindow when there is no window yet, as in TEdit.
    textLimit_ = limit;
    if (Handle != nullptr)
        ::SendMessageW(Handle, CB_LIMITTEXT, limit, 0);
}

} // namespace owl
