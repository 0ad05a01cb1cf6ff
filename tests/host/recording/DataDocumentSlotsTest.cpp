// The slot of each operation of the data document's interfaces and of sample streams is the binary contract
// with the module: count the placeholders right.
#include "platform/hostsdk/DataDocument.h"
#include "platform/hostsdk/SampleStream.h"

#include "tests/common/VtableSlot.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One row of the slot table: SLOT fills it, and the single test walks an array of such rows
// comparing the measured slot with the one written by hand.
struct SlotCase {
    const char* operation;
    size_t slot;
    size_t expected;
};

// Stringizing both arguments keeps the label tied to the member being measured:
// SLOT(ISampleStream, Skip, 3) yields "ISampleStream::Skip", SlotOf(&ISampleStream::Skip) and 3.
// The interface prefix matters because names recur, as with GetChannelCount at 12 in one interface
// and 3 in another.
#define SLOT(Interface, Operation, n) SlotCase{#Interface "::" #Operation, SlotOf(&Interface::Operation), n}

TEST(DataDocumentSlots, OperationsSitInTheirSlots)
{
    // Rows for an interface run in ascending slot order, so the first failing one narrows down a
    // miscount. If a placeholder between slots 8 and 12 of IPlexaDataDocument were dropped,
    // GetViewSelection would still match, but GetChannelCount would land at 11 and the later rows
    // would be off by one too.
    const SlotCase cases[] = {
        SLOT(ISampleStream, Skip, 3),
        SLOT(ISampleStream, GetPosition, 5),
        SLOT(ISampleStream, IsComplete, 7),
        SLOT(ISampleStream, Read, 8),
        SLOT(ISampleStream, Clone, 9),
        SLOT(ISampleSeek64, Seek, 18),
        SLOT(IPlexaDataDocument, GetViewSelection, 8),
        SLOT(IPlexaDataDocument, GetChannelCount, 12),
        SLOT(IPlexaDataDocument, GetChannelSettings, 16),
        SLOT(IPlexaDataDocument, GetPropertyObject, 18),
        SLOT(IPlexaDataDocument, GetSelectionService, 21),
        SLOT(IPlexaDataDocument, FormatAddress, 47),
        SLOT(IPlexaDataDocument, GetHostObject50, 50),
        SLOT(IPlexaDataDocument, GetHostObject51, 51),
        SLOT(IPlexaDataDocument, GetHostObject52, 52),
        SLOT(IPlexaDataDocument, ResolvePosition, 60),
        SLOT(IPlexaDataDocument, OpenReader, 62),
        SLOT(IPlexaDataDocument, GetHostObject65, 65),
        SLOT(IPlexaDataDocument, GetBlockCount, 66),
        SLOT(IPlexaDataDocument, GetChannelData, 74),
        SLOT(IPlexaChannelContainer, GetChannelCount, 3),
        SLOT(IPlexaChannelContainer, CreateUnits, 4),
        SLOT(IPlexaChannelContainer, RemoveChildData, 7),
        SLOT(IPlexaChannelContainer, Recompute, 9),
        SLOT(IPlexaChannelContainer, GetSource, 12),
        SLOT(IPlexaChannelContainer, FindChildData, 15),
        SLOT(IPlexaDataChildData, GetTypeId, 3),
        SLOT(IPlexaDataChildData, Clone, 4),
        SLOT(IPlexaDataChildData, OnChannelEvent, 7),
        SLOT(IPlexaChannelSettings, QueryOutput, 9),
        SLOT(IPlexaChannelSettings, GetChannelTitle, 69),
        SLOT(IPlexaUnits, GetUnitScale, 5),
        SLOT(IPlexaChannelData, OpenReader, 8),
        SLOT(IPlexaSelectionService, GetSelectionChannel, 4),
        SLOT(IPlexaViewSelection, ShowChannel, 5),
        SLOT(IPlexaSelectionControl, SelectPosition, 3),
        SLOT(IEventCommentContainer, RemoveAll, 3),
        SLOT(IEventCommentContainer, Add, 7),
        SLOT(IOnlineDataService, RegisterSink, 3),
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every shifted operation;
    // the streamed name tells apart failures that share the same source line.
    for (const SlotCase& c : cases)
        EXPECT_EQ(c.slot, c.expected) << c.operation;
}

} // namespace
