// A module view window over an analysed ECG document: the document made as the host makes it, a host view
// object that leads the view to it, and a frame the view lives in.
#pragma once

#include "tests/document/DocumentHost.h"

#include "host/app/HostApplication.h"
#include "host/app/HostStartup.h"
#include "platform/owl/Module.h"
#include "platform/owl/Window.h"
#include "tests/common/StackComObject.h"

#include <memory>

namespace viewtest {

// The host's object of the view: its registration is the document (null: a foreign document).
class DocumentHostView final : public StackComObject<IHostView> {
public:
    DocumentHostView() : StackComObject(IID_IHostView, 1) {}
    STDMETHODIMP GetHostApplication(IHostApplication** application) override
    {
        *application = CurrentHostApplication();
        if (*application != nullptr)
            (*application)->AddRef();
        return *application != nullptr ? S_OK : E_FAIL;
    }
    STDMETHODIMP GetRegistration(IUnknown** registration) override
    {
        *registration = document;
        if (document != nullptr)
            document->AddRef();
        return S_OK;
    }
    STDMETHODIMP QueryClose(IDocView2*, VARIANT_BOOL*) override { return S_OK; }
    STDMETHODIMP ViewClosed(IDocView2*) override { return S_OK; }
    STDMETHODIMP ViewActivated(IDocView2*) override { return S_OK; }

    IUnknown* document = nullptr;
};

// V over the document of a generated recording (or over none), in a frame of width x height.
template <class V>
class ViewTest : public doctest::DocumentTest {
protected:
    ECGDoc& Analysed(std::vector<double> blockSeconds = {12.0})
    {
        ECGDoc& doc = Open(doctest::GeneratedRecording(std::move(blockSeconds)));
        Notify(0x80000000u, {3, 3});
        doc.RunAnalysis(true);
        return doc;
    }
    // The view made and shown; with document null the host document is a foreign one.
    V& Show(ECGDoc* doc, int width = 800, int height = 600)
    {
        host.document = doc != nullptr ? static_cast<IUnknown*>(static_cast<ICustomDocument2*>(doc)) : nullptr;
        frame.GetWindowAttr().W = width + 40;
        frame.GetWindowAttr().H = height + 60;
        EXPECT_TRUE(frame.Create());
        frame.Show(SW_SHOWNORMAL);
        view = new V(&frame, &module, nullptr, nullptr, &host);
        view->GetWindowAttr().W = width;
        view->GetWindowAttr().H = height;
        EXPECT_TRUE(view->Create());
        platform::PumpMessages();
        return *view;
    }
    void TearDown() override
    {
        delete view;
        view = nullptr;
        if (frame.GetHandle() != nullptr)
            frame.Destroy();
        doctest::DocumentTest::TearDown();
    }

    owl::TModule module{L"Test Module", nullptr};
    DocumentHostView host;
    owl::TWindow frame{nullptr, L"Frame"};
    V* view = nullptr;
};

} // namespace viewtest
