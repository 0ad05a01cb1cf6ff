// A client cursor over a host enumerator: an interface whose Next(count, items, fetched) hands out interface
// pointers, each with a reference.
//
// The cursor fetches up to 16 items at a time into its batch and owns them until the next fetch: an item taken
// out of the batch must be AddRef'ed by the taker to outlive the next Fetch. It also owns one reference on the
// enumerator.
//
//     KVT::EnumCursor<IEnumFoo> cursor;
//     host->EnumFoos(cursor.StorePointer());
//     for (bool more = cursor.Start(); more; more = cursor.Advance())
//         Use(cursor.Current());
#pragma once

#include "platform/com/Unknown.h"

#include <type_traits>
#include <utility>

namespace KVT {

namespace detail {

// The item interface of an enumerator, from its Next(ULONG, Item**, ULONG*).
template <class NextFunction>
struct EnumItemOf;
template <class Enum, class Item>
struct EnumItemOf<HRESULT (Enum::*)(ULONG, Item**, ULONG*)> {
    using type = Item;
};

} // namespace detail

// The batch and the counts, independent of the enumerator's type.
class EnumCursorBase {
public:
    static constexpr ULONG BatchSize = 16;

    // Items fetched by the last Next.
    ULONG Fetched() const noexcept { return fetched_; }
    // Items fetched since Start.
    ULONG Total() const noexcept { return total_; }
    // Result of the last Next (S_OK before the first).
    HRESULT Result() const noexcept { return result_; }
    // Whether the cursor stands on an item of the batch.
    bool IsValid() const noexcept { return current_ != end_; }

    EnumCursorBase(const EnumCursorBase&) = delete;
    EnumCursorBase& operator=(const EnumCursorBase&) = delete;

protected:
    EnumCursorBase() noexcept = default;
    ~EnumCursorBase() { ReleaseBatch(); }

    // The count asked of Next for a request of n: min(n, 16) taken as unsigned, so n = -1 asks for 16.
    static ULONG BatchRequest(LONG n) noexcept;

    // Releases the items of the batch and empties it.
    void ReleaseBatch() noexcept;
    void ClearResult() noexcept { result_ = S_OK; }
    // Takes the answer of Next: a failure leaves an empty batch; a fetched count above the batch size is cut
    // to it, and reported slots left null are dropped. Adds to the total and puts the cursor on the first
    // item. Returns whether anything was fetched.
    bool TakeBatch(HRESULT result, ULONG fetched) noexcept;

    IUnknown* CurrentItem() const noexcept { return IsValid() ? *current_ : nullptr; }
    void Step() noexcept { ++current_; }
    void ResetTotal() noexcept { total_ = 0; }

    IUnknown* batch_[BatchSize] = {};

private:
    IUnknown** current_ = batch_;
    IUnknown** begin_ = batch_;
    IUnknown** end_ = batch_;
    ULONG fetched_ = 0;
    ULONG total_ = 0;
    HRESULT result_ = S_OK;
};

template <class Enum, class Item = typename detail::EnumItemOf<decltype(&Enum::Next)>::type>
class EnumCursor : public EnumCursorBase {
    static_assert(std::is_base_of_v<IUnknown, Item>, "enumerated items are interface pointers");

public:
    EnumCursor() noexcept = default;
    ~EnumCursor()
    {
        ReleaseBatch();
        if (enumerator_ != nullptr)
            enumerator_->Release();
    }

    // The address of the enumerator field, for a host call that stores a new enumerator (with its reference).
    // The previous enumerator is released first.
    Enum** StorePointer() noexcept
    {
        if (Enum* previous = std::exchange(enumerator_, nullptr))
            previous->Release();
        return &enumerator_;
    }
    Enum* Enumerator() const noexcept { return enumerator_; }

    // Releases the batch and clears the last result; with an enumerator, sets the total to 0 and fetches the
    // first batch. Returns whether anything was fetched.
    bool Start()
    {
        ReleaseBatch();
        ClearResult();
        if (enumerator_ == nullptr)
            return false;
        ResetTotal();
        return Fetch();
    }

    // Releases the batch and asks Next for min(n, 16) items (n = -1 asks for 16). Returns whether anything was
    // fetched.
    bool Fetch(LONG n = -1)
    {
        ReleaseBatch();
        if (enumerator_ == nullptr)
            return false;
        Item* items[BatchSize] = {};
        ULONG fetched = 0;
        const HRESULT result = enumerator_->Next(BatchRequest(n), items, &fetched);
        for (ULONG i = 0; i < BatchSize; ++i)
            batch_[i] = items[i];
        return TakeBatch(result, fetched);
    }

    // The item the cursor stands on, owned by the batch; null past the batch.
    Item* Current() const noexcept { return static_cast<Item*>(CurrentItem()); }

    // Moves to the next item; at the end of a full batch (Next answered S_OK) fetches the next one. Returns
    // whether the cursor stands on an item.
    bool Advance()
    {
        if (!IsValid())
            return false;
        Step();
        if (IsValid())
            return true;
        return Result() == S_OK && Fetched() != 0 && Fetch();
    }

private:
    Enum* enumerator_ = nullptr;
};

} // namespace KVT
