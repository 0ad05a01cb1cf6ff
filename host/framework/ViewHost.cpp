#include "host/framework/ViewHost.h"

#include "core/COMPtr.h"
#include "host/framework/FrameworkObject.h"
#include "host/framework/InnerDocument.h"
#include "platform/com/ClassObjects.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Focus.h"
#include "platform/win32/System.h"
#include "platform/win32/Window.h"
#include "platform/win32/Message.h"
#include "platform/win32/WindowPos.h"

#include <algorithm>
#include <map>

namespace {

constexpr const wchar_t* FrameClass = L"HfwViewFrame";

// The window that had the focus in each frame when the frame was last deactivated.
std::map<HWND, HWND>& SavedFocus()
{
    static std::map<HWND, HWND> saved;
    return saved;
}

// The first visible, enabled WS_TABSTOP window below window, depth first in creation order (the order in
// which a dialog tabs); null when there is none.
HWND FirstTabStop(HWND window)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!IsWindowVisible(*it) || !IsWindowEnabled(*it))
            continue;
        if ((GetWindowLongW(*it, GWL_STYLE) & WS_TABSTOP) != 0)
            return *it;
        if (HWND inner = FirstTabStop(*it))
            return inner;
    }
    return nullptr;
}

// The frame keeps its view (its first child) filling the client area and passes the keyboard focus on
// (FrameFocusTarget), as the host's view frames do: keys and wheel notches reach the view, not the frame. It
// notes where the focus was when it is deactivated, to give it back there.
LRESULT CALLBACK FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE && wParam != SIZE_MINIMIZED)
        if (HWND view = GetWindow(frame, GW_CHILD); view != nullptr)
            MoveWindow(view, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
    if (message == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE)
        if (HWND focus = GetFocus(); focus != nullptr && IsChild(frame, focus))
            SavedFocus()[frame] = focus;
    if (message == WM_NCDESTROY)
        SavedFocus().erase(frame);
    if (message == WM_SETFOCUS)
        if (HWND target = FrameFocusTarget(frame); target != nullptr) {
            SetFocus(target);
            return 0;
        }
    return DefWindowProcW(frame, message, wParam, lParam);
}

bool RegisterFrameClass()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = FrameProc;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = FrameClass;
    return RegisterClassW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

std::wstring NameOf(IDocViewClass* viewClass)
{
    BSTR name = nullptr;
    std::wstring text;
    if (SUCCEEDED(viewClass->GetName(&name)) && name != nullptr) {
        text = name;
        SysFreeString(name);
    }
    return text;
}

// The document as a view of the host sees it: its title and host document, and the module document for
// everything else.
class HostDocumentObject final : public HostObject<IHostDocumentTitle> {
public:
    HostDocumentObject(IUnknown* document, IHostDocumentTitle* title) : document_(document), title_(title)
    {
        if (document_ != nullptr)
            document_->AddRef();
        if (title_ != nullptr)
            title_->AddRef();
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IHostDocumentTitle || document_ == nullptr)
            return HostObject::QueryInterface(iid, out);
        // The host's half of the document leads to the data document (its child documents, the application);
        // asked of the module document it is not found, as the module document does not pass it on.
        if (iid == IID_IHostDocument)
            if (auto* inner = dynamic_cast<InnerDocument*>(title_)) {
                *out = static_cast<IHostDocument*>(inner);
                inner->AddRef();
                return S_OK;
            }
        return document_->QueryInterface(iid, out);
    }
    STDMETHODIMP GetTitle(BSTR* title) override
    {
        if (title == nullptr)
            return E_POINTER;
        if (title_ != nullptr)
            return title_->GetTitle(title);
        *title = SysAllocString(L"");
        return S_OK;
    }

private:
    ~HostDocumentObject() override
    {
        if (title_ != nullptr)
            title_->Release();
        if (document_ != nullptr)
            document_->Release();
    }
    void* Find(REFIID iid) override
    {
        return iid == IID_IUnknown || iid == IID_IHostDocumentTitle ? static_cast<IHostDocumentTitle*>(this) : nullptr;
    }

    IUnknown* document_;
    IHostDocumentTitle* title_;
};

} // namespace

