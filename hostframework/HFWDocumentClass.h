// The class objects that create module documents and register their commands.
//
// HFWDocumentClassBase answers ICustomDocClass, the command handler and the observer itself and passes
// every other interface id to the host's inner class object, which the document class service makes at
// construction. Commands go to the inner class object first; only what it leaves unhandled reaches the
// class's own table (straight away when there is no inner class object).
//
// Counting: a plain count. The class hands itself to the host while it is constructed; it holds a
// reference of its own across that hand-off, and the hold is kept as the creator's reference: a new class
// object has count 1.
#pragma once

#include "core/IUnknownArray.h"
#include "hostframework/CommandItems.h"
#include "hostframework/HFWDocument.h"

class HFWDocumentClassBase : public ICustomDocClass, public HFWEventHandlerT<1>, public KVT::CComObjectRoot {
public:
    // documentGuid and category must outlive the class object.
    HFWDocumentClassBase(const KVT::String& name, const GUID* documentGuid, const GUID* category, HostId typeId,
                         ULONG flags, LONG innerFlag);

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IHFWClassObject
    STDMETHODIMP GetTypeId(HostId* typeId) override;
    STDMETHODIMP GetCategory(const GUID** category) override;
    STDMETHODIMP GetName(BSTR* name) override;
    STDMETHODIMP IsCategory(const GUID* category) override;

    // ICustomDocClass
    STDMETHODIMP GetDocumentName(BSTR* name) override;
    STDMETHODIMP GetFlags(ULONG* flags) override;
    STDMETHODIMP RegisterObjectCommands(IUnknown* object, IUnknown* classObject) override;
    STDMETHODIMP Slot12() override { return S_OK; }
    STDMETHODIMP GetDocumentGUID(const GUID** guid) override;

    // IHFWCommandHandler: the inner class object first.
    STDMETHODIMP Execute(HostId commandId) override;
    STDMETHODIMP Update(HostId commandId, ICommandUI* state) override;
    STDMETHODIMP Dispatch(HostId commandId, LONG kind, LONG_PTR value1, LONG_PTR value2) override;

    // The commands registered for the document type; each entry holds a reference.
    InterfaceArray<IHFWCommand>& Commands() noexcept { return commands_; }
    // Appends command with a reference of its own (null is skipped).
    void AddCommand(IHFWCommand* command);
    // The command owner of the document type, set by RegisterCommands; null before.
    IUnknown* CommandOwner() const noexcept { return commandOwner_; }

    IUnknown* InnerClassObject() const noexcept { return innerObject_; }
    IUnknown* InnerClassLink() const noexcept { return innerClassLink_; }
    const KVT::String& Name() const noexcept { return name_; }

protected:
    ~HFWDocumentClassBase() override;

    // Replaces the command owner (taking over the caller's reference) and releases the earlier one.
    void SetCommandOwner(IUnknown* owner) noexcept;

private:
    // The inner class object's command handler, or null (asked on each call: the inner object may only
    // gain it once the host has set it up).
    IHFWCommandHandler* InnerCommandHandler();

    IUnknown* innerClassLink_ = nullptr;
    IUnknown* innerObject_ = nullptr;
    IUnknown* commandOwner_ = nullptr;
    InterfaceArray<IHFWCommand> commands_;
    KVT::String name_;
    const GUID* documentGuid_;
    const GUID* category_;
    HostId typeId_;
    ULONG flags_;
};

// The class object of document type T.
//
// T provides the constructor T(IUnknown* hostObject, ICustomDocClass* documentClass, ULONG flags), which
// leaves the new document with one reference, and
// static void RegisterCommands(IUnknown* commandOwner, HFWDocumentClassBase& documentClass).
template <class T>
class HFWDocumentClass final : public HFWDocumentClassBase {
public:
    using HFWDocumentClassBase::HFWDocumentClassBase;

    STDMETHODIMP CreateInstance(LONG_PTR, IUnknown* hostObject, ULONG flags, ICustomDocument2** document,
                                LONG_PTR) override
    {
        if (document == nullptr)
            return E_POINTER;
        *document = static_cast<ICustomDocument2*>(new T(hostObject, this, flags));
        return S_OK;
    }

    STDMETHODIMP RegisterCommands(IHFWCommandHandler* handler, IUnknown* classObject) override
    {
        const GUID* documentGuid = nullptr;
        GetDocumentGUID(&documentGuid);
        IUnknown* owner = nullptr;
        if (IViewService* views = GetViewService())
            views->GetCommandOwner(*documentGuid, handler, classObject, &owner);
        SetCommandOwner(owner);
        T::RegisterCommands(CommandOwner(), *this);
        return S_OK;
    }
};
