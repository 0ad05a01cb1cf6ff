// The manual-edit half of BeatAnalyser: moving and switching off fiducial points of an averaged beat, the
// edit map, and writing and re-applying the stored edits.
#include "analysis/BeatAnalyser.h"

#include "analysis/ManualEditRecord.h"
#include "core/BinOStream.h"

#include <optional>

namespace {

constexpr int32_t BitOf(AveragedBeat::PointIndex point) { return int32_t{1} << point; }

// The point that an id of the Averaging View edits.
std::optional<AveragedBeat::PointIndex> PointOfId(int32_t id)
{
    switch (id) {
    case BeatAnalyser::PointIdPOnset: return AveragedBeat::POnset;
    case BeatAnalyser::PointIdPPeak: return AveragedBeat::PPeak;
    case BeatAnalyser::PointIdPEnd: return AveragedBeat::PEnd;
    case BeatAnalyser::PointIdQRSOnset: return AveragedBeat::QRSOnset;
    case BeatAnalyser::PointIdQRSEnd: return AveragedBeat::QRSEnd;
    case BeatAnalyser::PointIdTPeak: return AveragedBeat::TPeak;
    case BeatAnalyser::PointIdTEnd: return AveragedBeat::TEnd;
    case BeatAnalyser::PointIdST: return AveragedBeat::ST;
    default: return std::nullopt;
    }
}

static_assert(BitOf(AveragedBeat::POnset) == BeatAnalyser::EditPOnset);
static_assert(BitOf(AveragedBeat::R) == BeatAnalyser::EditR);
static_assert(BitOf(AveragedBeat::ST) == BeatAnalyser::EditST);

} // namespace

bool BeatAnalyser::EditFiducialPoint(int32_t averageIndex, int32_t pointId, bool toggle, double time)
{
    // The current average of a view can lie past the end (or there are no averages at all).
    if (averageIndex < 0 || static_cast<size_t>(averageIndex) >= averages.size())
        return false;
    AveragedBeat& average = averages[static_cast<size_t>(averageIndex)];
    if (average.state != AveragedBeat::Analysed)
        return false;
    const auto index = static_cast<size_t>(averageIndex);

    if (pointId == PointIdRedoSearch) {
        FindFiducialPoints(average, average.waveform);
        UpdateQTSeries(index);
        editMap.erase(averageIndex);
        average.edited = 0;
        return true;
    }

    const std::optional<AveragedBeat::PointIndex> which = PointOfId(pointId);
    if (!which)
        return false;
    FiducialPoint& point = average.points[*which];
    bool changed = false;
    if (toggle) {
        point.valid = !point.valid;
        changed = true;
    } else {
        changed = time != point.time;
        point.time = time;
    }
    point.value = ValueAtTime(averageIndex, point.time);
    // Q and S depend on the QRS limits; the QT series on QRS onset and T end. Without a document the
    // preset that Q and S need is unknown, and they stay.
    if ((pointId == PointIdQRSOnset || pointId == PointIdQRSEnd) && document != nullptr)
        FindQSAmplitudes(average);
    if (pointId == PointIdQRSOnset || pointId == PointIdTEnd)
        UpdateQTSeries(index);
    if (!changed)
        return false;
    editMap[averageIndex] = GetEditFlags(averageIndex) | BitOf(*which);
    average.edited = 1;
    return true;
}

bool BeatAnalyser::IsEdited(int32_t averageIndex) const { return editMap.contains(averageIndex); }

int32_t BeatAnalyser::GetEditFlags(int32_t averageIndex) const
{
    const auto found = editMap.find(averageIndex);
    return found == editMap.end() ? 0 : found->second;
}

void BeatAnalyser::WriteEdits(KVT::BinOStream& out) const
{
    out << ManualEditsTag << static_cast<int32_t>(editMap.size());
    for (const auto& [index, flags] : editMap) {
        // Edits of averages that are gone cannot be stored; the map never holds them, since clearing the
        // averages clears it.
        ManualEditRecord::FromAverage(index, averages.at(static_cast<size_t>(index))).Write(out);
    }
}

void BeatAnalyser::ApplyEdits(const ManualEditRecord& record)
{
    // The data can have changed between saving and loading: records for averages that are not there, or
    // not analysed now, are dropped.
    if (record.index < 0 || static_cast<size_t>(record.index) >= averages.size())
        return;
    AveragedBeat& average = averages[static_cast<size_t>(record.index)];
    if (average.state != AveragedBeat::Analysed)
        return;

    average.edited = 1;
    int32_t flags = 0;
    const size_t stored =
        record.hasSTAndPEnd ? ManualEditRecord::StoredPointCount : ManualEditRecord::OldStoredPointCount;
    for (size_t i = 0; i < stored; ++i) {
        const AveragedBeat::PointIndex which = ManualEditRecord::StoredOrder[i];
        const FiducialPoint& saved = record.points[i];
        FiducialPoint& point = average.points[which];
        if (saved.time != point.time || saved.valid != point.valid) {
            point = saved;
            flags |= BitOf(which);
        }
    }
    UpdateQTSeries(static_cast<size_t>(record.index));
    if (document != nullptr)
        FindQSAmplitudes(average);
    editMap[record.index] = flags;
}