HWND FrameFocusTarget(HWND frame)
{
    if (const auto saved = SavedFocus().find(frame); saved != SavedFocus().end()) {
        const HWND window = saved->second;
        SavedFocus().erase(saved);
        if (IsWindow(window) && IsChild(frame, window) && IsWindowVisible(window) && IsWindowEnabled(window))
            return window;
    }
    HWND target = GetWindow(frame, GW_CHILD);
    while (target != nullptr && (GetWindowLongW(target, GWL_STYLE) & WS_TABSTOP) != 0)
        if (HWND inner = FirstTabStop(target))
            target = inner;
        else
            break;
    return target;
}

// --- HostFrame ---

HostFrame::HostFrame(const std::wstring& title, std::optional<SIZE> client)
{
    if (!RegisterFrameClass())
        return;
    if (!client) {
        window_ = CreateWindowExW(0, FrameClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 400, 300, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // A frame for a picture of its view: only its client area is pictured, so it has no caption or border
    // to paint and no background of its own under the view, and it shows at its size.
    window_ = CreateWindowExW(0, FrameClass, title.c_str(), WS_POPUP | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, client->cx,
                              client->cy, nullptr, nullptr, nullptr, nullptr);
}

HostFrame::~HostFrame()
{
    if (window_ != nullptr && IsWindow(window_))
        DestroyWindow(window_);
}

void* HostFrame::Find(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_IHostFrame)
        return static_cast<IHostFrame*>(this);
    return nullptr;
}

STDMETHODIMP HostFrame::GetWindow(HWND* window)
{
    if (window == nullptr)
        return E_POINTER;
    *window = window_;
    return S_OK;
}

STDMETHODIMP HostFrame::Close()
{
    ++closes_;
    if (closeAnswer_ != S_OK)
        return closeAnswer_;
    if (window_ != nullptr && IsWindow(window_))
        DestroyWindow(window_);
    window_ = nullptr;
    return S_OK;
}

// --- HostView ---

HostView::HostView(IUnknown* document, IHostDocumentTitle* title)
{
    registration_ = static_cast<IHostDocumentTitle*>(new HostDocumentObject(document, title));
    registration_->AddRef();
}

HostView::~HostView() { registration_->Release(); }

void* HostView::Find(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_IHostView)
        return static_cast<IHostView*>(this);
    return nullptr;
}

STDMETHODIMP HostView::GetHostApplication(IHostApplication** application)
{
    if (application == nullptr)
        return E_POINTER;
    void* found = nullptr;
    const HRESULT hr = CoGetClassObject(CLSID_HostApplication, CLSCTX_ALL, nullptr, IID_IHostApplication, &found);
    *application = SUCCEEDED(hr) ? static_cast<IHostApplication*>(found) : nullptr;
    return hr;
}

STDMETHODIMP HostView::GetRegistration(IUnknown** registration)
{
    if (registration == nullptr)
        return E_POINTER;
    *registration = registration_;
    registration_->AddRef();
    return S_OK;
}

