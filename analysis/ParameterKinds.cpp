/*
 * Computes the result parameters of an averaged beat and describes how they are shown. A table
 * indexed by the kind's number gives caption, unit group and getter, and the caption, scale and
 * value functions look it up through Find. QTc is the exception: its getter comes from a second
 * table indexed by the formula, and those getters all end in CorrectQT. A value that is not
 * available is NaN, which passes through the arithmetic to the reader. Nothing here changes the
 * average or keeps state.
 */
#include "analysis/ParameterKinds.h"

#include "analysis/AveragedBeat.h"

#include <cmath>
#include <iterator>
#include <limits>

namespace ParameterKinds {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Every kind but the date, the beat numbers, Used and Edited needs a good beat in the average.
bool HasBeats(const AveragedBeat& a) { return a.beatsUsed > 0; }

// Time from one point to another, both valid.
double Interval(const AveragedBeat& a, AveragedBeat::PointIndex from, AveragedBeat::PointIndex to)
{
    const FiducialPoint& f = a.points[from];
    const FiducialPoint& t = a.points[to];
    // The difference is signed, so a point that lies before its partner gives a negative interval.
    return HasBeats(a) && f.valid && t.valid ? t.time - f.time : NaN;
}

// A point's value above the baseline.
double Height(const AveragedBeat& a, AveragedBeat::PointIndex i)
{
    const FiducialPoint& p = a.points[i];
    return HasBeats(a) && p.valid ? p.value - a.baseline : NaN;
}

double ZeroGetter(const AveragedBeat&) { return 0.0; }

struct KindInfo {
    const wchar_t* caption;
    UnitGroup unit;
    Getter getter; // null for QTc, whose getter depends on the formula
};

// Find indexes this table with the kind's number, so the rows must stay in the order of
// ParameterKind. The array size is fixed: a forgotten row would compile and leave a null caption
// and getter at the end.
constexpr KindInfo Kinds[ParameterKindCount] = {
    {L"TimeDate", UnitGroup::None, TimeDate},
    {L"RR Interval", UnitGroup::Time, RRInterval},
    {L"PR Interval", UnitGroup::Time, PRInterval},
    {L"QRS Interval", UnitGroup::Time, QRSInterval},
    {L"QT Interval", UnitGroup::Time, QTInterval},
    {L"P Amplitude", UnitGroup::Amplitude, PAmplitude},
    {L"R Amplitude", UnitGroup::Amplitude, RAmplitude},
    {L"T Amplitude", UnitGroup::Amplitude, TAmplitude},
    {L"First Beat", UnitGroup::None, FirstBeat},
    {L"Last Beat", UnitGroup::None, LastBeat},
    {L"Used", UnitGroup::None, Used},
    {L"Heart Rate (BPM)", UnitGroup::None, HeartRate},
    {L"ST Height", UnitGroup::Amplitude, STHeight},
    {L"JT Interval", UnitGroup::Time, JTInterval},
    {L"P Duration", UnitGroup::Time, PDuration},
    {L"QTc", UnitGroup::Time, nullptr},
    {L"Q Amplitude", UnitGroup::Amplitude, QAmplitude},
    {L"S Amplitude", UnitGroup::Amplitude, SAmplitude},
    {L"Edited", UnitGroup::None, Edited},
    {L"Tpeak Tend Interval", UnitGroup::Time, TpeakTendInterval},
};

const KindInfo* Find(ParameterKind kind)
{
    const auto i = static_cast<int32_t>(kind);
    return i >= 0 && i < ParameterKindCount ? &Kinds[i] : nullptr;
}

// Indexed by the number of the QTcFormula, so the order must match that enum. The count below
// follows the table and sets the range FormulaIndex accepts.
constexpr Getter QTcGetters[] = {QTcBazett,   QTcFridericia, QTcVanDeWater, QTcMatsunaga,
                                 QTcMitchell, QTcHodge,      QTcFramingham};
constexpr int32_t QTcFormulaCount = static_cast<int32_t>(std::size(QTcGetters));

int32_t FormulaIndex(QTcFormula formula)
{
    const auto i = static_cast<int32_t>(formula);
    return i >= 0 && i < QTcFormulaCount ? i : static_cast<int32_t>(QTcFormula::Bazett);
}

// HeartRate is 60 / RRInterval, both from the same sum: 10 beats with an RR sum of 8 s give 0.8 s
// and 75 beats per minute. A missing QT or RR makes the result NaN.
double QTc(QTcFormula formula, const AveragedBeat& a)
{
    return CorrectQT(formula, QTInterval(a), RRInterval(a), HeartRate(a));
}

} // namespace

