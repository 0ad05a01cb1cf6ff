// Scores the beat markers that `cardivue analyse` wrote to comments.csv against a WFDB record's reference
// annotations: a marker within 150 ms of a reference beat matches it, and the stretches the annotations
// mark as ventricular flutter or unreadable are left out on both sides.
//
//   score_beats RECORD COMMENTS_CSV
//
// RECORD is the record's path without extension (its .hea and .atr are read). Prints one line:
// "reference detected matched rate".
#include "tests/common/BeatScore.h"

#include "host/recording/RecordingError.h"
#include "host/recording/WfdbAnnotations.h"
#include "host/recording/WfdbRecord.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The positions of the beat markers (text "ECG: Beat ...") of block 0 in the program's comments file.
std::vector<std::int64_t> ReadBeatMarkers(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::vector<std::int64_t> positions;
    std::string line;
    std::getline(in, line); // column names
    while (std::getline(in, line)) {
        if (line.find("ECG: Beat") == std::string::npos)
            continue;
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos || line.compare(0, comma, "0") != 0)
            continue;
        positions.push_back(std::stoll(line.substr(comma + 1)));
    }
    return positions;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: score_beats RECORD COMMENTS_CSV\n");
        return 2;
    }
    try {
        const std::string record = argv[1];
        const hostrec::WfdbHeader header = hostrec::ReadWfdbHeader(record + ".hea");
        const auto annotations = hostrec::ReadWfdbAnnotations(record + ".atr");
        const std::vector<std::int64_t> detections = ReadBeatMarkers(argv[2]);
        std::int64_t length = header.sampleCount;
        if (length <= 0) {
            const hostrec::Recording recording = hostrec::ReadWfdbRecord(record);
            length = static_cast<std::int64_t>(recording.blocks.at(0).SampleCount(0));
        }
        const BeatScore score = ScoreBeats(annotations, header.signalCount, detections, length,
                                           std::llround(0.150 * header.samplingFrequency));
        std::printf("%zu %zu %zu %g\n", score.reference, score.detected, score.matched, header.samplingFrequency);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "score_beats: %s\n", e.what());
        return 1;
    }
    return 0;
}
