/*
 * Implements a document view in two halves joined by DocWindowViewBase: DocViewBase holds the
 * references to the host's view and the view class, OwlExtClientWindowBase the OWL window inside
 * the host's frame. Attach makes the window, and Detach or Close takes it down. DeleteWindows and
 * ReleaseHostView null what they free, so Close, Detach and the destructors may run them again
 * without harm. Leave to close is asked of the window and then the host in QueryClose; Close does
 * the work once the frame agrees.
 */
#include "hostframework/DocView.h"

#include <utility>

// --- DocViewBase ---

DocViewBase::DocViewBase(IUnknown* hostView, IDocViewClass* viewClass) : viewClass_(viewClass)
{
    void* found = nullptr;
    if (hostView != nullptr && SUCCEEDED(hostView->QueryInterface(IID_IHostView, &found)))
        hostView_ = static_cast<IHostView*>(found);
    if (viewClass_ != nullptr) {
        viewClass_->AddRef();
        viewClass_->ViewOpened();
    }
}

DocViewBase::~DocViewBase()
{
    // Pairs with ViewOpened in the constructor; the reference goes last, after the class has been
    // told.
    if (viewClass_ != nullptr)
        viewClass_->ViewClosed();
    ReleaseHostView(false);
    if (viewClass_ != nullptr)
        std::exchange(viewClass_, nullptr)->Release();
}

void DocViewBase::ReleaseHostView(bool tellClosed)
{
    // Cleared before the calls, so that a host which re-enters from ViewClosed finds nothing left
    // to release.
    IHostView* host = std::exchange(hostView_, nullptr);
    if (host == nullptr)
        return;
    if (tellClosed)
        host->ViewClosed(this);
    host->Release();
}

void* DocViewBase::FindViewInterface(REFIID iid) noexcept
{
    if (iid == IID_IUnknown || iid == IID_IView || iid == IID_IDocView || iid == IID_IDocView2)
        return static_cast<IDocView2*>(this);
    if (iid == IID_IHFWCommandHandler)
        return static_cast<IHFWCommandHandler*>(this);
    if (iid == IID_IObserver)
        return static_cast<IObserver*>(this);
    if (iid == IID_IMessageHandler)
        return static_cast<IMessageHandler*>(this);
    return nullptr;
}

STDMETHODIMP DocViewBase::SetValue1(LONG value)
{
    value1_ = value;
    return S_OK;
}

STDMETHODIMP DocViewBase::GetValue1(LONG* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = value1_;
    return S_OK;
}

// Packs value 2 above the low 16 bits of value 1: 3 and 5 give 0x00030005. The mask keeps a
// negative value 1 from spilling over: -1 fills only the lower half.
STDMETHODIMP DocViewBase::GetIds(HostId* typeId, ULONG* packed)
{
    if (typeId == nullptr || packed == nullptr)
        return E_POINTER;
    *typeId = 0;
    if (viewClass_ != nullptr)
        viewClass_->GetTypeId(typeId);
    *packed = (static_cast<ULONG>(value2_) << 16) | (static_cast<ULONG>(value1_) & 0xFFFFu);
    return S_OK;
}

STDMETHODIMP DocViewBase::Activate()
{
    void* found = nullptr;
    // This interface is optional: a class without it is passed over, and the host view is told
    // either way.
    if (viewClass_ != nullptr && SUCCEEDED(viewClass_->QueryInterface(IID_IHostViewClass, &found)) &&
        found != nullptr) {
        auto* inner = static_cast<IHostViewClass*>(found);
        inner->ViewActivated(static_cast<IDocView2*>(this));
        inner->Release();
    }
    if (hostView_ != nullptr)
        hostView_->ViewActivated(this);
    return S_OK;
}

STDMETHODIMP DocViewBase::GetViewClass(IDocViewClass** viewClass)
{
    if (viewClass == nullptr)
        return E_POINTER;
    *viewClass = viewClass_;
    if (viewClass_ != nullptr)
        viewClass_->AddRef();
    return S_OK;
}

STDMETHODIMP DocViewBase::GetHostView(IUnknown** hostView)
{
    if (hostView == nullptr)
        return E_POINTER;
    *hostView = hostView_;
    if (hostView_ != nullptr)
        hostView_->AddRef();
    return S_OK;
}

STDMETHODIMP DocViewBase::Slot12(LONG* value)
{
    if (value != nullptr)
        *value = 0;
    return S_FALSE;
}

STDMETHODIMP DocViewBase::GetValue2(LONG* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = value2_;
    return S_OK;
}

STDMETHODIMP DocViewBase::SetValue2(LONG value)
{
    value2_ = value;
    return S_OK;
}

// --- OwlExtClientWindowBase ---

