// A test double of a COM object that lives on the test's stack or in its fixture: QueryInterface answers
// IUnknown and the one interface I, and the reference count is only kept for the test to check, never acted on.
#pragma once

#include "platform/com/Unknown.h"

template <class I>
class StackComObject : public I {
public:
    explicit StackComObject(const IID& iid, ULONG initialCount = 0) : count(initialCount), iid_(iid) {}
    StackComObject(const StackComObject&) = delete;
    StackComObject& operator=(const StackComObject&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_IUnknown || iid == iid_ ? static_cast<I*>(this) : nullptr;
        if (*out == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++count; }
    STDMETHODIMP_(ULONG) Release() override { return --count; }

    ULONG count;

private:
    IID iid_;
};
