// Hand-built document stream records: a little-endian byte writer and a record laid out field by field,
// by the version that carries each field, independently of the code under test.
#pragma once

#include "document/DocumentStream.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace docstream_test {

class ByteWriter {
public:
    std::vector<BYTE> bytes;

    ByteWriter& I32(int32_t v) { return Put(&v, 4); }
    ByteWriter& F64(double v) { return Put(&v, 8); }
    ByteWriter& Bool(bool v) { return I32(v ? 1 : 0); }
    // A String record of a framed (version 20) stream: marker, N, -N, N UTF-16 units with the NUL.
    ByteWriter& Str(const std::wstring& text)
    {
        const auto n = static_cast<int32_t>(text.size() + 1);
        Raw(0x80000001u);
        Raw(n);
        Raw(-n);
        for (wchar_t c : text)
            Raw(static_cast<uint16_t>(c));
        Raw(uint16_t{0});
        return *this;
    }
    // A String record of a stream without the frame header: N, then N ANSI bytes without a NUL.
    ByteWriter& AnsiStr(const std::string& text)
    {
        Raw(static_cast<int32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    ByteWriter& Header()
    {
        for (BYTE b : {0xAA, 0xAA, 0x14, 0x55})
            bytes.push_back(b);
        return *this;
    }

private:
    template <class T>
    void Raw(T v)
    {
        const auto* p = reinterpret_cast<const BYTE*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof v);
    }
    ByteWriter& Put(const void* p, size_t n)
    {
        const auto* b = static_cast<const BYTE*>(p);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }
};

struct EditValues {
    int32_t index = 0;
    std::array<FiducialPoint, 9> points{};
};

// Distinct values for every field, so that a field read into the wrong place shows.
struct RecordValues {
    int32_t channel = 3;
    bool wholeChannel = false;
    std::wstring presetName = L"Rat";
    double qrsWidth = 0.011;
    double minRR = 0.09;
    double maxPRPlusPreP = 0.07;
    double maxRT = 0.08;
    double prePBaseline = 0.008;
    bool rodentTWave = true;
    double stHeightOffset = 0.02;
    int32_t alignment = 1;
    bool onlineAnalysis = true;
    bool showBeatMarkers = false;
    bool acceptAllActivityNoise = false;
    std::array<double, 4> activityNoise{0.1, 0.9, 0.2, 0.8};
    bool acceptAllFormFactorRR = false;
    std::array<double, 4> formFactorRR{0.3, 0.7, 0.05, 0.5};
    int32_t averagingBeats = 6;
    double averagingTime = 12.5;
    int32_t averagingMode = 1;
    int32_t qtcFormula = 2;
    std::array<double, 4> ranges{-0.05, 0.07, -0.5, 1.5};
    int32_t beatCount = 42;
    int32_t firstBlock = 0, firstPosition = 10, lastBlock = 1, lastPosition = 200;
    std::array<bool, 19> flags = [] {
        std::array<bool, 19> f{};
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = ((0x5A3C9u >> i) & 1u) != 0; // neighbours in the stored order differ
        return f;
    }();
    int32_t intervalUnits = 1;
    int32_t significantFigures = 5;
    bool showSummary = false;
    std::vector<int32_t> layout{2, 2, 1, 0, 110, 130, 1337};
    std::vector<EditValues> edits = {MakeEdit(2), MakeEdit(5)};
    std::optional<int32_t> editCount; // stored count instead of edits.size()
    bool ansiStrings = false;         // the old String form of data without the frame header

    static EditValues MakeEdit(int32_t index)
    {
        EditValues e;
        e.index = index;
        for (size_t k = 0; k < e.points.size(); ++k)
            e.points[k] = {index * 100.0 + static_cast<double>(k) + 0.25, (static_cast<double>(k) - 4.0) * 0.01,
                           k % 2 == 0};
        return e;
    }
};

// The record of `version` (without the frame header) from v, field by field.
inline ByteWriter BuildRecord(int32_t version, const RecordValues& v)
{
    ByteWriter w;
    w.I32(version).I32(v.channel);
    if (version >= 2)
    {
        w.Bool(v.wholeChannel);
        if (v.ansiStrings)
            w.AnsiStr(std::string(v.presetName.begin(), v.presetName.end()));
        else
            w.Str(v.presetName);
    }
    else
        w.I32(77); // the word that version 1 has here
    w.F64(v.qrsWidth).F64(v.minRR).F64(v.maxPRPlusPreP).F64(v.maxRT).F64(v.prePBaseline).Bool(v.rodentTWave);
    if (version >= 9)
        w.F64(v.stHeightOffset);
    if (version >= 3)
        w.I32(v.alignment);
    if (version >= 5)
        w.Bool(v.onlineAnalysis).Bool(v.showBeatMarkers);
    w.Bool(v.acceptAllActivityNoise);
    for (double d : v.activityNoise)
        w.F64(d);
    w.Bool(v.acceptAllFormFactorRR);
    for (double d : v.formFactorRR)
        w.F64(d);
    w.I32(v.averagingBeats);
    if (version >= 9)
        w.F64(v.averagingTime).I32(v.averagingMode);
    if (version >= 12)
        w.I32(v.qtcFormula);
    if (version >= 15) {
        w.Bool(true);
        for (double d : v.ranges)
            w.F64(d);
    }
    if (version >= 6)
        w.I32(v.beatCount).I32(v.firstBlock).I32(v.firstPosition).I32(v.lastBlock).I32(v.lastPosition);
    const auto flags = [&](std::initializer_list<int> indices) {
        for (int i : indices)
            w.Bool(v.flags[static_cast<size_t>(i)]);
    };
    if (version >= 4)
        flags({0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 12});
    if (version >= 8)
        flags({13, 14, 15, 16, 17});
    if (version >= 10)
        flags({8, 10});
    if (version >= 13)
        flags({18});
    if (version >= 11)
        w.I32(v.intervalUnits).I32(v.significantFigures);
    if (version >= 12)
        w.Bool(v.showSummary);
    if (version >= 14)
        for (int32_t value : v.layout)
            w.I32(value);
    if (version >= 7) {
        w.I32(0x0ED00001).I32(v.editCount.value_or(static_cast<int32_t>(v.edits.size())));
        const size_t points = version >= 8 ? 9 : 7;
        for (const EditValues& e : v.edits) {
            w.I32(e.index);
            for (size_t k = 0; k < points; ++k)
                w.F64(e.points[k].value).F64(e.points[k].time).Bool(e.points[k].valid);
        }
    }
    return w;
}

// The record's bytes as a stream holds them: the frame header, then the record.
inline std::vector<BYTE> Framed(const ByteWriter& record)
{
    ByteWriter w;
    w.Header();
    w.bytes.insert(w.bytes.end(), record.bytes.begin(), record.bytes.end());
    return w.bytes;
}

} // namespace docstream_test
