// The module side of a host document: the generic document base that the host creates through a document
// class object, calls through ICustomDocument2 and detaches before letting it go.
//
// The document's other half is the host's inner document, made by the document service while the document
// is constructed. Subscriptions, notifications and unhandled messages go to the inner document first (or,
// for messages, last); commands reach the document's own event tables.
//
// Counting: a plain count. A document hands itself to the host while it is constructed, and the host may
// take and drop references then; the constructor holds a reference of its own across that hand-off so that
// the drop cannot delete a half-built object. The hold is kept as the creator's reference: a new document
// has count 1 and the creator passes that reference on.
#pragma once

#include "core/CComObjectRoot.h"
#include "core/String.h"
#include "hostframework/HFWEventHandlerT.h"
#include "platform/hostsdk/HostSdk.h"

class HFWDocument : public ICustomDocument2, public HFWEventHandlerT<1>, public KVT::CComObjectRoot {
public:
    // Creation flag passed on to the inner document.
    static constexpr ULONG InnerDocumentFlag = 0x40000000u;

    // Makes the host's inner document through the document service (count 1 afterwards, see above).
    HFWDocument(IUnknown* hostObject, ICustomDocClass* documentClass, ULONG flags);

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // ICustomDocument2
    STDMETHODIMP GetName(BSTR* name) override;
    STDMETHODIMP IsDocumentAlive(VARIANT_BOOL* alive) override;
    STDMETHODIMP Detach() override;
    STDMETHODIMP GetValue6(LONG* value) override;
    STDMETHODIMP GetFlags(ULONG* flags) override;
    STDMETHODIMP GetContent(IUnknown** content) override;
    STDMETHODIMP GetPersistObject(LONG kind, LONG format, LONG* value, IUnknown** object) override;
    STDMETHODIMP SetTitle(LONG_PTR ignored, KVT::IKVTString* title) override;
    STDMETHODIMP GetTitle(LONG_PTR ignored, KVT::IKVTString** title) override;
    STDMETHODIMP GetValue(LONG* value) override;
    STDMETHODIMP SetValue(LONG value) override;
    STDMETHODIMP Slot14() override { return S_OK; }
    STDMETHODIMP Slot15() override { return S_OK; }
    STDMETHODIMP Slot16() override { return S_OK; }
    STDMETHODIMP Slot17() override { return S_OK; }

    // IObserver: the inner document's observer first, then the document's tables.
    STDMETHODIMP Subscribe(ISubject* subject) override;
    STDMETHODIMP Notify(ISubject* source, HostId eventId, LONG_PTR value, const HFWParameterBlock* params) override;

    // A message that neither the document's tables nor its sub-handlers took: the inner document's
    // message handler answers it (0 without an inner document).
    HRESULT ForwardMessageToInner(IMessage* message);

    // The host application of the document, without a reference; null when the host gives none.
    IHostApplication* GetHostApplication();

    IUnknown* InnerDocument() const noexcept { return innerDocument_; }
    IHostDocument* HostObjectLink() const noexcept { return hostObjectLink_; }
    ICustomDocClass* DocumentClass() const noexcept { return documentClass_; }
    IUnknown* InnerClassLink() const noexcept { return innerClassLink_; }
    const KVT::String& Name() const noexcept { return name_; }
    void SetName(const KVT::String& name) { name_ = name; }
    const KVT::String& Title() const noexcept { return title_; }

protected:
    ~HFWDocument() override;

    HRESULT HandleUnclaimedMessage(IMessage* message) override { return ForwardMessageToInner(message); }

private:
    // The inner document's interface iid, asked once into cache (no reference kept).
    template <class I>
    I* InnerInterface(I*& cache, REFIID iid);

    IUnknown* innerDocument_ = nullptr;
    ULONG flags_;
    LONG value_ = 0;
    KVT::String title_;
    KVT::String name_;
    IMessageHandler* innerMessageHandler_ = nullptr;
    IObserver* innerObserver_ = nullptr;
    [[maybe_unused]] IUnknown* reservedCache_ = nullptr; // never filled
    IHostDocument* innerHostDocument_ = nullptr;
    IUnknown* innerContent_ = nullptr;
    IHostApplication* hostApplication_ = nullptr;
    IHostDocument* hostObjectLink_ = nullptr;
    ICustomDocClass* documentClass_ = nullptr;
    IUnknown* innerClassLink_ = nullptr;
};
