// The twenty result parameters of an averaged beat: their values with the rules that make them not
// available (NaN), their captions, unit groups and display scales, and the seven QTc corrections.
//
// Every reader of results (tables, text export, plots, the channel calculation and the event enumeration)
// gets a value through GetParameterValue or through a getter chosen once with GetParameterGetter; both
// compute the same number. BeatAnalyser's members of the same names forward here with the document's
// settings and the analysed channel's unit text and display scale.
#pragma once

#include "analysis/AnalysisSettings.h"
#include "analysis/ParameterKind.h"
#include "core/String.h"

#include <cstdint>

struct AveragedBeat;

namespace ParameterKinds {

// The value of one parameter of an average.
using Getter = double (*)(const AveragedBeat&);

enum class UnitGroup : int32_t {
    None = 0,      // dates, counts, flags and the heart rate
    Time = 1,      // seconds (shown in milliseconds when the table asks for them)
    Amplitude = 2, // channel units, measured from the baseline
};

// Unit group of a kind; None for numbers that are no kind.
UnitGroup GetUnitGroup(ParameterKind kind);

// "RR Interval" and so on; empty for numbers that are no kind.
const wchar_t* GetBaseCaption(ParameterKind kind);

// The caption with its unit: time kinds get " (s)", or " (ms)" when intervalUnits is 1; amplitude kinds get
// " (units)" when the channel's unit text is not empty; the others have no suffix.
KVT::String GetParameterCaption(ParameterKind kind, int32_t intervalUnits, const KVT::String& unitText);

// Factor from a value to its displayed number: 1000 for time kinds when intervalUnits is 1, else 1; the
// channel's display scale for amplitude kinds; 1 for the others.
double GetDisplayScale(ParameterKind kind, int32_t intervalUnits, double channelScale);

// The value of a kind on an average (NaN when not available; 0 for numbers that are no kind). Kind QTc
// uses `formula`.
double GetParameterValue(ParameterKind kind, QTcFormula formula, const AveragedBeat& average);

// The getter of a kind; for kind QTc the getter of `formula`. Numbers that are no kind get a getter that
// returns 0, as GetParameterValue does.
Getter GetParameterGetter(ParameterKind kind, QTcFormula formula);

// The getter of a QTc correction; any value that is no formula gives Bazett's.
Getter GetQTcFunction(QTcFormula formula);

// QTc from QT and RR (seconds) and the heart rate (beats per minute); any value that is no formula is
// computed as Bazett. A NaN input gives NaN.
double CorrectQT(QTcFormula formula, double qt, double rr, double heartRate);

// String-table id of a formula's name (183 Bazett .. 189 Framingham); Bazett's for any other value.
int32_t QTcFormulaNameId(QTcFormula formula);

// --- The per-kind getters. ---
double TimeDate(const AveragedBeat& a);
double RRInterval(const AveragedBeat& a);
double PRInterval(const AveragedBeat& a);
double QRSInterval(const AveragedBeat& a);
double QTInterval(const AveragedBeat& a);
double PAmplitude(const AveragedBeat& a);
double RAmplitude(const AveragedBeat& a);
double TAmplitude(const AveragedBeat& a);
double FirstBeat(const AveragedBeat& a);
double LastBeat(const AveragedBeat& a);
double Used(const AveragedBeat& a);
double HeartRate(const AveragedBeat& a);
double STHeight(const AveragedBeat& a);
double JTInterval(const AveragedBeat& a);
double PDuration(const AveragedBeat& a);
double QAmplitude(const AveragedBeat& a);
double SAmplitude(const AveragedBeat& a);
double Edited(const AveragedBeat& a);
double TpeakTendInterval(const AveragedBeat& a);

double QTcBazett(const AveragedBeat& a);
double QTcFridericia(const AveragedBeat& a);
double QTcVanDeWater(const AveragedBeat& a);
double QTcMatsunaga(const AveragedBeat& a);
double QTcMitchell(const AveragedBeat& a);
double QTcHodge(const AveragedBeat& a);
double QTcFramingham(const AveragedBeat& a);

} // namespace ParameterKinds
