// Document views: the COM objects through which the host shows a module view window in one of its frames.
//
// DocViewBase answers the host's view interfaces (IView, IDocView, IDocView2) and, as the proxy of the view
// window's event handler, IHFWCommandHandler, IObserver and IMessageHandler. OwlExtClientWindowBase is the
// window side (IClientWindow): it makes the OWL view window as a child of the frame the host gives it.
// DocWindowViewBase joins the two with the tracker's debug part; HFWOwlDocView<V> makes windows of type V.
//
// Counting: a plain count that starts at 1 (the creator's); the last Release deletes the object. While
// it is made and destroyed the raw count is held up, so that a tracker that takes and drops a reference
// cannot delete it.
//
// Ownership: the document view holds the view class and the host view object, each with one reference,
// and owns its view window. The host view object is released once: by Close, or else by the destructor.
// An OWL window made to stand for a frame handle that has no OWL object is owned too, until Detach or
// Close.
#pragma once

#include "hostframework/COMDebugClass.h"
#include "hostframework/HFWCppEventHandler.h"
#include "hostframework/HFWProxyEventHandler.h"
#include "platform/hostsdk/Views.h"
#include "platform/owl/Module.h"
#include "platform/owl/Window.h"

class DocViewBase : public IDocView2, public HFWProxyEventHandlerBase {
public:
    DocViewBase(IUnknown* hostView, IDocViewClass* viewClass);

    // One count for every interface: the joined class supplies it.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override = 0;
    STDMETHODIMP_(ULONG) AddRef() override = 0;
    STDMETHODIMP_(ULONG) Release() override = 0;

    // The view interfaces, IHFWCommandHandler, IObserver and IMessageHandler (no reference taken), or null.
    void* FindViewInterface(REFIID iid) noexcept;

    // IDocView2 (GetName and QueryClose are the window side's)
    STDMETHODIMP SetValue1(LONG value) override;
    STDMETHODIMP GetValue1(LONG* value) override;
    STDMETHODIMP GetIds(HostId* typeId, ULONG* packed) override;
    STDMETHODIMP Activate() override;
    STDMETHODIMP GetViewClass(IDocViewClass** viewClass) override;
    STDMETHODIMP GetHostView(IUnknown** hostView) override;
    STDMETHODIMP Slot12(LONG* value) override;
    STDMETHODIMP GetValue2(LONG* value) override;
    STDMETHODIMP SetValue2(LONG value) override;

    IDocViewClass* ViewClass() const noexcept { return viewClass_; }
    // The host view object, or null once Close let it go.
    IHostView* HostView() const noexcept { return hostView_; }

protected:
    ~DocViewBase() override;
    // Tells the host view object that the view closed and releases it.
    void ReleaseHostView(bool tellClosed);

private:
    LONG value1_ = 0;
    LONG value2_ = 0;
    IDocViewClass* viewClass_;
    IHostView* hostView_ = nullptr;
};

class OwlExtClientWindowBase : public IClientWindow {
public:
    explicit OwlExtClientWindowBase(owl::TModule* module) noexcept : module_(module) {}

    // IClientWindow
    STDMETHODIMP Attach(IHostFrame* frame, HWND* window) override;
    STDMETHODIMP Detach() override;
    STDMETHODIMP Slot5() override { return S_OK; }
    STDMETHODIMP GetFrame(IHostFrame** frame) override;

    virtual ~OwlExtClientWindowBase();
    // Makes (does not create) the view window with parent as its parent; null when none can be made.
    virtual owl::TWindow* CreateViewWindow(owl::TWindow* parent, owl::TModule* module) = 0;
    // After the view window is made.
    virtual void ViewWindowCreated() {}

    owl::TWindow* ViewWindow() const noexcept { return window_; }
    IHostFrame* Frame() const noexcept { return frame_; }
    bool IsClosed() const noexcept { return closed_; }
    owl::TModule* Module() const noexcept { return module_; }

protected:
    // Deletes the view window and the frame's stand-in window, when there are any.
    void DeleteWindows();
    void ForgetFrame() noexcept { frame_ = nullptr; }
    void MarkClosed() noexcept { closed_ = true; }
    // Before the view window goes: the event handler of the window is about to disappear.
    virtual void ViewWindowGoing() {}

private:
    owl::TModule* module_;
    IHostFrame* frame_ = nullptr; // no reference
    owl::TWindow* window_ = nullptr;
    owl::TWindow* frameAlias_ = nullptr; // stands for a frame window without an OWL object
    bool closed_ = false;
};

class DocWindowViewBase : public OwlExtClientWindowBase, public DocViewBase {
public:
    // One reference for the caller; the view class counts one more open view.
    DocWindowViewBase(IUnknown* hostView, IDocViewClass* viewClass, owl::TModule* module);

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IView
    STDMETHODIMP GetName(BSTR* name) override;
    STDMETHODIMP QueryClose(VARIANT_BOOL* mayClose) override;
    STDMETHODIMP Close() override;

    COMDebugClass& DebugPart() noexcept { return debug_; }

protected:
    ~DocWindowViewBase() override;
    // Connects the proxy part to the view window's event handler: the host's commands, notifications and
    // messages for the view reach the window's tables.
    void ConnectWindow(HFWCppEventHandler* handler) noexcept { SetHandler(handler); }
    void ViewWindowGoing() override { SetHandler(nullptr); }

private:
    COMDebugClass debug_{static_cast<IDocView2*>(this)};
};

// The document view of view windows V. V derives from HFWCppEventHandler and owl::TWindow and is built as
// V(parent, module, view class, document view, host view object).
template <class V>
class HFWOwlDocView final : public DocWindowViewBase {
public:
    using DocWindowViewBase::DocWindowViewBase;

    owl::TWindow* CreateViewWindow(owl::TWindow* parent, owl::TModule* module) override
    {
        view_ = new V(parent, module, ViewClass(), static_cast<IDocView2*>(this), HostView());
        ViewWindowCreated();
        ConnectWindow(view_);
        return view_;
    }

    // The view window, or null when there is none.
    V* View() const noexcept { return view_; }

protected:
    void ViewWindowGoing() override
    {
        DocWindowViewBase::ViewWindowGoing();
        view_ = nullptr;
    }

private:
    V* view_ = nullptr;
};
