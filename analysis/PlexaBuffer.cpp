/*
 * Turns a position within a block into a host address, opens a stream reader there and copies what
 * it delivers into the caller's vector, whose size never changes. Zeros go in front for a negative
 * start and behind for whatever did not arrive, so a failure at any step shows up as silence, not
 * as an error.
 */
#include "analysis/PlexaBuffer.h"

#include <algorithm>
#include <limits>
#include <utility>

PlexaBuffer::PlexaBuffer(IPlexaDataDocument* document, int32_t channel) noexcept
    : document_(document), channel_(channel)
{
}

void PlexaBuffer::Read(int32_t start, int32_t block, std::vector<float>& samples)
{
    const size_t size = samples.size();
    size_t lead = 0;
    if (start < 0) {
        // Widened to 64 bits first, because negating the smallest int32_t would overflow. With
        // start -3 and ten samples, three zeros come first and seven samples are read from
        // position 0.
        lead = static_cast<size_t>(-static_cast<int64_t>(start));
        start = 0;
    }
    if (lead >= size) {
        // Nothing of the span lies in the block.
        std::fill(samples.begin(), samples.end(), 0.0f);
        return;
    }
    std::fill_n(samples.begin(), lead, 0.0f);

    size_t delivered = lead;
    ULONGLONG address = 0;
    if (document_ != nullptr && SUCCEEDED(document_->ResolvePosition(start, block, &address))) {
        const ULONG low = static_cast<ULONG>(address & 0xFFFFFFFFu);
        const ULONG high = static_cast<ULONG>(address >> 32);
        if (SUCCEEDED(document_->OpenReader(format_, low, high, PlexaData::NoLengthLimit,
                                            PlexaData::DefaultReadOptions, channel_, 0, &reader_)) &&
            reader_ != nullptr) {
            // A vector longer than one read can ask for is read in pieces.
            while (delivered < size) {
                const LONG want = static_cast<LONG>(
                    std::min<size_t>(size - delivered, std::numeric_limits<LONG>::max()));
                LONG read = 0;
                const HRESULT hr = reader_->Read(want, samples.data() + delivered, &read);
                // The clamp keeps delivered within size whatever count comes back, which the final
                // fill relies on.
                delivered += static_cast<size_t>(std::clamp<LONG>(read, 0, want));
                if (hr != S_OK || read < want)
                    break;
            }
        }
        if (reader_ != nullptr)
            std::exchange(reader_, nullptr)->Release();
    }
    std::fill(samples.begin() + static_cast<std::ptrdiff_t>(delivered), samples.end(), 0.0f);
}
