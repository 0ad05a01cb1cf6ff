// A sample stream over a computed block held in memory: what a computed channel's IOffLineData hands out
// for a block (complete, movable with ISampleSeek64).
#pragma once

#include "core/SimpleUnknownImp.h"
#include "platform/hostsdk/SampleStream.h"

#include <vector>

namespace hostcalc {

class BlockSampleStream final : public SimpleUnknownImp2<ISampleStream, ISampleSeek64, 1> {
public:
    // Starts with one reference for the creator.
    explicit BlockSampleStream(std::vector<float> samples) : samples_(std::move(samples)) {}

    STDMETHODIMP Skip(LONG count, LONG* skipped) override;
    STDMETHODIMP GetPosition(LONG* position) override;
    STDMETHODIMP IsComplete(VARIANT_BOOL* complete) override;
    STDMETHODIMP Read(LONG count, float* buffer, LONG* read) override;
    // E_NOTIMPL: not a block reader of the recording.
    STDMETHODIMP Clone(ISampleStream** stream) override;
    STDMETHODIMP Seek(LONGLONG position) override;

private:
    std::vector<float> samples_;
    std::size_t position_ = 0;
};

} // namespace hostcalc
