// One edited averaged beat as the document stream stores it: the average's index and its nine points in
// the stored order. The document keeps the records it read until the first analysis after loading and
// hands them to BeatAnalyser::ApplyEdits then.
#pragma once

#include "analysis/AveragedBeat.h"
#include "analysis/FiducialPoint.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace KVT {
class BinIStream;
class BinOStream;
} // namespace KVT

struct ManualEditRecord {
    static constexpr size_t StoredPointCount = 9;
    // Streams before this version store the first seven points only (no ST and P end).
    static constexpr int32_t FirstVersionWithSTAndPEnd = 8;
    static constexpr size_t OldStoredPointCount = 7;
    // Bytes of one stored point (value, time, valid) and of one record (index and nine points).
    static constexpr size_t PointBytes = 8 + 8 + 4;
    static constexpr size_t RecordBytes = 4 + StoredPointCount * PointBytes;

    // The stored order of the points, as indices of AveragedBeat::points.
    static constexpr std::array<AveragedBeat::PointIndex, StoredPointCount> StoredOrder{
        AveragedBeat::POnset, AveragedBeat::PPeak, AveragedBeat::QRSOnset,
        AveragedBeat::R,      AveragedBeat::QRSEnd, AveragedBeat::TPeak,
        AveragedBeat::TEnd,   AveragedBeat::ST,     AveragedBeat::PEnd,
    };

    int32_t index = 0;                                 // index of the average
    std::array<FiducialPoint, StoredPointCount> points{}; // in StoredOrder
    bool hasSTAndPEnd = true;                          // false for records of streams before version 8

    // The record of an average's current points.
    static ManualEditRecord FromAverage(int32_t index, const AveragedBeat& average);

    // Writes the index and the nine points.
    void Write(KVT::BinOStream& out) const;
    // Reads one record of a stream of `version` (nine points from version 8, seven before). Throws XKVT,
    // naming the record, when the stream ends inside it.
    static ManualEditRecord Read(KVT::BinIStream& in, int32_t version);
    // Reads a whole block of edits (tag, count, records) of a stream of `version`; the tag is not checked.
    // Throws XKVT naming the problem for a negative count, a count beyond the bytes left, or a stream that
    // ends inside the block.
    static std::vector<ManualEditRecord> ReadBlock(KVT::BinIStream& in, int32_t version);
};
