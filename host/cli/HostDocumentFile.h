// The host document file: what `cardivue analyse --save` writes and `cardivue open` reads back. It holds the
// recording's reference, the recording's comments and the stream of every module document in it.
//
// Format, version 4 (versions 2 and 3 are read too: version 2 lacks the recording check, neither has the
// rate or the sampled blocks). All numbers little-endian, no padding; reals are IEEE 754 binary64
// ("float64") and samples binary32 ("float32").
//
//   magic     8 bytes  43 56 48 44 4F 43 0D 0A ("CVHDOC" CR LF: a text-mode copy shows as damage)
//   version   uint32   4
//   sections, each:
//     tag     4 bytes  ASCII
//     length  uint64   bytes of the payload
//     payload length bytes
//     crc     uint32   CRC-32 (IEEE) of the payload
//
// Sections, in this order, each at most once except MDOC; RCHK, RATE and SMPL are optional:
//   "RECD"  the recording's path, UTF-8 (no terminator); a NUL in it, or a path or name longer than the
//           system allows, is damage
//   "RCHK"  (version 3 on) uint64 the recording's samples per channel in the file's blocks; uint32 CRC-32 of
//           its header (a WFDB header file whole, a CSV file's first line): how `open` sees that the
//           recording changed since the save
//   "RATE"  (version 4 on) float64 the sample rate in Hz that the recording was read at: for a CSV file
//           without a time column, the rate given with --rate (absent: the file sets its own rate)
//   "SMPL"  (version 4 on) the blocks that sampling added after the recording file's own blocks, which only
//           the document holds: uint32 block count (at least 1), then per block: float64 sample interval in
//           seconds, float64 start time in seconds, uint32 channel count, then per channel: uint32 title
//           bytes, the title in UTF-8, uint32 units bytes, the units in UTF-8, float64 gain, float64
//           baseline, uint64 sample count, the samples as float32
//   "CMNT"  uint32 count, then per comment: int32 block, int32 position, int32 channel, uint32 colour,
//           16 bytes kind GUID (Data1-3 little-endian, Data4 as is), uint16 kind number, uint32 flags,
//           uint32 text bytes, the text in UTF-8
//   "MDOC"  one per module document, in order: 16 bytes class GUID, then the document's stream bytes
//   "END "  empty; nothing may follow it
//
// Reading checks everything (magic, version, every tag, length, checksum and field) before it hands
// anything back, so a damaged or foreign file is refused whole. Writing goes to a temporary file beside the
// target that is renamed over it only once every byte reached the disk.
#pragma once

#include "host/recording/CommentStore.h"
#include "host/recording/Recording.h"
#include "platform/com/Unknown.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

// A file that cannot be read or written; the message names the file and the problem.
class HostDocumentFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One module document: its class and the bytes of its stream.
struct HostModuleStream {
    GUID classId{};
    std::vector<uint8_t> bytes;
};

// What the saved recording was: its samples per channel and its header's checksum.
struct RecordingCheck {
    uint64_t samples = 0;
    uint32_t headerCrc = 0;
    bool operator==(const RecordingCheck&) const = default;
};

struct HostDocumentContents {
    std::filesystem::path recording;
    std::optional<RecordingCheck> recordingCheck; // absent in version 2 files
    // The rate a CSV file without a time column was read at (--rate); absent when the file sets its rate,
    // and in files before version 4.
    std::optional<double> recordingRate;
    // Blocks sampled into the document after the recording file's own (samples in memory).
    std::vector<hostrec::Block> sampledBlocks;
    std::vector<hostrec::CommentRecord> comments;
    std::vector<HostModuleStream> documents;
    // The format version the file was read from (writing always writes the current one).
    uint32_t version = 0;
};

namespace HostDocumentFormat {
inline constexpr char Magic[8] = {'C', 'V', 'H', 'D', 'O', 'C', '\r', '\n'};
inline constexpr uint32_t Version = 4;
// The first version that keeps the rate and the sampled blocks.
inline constexpr uint32_t FirstVersionWithRate = 4;
} // namespace HostDocumentFormat

// The file's bytes.
std::string EncodeHostDocument(const HostDocumentContents& contents);
// The contents of the bytes; HostDocumentFileError "<name>: <problem>" for anything damaged or foreign.
HostDocumentContents DecodeHostDocument(const std::string& bytes, const std::string& name);

// Writes the file through a temporary file renamed over path; a failure removes the temporary file and
// leaves a previous file at path as it was.
void WriteHostDocumentFile(const std::filesystem::path& path, const HostDocumentContents& contents);
HostDocumentContents ReadHostDocumentFile(const std::filesystem::path& path);

// A path as a message echoes it: cut as other echoed fields are (hostrec::Echoed), at 256 characters.
std::string EchoedPath(const std::filesystem::path& path);

// The check of a recording read from recordingFile: its samples per channel in its first fileBlocks
// blocks (all when not given) and its header's checksum.
RecordingCheck MakeRecordingCheck(const std::filesystem::path& recordingFile, const hostrec::Recording& recording,
                                  std::optional<size_t> fileBlocks = std::nullopt);

} // namespace cli
