/*
 * Shows a modal form for choosing a file to open or save and returns the chosen path, or nothing
 * when the user cancels. ShowFileDialogWindow keeps a Form on its stack and passes its address to
 * FormProc, which builds the controls and sends OK to Accept. Accept checks the entered name
 * against the file system and either refuses it, leaving the form open, or stores the answer. The
 * run ends once done is set, so the answer has to be in place by then.
 */
#include "platform/x11/FileDialogWindow.h"

#include "platform/ctl/Button.h"
#include "platform/ctl/ComboBox.h"
#include "platform/ctl/Edit.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Focus.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Window.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

// With these values the fields run from x = 12 + 70 = 82 to 460 - 12 = 448.
constexpr int kWidth = 460;
constexpr int kMargin = 12;
constexpr int kLabelWidth = 70;
constexpr int kRowHeight = 24;
constexpr int kRowGap = 8;
constexpr int kButtonWidth = 80;

// Shared by the caller and the window procedure for one run. Done without an answer means
// cancelled. The request is borrowed and must outlive the form.
struct Form {
    const FileDialogRequest* request = nullptr;
    std::optional<FileDialogAnswer> answer;
    bool done = false;
};

std::wstring TextOf(HWND form, int id)
{
    HWND control = GetDlgItem(form, id);
    const int length = control != nullptr ? GetWindowTextLengthW(control) : 0;
    // One character more than the text, for the terminator GetWindowTextW writes; the resize below
    // drops it again. A missing control gives an empty string.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    if (length > 0)
        GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::wstring CaptionOf(HWND form)
{
    // A longer caption is cut to 255 characters and the terminator.
    wchar_t caption[256] = {};
    GetWindowTextW(form, caption, 256);
    return caption;
}

fs::path PathOf(const std::wstring& text) { return fs::path(WideToUtf8(text)); }

// Fills the form from top to bottom, with y as the running position. The folder is the requested
// one, else that of the file name, else the current directory.
void Build(HWND form, const FileDialogRequest& request)
{
    const fs::path initial = PathOf(request.fileName);
    std::wstring folder = request.initialDir;
    if (folder.empty() && initial.has_parent_path())
        folder = Utf8ToWide(initial.parent_path().string());
    if (folder.empty()) {
        // With the error code a failing current_path gives an empty path instead of throwing, and
        // the field just starts empty.
        std::error_code error;
        folder = Utf8ToWide(fs::current_path(error).string());
    }
    const std::wstring name = Utf8ToWide(initial.filename().string());
    const int fieldLeft = kMargin + kLabelWidth;
    const int fieldRight = kWidth - kMargin;
    int y = kMargin;
    auto row = [&](const wchar_t* label, const wchar_t* className, const std::wstring& text, DWORD style, int id,
                   int height) {
        // The label is added before its field because the mnemonic of a static control goes to the
        // control after it.
        modal::AddControl(form, L"Static", label, SS_LEFT, 0xFFFF, RECT{kMargin, y + 5, fieldLeft - 4, y + 21});
        HWND control = modal::AddControl(form, className, text, WS_TABSTOP | style, id,
                                         RECT{fieldLeft, y, fieldRight, y + height});
        // Advances by the row height rather than by height: the 160 given for the combo box
        // includes its drop-down list, and the closed box fills one row.
        y += kRowHeight + kRowGap;
        return control;
    };
    row(L"&Folder:", L"Edit", folder, WS_BORDER | ES_AUTOHSCROLL, kFileFolderId, kRowHeight);
    HWND nameEdit = row(L"File &name:", L"Edit", name, WS_BORDER | ES_AUTOHSCROLL, kFileNameId, kRowHeight);
    HWND types = row(L"File &type:", L"ComboBox", L"", CBS_DROPDOWNLIST | WS_VSCROLL, kFileTypeId, 160);
    for (const auto& [description, pattern] : request.filter)
        SendMessageW(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(description.c_str()));
    if (!request.filter.empty()) {
        // The request counts filters from 1 and the combo box from 0. Of three filters, index 2
        // selects item 1, while 0 or 5 falls back to the first.
        const DWORD index = request.filterIndex >= 1 && request.filterIndex <= request.filter.size() ? request.filterIndex : 1;
        SendMessageW(types, CB_SETCURSEL, index - 1, 0);
    } else {
        EnableWindow(types, FALSE);
    }
    y += 4;
    // Laid out from the right edge: Cancel starts at 448 - 80 = 368 and OK at 368 - 8 - 80 = 280.
    const int cancelLeft = fieldRight - kButtonWidth;
    const int okLeft = cancelLeft - 8 - kButtonWidth;
    modal::AddControl(form, L"Button", L"OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, IDOK,
                      RECT{okLeft, y, okLeft + kButtonWidth, y + kRowHeight});
    modal::AddControl(form, L"Button", L"Cancel", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL,
                      RECT{cancelLeft, y, cancelLeft + kButtonWidth, y + kRowHeight});
    modal::PlaceForm(form, kWidth, y + kRowHeight + kMargin);
    SetFocus(nameEdit);
    // Selects the whole name, so that typing replaces it.
    SendMessageW(nameEdit, EM_SETSEL, 0, -1);
}

// Tells the user why OK did not end the dialog; the focus goes to the field to mend.
void Refuse(HWND form, const std::wstring& text, int field)
{
    MessageBoxW(form, text.c_str(), CaptionOf(form).c_str(), MB_OK | MB_ICONWARNING);
    // The message box runs its own message loop, during which the form may have been destroyed.
    if (IsWindow(form)) {
        SetFocus(GetDlgItem(form, field));
        SendDlgItemMessageW(form, field, EM_SETSEL, 0, -1);
    }
}

// Checks run from the folder to the file, and the first that fails returns with done still false,
// so the dialog stays open. Only the end of the function sets the answer.
void Accept(HWND form, Form& state)
{
    const FileDialogRequest& request = *state.request;
    const std::wstring name = TextOf(form, kFileNameId);
    if (name.empty()) {
        SetFocus(GetDlgItem(form, kFileNameId));
        return;
    }
    // An absolute name overrides the folder field; a relative one may have folders of its own, so
    // "a/b" under "/home/me" becomes "/home/me/a/b". The default extension is stored without its
    // dot: with "txt", "b" becomes "b.txt", while "b.old" stays as it is.
    fs::path path = PathOf(name);
    if (!path.is_absolute())
        path = PathOf(TextOf(form, kFileFolderId)) / path;
    // The extension first: the questions below name the file that will be written.
    if (!path.has_extension() && !request.defaultExtension.empty())
        path += "." + WideToUtf8(request.defaultExtension);
    const std::wstring shown = Utf8ToWide(path.string());
    std::error_code error;
    const fs::path folder = path.parent_path();
    // The folder is empty when both fields together give a bare relative name; there is then
    // nothing to check.
    if (!folder.empty() && !fs::is_directory(folder, error)) {
        Refuse(form, Utf8ToWide(folder.string()) + L"\nThis folder does not exist.", kFileFolderId);
        return;
    }
    // Follows symbolic links, so a link whose target is missing counts as not existing. A failed
    // query counts the same, as the error code keeps it from throwing.
    const bool exists = fs::exists(path, error);
    if (!request.save && (request.flags & OFN_FILEMUSTEXIST) != 0 && !exists) {
        Refuse(form, shown + L"\nFile not found. Check the file name and try again.", kFileNameId);
        return;
    }
    if (exists && fs::is_directory(path, error)) {
        Refuse(form, shown + L"\nThis is a folder, not a file.", kFileNameId);
        return;
    }
    // A file is saved by a rename over the name: a device, a FIFO or a socket there is refused (a symbolic
    // link is replaced itself).
    const fs::file_status entry = fs::symlink_status(path, error);
    if (request.save && fs::exists(entry) && !fs::is_regular_file(entry) && !fs::is_symlink(entry)) {
        Refuse(form, shown + L"\nThis is not a regular file.", kFileNameId);
        return;
    }
    if (request.save && (request.flags & OFN_OVERWRITEPROMPT) != 0 && exists) {
        const std::wstring question = shown + L" already exists.\nDo you want to replace it?";
        // No is the default button, so pressing Enter at once does not agree to the replacement.
        // Any answer but Yes returns to the form.
        if (MessageBoxW(form, question.c_str(), CaptionOf(form).c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) !=
            IDYES) {
            if (IsWindow(form))
                SetFocus(GetDlgItem(form, kFileNameId));
            return;
        }
    }
    FileDialogAnswer answer;
    answer.path = shown;
    const LRESULT type = SendDlgItemMessageW(form, kFileTypeId, CB_GETCURSEL, 0, 0);
    // Back to counting from 1. Without filters nothing is selected, CB_GETCURSEL gives CB_ERR, and
    // filterIndex keeps its initial value.
    if (type != CB_ERR)
        answer.filterIndex = static_cast<DWORD>(type + 1);
    state.answer = answer;
    state.done = true;
}

INT_PTR CALLBACK FormProc(HWND form, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer, so commands that arrive earlier are
    // swallowed below.
    auto* state = reinterpret_cast<Form*>(GetWindowLongPtrW(form, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(form, DWLP_USER, lParam);
        Build(form, *reinterpret_cast<Form*>(lParam)->request);
        return FALSE; // the name field has the focus
    case WM_COMMAND:
        // After done is set, later commands are ignored and cannot change the answer.
        if (state == nullptr || state->done)
            return TRUE;
        if (LOWORD(wParam) == IDOK)
            Accept(form, *state);
        else if (LOWORD(wParam) == IDCANCEL)
            state->done = true;
        return TRUE;
    default: return FALSE;
    }
}

} // namespace

std::optional<FileDialogAnswer> ShowFileDialogWindow(const FileDialogRequest& request, const ModalRunner& run)
{
    Form state;
    state.request = &request;
    // The request's own title comes first; otherwise the caption follows the kind of dialog.
    const std::wstring caption = !request.title.empty() ? request.title : request.save ? L"Save As" : L"Open";
    // The form keeps the address of state, a local variable, so it must not be used after this
    // function returns.
    HWND form = modal::CreateForm(request.owner, caption, FormProc, reinterpret_cast<LPARAM>(&state));
    if (form == nullptr)
        return std::nullopt;
    modal::RunForm(form, kFileNameId, run, [&state] { return state.done; });
    return state.answer;
}

} // namespace platform
