// Stand-ins for framework services that count how often they are asked for, filed in the framework's class
// registry by the tests, and the host objects they hand out.
#pragma once

#include "core/String.h"
#include "tests/common/FakeClassObject.h"
#include "platform/hostsdk/HostSdk.h"

#include <string>
#include <utility>

#define FAKE_NOT_USED(slot) \
    STDMETHODIMP slot() override { return E_NOTIMPL; }

// A reference-counted object of the host for interface I. Deletes itself at count 0 and tells `released`.
template <class I>
class FakeHostObject : public I {
public:
    explicit FakeHostObject(const IID& iid, bool* released = nullptr) : iid_(iid), released_(released) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (iid != IID_IUnknown && iid != iid_) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<I*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        const ULONG n = --references_;
        if (n == 0) {
            if (released_ != nullptr)
                *released_ = true;
            delete this;
        }
        return n;
    }

protected:
    virtual ~FakeHostObject() = default;

private:
    IID iid_;
    bool* released_;
    ULONG references_ = 1;
};

class FakePropertyKey final : public FakeHostObject<IUnknown> {
public:
    explicit FakePropertyKey(bool* released, HostId id = 0) : FakeHostObject(IID_IUnknown, released), propertyId(id) {}
    // The property the key was made for.
    const HostId propertyId;
};

class FakeProgressIndicator final : public FakeHostObject<IProgressIndicator> {
public:
    explicit FakeProgressIndicator(bool* released) : FakeHostObject(IID_IProgressIndicator, released) {}
    STDMETHODIMP SetPercent(LONG) override { return S_OK; }
    STDMETHODIMP SetText(KVT::IKVTString*) override { return S_OK; }
};

// A framework service: filed under its service id as a class object, it answers its interface id and
// counts the requests for it. It lives as long as the registry keeps it.
template <class I>
class FakeService : public I, public FakeClassObject {
public:
    FakeService(HostId serviceId, const IID& iid) : FakeClassObject(serviceId), iid_(iid) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (iid == iid_) {
            ++requests_;
            *out = static_cast<I*>(this);
        } else if (iid == IID_IUnknown || iid == IID_IHFWClassObject) {
            *out = static_cast<IHFWClassObject*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        const ULONG n = --references_;
        if (n == 0)
            delete this;
        return n;
    }

    I* Interface() noexcept { return this; }
    // Requests for the service's interface id.
    ULONG Requests() const noexcept { return requests_; }
    ULONG References() const noexcept { return references_; }

protected:
    virtual ~FakeService() = default;

private:
    IID iid_;
    ULONG requests_ = 0;
    ULONG references_ = 0;
};

// Hands each request on to the host's own creator (the one it replaces in the registry), so that the
// messages are the host's; keeps a reference to the last message made.
class FakeMessageCreator final : public FakeService<IMessageCreator> {
public:
    // Takes over the caller's reference to real (null: every request answers E_NOTIMPL).
    explicit FakeMessageCreator(IMessageCreator* real = nullptr)
        : FakeService(HostServiceId::MessageCreator, IID_IMessageCreator), real_(real)
    {
    }
    FAKE_NOT_USED(Reserved3) FAKE_NOT_USED(Reserved4) FAKE_NOT_USED(Reserved5)
    FAKE_NOT_USED(Reserved6) FAKE_NOT_USED(Reserved7) FAKE_NOT_USED(Reserved8)
    STDMETHODIMP CreateMessage(HostId id, ULONG flags, HostId parameterId, LONG hasParameter, LONG reserved,
                               const HFWParameterBlock* params, IMessage** message) override
    {
        ++created;
        if (real_ == nullptr)
            return *message = nullptr, E_NOTIMPL;
        const HRESULT hr = real_->CreateMessage(id, flags, parameterId, hasParameter, reserved, params, message);
        if (SUCCEEDED(hr) && *message != nullptr) {
            DropLastMessage();
            lastMessage_ = *message;
            lastMessage_->AddRef();
        }
        return hr;
    }
    // The creator's reference to the last message, handed to the caller (null when none).
    IMessage* TakeLastMessage() noexcept { return std::exchange(lastMessage_, nullptr); }

    ULONG created = 0;

private:
    ~FakeMessageCreator() override
    {
        DropLastMessage();
        if (real_ != nullptr)
            real_->Release();
    }
    void DropLastMessage()
    {
        if (lastMessage_ != nullptr)
            std::exchange(lastMessage_, nullptr)->Release();
    }

    IMessageCreator* real_;
    IMessage* lastMessage_ = nullptr;
};

