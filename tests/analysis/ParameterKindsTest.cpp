// The twenty parameters of an averaged beat: values on a fully analysed average, the rule that makes each
// one not available, captions with their units and display scales.
#include "analysis/AveragedBeat.h"
#include "analysis/ParameterKinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace ParameterKinds;

// Four good beats, RR 0.8 s, every point found, baseline 0.1.
AveragedBeat Analysed()
{
    // Point times are seconds relative to the R point, which stands at 0.0, and point values still
    // contain the baseline. An interval is therefore the difference of two times, and an amplitude
    // is a value minus 0.1. RR comes from rrSum / beatsUsed = 3.2 / 4 = 0.8.
    AveragedBeat a;
    a.state = 2;
    a.firstBeat = 10;
    a.lastBeat = 13;
    a.beatsUsed = 4;
    a.rrSum = 3.2;
    a.time = 1234.5;
    a.baseline = 0.1;
    // The Q and S values are stored apart from the points but still depend on them. Q amplitude is
    // -0.2 - 0.1 = -0.3 and needs QRSOnset; S amplitude is -0.3 - 0.1 = -0.4 and needs QRSEnd.
    a.qValue = -0.2;
    a.sValue = -0.3;
    a.edited = 1;
    a.points[AveragedBeat::POnset] = {0.0, -0.2, true};
    a.points[AveragedBeat::PPeak] = {0.25, -0.16, true};
    a.points[AveragedBeat::PEnd] = {0.0, -0.12, true};
    a.points[AveragedBeat::QRSOnset] = {0.1, -0.04, true};
    a.points[AveragedBeat::R] = {1.1, 0.0, true};
    a.points[AveragedBeat::QRSEnd] = {0.05, 0.06, true};
    a.points[AveragedBeat::TPeak] = {0.4, 0.25, true};
    a.points[AveragedBeat::TEnd] = {0.0, 0.33, true};
    a.points[AveragedBeat::ST] = {0.15, 0.12, true};
    return a;
}

// One row drives the three parameterised tests: the expected value serves the first, the list of
// points the second and needsBeats the third.
struct KindCase {
    ParameterKind kind;
    double expected;         // on Analysed()
    std::vector<int> points; // points it needs
    bool needsBeats;         // NaN without a good beat
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of KindCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << "kind " << static_cast<int>(c.kind); }

// Some rows worked through: PR = -0.04 - (-0.2) = 0.16, QT = 0.33 - (-0.04) = 0.37, JT = 0.33 -
// 0.06 = 0.27, heart rate = 60 / 0.8 = 75. Beat numbers are reported counting from one, so the
// stored 10 and 13 come out as 11 and 14.
const KindCase Kinds[] = {
    {ParameterKind::TimeDate, 1234.5, {}, false},
    {ParameterKind::RRInterval, 0.8, {}, true},
    {ParameterKind::PRInterval, 0.16, {AveragedBeat::POnset, AveragedBeat::QRSOnset}, true},
    {ParameterKind::QRSInterval, 0.1, {AveragedBeat::QRSOnset, AveragedBeat::QRSEnd}, true},
    {ParameterKind::QTInterval, 0.37, {AveragedBeat::QRSOnset, AveragedBeat::TEnd}, true},
    {ParameterKind::PAmplitude, 0.15, {AveragedBeat::PPeak}, true},
    {ParameterKind::RAmplitude, 1.0, {AveragedBeat::R}, true},
    {ParameterKind::TAmplitude, 0.3, {AveragedBeat::TPeak}, true},
    {ParameterKind::FirstBeat, 11, {}, false},
    {ParameterKind::LastBeat, 14, {}, false},
    {ParameterKind::Used, 4, {}, false},
    {ParameterKind::HeartRate, 75, {}, true},
    {ParameterKind::STHeight, 0.05, {AveragedBeat::ST}, true},
    {ParameterKind::JTInterval, 0.27, {AveragedBeat::QRSEnd, AveragedBeat::TEnd}, true},
    {ParameterKind::PDuration, 0.08, {AveragedBeat::POnset, AveragedBeat::PEnd}, true},
    {ParameterKind::QTc,
     0.4136725758374611,
     {AveragedBeat::QRSOnset, AveragedBeat::TEnd},
     true}, // Bazett: 0.37 / sqrt(0.8)
    {ParameterKind::QAmplitude, -0.3, {AveragedBeat::QRSOnset}, true},
    {ParameterKind::SAmplitude, -0.4, {AveragedBeat::QRSEnd}, true},
    {ParameterKind::Edited, 1, {}, false},
    {ParameterKind::TpeakTendInterval, 0.08, {AveragedBeat::TPeak, AveragedBeat::TEnd}, true},
};

