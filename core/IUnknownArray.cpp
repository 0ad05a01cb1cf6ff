/*
 * Grows and shrinks pointer arrays: CArrayVoidP moves the raw entries and IUnknownArray adds the
 * reference counting. Adding to a full block goes through GrowArrayCapacity and SetCapacity, the
 * steps that can throw. An entry leaves its slot before it is released, because Release can run
 * code that looks at the array again.
 */
#include "core/IUnknownArray.h"

#include <limits>
#include <stdexcept>

namespace KVT::detail {

int32_t GrowArrayCapacity(int32_t capacity)
{
    constexpr int32_t first = 8;
    if (capacity < first)
        return first;
    // Checked before doubling, since signed overflow is undefined; capacities run 0, 8, 16, 32 and
    // so on.
    if (capacity > std::numeric_limits<int32_t>::max() / 2)
        throw std::length_error("array capacity too big");
    return capacity * 2;
}

} // namespace KVT::detail

CArrayVoidP::~CArrayVoidP() = default;

void CArrayVoidP::SetCapacity(int32_t n)
{
    n = std::max(n, count_);
    // make_unique zeroes the block, which keeps unused entries null; if it throws, the array is
    // still unchanged.
    auto block = std::make_unique<void*[]>(static_cast<size_t>(n));
    std::copy(block_.get(), block_.get() + count_, block.get());
    block_ = std::move(block);
    capacity_ = n;
}

int32_t CArrayVoidP::IndexOf(const void* p) const noexcept
{
    const auto found = std::find(begin(), end(), p);
    return found == end() ? -1 : static_cast<int32_t>(found - begin());
}

void CArrayVoidP::AddPointer(void* p)
{
    if (count_ == capacity_)
        SetCapacity(KVT::detail::GrowArrayCapacity(capacity_));
    block_[count_++] = p;
}

void CArrayVoidP::RemovePointerAt(int32_t i) noexcept
{
    std::copy(block_.get() + i + 1, block_.get() + count_, block_.get() + i);
    block_[--count_] = nullptr;
}

IUnknownArray::~IUnknownArray() = default;

void IUnknownArray::ReleaseRange(int32_t first, int32_t end) noexcept
{
    first = std::max(first, 0);
    end = std::min(end, GetCount());
    void** block = Block();
    for (int32_t i = end - 1; i >= first; --i) {
        if (auto* p = static_cast<IUnknown*>(std::exchange(block[i], nullptr)))
            p->Release();
    }
}

void IUnknownArray::Add(IUnknown* p)
{
    // Appended first: if growing throws, no reference has been taken that nobody would release.
    AddPointer(p);
    if (p != nullptr)
        p->AddRef();
}

void IUnknownArray::RemoveAt(int32_t index) noexcept
{
    if (index < 0 || index >= GetCount())
        return;
    auto* p = static_cast<IUnknown*>(Block()[index]);
    RemovePointerAt(index);
    if (p != nullptr)
        p->Release();
}

void IUnknownArray::RemoveAll() noexcept
{
    ReleaseRange(0, GetCount());
    SetCount(0);
}
