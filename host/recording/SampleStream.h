// The host's block reader: an ISampleStream over one channel of one block of a recording, with the 64-bit
// seek interface.
//
// The reader never copies the channel: it keeps the recording alive through a shared pointer and indexes
// into the block's samples at every call (in memory, or read from the signal file on demand; a read the file
// cannot give fails with kSignalFileChanged and delivers nothing). It keeps a position (a sample index from
// the block start), never a pointer, so a block that grows while the host samples is read up to its current
// end, and samples appended later are delivered by the next Read. An optional length limit fixes the reader's end at
// (opening position + length).
#pragma once

#include "core/SimpleUnknownImp.h"
#include "host/recording/Recording.h"
#include "platform/hostsdk/SampleStream.h"

#include <cstddef>
#include <memory>

namespace hostrec {

// What Read answers when the channel's file changed or went away after the recording was opened
// (SignalFileFailure says which and why): the samples are lost for good, so reading again is of no use. The
// code of a file no longer valid.
inline constexpr HRESULT kSignalFileChanged = HResultValue(0x800703EEu);

class SampleStream final : public SimpleUnknownImp2<ISampleStream, ISampleSeek64> {
public:
    // Opens a reader of channel `channel` of block `block` at `position`. length is the most samples the
    // reader may deliver from there, or -1 for no limit. E_INVALIDARG (and null) for a block or channel
    // that does not exist, a position outside 0 .. the channel's sample count, or a length below -1.
    static HRESULT Open(std::shared_ptr<const Recording> recording, LONG block, LONG channel, LONG position,
                        LONG length, ISampleStream** reader);

    // ISampleStream
    STDMETHODIMP Skip(LONG count, LONG* skipped) override;
    STDMETHODIMP GetPosition(LONG* position) override;
    STDMETHODIMP IsComplete(VARIANT_BOOL* complete) override;
    STDMETHODIMP Read(LONG count, float* buffer, LONG* read) override;
    STDMETHODIMP Clone(ISampleStream** stream) override;

    // ISampleSeek64
    STDMETHODIMP Seek(LONGLONG position) override;

    // The channel's samples made on demand (on file, or computed) when the reader's block is closed and the reader reaches the channel's
    // end: samples that appends and edits never change in place (an edit replaces them with a copy), so
    // another thread may read them while the recording changes. Null otherwise.
    std::shared_ptr<const OnDemandSignal> FixedSamples() const;

private:
    SampleStream(std::shared_ptr<const Recording> recording, std::size_t block, std::size_t channel,
                 std::size_t position, std::size_t limit);

    // The channel as it is now; null when the block or channel is gone.
    const Channel* Samples() const;
    // The index after the last sample the reader can deliver now.
    std::size_t End() const;

    std::shared_ptr<const Recording> recording_;
    std::size_t block_;
    std::size_t channel_;
    std::size_t position_;
    std::size_t limit_; // the end fixed by the length limit; SIZE_MAX for none
};

} // namespace hostrec