// Reads the kind under test by two routes, the direct call and the getter returned for that kind,
// so that a test can hold both to the same answer.
class ParameterKindValueTest : public testing::TestWithParam<KindCase> {
protected:
    static double Value(const AveragedBeat& a) { return GetParameterValue(GetParam().kind, QTcFormula::Bazett, a); }
    static double ViaGetter(const AveragedBeat& a)
    {
        return GetParameterGetter(GetParam().kind, QTcFormula::Bazett)(a);
    }
};

TEST_P(ParameterKindValueTest, ValueOnAnAnalysedAverage)
{
    const AveragedBeat a = Analysed();
    // The differences of decimal fractions round in binary, hence the tolerance.
    EXPECT_NEAR(Value(a), GetParam().expected, 1e-12);
    // Exact on purpose: both routes get the same input. NaN is unequal to itself, so this also
    // fails if a value is missing.
    EXPECT_EQ(ViaGetter(a), Value(a));
}

TEST_P(ParameterKindValueTest, NotAvailableExactlyWhenANeededPointIsInvalid)
{
    const KindCase& c = GetParam();
    // Invalidates one point at a time on a fresh average, so the effect of a single point shows
    // without leftovers from the previous round.
    for (size_t p = 0; p < AveragedBeat::PointCount; ++p) {
        AveragedBeat a = Analysed();
        a.points[p].valid = false;
        const bool needed = std::find(c.points.begin(), c.points.end(), p) != c.points.end();
        // Checks both directions. PAmplitude must turn NaN without PPeak, and must keep its value
        // when any other point is lost. Kinds with an empty list, such as RRInterval, must survive
        // the loss of every point.
        EXPECT_EQ(std::isnan(Value(a)), needed) << "point " << p;
        EXPECT_EQ(std::isnan(ViaGetter(a)), needed) << "point " << p;
    }
}

TEST_P(ParameterKindValueTest, WithoutAGoodBeatOnlyBookkeepingRemains)
{
    // A closed average without a good beat, even with points that claim to be valid.
    AveragedBeat a = Analysed();
    // The three fields change together to describe a consistent closed average with no beats. The
    // points keep their valid flags, so a NaN here has to come from the state or the beat count
    // and not from a missing point.
    a.state = 1;
    a.beatsUsed = 0;
    a.rrSum = 0.0;
    const KindCase& c = GetParam();
    EXPECT_EQ(std::isnan(Value(a)), c.needsBeats);
    // Used has to report a real 0 here, since "not NaN" alone would also accept the 4 of the
    // analysed average.
    if (c.kind == ParameterKind::Used) {
        EXPECT_EQ(Value(a), 0.0);
    }
}

// The number of the kind becomes the test name. GoogleTest requires names to be unique within a
// suite, so a kind may appear only once in the table.
INSTANTIATE_TEST_SUITE_P(AllKinds, ParameterKindValueTest, testing::ValuesIn(Kinds),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param.kind)); });

