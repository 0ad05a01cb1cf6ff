// Reader of WFDB annotation files (.atr and the like).
//
// The file is a stream of 16-bit little-endian words. In each word the top 6 bits are a code A and the low
// 10 bits a value I.
//   A 1..49      an annotation of code A, I samples after the previous one (A 0 with I > 0: code 0).
//   A 59 SKIP    the next two words are a signed 32-bit interval, high word first (each word little-endian),
//                added to the time of the annotation that follows.
//   A 60 NUM     I is the num field of the preceding annotation and of those after it until the next NUM.
//   A 61 SUB     I is the subtype of the preceding annotation (8-bit signed).
//   A 62 CHN     I is the signal number of the preceding annotation and of those after it until the next CHN.
//   A 63 AUX     I bytes of auxiliary text follow, padded to an even count, for the preceding annotation.
//   word 0       the end of the file.
#pragma once

#include "host/recording/RecordingError.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hostrec {

struct WfdbAnnotation {
    std::int64_t sample = 0; // frame number from the start of the record
    int code = 0;
    int subtype = 0;
    int chan = 0;
    int num = 0;
    std::string aux; // auxiliary text without its length byte; empty when absent
};

// Annotation codes used by the readers and by evaluations.
namespace wfdbcode {
constexpr int Normal = 1;
constexpr int Pvc = 5;
constexpr int Noise = 14;   // signal quality change; subtype bits 0-3 noisy, 4-7 unreadable signals
constexpr int Artifact = 16;
constexpr int Rhythm = 28;  // aux text names the rhythm starting here, e.g. "(N", "(VFL"
constexpr int VfOn = 32;    // start of ventricular flutter or fibrillation
constexpr int VfOff = 33;   // its end
constexpr int Skip = 59;
constexpr int Num = 60;
constexpr int Sub = 61;
constexpr int Chn = 62;
constexpr int Aux = 63;
} // namespace wfdbcode

// Reads all annotations in file order. Throws RecordingError for a file that ends inside an annotation, a
// missing end word, an AUX longer than the rest of the file or an escape before any annotation.
std::vector<WfdbAnnotation> ReadWfdbAnnotations(const std::filesystem::path& path);

// Codes 1-13, 25, 30, 31, 34, 35, 38 and 41: beat annotations, as the WFDB tools count them. Artefact (16)
// and non-conducted P waves (37) are not beats.
bool IsBeatCode(int code);

// Half-open range of samples [begin, end).
struct SampleRange {
    std::int64_t begin = 0;
    std::int64_t end = 0;
};

// Stretches to leave out when comparing beat detections with the annotations: ventricular flutter episodes
// (from a rhythm annotation "(VFL" to the next rhythm annotation, and from VfOn to VfOff) and stretches in
// which every one of the record's `signalCount` signals is marked unreadable by a noise annotation (up to
// the next noise annotation that leaves a signal readable). A stretch still open at the last annotation ends
// at `recordLength`. Ranges are sorted and merged.
std::vector<SampleRange> ExcludedRanges(const std::vector<WfdbAnnotation>& annotations, std::int64_t recordLength,
                                        int signalCount = 2);

} // namespace hostrec
