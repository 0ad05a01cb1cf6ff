// The seven QTc corrections, on QT 0.36 s and RR 0.81 s. Expected values are the formulas evaluated by
// hand in double precision (natural logarithms).
#include "analysis/AveragedBeat.h"
#include "analysis/ParameterKinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace {

using namespace ParameterKinds;

// QT and the expected results are in seconds; nameId is the number QTcFormulaNameId must return
// for the formula.
struct QTcCase {
    const char* label;
    QTcFormula formula;
    double expected;
    int32_t nameId;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in failure messages
// instead of the bytes of the struct.
void PrintTo(const QTcCase& c, std::ostream* os) { *os << c.label; }

// Heart rate 2 x 60 / 1.62 = 74.07... beats per minute for Hodge.
const QTcCase Cases[] = {
    {"Bazett", QTcFormula::Bazett, 0.39999999999999997, 183},         // 0.36 / 0.9
    {"Fridericia", QTcFormula::Fridericia, 0.38619575384225185, 184}, // 0.36 / 0.81^(1/3)
    {"VanDeWater", QTcFormula::VanDeWater, 0.37653, 185},             // 0.36 + 0.087 x 0.19
    {"Matsunaga", QTcFormula::Matsunaga, 0.34386783622619727, 186},   // ln 600 x 0.36 / ln 810
    {"Mitchell", QTcFormula::Mitchell, 0.12649110640673517, 187},     // 0.36 / sqrt(8.1)
    {"Hodge", QTcFormula::Hodge, 0.3846296296296296, 188},            // 0.36 + 0.00175 x 14.07...
    {"Framingham", QTcFormula::Framingham, 0.38926, 189},             // 0.36 + 0.154 x 0.19
};

// An analysed average of two good beats with RR 0.81 s and QT 0.36 s.
AveragedBeat QT036RR081()
{
    AveragedBeat a;
    a.state = 2;
    a.beatsUsed = 2;
    // The sum over both beats, not the mean: 1.62 / 2 gives RR 0.81 s.
    a.rrSum = 1.62;
    a.points[AveragedBeat::QRSOnset] = FiducialPoint{0.0, 0.0, true}; // QRS onset
    a.points[AveragedBeat::TEnd] = FiducialPoint{0.0, 0.36, true};    // T end
    return a;
}

class QTcFormulaTest : public testing::TestWithParam<QTcCase> {};

TEST_P(QTcFormulaTest, CorrectsQT036AtRR081)
{
    const QTcCase& c = GetParam();
    const AveragedBeat a = QT036RR081();
    // The same correction is reached in four ways, from plain numbers and from the averaged beat,
    // and all must give the table's value.
    EXPECT_DOUBLE_EQ(CorrectQT(c.formula, 0.36, 0.81, 2 * 60 / 1.62), c.expected);
    EXPECT_DOUBLE_EQ(GetParameterValue(ParameterKind::QTc, c.formula, a), c.expected);
    EXPECT_DOUBLE_EQ(GetQTcFunction(c.formula)(a), c.expected);
    EXPECT_DOUBLE_EQ(GetParameterGetter(ParameterKind::QTc, c.formula)(a), c.expected);
    EXPECT_EQ(QTcFormulaNameId(c.formula), c.nameId);
}

TEST_P(QTcFormulaTest, NotAvailableWithoutQTOrRR)
{
    const QTcFormula f = GetParam().formula;
    EXPECT_TRUE(std::isnan(CorrectQT(f, NAN, 0.81, 74.0)));
    // Hodge works from the heart rate instead of RR, so the rate has to be missing as well for
    // every formula to lack its input.
    EXPECT_TRUE(std::isnan(CorrectQT(f, 0.36, NAN, NAN)));
    AveragedBeat noTEnd = QT036RR081();
    // Only the flag is cleared and the time of 0.36 stays in place, so a result that ignored the
    // flag would show up as a number.
    noTEnd.points[AveragedBeat::TEnd].valid = false;
    EXPECT_TRUE(std::isnan(GetQTcFunction(f)(noTEnd)));
    AveragedBeat noBeats = QT036RR081();
    // With no beats there is no mean RR to correct by.
    noBeats.beatsUsed = 0;
    noBeats.rrSum = 0.0;
    EXPECT_TRUE(std::isnan(GetQTcFunction(f)(noBeats)));
}

// The label becomes part of the test name, so labels must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Formulas, QTcFormulaTest, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(QTcTest, FormulaOutsideTheListIsBazett)
{
    const AveragedBeat a = QT036RR081();
    // The values lie on both sides of the list, so a negative number must fall back just as one
    // that is too large.
    for (int32_t f : {7, 9, -1, 1000}) {
        const auto formula = static_cast<QTcFormula>(f);
        EXPECT_DOUBLE_EQ(GetParameterValue(ParameterKind::QTc, formula, a), 0.39999999999999997) << f;
        // Compares the returned functions themselves, not their results.
        EXPECT_EQ(GetQTcFunction(formula), GetQTcFunction(QTcFormula::Bazett)) << f;
        EXPECT_DOUBLE_EQ(CorrectQT(formula, 0.36, 0.81, 74.0), 0.39999999999999997) << f;
        EXPECT_EQ(QTcFormulaNameId(formula), 183) << f;
    }
}

TEST(QTcTest, HodgeAtSixtyBeatsPerMinuteLeavesQTUnchanged)
{
    AveragedBeat a = QT036RR081();
    // A mean of 2.0 / 2 = 1 s is 60 beats per minute, which makes the added term 0.00175 x (60 -
    // 60) = 0.
    a.rrSum = 2.0; // RR 1 s
    EXPECT_DOUBLE_EQ(QTcHodge(a), 0.36);
}

} // namespace