STDMETHODIMP HostView::QueryClose(IDocView2*, VARIANT_BOOL* mayClose)
{
    if (mayClose != nullptr && veto_)
        *mayClose = VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP HostView::ViewClosed(IDocView2*)
{
    ++closed_;
    return S_OK;
}

STDMETHODIMP HostView::ViewActivated(IDocView2*)
{
    ++activated_;
    return S_OK;
}

// --- ViewHost ---

ViewHost& ViewHost::Instance()
{
    static ViewHost host;
    return host;
}

HRESULT ViewHost::Open(HostId viewType, IUnknown* document, IHostDocumentTitle* title, ISubject* data)
{
    // A view whose frame the user closed is gone; one still open for this document is brought forward.
    for (std::size_t i = views_.size(); i-- > 0;)
        if (!IsWindow(views_[i].frame->Window()))
            Forget(i);
    for (const OpenView& open : views_)
        if (open.viewType == viewType && open.document == document) {
            Bring(open);
            return S_OK;
        }
    void* found = nullptr;
    if (FAILED(FrameworkObject::Instance().Classes().GetObject(viewType, IID_IDocViewClass, &found)) ||
        found == nullptr)
        return REGDB_E_CLASSNOTREG;
    KVT::COMPtr<IDocViewClass> viewClass;
    viewClass.Attach(static_cast<IDocViewClass*>(found));
    if (std::find(initialised_.begin(), initialised_.end(), viewClass.Get()) == initialised_.end()) {
        initialised_.push_back(viewClass.Get());
        viewClass->Initialise();
    }

    auto* hostView = new HostView(document, title);
    hostView->AddRef();
    auto* frame = new HostFrame(NameOf(viewClass.Get()), frameClient_);
    frame->AddRef();
    IDocView2* view = nullptr;
    HRESULT hr = viewClass->CreateDocView(0, static_cast<IHostView*>(hostView), &view);
    if (SUCCEEDED(hr) && view != nullptr) {
        KVT::COMPtr<IClientWindow> client = KVT::QueryAs<IClientWindow>(view, IID_IClientWindow);
        HWND window = nullptr;
        hr = client ? client->Attach(frame, &window) : E_NOINTERFACE;
        // The view's window fills the frame's client area from the start; the frame keeps it so.
        RECT area{};
        if (SUCCEEDED(hr) && window != nullptr && GetClientRect(frame->Window(), &area))
            MoveWindow(window, 0, 0, area.right, area.bottom, TRUE);
        // The frame took the focus when it opened, before its view was there: the view gets it now.
        if (SUCCEEDED(hr) && window != nullptr && GetFocus() == frame->Window())
            if (HWND target = FrameFocusTarget(frame->Window()))
                SetFocus(target);
    }
    if (FAILED(hr) || view == nullptr) {
        if (view != nullptr)
            view->Release();
        frame->Release();
        hostView->Release();
        return FAILED(hr) ? hr : E_FAIL;
    }
    views_.push_back({viewType, document, frame, hostView, view});
    // The view hears the data document's notifications (display settings, channel titles) from now on.
    if (data != nullptr)
        if (KVT::COMPtr<IObserver> observer = KVT::QueryAs<IObserver>(view, IID_IObserver))
            observer->Subscribe(data);
    view->Activate();
    return S_OK;
}

void ViewHost::Bring(const OpenView& open)
{
    const HWND frame = open.frame->Window();
    if (IsIconic(frame))
        ShowWindow(frame, SW_RESTORE);
    else if (!IsWindowVisible(frame))
        ShowWindow(frame, SW_SHOW);
    SetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetActiveWindow(frame);
    if (!IsChild(frame, GetFocus()))
        SetFocus(frame);
    open.view->Activate();
}

HRESULT ViewHost::Close(std::size_t index)
{
    if (index >= views_.size())
        return E_INVALIDARG;
    IDocView2* view = views_[index].view;
    VARIANT_BOOL mayClose = VARIANT_FALSE;
    if (view->QueryClose(&mayClose) != S_OK || mayClose == VARIANT_FALSE)
        return S_FALSE;
    if (view->Close() != S_OK)
        return S_FALSE;
    Forget(index);
    return S_OK;
}

void ViewHost::CloseAll()
{
    while (!views_.empty()) {
        views_.back().frame->SetCloseAnswer(S_OK);
        views_.back().view->Close();
        Forget(views_.size() - 1);
    }
}

void ViewHost::Forget(std::size_t index)
{
    const OpenView open = views_[index];
    views_.erase(views_.begin() + static_cast<std::ptrdiff_t>(index));
    if (KVT::COMPtr<IObserver> observer = KVT::QueryAs<IObserver>(open.view, IID_IObserver))
        FrameworkObject::Instance().Subjects().DetachObserver(observer.Get());
    open.view->Release();
    open.frame->Release();
    open.hostView->Release();
}
