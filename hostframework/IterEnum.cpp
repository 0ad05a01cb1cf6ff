/*
 * Walks a fixed array of GUID pointers with a cursor that stays between 0 and the count, and holds
 * the array's owner by reference for as long as it lives.
 */
#include "hostframework/IterEnum.h"

#include <algorithm>
#include <new>

namespace KVTCOM {

// The clamp keeps count_ - position_ from wrapping round, which Next and Skip rely on.
IterEnum::IterEnum(const GUID* const* ids, ULONG count, IUnknown* owner, ULONG position)
    : ids_(ids), count_(count), position_(std::min(position, count)), owner_(owner)
{
    if (owner_ != nullptr)
        owner_->AddRef();
}

IterEnum::~IterEnum()
{
    if (owner_ != nullptr)
        owner_->Release();
}

STDMETHODIMP IterEnum::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IEnumInterface) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    *out = static_cast<IEnumInterface*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP IterEnum::Next(ULONG count, const GUID** ids, ULONG* fetched)
{
    if (ids == nullptr || (count != 1 && fetched == nullptr))
        return E_POINTER;
    // With 5 ids and the cursor at 3, a request for 4 copies 2, moves the cursor to 5 and answers
    // S_FALSE.
    const ULONG n = std::min(count, count_ - position_);
    std::copy_n(ids_ + position_, n, ids);
    position_ += n;
    if (fetched != nullptr)
        *fetched = n;
    return n == count ? S_OK : S_FALSE;
}

STDMETHODIMP IterEnum::Skip(ULONG count)
{
    const ULONG n = std::min(count, count_ - position_);
    position_ += n;
    return n == count ? S_OK : S_FALSE;
}

STDMETHODIMP IterEnum::Reset()
{
    position_ = 0;
    return S_OK;
}

STDMETHODIMP IterEnum::Clone(IEnumInterface** copy)
{
    if (copy == nullptr)
        return E_POINTER;
    // The copy starts at the current cursor, and its constructor takes its own reference to the
    // owner.
    auto* made = new (std::nothrow) IterEnum(ids_, count_, owner_, position_);
    *copy = made;
    if (made == nullptr)
        return E_OUTOFMEMORY;
    made->AddRef();
    return S_OK;
}

} // namespace KVTCOM