UnitGroup GetUnitGroup(ParameterKind kind)
{
    const KindInfo* info = Find(kind);
    return info ? info->unit : UnitGroup::None;
}

const wchar_t* GetBaseCaption(ParameterKind kind)
{
    const KindInfo* info = Find(kind);
    return info ? info->caption : L"";
}

KVT::String GetParameterCaption(ParameterKind kind, int32_t intervalUnits, const KVT::String& unitText)
{
    KVT::String caption(GetBaseCaption(kind));
    switch (GetUnitGroup(kind)) {
    case UnitGroup::Time:
        // Any value of intervalUnits other than 1 means seconds, the same test as in
        // GetDisplayScale, so caption and number agree.
        caption += intervalUnits == 1 ? L" (ms)" : L" (s)";
        break;
    case UnitGroup::Amplitude:
        if (!unitText.IsEmpty()) {
            caption += L" (";
            caption += unitText;
            caption += L")";
        }
        break;
    case UnitGroup::None:
        break;
    }
    return caption;
}

// Values stay in seconds and channel units until they are shown: an RR of 0.8 s becomes 800 with
// intervalUnits 1.
double GetDisplayScale(ParameterKind kind, int32_t intervalUnits, double channelScale)
{
    switch (GetUnitGroup(kind)) {
    case UnitGroup::Time:
        return intervalUnits == 1 ? 1000.0 : 1.0;
    case UnitGroup::Amplitude:
        return channelScale;
    case UnitGroup::None:
        break;
    }
    return 1.0;
}

double GetParameterValue(ParameterKind kind, QTcFormula formula, const AveragedBeat& average)
{
    return GetParameterGetter(kind, formula)(average);
}

Getter GetParameterGetter(ParameterKind kind, QTcFormula formula)
{
    // Must come before the table lookup, because the table's getter for QTc is null and callers
    // call the result without a test.
    if (kind == ParameterKind::QTc)
        return GetQTcFunction(formula);
    const KindInfo* info = Find(kind);
    return info ? info->getter : ZeroGetter;
}

Getter GetQTcFunction(QTcFormula formula) { return QTcGetters[FormulaIndex(formula)]; }

// Bazett, Fridericia, VanDeWater and Framingham leave QT unchanged at an RR of 1 s, and Hodge at
// 60 beats per minute, but Matsunaga does so at 0.6 s and Mitchell at 0.1 s. For QT 0.4 s and RR
// 0.8 s, Framingham gives 0.4 + 0.154 * 0.2 = 0.4308 s.
double CorrectQT(QTcFormula formula, double qt, double rr, double heartRate)
{
    switch (static_cast<QTcFormula>(FormulaIndex(formula))) {
    case QTcFormula::Bazett:
        break;
    case QTcFormula::Fridericia:
        return qt / std::pow(rr, 0.3333333333333333);
    case QTcFormula::VanDeWater:
        return qt - 0.087 * (rr - 1.0);
    case QTcFormula::Matsunaga:
        return std::log(600.0) * qt / std::log(1000.0 * rr);
    case QTcFormula::Mitchell:
        return qt / std::sqrt(10.0 * rr);
    case QTcFormula::Hodge:
        // Hodge corrects by the heart rate; an RR that is not available makes QTc not available too.
        return std::isnan(rr) ? NaN : qt + 0.00175 * (heartRate - 60.0);
    case QTcFormula::Framingham:
        return qt + 0.154 * (1.0 - rr);
    }
    // Reached for Bazett, the only case that leaves the switch: QT 0.4 s at RR 0.64 s gives 0.4 /
    // 0.8 = 0.5 s.
    return qt / std::sqrt(rr);
}

