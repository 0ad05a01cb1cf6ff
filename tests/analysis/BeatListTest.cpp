// The document's beat list: beats in order, checked access, and the block -> sample-interval map.
#include "analysis/BeatList.h"
#include "core/XKVT.h"

#include <gtest/gtest.h>

namespace {

// Checks that the beat list keeps beats in the order of appending, lets callers change them in
// place, refuses an index past the end, and keeps one sample interval per block until it is
// cleared. This helper fills in just the fields that place a beat.
BeatMetrics Beat(int32_t id, int32_t block, double position)
{
    BeatMetrics beat;
    beat.id = id;
    beat.block = block;
    beat.position = position;
    return beat;
}

TEST(BeatListTest, KeepsBeatsInOrderAndRefusesIndexPastTheEnd)
{
    BeatList list;
    EXPECT_TRUE(list.IsEmpty());
    list.Append(Beat(0, 0, 100));
    list.Append(Beat(1, 0, 900));
    // Position 40 follows 900 because the block changed: the list does not sort by position.
    list.Append(Beat(2, 1, 40));
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.At(2).position, 40);
    // At hands out a reference, so the change is visible through operator[].
    list.At(1).beatClass = BeatMetrics::Good;
    EXPECT_EQ(list[1].beatClass, BeatMetrics::Good);

    int32_t expectedId = 0;
    for (const BeatMetrics& beat : list)
        EXPECT_EQ(beat.id, expectedId++);

    try {
        list.At(3);
        FAIL() << "no exception";
    } catch (const XKVT& e) {
        EXPECT_STREQ(e.what(), "Beat list: no beat 3 (the list holds 3 beats)");
    }
}

TEST(BeatListTest, SampleIntervalPerBlock)
{
    BeatList list;
    list.SetSampleInterval(0, 0.001);
    list.SetSampleInterval(4, 1.0 / 360);
    EXPECT_EQ(list.GetSampleInterval(4), 1.0 / 360);
    EXPECT_EQ(list.GetSampleInterval(2), 0.0) << "a block without a recorded interval";
    EXPECT_FALSE(list.HasSampleInterval(2));
    list.SetSampleInterval(0, 0.002);
    EXPECT_EQ(list.GetSampleInterval(0), 0.002) << "a later recording replaces the first";
    // Still two entries: replacing block 0 added none, and neither did asking for block 2.
    EXPECT_EQ(list.SampleIntervals().size(), 2u);
}

TEST(BeatListTest, ClearEmptiesBeatsAndBlockMap)
{
    BeatList list;
    list.Append(Beat(0, 3, 10));
    list.SetSampleInterval(3, 0.004);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(list.HasSampleInterval(3));
    EXPECT_TRUE(list.SampleIntervals().empty());
}

} // namespace
