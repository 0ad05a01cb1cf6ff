#include "platform/owl/Dialog.h"

#include "platform/owl/Application.h"
#include "platform/owl/Control.h"
#include "platform/owl/Module.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Focus.h"
#include "platform/win32/Resources.h"

#include <utility>

namespace owl {

namespace {

// The dialog object whose window is being made, until its WM_INITDIALOG.
TDialog*& Creating()
{
    static TDialog* creating = nullptr;
    return creating;
}

} // namespace

TDialogRes::TDialogRes(HINSTANCE instance, LPCWSTR resId, LANGID language)
{
    HRSRC found = FindResourceExW(instance, RT_DIALOG, resId, language);
    if (found == nullptr)
        found = FindResourceW(instance, resId, RT_DIALOG);
    if (found == nullptr)
        return;
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(instance, found)));
    const DWORD size = SizeofResource(instance, found);
    if (data != nullptr)
        bytes_.assign(data, data + size);
}

const DLGTEMPLATE* TDialogRes::GetTemplate() const
{
    return bytes_.empty() ? nullptr : reinterpret_cast<const DLGTEMPLATE*>(bytes_.data());
}

// clang-format off
DEFINE_RESPONSE_TABLE1(TDialog, TWindow)
    EV_COMMAND(IDOK, CmOk),
    EV_COMMAND(IDCANCEL, CmCancel),
    EV_WM_CHILDINVALID,
END_RESPONSE_TABLE;
// clang-format on

TDialog::TDialog(TWindow* parent, LPCWSTR resId, TModule* module) : TWindow(parent, nullptr, module)
{
    if (IS_INTRESOURCE(resId))
        resOrdinal_ = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(resId));
    else
        resName_ = resId;
    // A dialog is made by Execute or Create, never by its parent's set-up.
    ClearFlag(wfAutoCreate);
}

TDialog::TDialog(TWindow* parent, const TDialogRes& resource, TModule* module)
    : TWindow(parent, nullptr, module), template_(resource.GetBytes())
{
    ClearFlag(wfAutoCreate);
}

TDialog::TDialog(TWindow* parent, const DLGTEMPLATE& dlgTemplate, TAutoDelete del, TModule* module)
    : TWindow(parent, nullptr, module)
{
    ClearFlag(wfAutoCreate);
    if (del == NoAutoDelete) {
        borrowed_ = &dlgTemplate;
        return;
    }
    const auto* bytes = reinterpret_cast<const BYTE*>(&dlgTemplate);
    template_.assign(bytes, bytes + platform::DialogTemplateLength(&dlgTemplate));
}

HINSTANCE TDialog::Instance() const { return GetModule() != nullptr ? GetModule()->GetHandle() : nullptr; }

const DLGTEMPLATE* TDialog::Template()
{
    if (borrowed_ != nullptr)
        return borrowed_;
    if (template_.empty() && (resOrdinal_ != 0 || !resName_.empty())) {
        const TApplication* application = GetApplication();
        const TDialogRes resource(Instance(), resOrdinal_ != 0 ? MAKEINTRESOURCEW(resOrdinal_) : resName_.c_str(),
                                  application != nullptr ? application->GetLangId() : LANGID{0});
        template_ = resource.GetBytes();
    }
    if (template_.empty()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<const DLGTEMPLATE*>(template_.data());
}

int TDialog::Execute()
{
    if (Handle != nullptr)
        return -1;
    const DLGTEMPLATE* dialogTemplate = Template();
    if (dialogTemplate == nullptr)
        return -1;
    modal_ = true;
    ending_ = false;
    TDialog* const outer = std::exchange(Creating(), this);
    const INT_PTR result = DialogBoxIndirectParamW(Instance(), dialogTemplate, GetParentH(), &TDialog::StdDlgProc,
                                                   reinterpret_cast<LPARAM>(this));
    Creating() = outer;
    modal_ = false;
    return static_cast<int>(result);
}

bool TDialog::Create()
{
    if (Handle != nullptr)
        return true;
    const DLGTEMPLATE* dialogTemplate = Template();
    if (dialogTemplate == nullptr)
        return false;
    modal_ = false;
    TDialog* const outer = std::exchange(Creating(), this);
    CreateDialogIndirectParamW(Instance(), dialogTemplate, GetParentH(), &TDialog::StdDlgProc,
                               reinterpret_cast<LPARAM>(this));
    Creating() = outer;
    return Handle != nullptr;
}

INT_PTR CALLBACK TDialog::StdDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Until WM_INITDIALOG the dialog's default procedure answers everything but the measuring of
    // owner-drawn controls, which happens while they are made; from then on the window's messages
    // reach the object through its subclassed procedure, and this procedure only lets the default
    // procedure finish what the object passed on.
    if (msg == WM_MEASUREITEM && Creating() != nullptr && Creating()->Handle == nullptr && lParam != 0) {
        Creating()->EvMeasureItem(static_cast<UINT>(wParam), *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    if (msg != WM_INITDIALOG)
        return FALSE;
    auto* object = reinterpret_cast<TDialog*>(lParam);
    if (object == nullptr || object->Handle != nullptr)
        return TRUE;
    if (Creating() == object)
        Creating() = nullptr;
    object->Handle = dialog;
    object->SubclassWindowFunction();
    object->GetWindowTextTitle();
    object->GetHWndState();
    const std::shared_ptr<bool> alive = object->AliveFlag();
    object->SetupWindow();
    if (!*alive || object->Handle != dialog)
        return FALSE;
    object->SetFlag(wfFullyCreated);
    return object->EvInitDialog(reinterpret_cast<HWND>(wParam)) ? TRUE : FALSE;
}

void TDialog::SetupWindow()
{
    const std::vector<TWindow*> children = GetChildren();
    for (TWindow* child : children) {
        auto* control = dynamic_cast<TControl*>(child);
        if (control == nullptr || control->GetHandle() != nullptr || control->IsFlagSet(wfAutoCreate))
            continue;
        if (HWND item = ::GetDlgItem(Handle, control->GetId()); item != nullptr)
            control->BindToDialogItem(item);
    }
    TWindow::SetupWindow();
}

bool TDialog::EvInitDialog(HWND) { return true; }

void TDialog::Destroy(int retValue)
{
    if (Handle == nullptr)
        return;
    if (modal_) {
        ending_ = true;
        EndDialog(Handle, retValue);
    } else {
        TWindow::Destroy(retValue);
    }
}

void TDialog::CloseWindow(int retValue)
{
    if (CanClose())
        Destroy(retValue);
}

void TDialog::EvChildInvalid(HWND child)
{
    // The report comes through the queue after the edit lost the focus. Nothing more is said when
    // the focus went to Cancel (the user leaves without the value), when the dialog is ending, or when
    // a closing check already showed the error and gave the edit the focus back. Otherwise the edit
    // shows its validator's error.
    const HWND focus = ::GetFocus();
    if (ending_ || child == nullptr || ::GetParent(child) != Handle || focus == child ||
        (focus != nullptr && ::GetDlgCtrlID(focus) == IDCANCEL))
        return;
    auto* edit = dynamic_cast<TEdit*>(GetWindowPtr(child));
    if (edit != nullptr && !edit->IsValid(false))
        ::SendMessageW(child, WM_CHILDINVALID, reinterpret_cast<WPARAM>(child), 0);
}

void TDialog::CmOk() { CloseWindow(IDOK); }

void TDialog::CmCancel() { Destroy(IDCANCEL); }

} // namespace owl
