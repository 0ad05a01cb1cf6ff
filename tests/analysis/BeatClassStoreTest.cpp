// Beat metrics and classification. The metrics are checked on small synthetic windows whose noise,
// activity and form factor are worked out by hand below; the settings are chosen so that every duration
// is a whole number of samples in binary arithmetic (dt 0.25 s: QRS width 2 samples, 5 samples before R,
// 4 after).
#include "analysis/AnalysisContext.h"
#include "analysis/AnalysisSettings.h"
#include "analysis/BeatClassStore.h"
#include "analysis/BeatList.h"
#include "core/XKVT.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Feeds BeatClassStore hand-made sample windows and ready-made metrics, then checks the numbers,
// class, counts, colours and ranges it derives. A beat that arrives unclassified is measured from
// its window with the presets and the sample interval of its block, then judged against the
// limits. One that already has a class keeps its metrics and is judged again, so those tests pass
// an empty window. The store reads its settings and intervals through the fake document, whose
// public members the tests change between construction and Classify. Each result lands both in the
// beat passed by reference and in the store's parallel vectors.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

class FakeDocument : public AnalysisContext {
public:
    FakeDocument()
    {
        settings.SetDefaults();
        settings.preset.qrsWidth = 0.5;
        settings.preset.maxPRPlusPreP = 1.25;
        settings.preset.maxRT = 1.0;
        beats.SetSampleInterval(0, 0.25);
    }

    const AnalysisSettings& GetSettings() const override { return settings; }
    BeatList& GetBeatList() override { return beats; }
    // Forwards to the beat list, so a block that no test has recorded answers 0.0. Block 0 alone
    // has an interval from the constructor, and the tests on other blocks depend on that.
    double GetSampleInterval(int32_t block) const override { return beats.GetSampleInterval(block); }
    double GetBlockStartTime(int32_t) const override { return 0.0; }
    ChannelInfo GetChannelInfo(int32_t) const override { return {}; }

    AnalysisSettings settings;
    BeatList beats;
};

// 10 samples, R at index 5. Noise segment w[0, 3) = {1, 3, 2}: median 2, deviations {1, 1, 0}, so noise
// = 1.4826. Activity = 2 + 1 + 0 + 2 + 1 + 1 + 1 + 4 + 0 = 12. Form-factor segment w[10 - 4 - 2, 10 - 4 + 2)
// = {0, 1, 0, 1}; the running mean is over trunc(ceil(0.1 * 0.5 / 0.25)) = 1 sample, so the second
// differences are {-2, 2} / 0.25^2 = {-32, 32}: SD 32 against SD 0.5 of the segment, form factor
// 32 / 0.5 / 10000 = 0.0064.
const std::vector<float> Window = {1, 3, 2, 2, 0, 1, 0, 1, 5, 5};

// With the default class 0 the beat counts as unmeasured, so Classify overwrites its noise,
// activity and form factor from the window. Passing a class here changes which path Classify
// takes.
BeatMetrics Beat(int32_t id, int32_t block, double position, double rr, int32_t beatClass = 0)
{
    BeatMetrics beat;
    beat.id = id;
    beat.block = block;
    beat.position = position;
    beat.rr = rr;
    beat.beatClass = beatClass;
    return beat;
}

// A beat that already carries metrics and a class, as in a re-classification.
BeatMetrics Classified(double activity, double noise, double formFactor, double rr)
{
    // The class Good is what stops Classify from measuring. With class 0 and an empty window the
    // three metrics set below would be replaced by zeros, and the limit tests would judge the
    // wrong numbers.
    BeatMetrics beat = Beat(0, 0, 100, rr, BeatMetrics::Good);
    beat.activity = activity;
    beat.noise = noise;
    beat.formFactor = formFactor;
    return beat;
}

class BeatClassStoreTest : public testing::Test {
protected:
    // Must stay declared before the store: members are constructed in declaration order, and the
    // store is built from this document.
    FakeDocument document;
    BeatClassStore store{document};
};

