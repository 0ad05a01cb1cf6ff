// IUnknown implementations for the module's own COM objects.
//
// SimpleUnknownImp1/2/4 implement one, two or four interfaces with one interlocked reference count; the
// object deletes itself through its virtual destructor when the count returns to 0. Each interface is a base
// sub-object of its own; the further sub-objects share the first one's IUnknown operations (they are the same
// final overriders). With initial count 0 the creator takes the first reference; with 1 it owns the first
// reference from construction.
//
// NoDeleteUnknownImp1 serves an interface of an object that lives inside another object: AddRef and Release
// answer 1 and never free, the owner ends its life.
//
// The templates find an interface's id through KVT::InterfaceId<I>; declare it next to the interface with
// KVT_INTERFACE_ID(IFoo, IID_IFoo).
#pragma once

#include "platform/com/Unknown.h"
#include "platform/com/Persist.h"
#include "platform/com/Stream.h"

KVT_INTERFACE_ID(IUnknown, IID_IUnknown);
KVT_INTERFACE_ID(IClassFactory, IID_IClassFactory);
KVT_INTERFACE_ID(ISequentialStream, IID_ISequentialStream);
KVT_INTERFACE_ID(IStream, IID_IStream);
KVT_INTERFACE_ID(IPersist, IID_IPersist);
KVT_INTERFACE_ID(IPersistStream, IID_IPersistStream);
KVT_INTERFACE_ID(IPersistStreamInit, IID_IPersistStreamInit);

namespace KVT::detail {

// The common implementation: interfaces First, Rest... in this order, one interlocked count starting at n.
template <LONG n, class First, class... Rest>
class SimpleUnknownImp : public First, public Rest... {
    static_assert(n == 0 || n == 1, "the initial reference count is 0 or 1");

public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        void* found = nullptr;
        if (iid == IID_IUnknown)
            found = static_cast<IUnknown*>(static_cast<First*>(this));
        else if (iid == InterfaceId<First>::value)
            found = static_cast<First*>(this);
        else
            static_cast<void>((FindFurther<Rest>(iid, found) || ...));
        *out = found;
        if (found == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refCount_)); }

    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG count = InterlockedDecrement(&refCount_);
        if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
    }

    virtual ~SimpleUnknownImp() = default;

protected:
    SimpleUnknownImp() noexcept = default;
    // A copy is a new object: it starts with its own initial count.
    SimpleUnknownImp(const SimpleUnknownImp&) noexcept : First(), Rest()... {}
    SimpleUnknownImp& operator=(const SimpleUnknownImp&) noexcept { return *this; }

private:
    template <class I>
    bool FindFurther(REFIID iid, void*& found)
    {
        if (!(iid == InterfaceId<I>::value))
            return false;
        found = static_cast<I*>(this);
        return true;
    }

    LONG refCount_ = n;
};

} // namespace KVT::detail

// One interface; initial count n (0 or 1).
template <class I, LONG n = 0>
using SimpleUnknownImp1 = KVT::detail::SimpleUnknownImp<n, I>;

// Two interfaces, each at its own sub-object, one count.
template <class I1, class I2, LONG n = 0>
using SimpleUnknownImp2 = KVT::detail::SimpleUnknownImp<n, I1, I2>;

// Four interfaces, each at its own sub-object, one count.
template <class I1, class I2, class I3, class I4, LONG n = 0>
using SimpleUnknownImp4 = KVT::detail::SimpleUnknownImp<n, I1, I2, I3, I4>;

// An interface of an object owned by another: no counting, never deletes itself.
template <class I>
class NoDeleteUnknownImp1 : public SimpleUnknownImp1<I, 1> {
public:
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
};
