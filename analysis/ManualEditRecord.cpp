/*
 * Moves the edited points of averaged beats between memory and the document stream. FromAverage
 * gathers an average's points in stored order and Write puts out one such record. ReadBlock reads
 * the tag and count that precede the records, then calls Read once per record; failures leave as
 * XKVT.
 */
#include "analysis/ManualEditRecord.h"

#include "core/BinIStream.h"
#include "core/BinOStream.h"
#include "core/XKVT.h"

#include <string>

namespace {

[[noreturn]] void ThrowEditsError(const std::wstring& what)
{
    throw XKVT(KVT::String((L"Manual edits in the document stream: " + what).c_str()));
}

} // namespace

ManualEditRecord ManualEditRecord::FromAverage(int32_t index, const AveragedBeat& average)
{
    ManualEditRecord record;
    record.index = index;
    for (size_t i = 0; i < StoredPointCount; ++i)
        record.points[i] = average.points[StoredOrder[i]];
    return record;
}

// Takes no version: the record always has nine points, the layout Read expects from version 8 on.
void ManualEditRecord::Write(KVT::BinOStream& out) const
{
    out << index;
    for (const FiducialPoint& point : points)
        out << point.value << point.time << point.valid;
}

ManualEditRecord ManualEditRecord::Read(KVT::BinIStream& in, int32_t version)
{
    ManualEditRecord record;
    record.hasSTAndPEnd = version >= FirstVersionWithSTAndPEnd;
    // With seven points read, the last two entries, ST and P end, keep their defaults.
    const size_t count = record.hasSTAndPEnd ? StoredPointCount : OldStoredPointCount;
    in >> record.index;
    for (size_t i = 0; i < count; ++i) {
        FiducialPoint& point = record.points[i];
        in >> point.value >> point.time >> point.valid;
    }
    if (!in.Good())
        ThrowEditsError(L"the stream ends inside the record of average " + std::to_wstring(record.index));
    return record;
}

std::vector<ManualEditRecord> ManualEditRecord::ReadBlock(KVT::BinIStream& in, int32_t version)
{
    int32_t tag = 0;
    int32_t count = 0;
    in >> tag >> count;
    if (!in.Good())
        ThrowEditsError(L"the stream ends before the count of edited averages");
    if (count < 0)
        ThrowEditsError(L"negative count of edited averages " + std::to_wstring(count));
    // 4 + 9 * 20 = 184 bytes per record, or 4 + 7 * 20 = 144 before version 8.
    const size_t recordBytes =
        version >= FirstVersionWithSTAndPEnd ? RecordBytes : 4 + OldStoredPointCount * PointBytes;
    if (const auto left = in.BytesLeft(); left && static_cast<uint64_t>(count) * recordBytes > *left)
        ThrowEditsError(L"count of edited averages " + std::to_wstring(count) + L" exceeds the " +
                        std::to_wstring(*left) + L" bytes left");
    std::vector<ManualEditRecord> records;
    // The cap limits the first allocation when the bytes left are unknown; larger blocks grow in
    // push_back.
    records.reserve(static_cast<size_t>(count) > 4096 ? 4096 : static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        records.push_back(Read(in, version));
    return records;
}
