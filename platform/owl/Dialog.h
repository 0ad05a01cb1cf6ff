// The toolkit's dialog: a window object for a dialog template. Execute runs it modally (driven by the
// dialog responder, see platform/win32/DialogSession.h), Create makes it modeless. Its set-up binds
// the template's controls to the child control objects made with their ids, before WM_INITDIALOG's
// handler (EvInitDialog) runs.
#pragma once

#include "platform/owl/Window.h"
#include "platform/win32/Dialog.h"

#include <string>
#include <vector>

namespace owl {

class TModule;

// A dialog template resource: the one in the language asked for, else the usual language fallback.
class TDialogRes {
public:
    TDialogRes(HINSTANCE instance, LPCWSTR resId, LANGID language = 0);
    TDialogRes(HINSTANCE instance, int resId, LANGID language = 0)
        : TDialogRes(instance, MAKEINTRESOURCEW(resId), language)
    {}

    bool IsOK() const { return !bytes_.empty(); }
    // The template bytes (DLGTEMPLATEEX or DLGTEMPLATE); null when there is none.
    const DLGTEMPLATE* GetTemplate() const;
    const std::vector<BYTE>& GetBytes() const { return bytes_; }

private:
    std::vector<BYTE> bytes_;
};

// Whether a dialog made from a template in memory takes the template over.
enum TAutoDelete { NoAutoDelete, AutoDelete };

// A dialog object belongs to whoever made it, modal or modeless: ending or destroying its window never
// deletes it.
class TDialog : public TWindow {
public:
    // The template of resId is looked up in the module's instance (the parent's module when none is
    // given), in the language of the application object.
    TDialog(TWindow* parent, LPCWSTR resId, TModule* module = nullptr);
    TDialog(TWindow* parent, int resId, TModule* module = nullptr) : TDialog(parent, MAKEINTRESOURCEW(resId), module) {}
    TDialog(TWindow* parent, const TDialogRes& resource, TModule* module = nullptr);
    // From a template in memory (a TDialogRes's, say). AutoDelete: the dialog keeps a copy of its own
    // for its whole life, so the caller's template may go at once. NoAutoDelete: the dialog reads the
    // caller's template in place, which must outlast every Execute and Create.
    TDialog(TWindow* parent, const DLGTEMPLATE& dlgTemplate, TAutoDelete del = AutoDelete, TModule* module = nullptr);

    // Runs the dialog modally; answers the value it ended with, -1 when it could not be made.
    virtual int Execute();
    // Makes the dialog modeless; false when it could not be made.
    bool Create() override;
    // Ends a modal dialog with retValue; destroys a modeless one.
    void Destroy(int retValue = IDCANCEL) override;
    bool IsModal() const { return modal_; }

    // Binds the template's controls to the child objects, then creates the other auto-create children.
    void SetupWindow() override;
    // WM_INITDIALOG: true lets the dialog give the focus to focus (its first tab stop).
    virtual bool EvInitDialog(HWND focus);
    // Ends the dialog with retValue when CanClose agrees.
    virtual void CloseWindow(int retValue = IDCANCEL);
    // OK: CloseWindow(IDOK). Cancel: ends with IDCANCEL without asking.
    void CmOk();
    void CmCancel();

    HWND GetItemHandle(int id) const { return ::GetDlgItem(Handle, id); }

    // An edit of the dialog was left with a text its validator refuses (posted by the edit).
    void EvChildInvalid(HWND child);

private:
    static INT_PTR CALLBACK StdDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
    // The template (loaded on first use for a resource id); null with the last error set when there is none.
    const DLGTEMPLATE* Template();
    HINSTANCE Instance() const;

    std::wstring resName_; // a named template
    WORD resOrdinal_ = 0;  // else a numbered one (0: the template was given)
    std::vector<BYTE> template_;
    const DLGTEMPLATE* borrowed_ = nullptr; // the caller's template (NoAutoDelete)
    bool modal_ = false;
    bool ending_ = false; // EndDialog was called for this run

    DECLARE_RESPONSE_TABLE(TDialog);
};

} // namespace owl
