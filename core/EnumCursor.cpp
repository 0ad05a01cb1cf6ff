#include "core/EnumCursor.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace KVT {

ULONG EnumCursorBase::BatchRequest(LONG n) noexcept
{
    return std::min(static_cast<ULONG>(n), BatchSize);
}

void EnumCursorBase::ReleaseBatch() noexcept
{
    for (IUnknown** item = begin_; item != end_; ++item) {
        if (IUnknown* p = std::exchange(*item, nullptr))
            p->Release();
    }
    current_ = begin_ = end_ = batch_;
    fetched_ = 0;
}

bool EnumCursorBase::TakeBatch(HRESULT result, ULONG fetched) noexcept
{
    result_ = result;
    // Only the reported items are ours, and the enumerator can have written nothing beyond the batch: a count
    // above it is cut to it, and slots it reported but left empty are dropped.
    const ULONG reported = FAILED(result) ? 0 : std::min(fetched, BatchSize);
    IUnknown** last = std::remove(batch_, batch_ + reported, nullptr);
    std::fill(last, std::end(batch_), nullptr);
    fetched_ = static_cast<ULONG>(last - batch_);
    total_ += fetched_;
    begin_ = current_ = batch_;
    end_ = batch_ + fetched_;
    return fetched_ != 0;
}

} // namespace KVT
