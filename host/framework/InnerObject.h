// The IUnknown part of the host's inner objects: the host halves that module objects aggregate.
//
// An inner object is made for an outer (controlling) object. Its interfaces pass QueryInterface, AddRef
// and Release to the outer; only its own IUnknown (NonDelegating) answers for the inner object itself,
// and the outer owns the one reference to that. Without an outer the object stands alone and its
// interfaces count on it directly. The count of the own IUnknown starts at 0.
#pragma once

#include "platform/com/Unknown.h"

template <class... Interfaces>
class InnerObject : public Interfaces... {
public:
    explicit InnerObject(IUnknown* outer) : outer_(outer != nullptr ? outer : &self_) {}
    InnerObject(const InnerObject&) = delete;
    InnerObject& operator=(const InnerObject&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return outer_->QueryInterface(iid, out); }
    STDMETHODIMP_(ULONG) AddRef() override { return outer_->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return outer_->Release(); }

    // The inner object's own IUnknown.
    IUnknown* NonDelegating() noexcept { return &self_; }
    IUnknown* Outer() const noexcept { return outer_; }
    ULONG OwnCount() const noexcept { return self_.count; }
    // A hold on the inner object's own count across its hand-over: dropping the last hold deletes it.
    void HoldOwn() noexcept { self_.AddRef(); }
    void DropOwn() { self_.Release(); }

protected:
    virtual ~InnerObject() = default;

    // The interface pointer answering iid (IID_IUnknown excluded), or null.
    virtual void* Find(REFIID iid) = 0;

private:
    struct Self final : IUnknown {
        explicit Self(InnerObject* owner) : owner(owner) {}
        STDMETHODIMP QueryInterface(REFIID iid, void** out) override
        {
            if (out == nullptr)
                return E_POINTER;
            if (iid == IID_IUnknown) {
                *out = this;
                AddRef();
                return S_OK;
            }
            *out = owner->Find(iid);
            if (*out == nullptr)
                return E_NOINTERFACE;
            static_cast<IUnknown*>(*out)->AddRef();
            return S_OK;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return ++count; }
        STDMETHODIMP_(ULONG) Release() override
        {
            const ULONG n = --count;
            if (n == 0)
                delete owner;
            return n;
        }
        InnerObject* owner;
        ULONG count = 0;
    };

    Self self_{this};
    IUnknown* outer_;
};
