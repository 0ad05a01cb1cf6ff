// Heap test doubles of COM objects: counted, deleted at the last Release, and able to say whether they
// are still alive after the code under test let them go.
#pragma once

#include "platform/com/Unknown.h"

#include <memory>

template <class I>
class FakeComObject : public I {
public:
    FakeComObject(const IID& iid) : iid_(iid) {}
    FakeComObject(const FakeComObject&) = delete;
    FakeComObject& operator=(const FakeComObject&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_IUnknown || iid == iid_ ? static_cast<I*>(this) : nullptr;
        if (*out == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++count; }
    STDMETHODIMP_(ULONG) Release() override
    {
        const ULONG n = --count;
        if (n == 0)
            delete this;
        return n;
    }

    // True until the object is deleted; keep a copy before handing the last reference away.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    ULONG count = 1; // the creator's reference

protected:
    virtual ~FakeComObject() { *alive = false; }

private:
    IID iid_;
};
