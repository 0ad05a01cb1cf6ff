// The host's edits of a recording, as its data view makes them: cut samples, overwrite or transform
// samples, clear a channel, change a channel's calculation.
//
// Every edit first raises its veto notification through the data document; an observer that refuses
// (throws) abandons the edit and the recording stays as it was. Otherwise the edit changes the recording
// and raises its change notification. The notifications and their payload words:
//
// | edit               | veto               | change              |
// |--------------------|--------------------|---------------------|
// | CutSamples         | 13 position, block | 14 position, block  |
// | ChangeSamples      | 15 position, block | 16 position, block  |
// | TransformSamples   | 17 position, block | 18 (none)           |
// | ClearChannel       | 19 channel         | 20 channel          |
// | ChangeCalculation  | 27 channel         | 6 channel           |
//
// Arguments that do not fit the recording throw std::invalid_argument naming the edit and the bad value,
// before anything is raised.
#pragma once

#include "host/recording/DataDocument.h"

#include <functional>
#include <string>
#include <vector>

namespace hostrec {

// What an edit came to.
struct EditResult {
    bool done = false;    // the recording was changed
    std::wstring refusal; // the observer's refusal when not done
};

class DataDocumentEdits {
public:
    // Data event numbers of the edits.
    static constexpr USHORT DataCutVeto = 13;
    static constexpr USHORT DataRemoved = 14;
    static constexpr USHORT DataEditVeto = 15;
    static constexpr USHORT DataChanged = 16;
    static constexpr USHORT DataChangeVeto = 17;
    static constexpr USHORT DataModified = 18;
    static constexpr USHORT ChannelClearVeto = 19;
    static constexpr USHORT ChannelCleared = 20;
    static constexpr USHORT CalculationVeto = 27;
    static constexpr USHORT ChannelChanged = 6;

    // A value computed from a channel's sample.
    using Calculation = std::function<float(float)>;

    // Edits document's recording; the document must outlive the edits object.
    explicit DataDocumentEdits(DataDocument& document) : document_(document) {}

    // Removes count samples from position on in every channel of block (channels shorter than position
    // lose nothing, shorter than the range lose their tail). position + count may not pass the block's end.
    EditResult CutSamples(LONG position, LONG block, LONG count);
    // Overwrites channel's samples of block from position on with values.
    EditResult ChangeSamples(LONG channel, LONG position, LONG block, const std::vector<float>& values);
    // Replaces channel's samples of block in [position, position + count) by calculation of each.
    EditResult TransformSamples(LONG channel, LONG position, LONG block, LONG count, const Calculation& calculation);
    // Removes every sample of channel in every block.
    EditResult ClearChannel(LONG channel);
    // Recomputes every sample of channel in every block through calculation.
    EditResult ChangeCalculation(LONG channel, const Calculation& calculation);

private:
    // Raises the veto; false (with the refusal in result) when an observer refused.
    bool Ask(USHORT veto, const std::vector<LONG_PTR>& words, EditResult& result);
    Block& CheckedBlock(const char* edit, LONG block) const;
    void CheckChannel(const char* edit, LONG channel) const;
    // The channel of block; throws when the block has no such channel.
    Channel& CheckedChannel(const char* edit, LONG channel, LONG block) const;
    // Checks that [position, position + count) lies inside channel's samples of block.
    void CheckRange(const char* edit, const Channel& channel, LONG position, LONG count) const;

    DataDocument& document_;
};

} // namespace hostrec
