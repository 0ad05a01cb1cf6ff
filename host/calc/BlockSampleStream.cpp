/*
 * Serves a vector of samples through one position that Read, Skip and Seek share and keep between
 * 0 and the sample count. Each of them goes as far as it can and answers S_FALSE when that is less
 * than was asked.
 */
#include "host/calc/BlockSampleStream.h"

#include <algorithm>
#include <cstring>

namespace hostcalc {

STDMETHODIMP BlockSampleStream::Skip(LONG count, LONG* skipped)
{
    if (skipped == nullptr)
        return E_POINTER;
    // The sum is made in 64 bits, so a large count cannot overflow. From position 8 of 10,
    // skipping 5 moves 2 and skipping -20 moves -8, both with S_FALSE.
    const auto target = std::clamp<std::int64_t>(static_cast<std::int64_t>(position_) + count, 0,
                                                 static_cast<std::int64_t>(samples_.size()));
    *skipped = static_cast<LONG>(target - static_cast<std::int64_t>(position_));
    position_ = static_cast<std::size_t>(target);
    return *skipped == count ? S_OK : S_FALSE;
}

STDMETHODIMP BlockSampleStream::GetPosition(LONG* position)
{
    if (position == nullptr)
        return E_POINTER;
    *position = static_cast<LONG>(position_);
    return S_OK;
}

STDMETHODIMP BlockSampleStream::IsComplete(VARIANT_BOOL* complete)
{
    if (complete == nullptr)
        return E_POINTER;
    *complete = VARIANT_TRUE;
    return S_OK;
}

STDMETHODIMP BlockSampleStream::Read(LONG count, float* buffer, LONG* read)
{
    if (read == nullptr)
        return E_POINTER;
    *read = 0;
    if (count < 0)
        return E_INVALIDARG;
    if (count > 0 && buffer == nullptr)
        return E_POINTER;
    // The subtraction cannot wrap, because the position never passes the size.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), samples_.size() - position_);
    if (n > 0)
        std::memcpy(buffer, samples_.data() + position_, n * sizeof(float));
    position_ += n;
    *read = static_cast<LONG>(n);
    return n == static_cast<std::size_t>(count) ? S_OK : S_FALSE;
}

STDMETHODIMP BlockSampleStream::Clone(ISampleStream** stream)
{
    if (stream != nullptr)
        *stream = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP BlockSampleStream::Seek(LONGLONG position)
{
    if (position < 0)
        return E_INVALIDARG;
    // Seeking past the end stops after the last sample, where Read returns nothing.
    position_ = static_cast<std::size_t>(std::min<LONGLONG>(position, static_cast<LONGLONG>(samples_.size())));
    return position_ == static_cast<std::size_t>(position) ? S_OK : S_FALSE;
}

} // namespace hostcalc