TEST_F(BeatClassStoreTest, MetricsOfSyntheticWindow)
{
    BeatMetrics beat = Beat(7, 0, 1234.0, 0.8);
    // The noise segment ends at ceil((1.25 - 0.5) / 0.25) = 3. Its deviations have median 1, which
    // scaled by 1.4826 gives the noise expected below.
    store.Classify(Window, beat);

    EXPECT_DOUBLE_EQ(beat.noise, 1.4826);
    EXPECT_DOUBLE_EQ(beat.activity, 12.0);
    EXPECT_DOUBLE_EQ(beat.formFactor, 0.0064);
    EXPECT_EQ(beat.rr, 0.8) << "the detector's RR is kept";
    EXPECT_EQ(beat.beatClass, BeatMetrics::Good);

    ASSERT_EQ(store.Count(), 1u);
    EXPECT_FLOAT_EQ(store.NoiseValues()[0], 1.4826f);
    EXPECT_FLOAT_EQ(store.ActivityValues()[0], 12.0f);
    EXPECT_FLOAT_EQ(store.FormFactorValues()[0], 0.0064f);
    EXPECT_FLOAT_EQ(store.RRValues()[0], 0.8f);
    // The stored reference identifies the beat by block, position and id, and its index is the
    // same as in the value vectors.
    const ClassifiedBeat ref = store.GetBeat(0);
    EXPECT_EQ(ref.block, 0);
    EXPECT_EQ(ref.position, 1234);
    EXPECT_EQ(ref.id, 7);
    EXPECT_EQ(store.CurrentBlock(), 0);
    EXPECT_EQ(store.SampleInterval(), 0.25);
}

// Block 1 is sampled twice as fast: 10 samples before R, the noise segment is w[0, 6) and the form-factor
// segment w[19 - 8 - 4, 19 - 8 + 4) = w[7, 15). Using block 0's interval would measure noise on {0, 0, 0}.
TEST_F(BeatClassStoreTest, EachBlockUsesItsOwnSampleInterval)
{
    // Has to be recorded before the block's first beat is classified, because the metrics of that
    // beat already need it.
    document.beats.SetSampleInterval(1, 0.125);
    BeatMetrics first = Beat(0, 0, 50, 0.9);
    // Classifying a beat of block 0 first leaves 0.25 as the current interval, so the second beat
    // shows that a change of block replaces it instead of reusing it.
    store.Classify(Window, first);

    // Noise part {0, 0, 0, 4, 4, 4}: median 2, every deviation 2. Activity 4 + 4 + 7 + 1 = 16.
    // Form-factor segment {0, 1, 0, 1, 0, 1, 0, 1}: second differences +-2 / 0.125^2 = +-128, SD 128
    // against 0.5: 0.0256.
    const std::vector<float> fast = {0, 0, 0, 4, 4, 4, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0};
    BeatMetrics second = Beat(1, 1, 60, 0.9);
    store.Classify(fast, second);
    EXPECT_DOUBLE_EQ(second.noise, 2 * 1.4826);
    EXPECT_DOUBLE_EQ(second.activity, 16.0);
    EXPECT_DOUBLE_EQ(second.formFactor, 0.0256);
    EXPECT_EQ(store.CurrentBlock(), 1);
    EXPECT_EQ(store.SampleInterval(), 0.125);
}

TEST_F(BeatClassStoreTest, RecordedIntervalIsUsedWithoutLookUp)
{
    // The document would answer 0.0 for block 2, and such an interval is refused. Getting the
    // usual 0.0064 therefore proves that the interval recorded in the store itself was taken.
    store.SetSampleInterval(2, 0.25); // the beat list has nothing for block 2
    BeatMetrics beat = Beat(0, 2, 50, 0.9);
    store.Classify(Window, beat);
    EXPECT_DOUBLE_EQ(beat.formFactor, 0.0064);
}

