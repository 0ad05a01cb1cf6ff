// A sample source over a host sample stream: reads in the stream's own chunks, asks it whether its end is
// final, and rewinds it through its 64-bit seek interface when it has one, else by skipping back.
#pragma once

#include "core/COMPtr.h"
#include "host/calc/CalcError.h"
#include "host/calc/SampleSource.h"
#include "platform/hostsdk/SampleStream.h"

namespace hostcalc {

// The failure of input `index` (1 for Ch1) to read, with the reader's code.
CalcError InputReadError(int index, HRESULT hr);

class StreamSource final : public SampleSource {
public:
    // stream must not be null; index is the input's number in messages (1 for Ch1).
    StreamSource(ISampleStream* stream, int index);

    std::size_t Read(float* out, std::size_t count) override;
    // A stream that cannot tell is taken as closed at its end (offline reading).
    bool IsComplete() override;
    void Rewind() override;

    ISampleStream* Stream() const noexcept { return stream_.Get(); }

private:
    KVT::COMPtr<ISampleStream> stream_;
    KVT::COMPtr<ISampleSeek64> seek_;
    int index_;
};

} // namespace hostcalc
