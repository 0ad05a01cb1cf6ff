// Growable arrays: untyped pointers (CArrayVoidP), interface pointers that each hold one reference
// (IUnknownArray, typed as InterfaceArray), and values (CArrayCtor).
//
// Capacities and counts are 32-bit. Capacity requests below the count are raised to the count, so that no
// entry is ever dropped.
#pragma once

#include "platform/com/Unknown.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

namespace KVT::detail {
// The capacity after growing a full array: twice the old one, at least 8; throws std::length_error past the
// 32-bit range.
int32_t GrowArrayCapacity(int32_t capacity);
} // namespace KVT::detail

// A growable array of untyped pointers. Unused entries of the block are null.
class CArrayVoidP {
public:
    CArrayVoidP() noexcept = default;
    // Frees the block; the entries are the owner's business.
    virtual ~CArrayVoidP();
    CArrayVoidP(const CArrayVoidP&) = delete;
    CArrayVoidP& operator=(const CArrayVoidP&) = delete;

    // Allocates a block of n entries (at least the count), copies the entries in use and frees the old block.
    // The count is unchanged.
    virtual void SetCapacity(int32_t n);

    int32_t GetCount() const noexcept { return count_; }
    int32_t GetCapacity() const noexcept { return capacity_; }
    bool IsEmpty() const noexcept { return count_ == 0; }

    // Entry i, 0 <= i < GetCount().
    void* GetAt(int32_t i) const noexcept { return block_[i]; }
    // The entries in use.
    void* const* begin() const noexcept { return block_.get(); }
    void* const* end() const noexcept { return block_.get() + count_; }

    // Index of the first entry equal to p, or -1.
    int32_t IndexOf(const void* p) const noexcept;

protected:
    // Appends p, growing the block when the block is full.
    void AddPointer(void* p);
    // Removes entry i (0 <= i < count) and moves the later entries down by one.
    void RemovePointerAt(int32_t i) noexcept;
    void** Block() noexcept { return block_.get(); }
    void SetCount(int32_t n) noexcept { count_ = n; }

private:
    int32_t capacity_ = 0;
    std::unique_ptr<void*[]> block_;
    int32_t count_ = 0;
};

// An array of interface pointers, each entry holding one reference. The destructor frees the block without
// releasing the entries: their owner releases them beforehand (ReleaseRange, RemoveAll).
class IUnknownArray : public CArrayVoidP {
public:
    IUnknownArray() noexcept = default;
    ~IUnknownArray() override;

    // Releases every non-null entry from end - 1 down to first and sets it to null; the count is unchanged.
    // The range is clipped to the entries in use.
    virtual void ReleaseRange(int32_t first, int32_t end) noexcept;

    // Appends p with a reference of its own (null is stored as it is).
    void Add(IUnknown* p);
    // When index < count: releases the entry, moves the later entries down by one and decrements the count.
    // Any other index does nothing.
    void RemoveAt(int32_t index) noexcept;
    // Releases every entry (last first) and empties the array; the capacity stays.
    void RemoveAll() noexcept;

    IUnknown* GetAt(int32_t i) const noexcept { return static_cast<IUnknown*>(CArrayVoidP::GetAt(i)); }
    IUnknown* operator[](int32_t i) const noexcept { return GetAt(i); }
};

// The typed form of IUnknownArray for interface I (derived from IUnknown).
template <class I>
class InterfaceArray : public IUnknownArray {
public:
    void Add(I* p) { IUnknownArray::Add(p); }
    I* GetAt(int32_t i) const noexcept { return static_cast<I*>(IUnknownArray::GetAt(i)); }
    I* operator[](int32_t i) const noexcept { return GetAt(i); }
    int32_t IndexOf(I* p) const noexcept { return CArrayVoidP::IndexOf(static_cast<IUnknown*>(p)); }
};

// A growable array of values of T.
template <class T>
class CArrayCtor {
public:
    CArrayCtor() noexcept = default;
    virtual ~CArrayCtor() = default;
    CArrayCtor(const CArrayCtor&) = delete;
    CArrayCtor& operator=(const CArrayCtor&) = delete;

    // Allocates a block of n elements (at least the count), moves the first count elements into it and keeps
    // the count.
    virtual void SetCapacity(int32_t n)
    {
        n = std::max(n, count_);
        auto block = std::make_unique<T[]>(static_cast<size_t>(n));
        std::move(block_.get(), block_.get() + count_, block.get());
        block_ = std::move(block);
        capacity_ = n;
    }

    void Add(T value)
    {
        if (count_ == capacity_)
            SetCapacity(KVT::detail::GrowArrayCapacity(capacity_));
        block_[count_++] = std::move(value);
    }
    // Removes element index when it is below the count; moves the later elements down by one.
    void RemoveAt(int32_t index)
    {
        if (index < 0 || index >= count_)
            return;
        std::move(block_.get() + index + 1, block_.get() + count_, block_.get() + index);
        --count_;
    }
    void RemoveAll() noexcept { count_ = 0; }

    int32_t GetCount() const noexcept { return count_; }
    int32_t GetCapacity() const noexcept { return capacity_; }
    T& operator[](int32_t i) noexcept { return block_[i]; }
    const T& operator[](int32_t i) const noexcept { return block_[i]; }
    T* begin() noexcept { return block_.get(); }
    T* end() noexcept { return block_.get() + count_; }
    const T* begin() const noexcept { return block_.get(); }
    const T* end() const noexcept { return block_.get() + count_; }

private:
    int32_t capacity_ = 0;
    std::unique_ptr<T[]> block_;
    int32_t count_ = 0;
};
