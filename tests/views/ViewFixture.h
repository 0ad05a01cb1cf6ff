// A module view window over an analysed ECG document: the document made as the host makes it, a host view
// object that leads the view to it, and a frame the view lives in.
#pragma once

#include "tests/document/DocumentHost.h"

#include "host/app/HostApplication.h"
#include "host/app/HostStartup.h"
#include "host/recording/DataDocument.h"
#include "platform/owl/Module.h"
#include "platform/owl/Window.h"
#include "tests/common/StackComObject.h"
#include "tests/online/OnlineHost.h"

#include <memory>
#include <vector>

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

// V over a document on the host's own data document: its comment store keeps the beat markers and the
// user's comments, and its selection control (filed as the host's child document 2) takes the cursor
// the module moves. Further views of the document can be shown beside the first.
template <class V>
class HostedViewTest : public ViewTest<V> {
protected:
    ECGDoc& OpenOnHost(std::shared_ptr<hostrec::Recording> recording)
    {
        host_ = hostrec::DataDocument::Create(std::move(recording));
        host_->SetChildDocument((GetHostClassSetId() << 16) + 2, host_->SelectionControl());
        ICustomDocument2* created = nullptr;
        EXPECT_EQ(this->documentClass->CreateInstance(0, static_cast<IPlexaDataDocument*>(host_.Get()), 0, &created, 0),
                  S_OK);
        doc_ = static_cast<ECGDoc*>(created);
        doc_->settings.wholeChannel = true;
        return *doc_;
    }
    // A further view of the document in the fixture's frame (shown first), at (x, y), deleted with the fixture.
    template <class Other>
    Other& ShowAlso(int x, int y, int width = 800, int height = 600)
    {
        auto* other = new Other(&this->frame, &this->module, nullptr, nullptr, &this->host);
        other->GetWindowAttr().X = x;
        other->GetWindowAttr().Y = y;
        other->GetWindowAttr().W = width;
        other->GetWindowAttr().H = height;
        EXPECT_TRUE(other->Create());
        platform::PumpMessages();
        others_.push_back(other);
        return *other;
    }
    void TearDown() override
    {
        // A view subscribed to the data document leaves the subjects' registry first.
        if (this->view != nullptr)
            if (ISubjectRegistry* subjects = GetSubjectRegistry())
                subjects->DetachObserver(this->view->Observer());
        for (owl::TWindow* other : others_)
            delete other;
        others_.clear();
        delete this->view;
        this->view = nullptr;
        if (doc_ != nullptr) {
            static_cast<ICustomDocument2*>(doc_)->Detach();
            static_cast<ICustomDocument2*>(doc_)->Release();
        }
        host_ = nullptr;
        ViewTest<V>::TearDown();
    }

    KVT::COMPtr<hostrec::DataDocument> host_;
    ECGDoc* doc_ = nullptr;
    std::vector<owl::TWindow*> others_;
};

// Fixture (a ViewTest or one made from it) over a document that analyses while the host samples a recording
// into an empty data document of its layout (sampled, which a SamplingSession fills).
template <class Fixture>
class SampledViewTest : public Fixture {
protected:
    ECGDoc& OpenSampling(const hostrec::Recording& source)
    {
        sampled = hostrec::DataDocument::Create(onlinetest::EmptyLike(source));
        ICustomDocument2* created = nullptr;
        EXPECT_EQ(this->documentClass->CreateInstance(0, static_cast<IPlexaDataDocument*>(sampled.Get()), 0, &created, 0),
                  S_OK);
        this->document = static_cast<ECGDoc*>(created);
        this->document->settings.wholeChannel = true;
        this->document->onlineAnalysis = true;
        return *this->document;
    }
    void TearDown() override
    {
        // As the host closes them: the view, then the document detached from the host, then released.
        delete this->view;
        this->view = nullptr;
        if (this->document != nullptr)
            this->document->Detach();
        Fixture::TearDown();
    }

    KVT::COMPtr<hostrec::DataDocument> sampled;
};

} // namespace viewtest