class FakePropertyKeyFactory final : public FakeService<IPropertyKeyFactory> {
public:
    FakePropertyKeyFactory() : FakeService(HostServiceId::PropertyKeyFactory, IID_IPropertyKeyFactory) {}
    FAKE_NOT_USED(Reserved3) FAKE_NOT_USED(Reserved4) FAKE_NOT_USED(Reserved5) FAKE_NOT_USED(Reserved6)
    FAKE_NOT_USED(Reserved7) FAKE_NOT_USED(Reserved8) FAKE_NOT_USED(Reserved9)
    // Property ids below 0x80000000 have no key.
    STDMETHODIMP CreateKey(HostId propertyId, LONG reserved, IUnknown** key) override
    {
        lastPropertyId = propertyId;
        lastReserved = reserved;
        if (propertyId < 0x80000000u) {
            *key = nullptr;
            return E_INVALIDARG;
        }
        *key = new FakePropertyKey(&keyReleased, propertyId);
        return S_OK;
    }

    HostId lastPropertyId = 0;
    LONG lastReserved = -1;
    bool keyReleased = false;
};

class FakeCommandItemFactory final : public FakeService<ICommandItemFactory> {
public:
    FakeCommandItemFactory() : FakeService(HostServiceId::CommandItemFactory, IID_ICommandItemFactory) {}
    FAKE_NOT_USED(Reserved3) FAKE_NOT_USED(Reserved4) FAKE_NOT_USED(Reserved5) FAKE_NOT_USED(Reserved6)
    STDMETHODIMP CreateCommand(LONG_PTR, KVT::IKVTString*, KVT::IKVTString*, LONG_PTR, LONG_PTR, LONG_PTR,
                               KVT::IKVTString*, LONG_PTR, LONG_PTR, ULONG, LONG_PTR, LONG_PTR, LONG,
                               IHFWCommand**) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP CreateCommandItem(LONG, HINSTANCE, UINT, KVT::IKVTString*, UINT, KVT::IKVTString*,
                                   KVT::IKVTString*, ULONG, LONG_PTR, LONG_PTR, IHFWCommand**) override
    {
        return E_NOTIMPL;
    }
};

class FakeViewService final : public FakeService<IViewService> {
public:
    FakeViewService() : FakeService(HostServiceId::View, IID_IViewService) {}
    FAKE_NOT_USED(Reserved3) FAKE_NOT_USED(Reserved4) FAKE_NOT_USED(Reserved5) FAKE_NOT_USED(Reserved6)
    STDMETHODIMP GetCommandOwner(REFGUID, IHFWCommandHandler*, IUnknown*, IUnknown**) override { return E_NOTIMPL; }
};

class FakeCopyHostService final : public FakeService<ICopyHostService> {
public:
    FakeCopyHostService() : FakeService(HostServiceId::CopyHost, IID_ICopyHostService) {}
    FAKE_NOT_USED(Reserved3) FAKE_NOT_USED(Reserved4) FAKE_NOT_USED(Reserved5) FAKE_NOT_USED(Reserved6)
    FAKE_NOT_USED(Reserved7)
    STDMETHODIMP BeforeCopy(LONG value) override
    {
        ++copies;
        lastValue = value;
        return S_OK;
    }

    ULONG copies = 0;
    LONG lastValue = -1;
};

// Filed under the progress service id of the run (class set + 16).
class FakeProgressService final : public FakeService<IProgressService> {
public:
    explicit FakeProgressService(HostId serviceId) : FakeService(serviceId, IID_IProgressService) {}
    FAKE_NOT_USED(Reserved3) FAKE_NOT_USED(Reserved4) FAKE_NOT_USED(Reserved5) FAKE_NOT_USED(Reserved6)
    // An empty title makes no indicator.
    STDMETHODIMP CreateIndicator(LONG value1, KVT::IKVTString* title, KVT::IKVTString* text, LONG value2,
                                 IProgressIndicator** indicator) override
    {
        lastValue1 = value1;
        lastValue2 = value2;
        lastTitle = title != nullptr ? title->GetWide() : L"<null>";
        lastText = text != nullptr ? text->GetWide() : L"<null>";
        if (lastTitle.empty()) {
            *indicator = nullptr;
            return E_FAIL;
        }
        *indicator = new FakeProgressIndicator(&indicatorReleased);
        return S_OK;
    }

    LONG lastValue1 = 0;
    LONG lastValue2 = 0;
    std::wstring lastTitle;
    std::wstring lastText;
    bool indicatorReleased = false;
};

#undef FAKE_NOT_USED
