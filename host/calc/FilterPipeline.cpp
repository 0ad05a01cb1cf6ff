/*
 * Hands one filter back and forth between a worker thread and the reader, so that only one of them
 * uses it at a time. The worker pushes finished pieces into a queue under the mutex, and the
 * reader takes them out and copies from its own piece without the lock. Once the worker has
 * stopped and the queue is empty, the reader joins the thread and calls the filter itself. A
 * backward move must stop the worker first, because the filter stands ahead of the delivered
 * position.
 */
#include "host/calc/FilterPipeline.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

namespace hostcalc {

FilterPipeline::FilterPipeline(std::unique_ptr<ChannelFilter> filter, bool ahead)
    : filter_(std::move(filter)), ahead_(ahead)
{
    if (ahead_)
        Start();
}

FilterPipeline::~FilterPipeline() { Stop(); }

void FilterPipeline::Start()
{
    {
        // The flags are set before the thread exists: set afterwards, they could overwrite the
        // false of a worker that had already finished, and the reader would wait forever. The
        // previous thread must be joined by now, since assigning to a joinable std::thread
        // terminates the program.
        std::lock_guard lock(mutex_);
        stop_ = false;
        running_ = true;
    }
    try {
        worker_ = std::thread(&FilterPipeline::Run, this);
    } catch (const std::system_error&) {
        std::lock_guard lock(mutex_);
        running_ = false; // no thread: the reader computes on its own
    }
}

void FilterPipeline::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    // The worker looks at stop_ only between pieces, so this may wait until one whole piece is
    // computed.
    if (worker_.joinable())
        worker_.join();
    std::lock_guard lock(mutex_);
    queue_.clear();
    current_ = Piece{};
    taken_ = 0;
    running_ = false;
    stop_ = false;
}

void FilterPipeline::Run()
{
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // With 128 pieces queued the worker sleeps until 96 are left, then computes 32 pieces
            // (131072 samples) before it can sleep again.
            if (queue_.size() >= Depth)
                changed_.wait(lock, [this] { return stop_ || queue_.size() <= RefillAt; });
            if (stop_) {
                running_ = false;
                return;
            }
        }
        Piece piece;
        std::size_t n = 0;
        try {
            piece.samples = std::make_unique_for_overwrite<float[]>(PieceSize);
            n = filter_->Read(piece.samples.get(), PieceSize);
        } catch (...) {
            piece.error = std::current_exception();
        }
        piece.count = n;
        const bool last = piece.error != nullptr || n < PieceSize;
        {
            // The last piece and the end of running_ are published under one lock, so a reader
            // that sees running_ false also finds every piece in the queue.
            std::lock_guard lock(mutex_);
            // An output of exactly 8192 samples gives two full pieces and then an empty one, which
            // is not queued.
            if (n > 0 || piece.error)
                queue_.push_back(std::move(piece));
            if (last)
                running_ = false;
        }
        changed_.notify_all();
        if (last)
            return;
    }
}

std::size_t FilterPipeline::Read(float* out, std::size_t count)
{
    if (!ahead_) {
        const std::size_t n = filter_->Read(out, count);
        position_ += static_cast<std::int64_t>(n);
        return n;
    }
    std::size_t total = 0;
    while (total < count) {
        // The piece being read is the reader's own: small reads take from it without the lock.
        if (taken_ < current_.count) {
            const std::size_t k = std::min(count - total, current_.count - taken_);
            std::memcpy(out + total, current_.samples.get() + taken_, k * sizeof(float));
            taken_ += k;
            total += k;
            continue;
        }
        if (current_.error) {
            if (total > 0)
                break; // the next read reports it
            // Emptying the piece makes the failure reported once; the next read goes on to the
            // queue or the filter.
            const std::exception_ptr error = std::exchange(current_, Piece{}).error;
            taken_ = 0;
            std::rethrow_exception(error);
        }
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !queue_.empty() || !running_; });
        if (!queue_.empty()) {
            current_ = std::move(queue_.front());
            queue_.pop_front();
            taken_ = 0;
            const bool refill = queue_.size() <= RefillAt;
            lock.unlock();
            if (refill)
                changed_.notify_all();
            continue;
        }
        // The worker has stopped and everything it computed is delivered: the filter is the reader's.
        lock.unlock();
        // running_ turns false shortly before the thread ends; the join makes sure it is gone
        // before the filter is used here and before Start assigns a new thread.
        if (worker_.joinable())
            worker_.join();
        const std::size_t want = count - total;
        std::size_t n = 0;
        try {
            n = filter_->Read(out + total, want);
        } catch (...) {
            if (total == 0)
                throw;
            break; // what was delivered stays delivered; the next read reports the failure
        }
        total += n;
        if (n == want)
            Start();
        break;
    }
    position_ += static_cast<std::int64_t>(total);
    return total;
}

std::int64_t FilterPipeline::Seek(std::int64_t position)
{
    if (!ahead_) {
        position_ = filter_->Seek(position);
        return position_;
    }
    if (position >= position_) {
        if (scratch_.empty())
            scratch_.resize(PieceSize);
        // Going from 1000 to 10000 reads and discards 4096, 4096 and 808 samples. A short read
        // means the output ended, and position_ then tells how far it came.
        while (position_ < position) {
            const auto want = static_cast<std::size_t>(
                std::min<std::int64_t>(position - position_, static_cast<std::int64_t>(PieceSize)));
            if (Read(scratch_.data(), want) < want)
                break;
        }
        return position_;
    }
    Stop();
    try {
        position_ = filter_->Seek(position);
    } catch (...) {
        position_ = filter_->Position();
        throw; // the next read computes on this thread and recovers
    }
    Start();
    return position_;
}

} // namespace hostcalc
