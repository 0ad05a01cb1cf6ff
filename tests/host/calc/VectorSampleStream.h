// A sample stream over samples in memory for tests and benchmarks: a block reader whose block may still
// grow (Grow, Complete), optionally without the 64-bit seek interface, and able to fail its reads.
#pragma once

#include "core/SimpleUnknownImp.h"
#include "host/calc/HostCalculation.h"
#include "platform/hostsdk/SampleStream.h"

#include <algorithm>
#include <cstring>
#include <span>

// Serves samples from memory the caller owns, which must outlive the stream, through the COM
// sample stream interfaces. Reads, skips and seeks share one position and stop at the end of the
// visible samples; a call that gets less than it asked for answers S_FALSE. An open block starts
// with nothing visible, and the test lets it grow and then completes it, as a block being recorded
// would.
class VectorSampleStream final : public SimpleUnknownImp2<ISampleStream, ISampleSeek64, 1> {
public:
    // visible: samples present so far; complete: whether the block is closed.
    explicit VectorSampleStream(std::span<const float> samples, bool complete = true, bool seekable = true)
        : samples_(samples), visible_(complete ? samples.size() : 0), complete_(complete), seekable_(seekable)
    {
    }

    // Stops at the span's end: with 10 samples, 8 of them visible, Grow(5) leaves 10 visible. The
    // block stays open even then, until Complete.
    void Grow(std::size_t count) { visible_ = std::min(visible_ + count, samples_.size()); }
    void Complete()
    {
        visible_ = samples_.size();
        complete_ = true;
    }
    // Reads at or past position fail with code.
    void FailFrom(std::size_t position, HRESULT code)
    {
        failFrom_ = position;
        failCode_ = code;
    }
    void SetPosition(std::size_t position) { position_ = position; }
    // The pointer carries no reference of its own.
    IUnknown* Unknown() { return static_cast<ISampleStream*>(this); }
    // Release returns the count after taking back the reference just added, so the count is read
    // without being changed.
    ULONG References()
    {
        AddRef();
        return Release();
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_ISampleSeek64 && !seekable_) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        return SimpleUnknownImp2<ISampleStream, ISampleSeek64, 1>::QueryInterface(iid, out);
    }

    STDMETHODIMP Skip(LONG count, LONG* skipped) override
    {
        // Added in 64 bits so that a large count cannot overflow. From position 8 with 10 visible,
        // a count of 5 skips 2 and gives S_FALSE; a negative count moves back, at most to 0.
        const auto target = std::clamp<std::int64_t>(std::int64_t(position_) + count, 0, std::int64_t(visible_));
        *skipped = static_cast<LONG>(target - std::int64_t(position_));
        position_ = std::size_t(target);
        return *skipped == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP GetPosition(LONG* position) override
    {
        *position = static_cast<LONG>(position_);
        return S_OK;
    }
    STDMETHODIMP IsComplete(VARIANT_BOOL* complete) override
    {
        *complete = complete_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    STDMETHODIMP Read(LONG count, float* buffer, LONG* read) override
    {
        *read = 0;
        const std::size_t n = std::min<std::size_t>(std::size_t(count), visible_ - position_);
        // Fails the whole read if it would touch failFrom_: with failFrom_ 100 and position 96, 4
        // samples are read, but 5 fail with nothing copied and the position kept.
        if (position_ + n > failFrom_)
            return failCode_;
        std::memcpy(buffer, samples_.data() + position_, n * sizeof(float));
        position_ += n;
        *read = static_cast<LONG>(n);
        return n == std::size_t(count) ? S_OK : S_FALSE;
    }
    STDMETHODIMP Clone(ISampleStream** stream) override
    {
        *stream = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP Seek(LONGLONG position) override
    {
        if (position < 0)
            return E_INVALIDARG;
        position_ = std::min<std::size_t>(std::size_t(position), visible_);
        return position_ == std::size_t(position) ? S_OK : S_FALSE;
    }
// Fills the interface's reserved slots, without which the class would stay abstract.
#define VSS_PLACEHOLDER(n) \
    STDMETHODIMP Reserved##n() override { return E_NOTIMPL; }
    VSS_PLACEHOLDER(3)
    VSS_PLACEHOLDER(4)
    VSS_PLACEHOLDER(5)
    VSS_PLACEHOLDER(6)
    VSS_PLACEHOLDER(7)
    VSS_PLACEHOLDER(8)
    VSS_PLACEHOLDER(9)
    VSS_PLACEHOLDER(10)
    VSS_PLACEHOLDER(11)
    VSS_PLACEHOLDER(12)
    VSS_PLACEHOLDER(13)
    VSS_PLACEHOLDER(14)
    VSS_PLACEHOLDER(15)
    VSS_PLACEHOLDER(16)
    VSS_PLACEHOLDER(17)
#undef VSS_PLACEHOLDER

private:
    std::span<const float> samples_;
    std::size_t visible_;
    std::size_t position_ = 0;
    // At this value no read fails until FailFrom is called.
    std::size_t failFrom_ = SIZE_MAX;
    HRESULT failCode_ = S_OK;
    bool complete_;
    bool seekable_;
};
