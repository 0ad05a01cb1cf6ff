// The smart pointer for interface pointers and the interface-query helpers built on it.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/com/Persist.h"
#include "platform/hostsdk/Guids.h"

#include <cstddef>
#include <utility>

namespace KVT {

// The reference-count policy of COMPtr: IUnknown's AddRef and Release; null pointers are skipped.
struct COMRefCount {
    template <class I>
    static void AddRef(I* p) noexcept
    {
        if (p != nullptr)
            p->AddRef();
    }
    template <class I>
    static void Release(I* p) noexcept
    {
        if (p != nullptr)
            p->Release();
    }
};

// One interface pointer, null or holding one reference. Copying adds a reference; assigning takes the new
// reference before releasing the old one (so self-assignment is safe); destruction releases.
template <class I, class RefCount = COMRefCount>
class COMPtr {
public:
    using Interface = I;

    COMPtr() noexcept = default;
    COMPtr(std::nullptr_t) noexcept {}
    // Takes a reference of its own on p.
    explicit COMPtr(I* p) noexcept : p_(p) { RefCount::AddRef(p_); }
    COMPtr(const COMPtr& other) noexcept : p_(other.p_) { RefCount::AddRef(p_); }
    COMPtr(COMPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ~COMPtr() { RefCount::Release(p_); }

    COMPtr& operator=(const COMPtr& other) noexcept
    {
        Assign(other.p_);
        return *this;
    }
    COMPtr& operator=(COMPtr&& other) noexcept
    {
        if (this != &other)
            RefCount::Release(std::exchange(p_, std::exchange(other.p_, nullptr)));
        return *this;
    }
    COMPtr& operator=(I* p) noexcept
    {
        Assign(p);
        return *this;
    }
    COMPtr& operator=(std::nullptr_t) noexcept
    {
        Reset();
        return *this;
    }

    // Holds p with a reference of its own; the old pointer is released afterwards.
    void Assign(I* p) noexcept
    {
        RefCount::AddRef(p);
        RefCount::Release(std::exchange(p_, p));
    }
    // Holds p, taking over the reference the caller owns; the old pointer is released afterwards.
    void Attach(I* p) noexcept { RefCount::Release(std::exchange(p_, p)); }
    // Gives the held reference to the caller and holds null.
    [[nodiscard]] I* Detach() noexcept { return std::exchange(p_, nullptr); }
    void Reset() noexcept { RefCount::Release(std::exchange(p_, nullptr)); }

    // Releases the held pointer and returns the address of the (now null) field, for an out-parameter.
    I** ReleaseAndGetAddressOf() noexcept
    {
        Reset();
        return &p_;
    }

    I* Get() const noexcept { return p_; }
    I* operator->() const noexcept { return p_; }
    I& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    friend bool operator==(const COMPtr& a, const COMPtr& b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const COMPtr& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
    I* p_ = nullptr;
};

// Asks object for interface iid: the answer with its reference, or null when object is null or refuses.
template <class I>
COMPtr<I> QueryAs(IUnknown* object, REFIID iid)
{
    COMPtr<I> found;
    void* out = nullptr;
    if (object != nullptr && SUCCEEDED(object->QueryInterface(iid, &out)) && out != nullptr)
        found.Attach(static_cast<I*>(out));
    return found;
}

} // namespace KVT

// Asks source for IPersistStreamInit; the answer (null when source is null or refuses) replaces target's
// pointer, and the previous pointer is released afterwards.
inline void QueryPersistStreamInit(IUnknown* source, KVT::COMPtr<IPersistStreamInit>& target)
{
    void* found = nullptr;
    if (source == nullptr || FAILED(source->QueryInterface(IID_IPersistStreamInit, &found)))
        found = nullptr;
    target.Attach(static_cast<IPersistStreamInit*>(found));
}

// Asks source for the host document interface (IID_IHostDocument) and releases the answer at once: *out is
// a borrowed pointer, valid only while the source object lives; null when source is null or refuses.
template <class T>
void QueryInterfaceAssign(IUnknown* source, T** out)
{
    void* found = nullptr;
    if (source == nullptr || FAILED(source->QueryInterface(IID_IHostDocument, &found)))
        found = nullptr;
    *out = static_cast<T*>(found);
    if (*out != nullptr)
        (*out)->Release();
}