// RR and heart rate are running values: 1.5 / 2 = 0.75 s and 60 / 0.75 = 80. They are available
// before the average is closed, while kinds that need a point stay NaN.
TEST(ParameterKindsTest, OpenAverageGivesRRAndHeartRateButNoWaveformKinds)
{
    AveragedBeat a; // collecting: two good beats so far, no point searched yet
    a.state = 0;
    a.beatsUsed = 2;
    a.rrSum = 1.5;
    a.firstBeat = 4;
    a.lastBeat = 6;
    EXPECT_DOUBLE_EQ(RRInterval(a), 0.75);
    EXPECT_DOUBLE_EQ(HeartRate(a), 80.0);
    // Used stays 0 while the average is open, although beatsUsed already holds 2. The beat numbers
    // are reported at once, again one higher than stored.
    EXPECT_EQ(Used(a), 0.0);
    EXPECT_EQ(FirstBeat(a), 5.0);
    EXPECT_EQ(LastBeat(a), 7.0);
    for (ParameterKind k : {ParameterKind::PRInterval, ParameterKind::QRSInterval, ParameterKind::QTInterval,
                            ParameterKind::RAmplitude, ParameterKind::STHeight, ParameterKind::QTc,
                            ParameterKind::QAmplitude, ParameterKind::SAmplitude, ParameterKind::TpeakTendInterval})
        EXPECT_TRUE(std::isnan(GetParameterValue(k, QTcFormula::Bazett, a))) << static_cast<int>(k);
}

// An unknown number gives 0 and not NaN, so it can be told apart from a known kind whose value is
// not available. The display scale falls back to the neutral 1, whatever amplitude scale is
// passed.
TEST(ParameterKindsTest, NumbersThatAreNoKindGiveZero)
{
    const AveragedBeat a = Analysed();
    for (int32_t k : {-1, 20, 1000}) {
        const auto kind = static_cast<ParameterKind>(k);
        EXPECT_EQ(GetParameterValue(kind, QTcFormula::Bazett, a), 0.0) << k;
        // The getter is called straight away, so an unknown kind must still yield a callable
        // function and not an empty one.
        EXPECT_EQ(GetParameterGetter(kind, QTcFormula::Bazett)(a), 0.0) << k;
        EXPECT_EQ(GetParameterCaption(kind, 0, L"mV"), KVT::String(L"")) << k;
        EXPECT_EQ(GetDisplayScale(kind, 1, 2.5), 1.0) << k;
    }
}

// --- Captions and display scales ---

struct CaptionCase {
    ParameterKind kind;
    const wchar_t* seconds;    // intervalUnits 0, unit text "mV"
    const wchar_t* millis;     // intervalUnits 1, unit text "mV"
    const wchar_t* noUnitText; // intervalUnits 0, empty unit text
};

void PrintTo(const CaptionCase& c, std::ostream* os) { *os << "kind " << static_cast<int>(c.kind); }

