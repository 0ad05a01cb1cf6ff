/*
 * Links the analyser to the fiducial search and the parameter rules. The methods gather what those
 * need from the document, such as the preset, the sample interval of the average's block, the QTc
 * formula and the interval units, and pass it on. Without a document the two methods that write
 * into an average throw, while the lookups answer with NaN or default units and formula.
 */
#include "analysis/BeatAnalyser.h"

#include "analysis/FiducialSearch.h"
#include "core/XKVT.h"

#include <cmath>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

// The clearing is needed even on a new object: it turns the ranges' zero initialisers into
// inverted extremes, without which 0 would count as a value already seen.
BeatAnalyser::BeatAnalyser(AnalysisContext* document) : document(document) { ClearAverages(); }

void BeatAnalyser::FindFiducialPoints(AveragedBeat& average, std::span<const float> waveform) const
{
    if (document == nullptr)
        throw XKVT(KVT::String(L"Fiducial-point search: the analyser has no document"));
    FiducialSearch::FindFiducialPoints(average, waveform, document->GetSettings().preset,
                                       SampleInterval(average.block));
}

void BeatAnalyser::FindQSAmplitudes(AveragedBeat& average) const
{
    if (document == nullptr)
        throw XKVT(KVT::String(L"Fiducial-point search: the analyser has no document"));
    FiducialSearch::FindQSAmplitudes(average, document->GetSettings().preset, SampleInterval(average.block));
}

double BeatAnalyser::ValueAtTime(int32_t averageIndex, double time) const
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (document == nullptr || averageIndex < 0 || static_cast<size_t>(averageIndex) >= averages.size())
        return NaN;
    const AveragedBeat& average = averages[static_cast<size_t>(averageIndex)];
    return FiducialSearch::ValueAtTime(average, time, document->GetSettings().preset,
                                       SampleInterval(average.block));
}

std::optional<double> BeatAnalyser::FindTEnd(std::span<const float> x, double baseline)
{
    return FiducialSearch::FindTEnd(x, baseline);
}

double BeatAnalyser::GetParameterValue(ParameterKind kind, QTcFormula formula, const AveragedBeat& average)
{
    return ParameterKinds::GetParameterValue(kind, formula, average);
}

ParameterKinds::Getter BeatAnalyser::GetQTcFunction(const AnalysisContext* document)
{
    return ParameterKinds::GetQTcFunction(document == nullptr ? QTcFormula::Bazett
                                                              : document->GetSettings().qtcFormula);
}

KVT::String BeatAnalyser::GetParameterCaption(ParameterKind kind) const
{
    // The unit text comes from the channel info, asked of the document again while no average exists.
    return ParameterKinds::GetParameterCaption(kind, IntervalUnits(), GetChannelInfo().units);
}

double BeatAnalyser::GetDisplayScale(ParameterKind kind) const
{
    // Uses the stored channel info, unlike the caption, so the channel scale stays 1.0 until the
    // first beat has fetched it.
    return ParameterKinds::GetDisplayScale(kind, IntervalUnits(), channelInfo.scale);
}

int32_t BeatAnalyser::IntervalUnits() const
{
    return document == nullptr ? 0 : document->GetSettings().tableOptions.intervalUnits;
}