// The formula numbers are tied to consecutive string ids, so a new formula needs its name at the
// next id.
int32_t QTcFormulaNameId(QTcFormula formula) { return 183 + FormulaIndex(formula); }

double TimeDate(const AveragedBeat& a) { return a.time; }
double RRInterval(const AveragedBeat& a) { return HasBeats(a) ? a.rrSum / a.beatsUsed : NaN; }
// Ends at the QRS onset, not at the R peak.
double PRInterval(const AveragedBeat& a) { return Interval(a, AveragedBeat::POnset, AveragedBeat::QRSOnset); }
double QRSInterval(const AveragedBeat& a) { return Interval(a, AveragedBeat::QRSOnset, AveragedBeat::QRSEnd); }
double QTInterval(const AveragedBeat& a) { return Interval(a, AveragedBeat::QRSOnset, AveragedBeat::TEnd); }
double PAmplitude(const AveragedBeat& a) { return Height(a, AveragedBeat::PPeak); }
double RAmplitude(const AveragedBeat& a) { return Height(a, AveragedBeat::R); }
double TAmplitude(const AveragedBeat& a) { return Height(a, AveragedBeat::TPeak); }
// Beat numbers are shown from 1: a stored 0 is returned as 1.
double FirstBeat(const AveragedBeat& a) { return a.firstBeat + 1.0; }
double LastBeat(const AveragedBeat& a) { return a.lastBeat + 1.0; }
// Reads 0 in every state but Analysed, whereas the intervals and heights test beatsUsed itself and
// not the state.
double Used(const AveragedBeat& a) { return a.state == AveragedBeat::Analysed ? a.beatsUsed : 0.0; }
double HeartRate(const AveragedBeat& a) { return HasBeats(a) ? a.beatsUsed * 60.0 / a.rrSum : NaN; }
double STHeight(const AveragedBeat& a) { return Height(a, AveragedBeat::ST); }
double JTInterval(const AveragedBeat& a) { return Interval(a, AveragedBeat::QRSEnd, AveragedBeat::TEnd); }
double PDuration(const AveragedBeat& a) { return Interval(a, AveragedBeat::POnset, AveragedBeat::PEnd); }
double QAmplitude(const AveragedBeat& a)
{
    // Only the QRS onset is tested here. A NaN that FindQSAmplitudes stored for an invalid R or an
    // empty interval passes through the subtraction.
    return HasBeats(a) && a.points[AveragedBeat::QRSOnset].valid ? a.qValue - a.baseline : NaN;
}
double SAmplitude(const AveragedBeat& a)
{
    return HasBeats(a) && a.points[AveragedBeat::QRSEnd].valid ? a.sValue - a.baseline : NaN;
}
double Edited(const AveragedBeat& a) { return a.edited; }
double TpeakTendInterval(const AveragedBeat& a) { return Interval(a, AveragedBeat::TPeak, AveragedBeat::TEnd); }

// A Getter takes nothing but the average, so each formula needs its own function with the formula
// fixed in it.
double QTcBazett(const AveragedBeat& a) { return QTc(QTcFormula::Bazett, a); }
double QTcFridericia(const AveragedBeat& a) { return QTc(QTcFormula::Fridericia, a); }
double QTcVanDeWater(const AveragedBeat& a) { return QTc(QTcFormula::VanDeWater, a); }
double QTcMatsunaga(const AveragedBeat& a) { return QTc(QTcFormula::Matsunaga, a); }
double QTcMitchell(const AveragedBeat& a) { return QTc(QTcFormula::Mitchell, a); }
double QTcHodge(const AveragedBeat& a) { return QTc(QTcFormula::Hodge, a); }
double QTcFramingham(const AveragedBeat& a) { return QTc(QTcFormula::Framingham, a); }

} // namespace ParameterKinds
