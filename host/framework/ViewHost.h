// The host's side of module views: it answers the open-view message (HFW_MSG_OPEN_VIEW, word 0 the view
// type id) by opening a new view of that class in a frame of its own, or by bringing forward the frame
// that already shows that view of the document, and closes views as the user would.
//
// Opening: the view class filed under the type id (Initialise once, the first time it is used), a new
// host view object for the document that asked, CreateDocView, a frame (a top-level window titled with
// the class's name), Attach to the frame and Activate. Closing: QueryClose, then Close and Release; at the
// end of a session every view is closed without asking and released.
#pragma once

#include "host/framework/HostObject.h"
#include "platform/hostsdk/Events.h"
#include "platform/hostsdk/Views.h"

#include <optional>
#include <string>
#include <vector>

// A frame window of the host: slot 4 answers its handle, slot 5 destroys it (unless told to refuse).
class HostFrame final : public HostObject<IHostFrame> {
public:
    // A frame of 400 x 300 with a caption, or one for pictures of its view: the size of client, without
    // caption or border, so what it holds is laid out and painted once, and only what is pictured.
    explicit HostFrame(const std::wstring& title, std::optional<SIZE> client = std::nullopt);

    STDMETHODIMP GetWindow(HWND* window) override;
    // closeAnswer (S_OK unless set); the window is destroyed only for S_OK.
    STDMETHODIMP Close() override;

    HWND Window() const noexcept { return window_; }
    void SetCloseAnswer(HRESULT answer) noexcept { closeAnswer_ = answer; }
    ULONG CloseCount() const noexcept { return closes_; }

private:
    ~HostFrame() override;
    void* Find(REFIID iid) override;

    HWND window_ = nullptr;
    HRESULT closeAnswer_ = S_OK;
    ULONG closes_ = 0;
};

// The host's object of one open view: it leads to the application and to the document the view shows.
// Its registration object stands for the document: it answers the document's title (title, the inner
// document's) and passes every other interface id to the module document.
class HostView final : public HostObject<IHostView> {
public:
    // document and title are held with a reference (null: none).
    HostView(IUnknown* document, IHostDocumentTitle* title);

    STDMETHODIMP GetHostApplication(IHostApplication** application) override;
    STDMETHODIMP GetRegistration(IUnknown** registration) override;
    // Turns mayClose to false while the host vetoes.
    STDMETHODIMP QueryClose(IDocView2* view, VARIANT_BOOL* mayClose) override;
    STDMETHODIMP ViewClosed(IDocView2* view) override;
    STDMETHODIMP ViewActivated(IDocView2* view) override;

    void SetVeto(bool veto) noexcept { veto_ = veto; }
    ULONG ClosedCount() const noexcept { return closed_; }
    ULONG ActivatedCount() const noexcept { return activated_; }

private:
    ~HostView() override;
    void* Find(REFIID iid) override;

    IUnknown* registration_ = nullptr; // one reference
    bool veto_ = false;
    ULONG closed_ = 0;
    ULONG activated_ = 0;
};

// Where a frame puts the keyboard focus when it gets it: back to the window that had it when the frame was
// last deactivated, else to its view (its first child) or, when the view is a tab stop holding tab stops,
// to the first of those (depth first in creation order, as a dialog tabs), and so on down: a Table View's
// main grid, not its frame or buttons. Null when the frame has no child.
HWND FrameFocusTarget(HWND frame);

struct OpenView {
    HostId viewType;
    IUnknown* document; // the document the view shows (no reference: the view holds one)
    HostFrame* frame;   // one reference
    HostView* hostView; // one reference
    IDocView2* view;    // the host's reference
};

class ViewHost {
public:
    static ViewHost& Instance();

    // Opens a new view of viewType for document, whose title is title's, and subscribes it to data's
    // notifications (none when data is null; the view is detached again when it closes). When one of that
    // type is open for document already, its frame is brought forward instead (restored when minimised,
    // raised, activated and focused) and its view told it is active: one frame a view for each document.
    // REGDB_E_CLASSNOTREG when no view class is filed under viewType; the document view's failure when it
    // cannot be attached (nothing stays open then).
    HRESULT Open(HostId viewType, IUnknown* document, IHostDocumentTitle* title, ISubject* data = nullptr);
    // Closes the view at index as the user would: S_FALSE (it stays open) when QueryClose or Close refuse;
    // E_INVALIDARG for an index past the end.
    HRESULT Close(std::size_t index);
    // Closes and releases every view, asking nothing.
    void CloseAll();

    const std::vector<OpenView>& Views() const noexcept { return views_; }
    // The client area of the frames opened from now on (none: the default frame).
    void SetFrameClientSize(std::optional<SIZE> size) noexcept { frameClient_ = size; }

private:
    ViewHost() = default;
    void Forget(std::size_t index);
    void Bring(const OpenView& open);

    std::vector<OpenView> views_;
    std::vector<const void*> initialised_; // view classes already initialised
    std::optional<SIZE> frameClient_;
};