TEST_F(BeatClassStoreTest, MissingSampleIntervalIsRefusedOnlyWhenMetricsAreNeeded)
{
    BeatMetrics beat = Beat(0, 3, 50, 0.9);
    try {
        store.Classify(Window, beat);
        // FAIL returns from the test instead of throwing, so the handler below cannot swallow a
        // missing exception.
        FAIL() << "no exception";
    } catch (const XKVT& e) {
        EXPECT_STREQ(e.what(), "Beat classification: block 3 has no usable sample interval (0 s)");
    }
    // The refusal comes before anything is stored, so the vectors keep equal lengths and the
    // caller's beat keeps its class.
    EXPECT_EQ(store.Count(), 0u) << "nothing recorded for a refused beat";
    EXPECT_EQ(beat.beatClass, BeatMetrics::Unclassified);

    // The same block 3 with a beat that already has a class: nothing is measured, so the missing
    // interval does not matter and the beat is recorded.
    BeatMetrics known = Classified(0.5, 0.5, 0.5, 0.5);
    known.block = 3;
    store.Classify({}, known);
    EXPECT_EQ(store.Count(), 1u);
}

TEST_F(BeatClassStoreTest, ShortWindowsHaveZeroMetrics)
{
    for (const std::vector<float>& window : {std::vector<float>{4.0f}, std::vector<float>{}}) {
        BeatMetrics beat = Beat(0, 0, 50, 0.9);
        // Stale values of 9 show that the zeros are written by Classify and are not merely left
        // over from a fresh beat.
        beat.noise = beat.activity = beat.formFactor = 9.0;
        store.Classify(window, beat);
        EXPECT_EQ(beat.noise, 0.0) << window.size() << " samples";
        EXPECT_EQ(beat.activity, 0.0) << window.size() << " samples";
        EXPECT_EQ(beat.formFactor, 0.0) << window.size() << " samples";
    }
}

// QRS width 2 s is 8 samples either side of the centre, wider than the 5 samples before R: the segment
// is limited to the window and the noise segment ceil((1.25 - 2) / 0.25) < 0 is empty.
TEST_F(BeatClassStoreTest, SegmentsAreLimitedToTheWindow)
{
    // The centre is sample 10 - 4 = 6, so the form-factor segment would run from 6 - 8 = -2 to 6 +
    // 8 = 14. Cut to the window it becomes [0, 10).
    document.settings.preset.qrsWidth = 2.0;
    BeatMetrics beat = Beat(0, 0, 50, 0.9);
    store.Classify(Window, beat);
    EXPECT_EQ(beat.noise, 0.0);
    // The whole window, unsmoothed (ceil(0.8) = 1): second differences {-3, 1, -2, 3, -2, 2, 3, -4}, mean
    // -0.25, mean square 7; the window has mean 2 and mean square 7.
    EXPECT_DOUBLE_EQ(beat.formFactor, std::sqrt(7.0 - 0.0625) / 0.0625 / std::sqrt(3.0) / 10000.0);
}

TEST_F(BeatClassStoreTest, DamagedSettingsGiveNoCrashAndNoNumbersFromNowhere)
{
    document.settings.preset.qrsWidth = NaN;
    document.settings.preset.maxPRPlusPreP = NaN;
    document.settings.preset.maxRT = INFINITY;
    BeatMetrics beat = Beat(0, 0, 50, 0.9);
    store.Classify(Window, beat);
    EXPECT_EQ(beat.noise, 0.0);
    // Activity sums the steps of the whole window and uses none of the preset durations, so it
    // stays 12 however damaged they are.
    EXPECT_DOUBLE_EQ(beat.activity, 12.0);
    EXPECT_TRUE(std::isnan(beat.formFactor)) << beat.formFactor;
    // The NaN form factor must not reach the range: its maximum is still the starting value
    // -FLT_MAX.
    EXPECT_TRUE(store.FormFactorRange().max == -FLT_MAX && !store.FormFactorRange().IsValid());

    // Negative and huge durations push the segment bounds far outside the window and beyond what
    // an integer index can hold. Apart from the activity, all that is asked is that the beat still
    // gets recorded.
    document.settings.preset.qrsWidth = -0.5;
    document.settings.preset.maxPRPlusPreP = 1e300;
    document.settings.preset.maxRT = -1e300;
    BeatMetrics other = Beat(1, 0, 60, 0.9);
    store.Classify(Window, other);
    EXPECT_DOUBLE_EQ(other.activity, 12.0);
    EXPECT_EQ(store.Count(), 2u);
}

