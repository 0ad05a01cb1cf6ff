/*
 * Drops references and deletes the object inside the call that reaches 0, so callers must not
 * touch it after a 0.
 */
#include "core/CComObjectRoot.h"

namespace KVT {

CComObjectRoot::~CComObjectRoot() = default;

ULONG CComObjectRoot::ReleaseCount()
{
    const ULONG count = --refCount_;
    if (count != 0)
        return count;
    refCount_ = DestroyingCount;
    delete this;
    return 0;
}

ULONG CComObjectRoot::ReleaseCountUnguarded()
{
    const ULONG count = --refCount_;
    if (count == 0)
        delete this;
    return count;
}

} // namespace KVT
