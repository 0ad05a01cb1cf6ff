// A sample source over a channel's samples made on demand (on file, or computed), read directly rather than
// through a block reader: the samples never change in place, so the source may be read on a thread of its
// own while the host's thread works on the recording.
#pragma once

#include "host/calc/SampleSource.h"
#include "host/recording/StoredSignal.h"

#include <cstdint>
#include <memory>

namespace hostcalc {

class StoredSource final : public SampleSource {
public:
    // index is the input's number in messages (1 for Ch1).
    StoredSource(std::shared_ptr<const hostrec::OnDemandSignal> samples, int index)
        : samples_(std::move(samples)), index_(index)
    {
    }

    // A read the file cannot give throws CalcError, as the block reader's failure does.
    std::size_t Read(float* out, std::size_t count) override;
    bool IsComplete() override { return true; }
    void Rewind() override { position_ = 0; }

private:
    std::shared_ptr<const hostrec::OnDemandSignal> samples_;
    int index_;
    std::int64_t position_ = 0;
};

} // namespace hostcalc
