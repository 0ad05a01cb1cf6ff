// A sample source over a channel's samples made on demand (on file, or computed), read directly rather than
// through a block reader: the samples never change in place, so the source may be read on a thread of its
// own while the host's thread works on the recording.
//
// While samples that are costly to make (computed ones) are read, a helper thread makes the two chunks after
// the one being read into the recording's cache, so that making them runs beside the work of the reader.
#pragma once

#include "host/calc/SampleSource.h"
#include "host/recording/StoredSignal.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace hostcalc {

class StoredSource final : public SampleSource {
public:
    // index is the input's number in messages (1 for Ch1).
    StoredSource(std::shared_ptr<const hostrec::OnDemandSignal> samples, int index)
        : samples_(std::move(samples)), index_(index)
    {
    }
    StoredSource(const StoredSource&) = delete;
    StoredSource& operator=(const StoredSource&) = delete;
    ~StoredSource() override;

    // A read the file cannot give throws CalcError, as the block reader's failure does.
    std::size_t Read(float* out, std::size_t count) override;
    bool IsComplete() override { return true; }
    void Rewind() override { position_ = 0; }

private:
    static constexpr std::int64_t Ahead = 2;

    // Asks the helper for the chunks after the one at the position (starting the helper the first time).
    void MakeAhead();
    void Run();

    std::shared_ptr<const hostrec::OnDemandSignal> samples_;
    int index_;
    std::int64_t position_ = 0;

    std::mutex mutex_;
    std::condition_variable wanted_;
    std::int64_t next_ = -1; // the chunk to make, guarded by mutex_ as stop_ is
    bool stop_ = false;
    std::thread helper_;
};

} // namespace hostcalc
