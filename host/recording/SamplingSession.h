// The host's online-data service at work: plays a recording into a data document as if the host were
// sampling it, and tells every online-data sink registered with the document as it goes.
//
// The target document's recording grows as it plays: each block of the source is appended empty and open,
// announced to the sinks (BlockStarted, the block numbered by the count before it), filled in batches of
// the sinks' update interval (DataAdded after each batch), closed and ended (BlockEnded). Sampling starts
// only when every sink agrees (QueryStartSampling); a refusal is shown to the user with the sink's message.
//
// Every call into a sink is guarded as the host guards calls into a module: an exception from a sink is a
// failed call (E_FAIL), and sampling goes on.
#pragma once

#include "host/recording/DataDocument.h"
#include "host/recording/Recording.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace hostrec {

struct SamplingOptions {
    // Milliseconds of samples per DataAdded; 0 asks the sinks (the smallest interval they ask for, 200 when
    // none answers).
    LONG updateInterval = 0;
    // Deliver each batch only once its samples' time has passed since the block started.
    bool realtime = false;
};

class SamplingSession {
public:
    // Samples source into target (which must outlive the session). std::invalid_argument when the source
    // has a block whose channels differ in number from the target's recording or a sample interval that is
    // not a positive number, or when the target's recording has an open block.
    SamplingSession(DataDocument& target, std::shared_ptr<const Recording> source, SamplingOptions options = {});
    // Ends an open block and stops sampling when it was started.
    ~SamplingSession();
    SamplingSession(const SamplingSession&) = delete;
    SamplingSession& operator=(const SamplingSession&) = delete;

    // Asks every sink whether sampling may start; the first that refuses ends the question, its message
    // is shown in a message box and kept (Refusal), and the answer is false. Otherwise every sink is told
    // that sampling started: true.
    bool Start();
    const std::wstring& Refusal() const noexcept { return refusal_; }

    // Starts, plays every block of the source and stops. False (nothing played) when the start is refused.
    bool Run();

    // Plays the next block of the source whole: BeginBlock, batches until it is full, EndBlock. False when
    // every block has been played.
    bool PlayBlock();
    // Appends the next block of the source, empty and open, and announces it to the sinks. False when
    // every block has been played.
    bool BeginBlock();
    // Appends up to count further samples of every channel to the open block and tells the sinks; the
    // number appended (0 at the block's end or without an open block).
    std::size_t Deliver(std::size_t count);
    // Deliver one update interval's worth of samples; false when the open block was full already.
    bool DeliverBatch();
    // Delivers the batches whose samples' time has passed since the open block began, without waiting, for
    // a caller that runs its own event loop (the desktop's real-time play); the last batch of a block may be
    // short. The number appended per channel.
    std::size_t DeliverDue();
    // Closes the open block and tells the sinks.
    void EndBlock();
    // Hands a sampling status (OnlineData::StatusDisplayPaused, StatusAnalysisStopped) to every sink.
    void SendStatus(HRESULT status);
    // Ends an open block and tells the sinks that sampling stopped.
    void Stop();

    bool Started() const noexcept { return started_; }
    bool BlockOpen() const noexcept { return blockOpen_; }
    // The open block holds every sample of its source block.
    bool BlockComplete() const noexcept { return blockOpen_ && delivered_ >= blockLength_; }
    // Samples per channel that a batch of the open (or next) block holds.
    std::size_t BatchSamples() const noexcept { return batch_; }
    // Blocks of the source played or being played.
    std::size_t BlocksBegun() const noexcept { return nextBlock_; }

private:
    // The update interval: the option, else the sinks' smallest.
    LONG UpdateInterval() const;
    // Whether a sink with channel mask mask is sampled in the source block.
    static bool ChannelInBlock(const Block& block, LONG mask);

    DataDocument& target_;
    std::shared_ptr<const Recording> source_;
    SamplingOptions options_;
    bool started_ = false;
    bool blockOpen_ = false;
    std::size_t nextBlock_ = 0;    // source block to begin next
    std::size_t delivered_ = 0;    // samples per channel of the open block delivered
    std::size_t blockLength_ = 0;  // the open block's longest source channel
    std::size_t batch_ = 0;
    std::chrono::steady_clock::time_point blockClock_;
    std::wstring refusal_;
};

} // namespace hostrec
