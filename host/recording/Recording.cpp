/*
 * Serves a channel's samples whether they sit in its vector or behind `stored`. Reads choose the
 * source by `stored`, and EditSamples moves a stored channel into memory for good, so changes have
 * to go through it.
 */
#include "host/recording/Recording.h"

#include "host/recording/RecordingError.h"
#include "host/recording/RecordingFile.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <set>
#include <sstream>

namespace hostrec {

std::string BlockTooLongText(std::uint64_t samples, double rate)
{
    std::ostringstream text;
    text << samples << " samples per signal";
    // A zero, negative, infinite or NaN rate leaves the duration out. Ten digits keep 3000000000
    // samples at 500 Hz as "6000000 s", not "6e+06 s".
    if (rate > 0.0 && std::isfinite(rate))
        text << " (" << std::setprecision(10) << static_cast<double>(samples) / rate << " s at " << rate << " Hz)";
    text << " in one block; the analysis takes at most " << kMaxBlockSamples << " samples per block";
    return text.str();
}

bool Channel::ReadSamples(std::size_t first, std::size_t count, float* out) const
{
    if (stored)
        return stored->Read(static_cast<std::int64_t>(first), count, out);
    // Subtracting after the first test cannot wrap, whereas first + count could overflow.
    if (first > samples.size() || count > samples.size() - first)
        return false;
    std::copy_n(samples.data() + first, count, out);
    return true;
}

std::vector<float>& Channel::EditSamples()
{
    if (!stored)
        return samples;
    const auto length = static_cast<std::size_t>(stored->Length());
    CheckSampleMemory(stored->Path(), length, SampleMemoryLimit());
    std::vector<float> copy(length);
    if (!stored->Read(0, length, copy.data()))
        throw RecordingError(stored->Path(), "cannot read the file's samples");
    // Reached only after a complete read, so a failure above leaves the channel unchanged.
    samples = std::move(copy);
    stored.reset();
    return samples;
}

std::uint64_t Recording::StoredBytes() const
{
    std::uint64_t bytes = 0;
    std::set<const SampleCache*> caches;
    for (const Block& block : blocks) {
        for (const Channel& channel : block.channels) {
            bytes += channel.samples.size() * sizeof(float);
            // Channels may share one cache; the set counts its bytes once.
            if (channel.stored && caches.insert(channel.stored->Cache().get()).second)
                bytes += channel.stored->Cache()->Bytes();
        }
    }
    return bytes;
}

} // namespace hostrec