TEST(BeatClassStoreFormFactor, RunningMeanOverSeveralSamples)
{
    // k = trunc(ceil(0.1 * 0.1 / 0.004)) = ceil(2.5) = 3. The first three smoothed values are all the mean
    // of s[0, 3) = 1, then 1, 2, 3, 2, 1: t = {1, 1, 1, 1, 2, 3, 2, 1}, second differences {0, 0, 1, 0, -2,
    // 0} / dt^2 with mean -1/6 and mean square 5/6. The segment has mean 1.5 and mean square 4.5.
    const std::vector<float> segment = {3, 0, 0, 3, 3, 3, 0, 0};
    const double dt = 0.004;
    const double expected = std::sqrt(5.0 / 6 - 1.0 / 36) / (dt * dt) / 1.5 / 10000.0;
    // A relative tolerance is used because 0.004 has no exact binary form, unlike the intervals of
    // 0.25 and 0.125 in the fixture tests.
    EXPECT_NEAR(BeatClassStore::FormFactor(segment, 0.1, dt), expected, expected * 1e-6);
}

TEST(BeatClassStoreFormFactor, FlatOrEmptySegmentIsNotANumber)
{
    // Zero spread above and below the division gives 0 / 0. The value 0.1f is not exact in binary,
    // so a rounding residue in either spread would show up here as an ordinary number.
    EXPECT_TRUE(std::isnan(BeatClassStore::FormFactor(std::vector<float>(16, 0.1f), 0.08, 0.001)));
    EXPECT_TRUE(std::isnan(BeatClassStore::FormFactor({}, 0.08, 0.001)));
    // Two samples have no second difference: its spread is 0, the segment's is not.
    EXPECT_EQ(BeatClassStore::FormFactor(std::vector<float>{0, 1}, 0.08, 0.001), 0.0);
}

TEST(BeatClassStoreActivity, SumOfAbsoluteSteps)
{
    EXPECT_DOUBLE_EQ(BeatClassStore::Activity(std::vector<float>{0, -1.5f, 2, 2, 1}), 1.5 + 3.5 + 0 + 1);
    EXPECT_EQ(BeatClassStore::Activity(std::vector<float>{3}), 0.0);
    // Each step is taken in single precision before it is summed in double: 16777215.5 needs 25 bits and
    // rounds to 16777216.
    EXPECT_EQ(BeatClassStore::Activity(std::vector<float>{16777216.0f, 0.5f}), 16777216.0);
}

// Limits used when an accept-all flag is cleared: activity 1..3, noise 0.1..0.2, form factor 0.5..2,
// RR 0.4..1.2.
struct ClassCase {
    // Becomes the suffix of the test name, so it must be unique in the list and hold only letters,
    // digits or underscores, as GoogleTest demands.
    const char* label;
    bool acceptActivityNoise;
    bool acceptFormFactorRR;
    double activity, noise, formFactor, rr;
    // 1 is good, 2 fails on activity or noise, 3 on form factor or RR, and 4 on both pairs.
    int32_t expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClassCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.label; }

class ClassificationTest : public BeatClassStoreTest, public testing::WithParamInterface<ClassCase> {
protected:
    void SetUp() override
    {
        // The limits are set even when a flag accepts everything, so a flag that was ignored would
        // show: AcceptAllTakesAnything has activity 1e9 against a maximum of 3 and would come out
        // as 4 instead of 1.
        ClassifierLimits& limits = document.settings.limits;
        limits.acceptAllActivityNoise = GetParam().acceptActivityNoise;
        limits.acceptAllFormFactorRR = GetParam().acceptFormFactorRR;
        limits.activityMin = 1.0;
        limits.activityMax = 3.0;
        limits.noiseMin = 0.1;
        limits.noiseMax = 0.2;
        limits.formFactorMin = 0.5;
        limits.formFactorMax = 2.0;
        limits.rrMin = 0.4;
        limits.rrMax = 1.2;
    }
};

