// A test view window and counting stand-ins for the host objects a document view talks to.
#pragma once

#include "host/app/HostApplication.h"
#include "host/app/HostStartup.h"
#include "hostframework/HostId.h"
#include "hostframework/ViewBase.h"
#include "platform/hostsdk/HostSdk.h"
#include "tests/common/RecordingCommandUI.h"
#include "tests/common/StackComObject.h"

#include <string>
#include <vector>

inline constexpr GUID TestViewGUID = "{5E0F7A21-3C44-4B8D-9E61-0A2B7C3D4E5F}"_guid;
inline HostId TestViewTypeId() { return GetViewTypeId<TestViewGUID>(); }

// A view window with fixed command texts; it counts the live windows and may refuse to close.
class TestView final : public ViewBase {
public:
    TestView(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView,
             IHostView* hostView)
        : ViewBase(parent, module, hostView, viewClass, docView)
    {
        ++live;
    }
    ~TestView() override { --live; }

    void GetCopyCommandText(KVT::String& text) override { text = L"Copy Test View"; }
    void GetPrintCommandText(KVT::String& text) override { text = printText.c_str(); }
    bool CanClose() override { return canClose; }

    static inline int live = 0;
    static inline bool canClose = true;
    static inline std::wstring printText = L"&Print Test View...";
};

// The host's object of one view: counts its slots and its references (the count starts with the host's).
class CountingHostView final : public StackComObject<IHostView> {
public:
    CountingHostView() : StackComObject(IID_IHostView, 1) {}

    STDMETHODIMP GetHostApplication(IHostApplication** application) override
    {
        *application = CurrentHostApplication();
        if (*application != nullptr)
            (*application)->AddRef();
        return *application != nullptr ? S_OK : E_FAIL;
    }
    STDMETHODIMP GetRegistration(IUnknown** registration) override
    {
        *registration = nullptr;
        return S_OK;
    }
    STDMETHODIMP QueryClose(IDocView2*, VARIANT_BOOL* mayClose) override
    {
        ++queryCloses;
        if (veto)
            *mayClose = VARIANT_FALSE;
        return S_OK;
    }
    STDMETHODIMP ViewClosed(IDocView2*) override
    {
        ++closed;
        return S_OK;
    }
    STDMETHODIMP ViewActivated(IDocView2*) override
    {
        ++activated;
        return S_OK;
    }

    bool veto = false;
    int queryCloses = 0;
    int closed = 0;
    int activated = 0;
};

// A frame of the host over a window the test made; Close answers closeAnswer and counts.
class CountingFrame final : public StackComObject<IHostFrame> {
public:
    explicit CountingFrame(HWND window) : StackComObject(IID_IHostFrame), window_(window) {}

    STDMETHODIMP GetWindow(HWND* window) override
    {
        *window = window_;
        return S_OK;
    }
    STDMETHODIMP Close() override
    {
        ++closes;
        return closeAnswer;
    }

    HRESULT closeAnswer = S_OK;
    int closes = 0;

private:
    HWND window_;
};
