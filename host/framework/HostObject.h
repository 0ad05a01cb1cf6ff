// The IUnknown part of the host's own COM objects.
//
// HostObject<I...> implements the interfaces I... with one reference count; the derived class names the
// interface pointer for each id in Find. The count starts at 0: the creator takes the first reference.
// When the count returns to 0, OnFinalRelease runs; by default it deletes the object.
#pragma once

#include "platform/com/Unknown.h"

#include <atomic>

template <class... Interfaces>
class HostObject : public Interfaces... {
public:
    HostObject() = default;
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = Find(iid);
        if (*out == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++count_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        const ULONG n = --count_;
        if (n == 0)
            OnFinalRelease();
        return n;
    }

    ULONG RefCount() const noexcept { return count_; }

protected:
    virtual ~HostObject() = default;

    // The interface pointer answering iid (IID_IUnknown included), or null.
    virtual void* Find(REFIID iid) = 0;
    virtual void OnFinalRelease() { delete this; }

private:
    std::atomic<ULONG> count_{0};
};
