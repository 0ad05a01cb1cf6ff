/*
 * Takes an edit of a recording through four steps: check the arguments, ask the observers, change
 * the samples, announce the change. The veto comes before the first write, so a refusal needs no
 * undo. No state is kept between calls: the edits work in place on the blocks of the document's
 * recording, and the outcome travels back in an EditResult.
 */
#include "host/recording/DataDocumentEdits.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace hostrec {

namespace {

// Being noreturn, it lets the checks below go straight on to index or return after their if, with
// no else branch.
[[noreturn]] void Bad(const char* edit, const std::string& problem)
{
    throw std::invalid_argument(std::string(edit) + ": " + problem);
}

std::ptrdiff_t Offset(LONG value) { return static_cast<std::ptrdiff_t>(value); }

// Throws unless [position, position + count) lies inside size samples (of what).
void CheckInside(const char* edit, LONG position, LONG count, std::size_t size, const std::string& what)
{
    // The sign tests come first because a negative LONG cast to size_t would turn into a huge
    // value. With 100 samples, position 90 and count 10 pass and count 11 fails; position 100 with
    // count 0 passes as an empty range.
    if (position >= 0 && count >= 0 && static_cast<std::size_t>(position) + static_cast<std::size_t>(count) <= size)
        return;
    // The end is added up in 64 bits, since position + count may overflow a LONG here. It is
    // printed as the exclusive end.
    Bad(edit, "samples " + std::to_string(position) + " to " + std::to_string(static_cast<int64_t>(position) + count) +
                  " are not inside the " + std::to_string(size) + " samples of " + what);
}

} // namespace

bool DataDocumentEdits::Ask(USHORT veto, const std::vector<LONG_PTR>& words, EditResult& result)
{
    RaiseResult answer = document_.RaiseDataEvent(veto, words);
    // E_ABORT alone counts as a refusal; with another result, even a failing one, the edit goes
    // ahead.
    if (answer.hr != E_ABORT)
        return true;
    result.refusal = std::move(answer.refusal);
    return false;
}

// Returns a reference into the recording's own vector, so writes through it change the recording
// although the method is const.
Block& DataDocumentEdits::CheckedBlock(const char* edit, LONG block) const
{
    std::vector<Block>& blocks = document_.GetRecording()->blocks;
    if (block < 0 || static_cast<std::size_t>(block) >= blocks.size())
        Bad(edit, "block " + std::to_string(block) + " is not in the recording (" + std::to_string(blocks.size()) +
                      " blocks)");
    return blocks[static_cast<std::size_t>(block)];
}

// Passing this check does not promise the channel in every block, so the edits that loop over
// blocks test each one again.
void DataDocumentEdits::CheckChannel(const char* edit, LONG channel) const
{
    const std::size_t channels = document_.GetRecording()->ChannelCount();
    if (channel < 0 || static_cast<std::size_t>(channel) >= channels)
        Bad(edit, "channel " + std::to_string(channel) + " is not in the recording (" + std::to_string(channels) +
                      " channels)");
}

Channel& DataDocumentEdits::CheckedChannel(const char* edit, LONG channel, LONG block) const
{
    // The block is checked first, so when both numbers are bad the error names the block.
    std::vector<Channel>& channels = CheckedBlock(edit, block).channels;
    if (channel < 0 || static_cast<std::size_t>(channel) >= channels.size())
        Bad(edit, "channel " + std::to_string(channel) + " is not in block " + std::to_string(block) + " (" +
                      std::to_string(channels.size()) + " channels)");
    return channels[static_cast<std::size_t>(channel)];
}

void DataDocumentEdits::CheckRange(const char* edit, const Channel& channel, LONG position, LONG count) const
{
    CheckInside(edit, position, count, channel.SampleCount(), "the channel");
}