OwlExtClientWindowBase::~OwlExtClientWindowBase() { DeleteWindows(); }

STDMETHODIMP OwlExtClientWindowBase::Attach(IHostFrame* frame, HWND* window)
{
    if (window == nullptr)
        return E_POINTER;
    *window = nullptr;
    if (frame == nullptr)
        return E_FAIL;
    frame_ = frame;
    HWND frameWindow = nullptr;
    frame->GetWindow(&frameWindow);
    if (window_ != nullptr || frameWindow == nullptr)
        return E_FAIL;
    owl::TWindow* parent = owl::GetWindowPtr(frameWindow);
    if (parent == nullptr) {
        // Owned until the view window goes, so that every Attach of an unknown frame frees its stand-in.
        frameAlias_ = new owl::TWindow(frameWindow, module_);
        parent = frameAlias_;
    }
    window_ = CreateViewWindow(parent, module_);
    if (window_ == nullptr || !window_->Create()) {
        DeleteWindows();
        return E_FAIL;
    }
    *window = window_->GetHandle();
    return S_OK;
}

STDMETHODIMP OwlExtClientWindowBase::Detach()
{
    DeleteWindows();
    frame_ = nullptr;
    return S_OK;
}

STDMETHODIMP OwlExtClientWindowBase::GetFrame(IHostFrame** frame)
{
    if (frame == nullptr)
        return E_POINTER;
    *frame = frame_;
    if (frame_ != nullptr)
        frame_->AddRef();
    return S_OK;
}

void OwlExtClientWindowBase::DeleteWindows()
{
    if (window_ != nullptr) {
        ViewWindowGoing();
        delete std::exchange(window_, nullptr);
    }
    delete std::exchange(frameAlias_, nullptr);
}

// --- DocWindowViewBase ---

DocWindowViewBase::DocWindowViewBase(IUnknown* hostView, IDocViewClass* viewClass, owl::TModule* module)
    : OwlExtClientWindowBase(module), DocViewBase(hostView, viewClass)
{
    // The creator's reference is the count's 1: a tracker that takes and drops one leaves it standing.
    debug_.ReportTo(HFW_OBJECT_CREATED);
}

DocWindowViewBase::~DocWindowViewBase()
{
    // The count is 0 here: hold it up while the tracker may take and drop a reference.
    AddRefCount();
    // The tracker's AddRef and Release now run 1, 2, 1, so the count can't reach 0 and start a
    // second destruction.
    debug_.ReportTo(HFW_OBJECT_DESTROYED);
    // Done here rather than left to the base destructor, so that the windows go while both base
    // parts still exist.
    DeleteWindows();
}

STDMETHODIMP DocWindowViewBase::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    void* found = iid == IID_IClientWindow ? static_cast<IClientWindow*>(this) : FindViewInterface(iid);
    *out = found;
    if (found == nullptr)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) DocWindowViewBase::AddRef() { return AddRefCount(); }

STDMETHODIMP_(ULONG) DocWindowViewBase::Release() { return ReleaseCountUnguarded(); }

STDMETHODIMP DocWindowViewBase::GetName(BSTR* name)
{
    if (name == nullptr)
        return E_POINTER;
    const owl::TWindow* window = ViewWindow();
    const wchar_t* text = window != nullptr ? window->GetCaption() : (Module() != nullptr ? Module()->GetName() : L"");
    *name = SysAllocString(text);
    return S_OK;
}

STDMETHODIMP DocWindowViewBase::QueryClose(VARIANT_BOOL* mayClose)
{
    if (mayClose == nullptr)
        return E_POINTER;
    owl::TWindow* window = ViewWindow();
    *mayClose = window != nullptr && window->CanClose() ? VARIANT_TRUE : VARIANT_FALSE;
    // The host is asked only after the window agrees, and can still turn the answer to
    // VARIANT_FALSE. With no window the answer is already no.
    if (*mayClose != VARIANT_FALSE && HostView() != nullptr)
        HostView()->QueryClose(this, mayClose);
    return *mayClose != VARIANT_FALSE ? S_OK : S_FALSE;
}

STDMETHODIMP DocWindowViewBase::Close()
{
    if (IsClosed())
        return S_OK;
    if (IHostFrame* frame = Frame()) {
        // Anything but S_OK is a refusal, S_FALSE included. Nothing has been torn down yet, so
        // Close can be tried again.
        if (const HRESULT refused = frame->Close(); refused != S_OK)
            return refused;
    }
    ForgetFrame();
    // Marked before the teardown, so that a Close that comes back in from it returns at once.
    MarkClosed();
    DeleteWindows();
    // The host is told last, when the windows are gone; this clears the pointer, so the destructor
    // has no host view left to release.
    ReleaseHostView(true);
    return S_OK;
}