// The limits are inclusive at both ends, and a NaN metric passes. Every comparison with NaN is
// false, so rejection must rest on "below minimum or above maximum"; rewriting it as "inside the
// limits" would reject flat beats.
TEST_P(ClassificationTest, ClassAndCounts)
{
    const ClassCase& c = GetParam();
    BeatMetrics beat = Classified(c.activity, c.noise, c.formFactor, c.rr);
    store.Classify({}, beat);

    EXPECT_EQ(beat.beatClass, c.expected);
    ASSERT_EQ(store.Classes().size(), 1u);
    EXPECT_EQ(store.Classes()[0], c.expected);
    EXPECT_EQ(store.Colours()[0], BeatClassStore::ClassColour(c.expected));
    EXPECT_EQ(store.TotalCount(), 1);
    EXPECT_EQ(store.GoodCount(), c.expected == BeatMetrics::Good ? 1 : 0);
    EXPECT_EQ(store.RejectedCount(), c.expected == BeatMetrics::Good ? 0 : 1);
    // The stored metrics are not touched.
    EXPECT_TRUE(beat.activity == c.activity || (std::isnan(beat.activity) && std::isnan(c.activity)));
    // NaN is not equal to itself, so the case with a NaN form factor needs the second half of this
    // condition.
    EXPECT_TRUE(beat.formFactor == c.formFactor || (std::isnan(beat.formFactor) && std::isnan(c.formFactor)));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ClassificationTest,
    testing::Values(
        ClassCase{"AcceptAllTakesAnything", true, true, 1e9, -5, 1e9, 99, 1},
        ClassCase{"NoiseEqualToMaximumPasses", false, true, 2, 0.2, 1, 0.8, 1},
        ClassCase{"EveryValueOnItsMaximumPasses", false, false, 3, 0.2, 2, 1.2, 1},
        ClassCase{"EveryValueOnItsMinimumPasses", false, false, 1, 0.1, 0.5, 0.4, 1},
        ClassCase{"NoiseAboveMaximum", false, true, 2, 0.2000001, 1, 0.8, 2},
        ClassCase{"ActivityBelowMinimum", false, true, 0.99, 0.15, 1, 0.8, 2},
        ClassCase{"RRAboveMaximum", false, false, 2, 0.15, 1, 1.3, 3},
        ClassCase{"FormFactorBelowMinimum", false, false, 2, 0.15, 0.4, 0.8, 3},
        ClassCase{"ActivityAndRRBothFail", false, false, 3.5, 0.15, 1, 0.3, 4},
        ClassCase{"AcceptAllActivityNoiseIgnoresThem", true, false, 3.5, 9, 1, 1.3, 3},
        ClassCase{"AcceptAllFormFactorRRIgnoresThem", false, true, 3.5, 0.15, 9, 9, 2},
        ClassCase{"FlatFormFactorPasses", false, false, 2, 0.15, NaN, 0.8, 1},
        ClassCase{"NaNNoisePasses", false, false, 2, NaN, 1, 0.8, 1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(BeatClassStoreTest, CountsOverSeveralBeats)
{
    ClassifierLimits& limits = document.settings.limits;
    limits.acceptAllActivityNoise = false;
    limits.acceptAllFormFactorRR = false;
    limits.activityMin = 0;
    limits.activityMax = 5;
    limits.noiseMin = 0;
    limits.noiseMax = 1;
    limits.formFactorMin = 0;
    limits.formFactorMax = 1;
    limits.rrMin = 0.5;
    limits.rrMax = 1.0;
    // Against the limits below 5 for activity and 0.5 to 1.0 for RR: the first and last beats
    // pass, 9 fails activity (2), 9 with RR 2.0 fails both pairs (4), and RR 0.1 fails the second
    // pair (3).
    const BeatMetrics beats[] = {Classified(1, 0.5, 0.5, 0.8), Classified(9, 0.5, 0.5, 0.8),
                                 Classified(9, 0.5, 0.5, 2.0), Classified(1, 0.5, 0.5, 0.1),
                                 Classified(1, 0.5, 0.5, 0.9)};
    // Iterates over copies, since Classify writes to the beat and the array is const.
    for (BeatMetrics beat : beats)
        store.Classify({}, beat);
    EXPECT_EQ(store.Classes(), (std::vector<int32_t>{1, 2, 4, 3, 1}));
    // The colour for class 4 combines the bits of those for 2 and 3: 0x0000D5 | 0xD50000 =
    // 0xD500D5.
    EXPECT_EQ(store.Colours(), (std::vector<uint32_t>{0x00BF00, 0x0000D5, 0xD500D5, 0xD50000, 0x00BF00}));
    EXPECT_EQ(store.TotalCount(), 5);
    EXPECT_EQ(store.GoodCount(), 2);
    EXPECT_EQ(store.RejectedCount(), 3);
}

TEST_F(BeatClassStoreTest, FirstBeatOfBlockIsLeftAlone)
{
    // Such a beat is skipped altogether, even with a full window: no metrics, no entry and no
    // count. Store indices therefore run behind list indices once a block has started.
    BeatMetrics first = Beat(0, 0, 10, 0.0, BeatMetrics::FirstInBlock);
    store.Classify(Window, first);
    EXPECT_EQ(first.beatClass, BeatMetrics::FirstInBlock);
    EXPECT_EQ(first.activity, 0.0);
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_EQ(store.TotalCount(), 0);
    EXPECT_FALSE(store.RangesValid());
}

// Re-classification: the document resets the store and classifies its listed beats again without
// samples. Their metrics and RR must stay as the first pass computed them; classes, counts, vectors and
// ranges are rebuilt.
TEST_F(BeatClassStoreTest, ReclassificationKeepsMetricsAndRedoesClasses)
{
    BeatList& list = document.beats;
    // Noise is 0 on {1, 1, 1} and activity is 1 + 1 + 1 + 1 = 4, while the form-factor segment {0,
    // 1, 0, 1} equals that of Window. Activity is thus what separates the two under the tightened
    // limits.
    const std::vector<float> quiet = {1, 1, 1, 1, 0, 1, 0, 1, 1, 1};
    const std::vector<float> windows[] = {Window, quiet, Window};
    const double rr[] = {0.8, 0.9, 1.5};
    list.Append(Beat(0, 0, 5, 0.0, BeatMetrics::FirstInBlock));
    for (int i = 0; i < 3; ++i) {
        BeatMetrics beat = Beat(i + 1, 0, 100.0 * (i + 1), rr[i]);
        // Classify must come before Append, so that the listed beat carries its metrics and class.
        // Otherwise the second pass, which has no samples, would set the metrics to zero.
        store.Classify(windows[i], beat);
        list.Append(beat);
    }
    ASSERT_EQ(store.GoodCount(), 3) << "default limits accept everything";
    // Copies are needed here because Reset empties the store's own vectors before the comparison.
    const std::vector<float> noise = store.NoiseValues();
    const std::vector<float> activity = store.ActivityValues();
    const std::vector<float> formFactor = store.FormFactorValues();
    const std::vector<float> rrValues = store.RRValues();

    document.settings.limits.acceptAllActivityNoise = false;
    document.settings.limits.activityMax = 10.0; // the quiet window's activity is 4
    document.settings.limits.noiseMax = 2.0;
    document.settings.limits.acceptAllFormFactorRR = false;
    document.settings.limits.formFactorMax = 1.0;
    document.settings.limits.rrMax = 1.0;
    // Without the reset the second pass would append to the first, giving six entries and doubled
    // totals.
    store.Reset();
    // By reference, so that the new classes are written back into the document's list.
    for (BeatMetrics& beat : list)
        store.Classify({}, beat);

    EXPECT_EQ(list[0].beatClass, BeatMetrics::FirstInBlock);
    EXPECT_EQ(list[1].beatClass, BeatMetrics::RejectedActivityNoise);
    EXPECT_EQ(list[2].beatClass, BeatMetrics::Good);
    EXPECT_EQ(list[3].beatClass, BeatMetrics::RejectedBoth);
    EXPECT_DOUBLE_EQ(list[1].noise, 1.4826);
    EXPECT_DOUBLE_EQ(list[1].activity, 12.0);
    EXPECT_DOUBLE_EQ(list[1].formFactor, 0.0064);
    EXPECT_EQ(list[3].rr, 1.5);
    EXPECT_EQ(store.NoiseValues(), noise);
    EXPECT_EQ(store.ActivityValues(), activity);
    EXPECT_EQ(store.FormFactorValues(), formFactor);
    EXPECT_EQ(store.RRValues(), rrValues);
    EXPECT_EQ(store.TotalCount(), 3);
    EXPECT_EQ(store.GoodCount(), 1);
    EXPECT_EQ(store.RejectedCount(), 2);
    // Index 2 in the store is list[3], because the first beat of the block has no entry.
    EXPECT_EQ(store.GetBeat(2).id, 3);
    // The maximum comes from the beat rejected on both pairs: ranges cover every recorded beat,
    // not just the good ones.
    EXPECT_EQ(store.RRRange().max, 1.5f);
    EXPECT_EQ(store.RRRange().min, 0.8f);
}

TEST_F(BeatClassStoreTest, RangesSkipValuesThatAreNotFinite)
{
    BeatMetrics flat = Classified(2, 0.5, NaN, 0.8);
    store.Classify({}, flat);
    // RangesValid tells that a beat has been recorded, not that each range holds a value; the
    // form-factor range stays invalid after this beat.
    EXPECT_TRUE(store.RangesValid());
    EXPECT_FALSE(store.FormFactorRange().IsValid());
    EXPECT_EQ(store.FormFactorRange().max, -FLT_MAX);
    EXPECT_EQ(store.FormFactorRange().min, FLT_MAX);
    EXPECT_EQ(store.RRRange().max, 0.8f);

    BeatMetrics next = Classified(4, 0.25, 1.5, 0.6);
    store.Classify({}, next);
    BeatMetrics huge = Classified(INFINITY, 1e300, -INFINITY, 0.7);
    // Called directly, this widens the ranges without classifying or counting. Of the four values
    // only RR 0.7 is finite as a float, and it lies within 0.6 to 0.8, so no range moves.
    store.UpdateRanges(huge);
    EXPECT_EQ(store.FormFactorRange().max, 1.5f);
    EXPECT_EQ(store.FormFactorRange().min, 1.5f);
    EXPECT_EQ(store.ActivityRange().max, 4.0f);
    EXPECT_EQ(store.ActivityRange().min, 2.0f);
    EXPECT_EQ(store.NoiseRange().max, 0.5f) << "1e300 is infinite as a float";
    EXPECT_EQ(store.NoiseRange().min, 0.25f);
    EXPECT_EQ(store.RRRange().max, 0.8f);
    EXPECT_EQ(store.RRRange().min, 0.6f);
}

TEST_F(BeatClassStoreTest, ResetForgetsEverything)
{
    BeatMetrics beat = Beat(0, 0, 50, 0.9);
    store.Classify(Window, beat);
    store.Reset();
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_TRUE(store.RRValues().empty() && store.FormFactorValues().empty() && store.NoiseValues().empty() &&
                store.ActivityValues().empty() && store.Beats().empty() && store.Colours().empty());
    EXPECT_EQ(store.TotalCount() + store.GoodCount() + store.RejectedCount(), 0);
    EXPECT_FALSE(store.RangesValid());
    // An empty range is inverted, with the lowest float as maximum and the highest as minimum, so
    // the first finite value replaces both ends.
    for (const ObservedRange* range :
         {&store.RRRange(), &store.FormFactorRange(), &store.NoiseRange(), &store.ActivityRange()}) {
        EXPECT_EQ(range->max, -3.4028235e38f);
        EXPECT_EQ(range->min, 3.4028235e38f);
    }
    // -1 matches no real block, so block 0 is not mistaken for the current one after a reset.
    EXPECT_EQ(store.CurrentBlock(), -1);
    EXPECT_EQ(store.SampleInterval(), 0.0);
    try {
        store.GetBeat(0);
        FAIL() << "no exception";
    } catch (const XKVT& e) {
        EXPECT_STREQ(e.what(), "Beat classification: no classified beat 0 (0 classified)");
    }
}

} // namespace