EditResult DataDocumentEdits::CutSamples(LONG position, LONG block, LONG count)
{
    constexpr const char* edit = "cut samples";
    Block& target = CheckedBlock(edit, block);
    // The longest channel sets the limit for the range. A block without channels has length 0 and
    // accepts just position 0 with count 0.
    std::size_t length = 0;
    for (const Channel& channel : target.channels)
        length = std::max(length, channel.SampleCount());
    CheckInside(edit, position, count, length, "block " + std::to_string(block));
    EditResult result;
    // The payload tells observers where the cut starts, not how many samples go.
    if (!Ask(DataCutVeto, {position, block}, result))
        return result;
    for (Channel& channel : target.channels) {
        std::vector<float>& samples = channel.EditSamples();
        // Both ends are clamped to this channel's length. For position 80 and count 30, a channel
        // of 100 samples gives 80 and 100 and loses 20; one of 50 gives 50 and 50, an empty range
        // that erases nothing.
        const std::size_t first = std::min(samples.size(), static_cast<std::size_t>(position));
        const std::size_t last = std::min(samples.size(), static_cast<std::size_t>(position) + count);
        samples.erase(samples.begin() + static_cast<std::ptrdiff_t>(first),
                      samples.begin() + static_cast<std::ptrdiff_t>(last));
    }
    result.done = true;
    // The answer to a change notification is ignored: by now the edit stands.
    document_.RaiseDataEvent(DataRemoved, {position, block});
    return result;
}

EditResult DataDocumentEdits::ChangeSamples(LONG channel, LONG position, LONG block, const std::vector<float>& values)
{
    constexpr const char* edit = "change samples";
    Channel& target = CheckedChannel(edit, channel, block);
    CheckRange(edit, target, position, static_cast<LONG>(values.size()));
    EditResult result;
    if (!Ask(DataEditVeto, {position, block}, result))
        return result;
    // Overwrites in place and never lengthens the channel, which is why the range check above must
    // cover all of values. Empty values change no sample but still raise both notifications.
    std::copy(values.begin(), values.end(), target.EditSamples().begin() + Offset(position));
    result.done = true;
    document_.RaiseDataEvent(DataChanged, {position, block});
    return result;
}

EditResult DataDocumentEdits::TransformSamples(LONG channel, LONG position, LONG block, LONG count,
                                               const Calculation& calculation)
{
    constexpr const char* edit = "transform samples";
    // An empty std::function would otherwise throw std::bad_function_call at the first sample,
    // after the observers had already agreed.
    if (!calculation)
        Bad(edit, "no calculation given");
    Channel& target = CheckedChannel(edit, channel, block);
    CheckRange(edit, target, position, count);
    EditResult result;
    if (!Ask(DataChangeVeto, {position, block}, result))
        return result;
    const auto first = target.EditSamples().begin() + Offset(position);
    // Output goes over the input, which std::transform allows when both start at the same element.
    std::transform(first, first + Offset(count), first, calculation);
    result.done = true;
    document_.RaiseDataEvent(DataModified);
    return result;
}

EditResult DataDocumentEdits::ClearChannel(LONG channel)
{
    CheckChannel("clear channel", channel);
    EditResult result;
    if (!Ask(ChannelClearVeto, {channel}, result))
        return result;
    for (Block& block : document_.GetRecording()->blocks) {
        // Blocks may hold different numbers of channels; one without this channel is passed over,
        // not treated as an error.
        if (static_cast<std::size_t>(channel) >= block.channels.size())
            continue;
        Channel& cleared = block.channels[static_cast<std::size_t>(channel)];
        // Samples may sit in memory or behind stored, so both are emptied. The Channel itself
        // stays in the block, so the numbers of later channels do not shift.
        cleared.samples.clear();
        cleared.stored.reset();
    }
    result.done = true;
    document_.RaiseDataEvent(ChannelCleared, {channel});
    return result;
}

EditResult DataDocumentEdits::ChangeCalculation(LONG channel, const Calculation& calculation)
{
    constexpr const char* edit = "change calculation";
    if (!calculation)
        Bad(edit, "no calculation given");
    CheckChannel(edit, channel);
    EditResult result;
    if (!Ask(CalculationVeto, {channel}, result))
        return result;
    for (Block& block : document_.GetRecording()->blocks) {
        if (static_cast<std::size_t>(channel) >= block.channels.size())
            continue;
        std::vector<float>& samples = block.channels[static_cast<std::size_t>(channel)].EditSamples();
        // Works on the current values, so repeated calls add up: doubling twice gives four times
        // the first values.
        std::transform(samples.begin(), samples.end(), samples.begin(), calculation);
    }
    result.done = true;
    document_.RaiseDataEvent(ChannelChanged, {channel});
    return result;
}

} // namespace hostrec
