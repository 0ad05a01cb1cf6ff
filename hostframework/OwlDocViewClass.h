// View class objects: one per kind of module view, registered with the host's class registry.
//
// OwlDocViewClassBase answers IDocViewClass (with IViewClass and IHFWClassObject) itself and passes every
// other interface id to the host's inner class object, which the view-class service makes at construction
// and the class aggregates. HFWOwlDocViewClass<V> makes the document views of view windows V.
//
// Counting: a plain count. A new class object has count 0: while it hands itself to the host during
// construction the raw count is held up by one (never through AddRef and Release, whose last release
// would delete the half-made object), and the creator takes the first reference.
#pragma once

#include "hostframework/COMDebugClass.h"
#include "hostframework/DocView.h"
#include "hostframework/EventTable.h"
#include "platform/hostsdk/Views.h"
#include "platform/owl/Module.h"

class OwlDocViewClassBase : public IDocViewClass {
public:
    // typeId gives the view type id; category must outlive the class object.
    OwlDocViewClassBase(const KVT::String& name, const KVT::String& defaultName, const GUID* category, LONG value,
                        HostIdGetter typeId);
    OwlDocViewClassBase(const OwlDocViewClassBase&) = delete;
    OwlDocViewClassBase& operator=(const OwlDocViewClassBase&) = delete;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IHFWClassObject
    STDMETHODIMP GetTypeId(HostId* typeId) override;
    STDMETHODIMP GetCategory(const GUID** category) override;
    // The name, or the default name when the name is empty.
    STDMETHODIMP GetName(BSTR* name) override;
    // S_OK (0) when category equals the class's category, else S_FALSE (1).
    STDMETHODIMP IsCategory(const GUID* category) override;

    // IViewClass
    STDMETHODIMP GetDefaultName(BSTR* name) override;
    // 0 and E_NOTIMPL here; classes that know their module answer its instance handle.
    STDMETHODIMP GetModuleInstance(HINSTANCE* instance, LONG_PTR value) override;
    STDMETHODIMP GetValue(LONG* value) override;
    // The inner object's Initialise, then InitCommands with the command handler the class answers.
    STDMETHODIMP Initialise() override;

    // IDocViewClass (CreateDocView per view type)
    // The interface ids of the documents a module view can show: the host document, then IECGDocInterface.
    STDMETHODIMP EnumInterfaces(IEnumInterface** ids) override;
    STDMETHODIMP ViewOpened() override;
    STDMETHODIMP ViewClosed() override;
    STDMETHODIMP GetOpenViewCount(LONG_PTR ignored, LONG* count) override;

    // Fetches the command owner of the view type for handler from the view service.
    virtual void InitCommands(IHFWCommandHandler* handler) = 0;

    IUnknown* CommandOwner() const noexcept { return commandOwner_; }
    IUnknown* InnerClassObject() const noexcept { return inner_; }
    LONG OpenViewCount() const noexcept { return openViews_; }
    ULONG RefCount() const noexcept { return refCount_; }

protected:
    virtual ~OwlDocViewClassBase();

    // The view GUID of the type id (its high half through the id registry), then the view service's
    // command owner for it, kept in place of an earlier one.
    void FetchCommandOwner(IHFWCommandHandler* handler);
    // Holds the raw count up by one while the object is handed to the host from a constructor or
    // destructor, without the release that would delete it.
    void HoldCount() noexcept { ++refCount_; }
    void DropHold() noexcept { --refCount_; }

private:
    ULONG refCount_ = 0;
    IUnknown* commandOwner_ = nullptr;
    KVT::String defaultName_;
    KVT::String name_;
    IUnknown* inner_ = nullptr; // the inner object's own IUnknown, one reference
    const GUID* category_;
    LONG value_;
    LONG openViews_ = 0;
    HostIdGetter typeId_;
};

// The class object of view windows V (see HFWOwlDocView), with its tracker part and the OWL module the
// views are made with.
template <class V>
class HFWOwlDocViewClass final : public OwlDocViewClassBase {
public:
    HFWOwlDocViewClass(const KVT::String& name, const KVT::String& defaultName, HostIdGetter typeId,
                       owl::TModule* module)
        : OwlDocViewClassBase(name, defaultName, &HostViewCategoryGUID, 1, typeId), module_(module)
    {
        HoldCount();
        debug_.ReportTo(HFW_OBJECT_CREATED);
        DropHold();
    }

    STDMETHODIMP GetModuleInstance(HINSTANCE* instance, LONG_PTR) override
    {
        if (instance == nullptr)
            return E_POINTER;
        *instance = module_ != nullptr ? module_->GetHandle() : nullptr;
        return S_OK;
    }

    STDMETHODIMP CreateDocView(LONG_PTR, IUnknown* hostView, IDocView2** view) override
    {
        if (view == nullptr)
            return E_POINTER;
        *view = static_cast<IDocView2*>(new HFWOwlDocView<V>(hostView, this, module_));
        return S_OK;
    }

    void InitCommands(IHFWCommandHandler* handler) override { FetchCommandOwner(handler); }

    COMDebugClass& DebugPart() noexcept { return debug_; }

private:
    ~HFWOwlDocViewClass() override
    {
        HoldCount();
        debug_.ReportTo(HFW_OBJECT_DESTROYED);
        DropHold();
    }

    COMDebugClass debug_{static_cast<IDocViewClass*>(this)};
    owl::TModule* module_;
};
