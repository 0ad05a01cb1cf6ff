// The root of the host-framework objects (documents, class objects, printouts, event handlers, renderers).
//
// The count is plain, not interlocked: these objects live on the host's user-interface thread. A class built
// on the root implements AddRef and Release with AddRefCount and ReleaseCount. When the count reaches 0,
// ReleaseCount marks it with DestroyingCount before deleting the object, so that a reference taken and dropped
// while the destructor runs cannot bring the count to 0 a second time.
#pragma once

#include "platform/win32/WinTypes.h"

namespace KVT {

class CComObjectRoot {
public:
    // The count while the object is being destroyed.
    static constexpr ULONG DestroyingCount = 0xC0000001u;

    virtual ~CComObjectRoot();

    CComObjectRoot(const CComObjectRoot&) = delete;
    CComObjectRoot& operator=(const CComObjectRoot&) = delete;

    ULONG GetRefCount() const noexcept { return refCount_; }

protected:
    explicit CComObjectRoot(ULONG initialCount = 0) noexcept : refCount_(initialCount) {}

    // Increments the count; returns the new count.
    ULONG AddRefCount() noexcept { return ++refCount_; }
    // Decrements the count; at 0 marks it DestroyingCount, deletes the object and returns 0.
    ULONG ReleaseCount();
    // Decrements the count; at 0 deletes the object without the mark (the document views' rule).
    ULONG ReleaseCountUnguarded();

private:
    ULONG refCount_;
};

} // namespace KVT
