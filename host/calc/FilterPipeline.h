// A channel filter read through a queue that a worker thread keeps filled: the worker computes the output
// in pieces ahead of the reader, at most a bounded number of pieces ahead, so the filter's arithmetic (and
// the reading of its inputs) runs beside whatever the reader does with the samples.
//
// The output is the filter's own, sample for sample: the stages give the same output however it is read.
// Moving back drops the queue, stops the worker and moves the filter as it moves without one (start again
// from the block start, compute up to the position), then starts the worker again from there; moving forward
// reads through the queue. A failure of the filter reaches the reader after the samples computed before it,
// as without a worker; from then on the filter is read on the reader's thread (it recovers as usual) and
// the worker starts again after a read that ran to its full count.
//
// Run ahead only with inputs that may be read on another thread and that never grow (the worker stops at the
// first short piece and does not wait for more). The object itself belongs to one thread, the reader's.
#pragma once

#include "host/calc/ChannelFilter.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace hostcalc {

class FilterPipeline {
public:
    // Samples a worker computes at a time, and pieces it keeps ready at most. A worker that found the queue
    // full waits until the reader has taken a quarter of it: it is woken once for many pieces, and early
    // enough that the reader rarely waits while the worker is scheduled again.
    static constexpr std::size_t PieceSize = 4096;
    static constexpr std::size_t Depth = 128;
    static constexpr std::size_t RefillAt = Depth * 3 / 4; // pieces queued at most when it resumes

    // ahead: run the filter on a worker thread; false reads it on the caller's thread.
    FilterPipeline(std::unique_ptr<ChannelFilter> filter, bool ahead);
    FilterPipeline(const FilterPipeline&) = delete;
    FilterPipeline& operator=(const FilterPipeline&) = delete;
    ~FilterPipeline();

    // As ChannelFilter's.
    std::size_t Read(float* out, std::size_t count);
    std::int64_t Seek(std::int64_t position);
    std::int64_t Position() const noexcept { return position_; }
    bool RunsAhead() const noexcept { return ahead_; }

private:
    struct Piece {
        std::unique_ptr<float[]> samples; // PieceSize, not cleared: the filter writes what it gives
        std::size_t count = 0;
        std::exception_ptr error; // the filter failed after the samples
    };

    void Start();
    void Stop();
    void Run();

    std::unique_ptr<ChannelFilter> filter_; // the worker's while it runs
    bool ahead_;
    std::int64_t position_ = 0; // samples delivered
    std::vector<float> scratch_;

    std::mutex mutex_;
    std::condition_variable changed_;
    Piece current_;           // the piece being delivered, taken from the queue (the reader's)
    std::size_t taken_ = 0;   // samples of current_ delivered
    std::deque<Piece> queue_; // guarded by mutex_, as are the two below
    bool running_ = false;    // the worker may still add pieces
    bool stop_ = false;
    std::thread worker_;
};

} // namespace hostcalc
