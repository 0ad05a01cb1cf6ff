/*
 * Turns a path into the file's bytes, with limits applied before memory is taken.
 * ReadRecordingFile opens the file first and then asks the descriptor, not the path, for type and
 * size, so the checks and the read concern the same file. CheckSampleMemory applies the same kind
 * of limit to decoded samples, and ByteCountText words the figures in both refusals.
 */
#include "host/recording/RecordingFile.h"

#include "host/recording/RecordingError.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace hostrec {

namespace {

constexpr std::uint64_t kUnknownMemoryLimit = std::uint64_t{1} << 30;

std::string SystemText(int error) { return std::strerror(error); }

// Closes the descriptor on every way out.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Files that procfs and sysfs make up when read: they report no size and are no recording.
bool IsGeneratedFile(int fd)
{
    struct statfs info {};
    // When the file system cannot be queried, the file counts as an ordinary one and is still
    // read.
    if (::fstatfs(fd, &info) != 0)
        return false;
    return info.f_type == PROC_SUPER_MAGIC || info.f_type == SYSFS_MAGIC;
}

} // namespace

std::uint64_t SampleMemoryLimit()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return kUnknownMemoryLimit;
    // Halving the page count before multiplying keeps the product smaller; an odd count loses half
    // a page.
    return static_cast<std::uint64_t>(pages) / 2 * static_cast<std::uint64_t>(pageSize);
}

std::string ByteCountText(std::uint64_t bytes)
{
    if (bytes < 1000)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    const char* units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    // From 999.95 on, one decimal would round up to 1000.0, so the next unit is taken: 999960
    // bytes give "1.0 MB", not "1000.0 kB". The last unit has no successor and keeps any value.
    while (value >= 999.95 && unit + 1 < std::size(units)) {
        value /= 1000.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

void CheckSampleMemory(const std::filesystem::path& file, std::uint64_t values, std::uint64_t limit)
{
    constexpr std::uint64_t valueBytes = sizeof(float);
    // Dividing the limit avoids multiplying values, which could wrap and let a huge count pass.
    if (values <= limit / valueBytes)
        return;
    // The refused count may itself be too large to express in bytes; the text then says "more
    // than" the 64-bit maximum.
    const std::string need = values > std::numeric_limits<std::uint64_t>::max() / valueBytes
                                 ? "more than " + ByteCountText(std::numeric_limits<std::uint64_t>::max())
                                 : ByteCountText(values * valueBytes);
    throw RecordingError(file, "the recording's " + std::to_string(values) + " samples need " + need +
                                   " of memory, more than the " + ByteCountText(limit) +
                                   " this program takes on this machine (half its memory)");
}

std::string ReadRecordingFile(const std::filesystem::path& path, std::uint64_t byteLimit)
{
    FileDescriptor file;
    // Without O_NONBLOCK, opening a pipe that has no writer would wait here and never reach the
    // type check below.
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file.fd < 0)
        throw RecordingError(path, "cannot open the file: " + SystemText(errno));
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        throw RecordingError(path, "cannot read the file: " + SystemText(errno));
    if (S_ISDIR(info.st_mode))
        throw RecordingError(path, "is a directory");
    // Files of procfs and sysfs pass S_ISREG, so they need the second test.
    if (!S_ISREG(info.st_mode) || IsGeneratedFile(file.fd))
        throw RecordingError(path, "not a regular file");
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > byteLimit)
        throw RecordingError(path, "the file has " + ByteCountText(size) + ", more than the " +
                                       ByteCountText(byteLimit) + " this program reads on this machine (half its memory)");
    std::string data;
    try {
        data.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        throw RecordingError(path, "out of memory reading the file (" + ByteCountText(size) + ")");
    }
    std::size_t done = 0;
    // One read may deliver fewer bytes than asked, so the loop continues from `done`. An
    // interrupted call is repeated, and bytes added after the size was taken are not read.
    while (done < data.size()) {
        const ssize_t n = ::read(file.fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw RecordingError(path, "cannot read the file: " + SystemText(errno));
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    // A file that shrank while being read is read as far as it goes.
    data.resize(done);
    return data;
}

} // namespace hostrec
