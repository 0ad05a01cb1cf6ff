// Reading the files of a recording: only regular files, never more than the memory the machine can give,
// and every failure a RecordingError naming the file and the cause.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace hostrec {

// The most bytes of samples (and of file contents) a recording may take: half of the machine's physical
// memory (1 GiB when the machine does not say).
std::uint64_t SampleMemoryLimit();

// The whole file. RecordingError "is a directory", "not a regular file" (devices, pipes, the generated
// files of /proc and /sys), a file larger than byteLimit, or the system's reason for a failed open or read.
std::string ReadRecordingFile(const std::filesystem::path& path, std::uint64_t byteLimit);

// Refuses (RecordingError on file) a recording whose values float samples would need more than limit
// bytes; the message gives both figures.
void CheckSampleMemory(const std::filesystem::path& file, std::uint64_t values, std::uint64_t limit);

// A byte count for people: "512 bytes", "2.0 GB" (powers of 1000, one decimal).
std::string ByteCountText(std::uint64_t bytes);

} // namespace hostrec