// Only amplitudes take the caller's unit text, and they drop the brackets along with it when it is
// empty. The second, millisecond and BPM units are fixed by the kind and the interval units.
const CaptionCase Captions[] = {
    {ParameterKind::TimeDate, L"TimeDate", L"TimeDate", L"TimeDate"},
    {ParameterKind::RRInterval, L"RR Interval (s)", L"RR Interval (ms)", L"RR Interval (s)"},
    {ParameterKind::PRInterval, L"PR Interval (s)", L"PR Interval (ms)", L"PR Interval (s)"},
    {ParameterKind::QRSInterval, L"QRS Interval (s)", L"QRS Interval (ms)", L"QRS Interval (s)"},
    {ParameterKind::QTInterval, L"QT Interval (s)", L"QT Interval (ms)", L"QT Interval (s)"},
    {ParameterKind::PAmplitude, L"P Amplitude (mV)", L"P Amplitude (mV)", L"P Amplitude"},
    {ParameterKind::RAmplitude, L"R Amplitude (mV)", L"R Amplitude (mV)", L"R Amplitude"},
    {ParameterKind::TAmplitude, L"T Amplitude (mV)", L"T Amplitude (mV)", L"T Amplitude"},
    {ParameterKind::FirstBeat, L"First Beat", L"First Beat", L"First Beat"},
    {ParameterKind::LastBeat, L"Last Beat", L"Last Beat", L"Last Beat"},
    {ParameterKind::Used, L"Used", L"Used", L"Used"},
    {ParameterKind::HeartRate, L"Heart Rate (BPM)", L"Heart Rate (BPM)", L"Heart Rate (BPM)"},
    {ParameterKind::STHeight, L"ST Height (mV)", L"ST Height (mV)", L"ST Height"},
    {ParameterKind::JTInterval, L"JT Interval (s)", L"JT Interval (ms)", L"JT Interval (s)"},
    {ParameterKind::PDuration, L"P Duration (s)", L"P Duration (ms)", L"P Duration (s)"},
    {ParameterKind::QTc, L"QTc (s)", L"QTc (ms)", L"QTc (s)"},
    {ParameterKind::QAmplitude, L"Q Amplitude (mV)", L"Q Amplitude (mV)", L"Q Amplitude"},
    {ParameterKind::SAmplitude, L"S Amplitude (mV)", L"S Amplitude (mV)", L"S Amplitude"},
    {ParameterKind::Edited, L"Edited", L"Edited", L"Edited"},
    {ParameterKind::TpeakTendInterval, L"Tpeak Tend Interval (s)", L"Tpeak Tend Interval (ms)",
     L"Tpeak Tend Interval (s)"},
};

class ParameterCaptionTest : public testing::TestWithParam<CaptionCase> {};

TEST_P(ParameterCaptionTest, CaptionWithItsUnit)
{
    const CaptionCase& c = GetParam();
    EXPECT_EQ(GetParameterCaption(c.kind, 0, L"mV"), KVT::String(c.seconds));
    EXPECT_EQ(GetParameterCaption(c.kind, 1, L"mV"), KVT::String(c.millis));
    EXPECT_EQ(GetParameterCaption(c.kind, 0, KVT::String()), KVT::String(c.noUnitText));
}

// Derives the expected unit group from the caption's ending, which ties caption, scale and group
// together: a kind cannot be labelled (ms) without also being scaled by 1000.
TEST_P(ParameterCaptionTest, DisplayScaleFollowsTheUnitGroup)
{
    const ParameterKind k = GetParam().kind;
    const std::wstring millis(GetParam().millis);
    // The millisecond column is used because it separates the groups by suffix. Heart rate ends in
    // (BPM), matches neither test and so belongs to no group, with scale 1.
    const bool time = millis.ends_with(L"(ms)");
    const bool amplitude = millis.ends_with(L"(mV)");
    EXPECT_EQ(GetDisplayScale(k, 1, 2.5), time ? 1000.0 : amplitude ? 2.5 : 1.0);
    // In seconds a time kind keeps scale 1, while an amplitude is scaled by 2.5 whichever interval
    // unit is chosen.
    EXPECT_EQ(GetDisplayScale(k, 0, 2.5), amplitude ? 2.5 : 1.0);
    EXPECT_EQ(GetUnitGroup(k), time ? UnitGroup::Time : amplitude ? UnitGroup::Amplitude : UnitGroup::None);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, ParameterCaptionTest, testing::ValuesIn(Captions),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param.kind)); });

// Only the value 1 selects milliseconds; 2 acts like 0 for both caption and scale. This plain test
// can share the fixture's name because the parameterised suite runs under the prefix AllKinds.
TEST(ParameterCaptionTest, IntervalUnitsOtherThanOneAreSeconds)
{
    EXPECT_EQ(GetParameterCaption(ParameterKind::QTInterval, 2, L"mV"), KVT::String(L"QT Interval (s)"));
    EXPECT_EQ(GetDisplayScale(ParameterKind::QTInterval, 2, 2.5), 1.0);
}

} // namespace
