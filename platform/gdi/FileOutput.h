// How the picture and print writers put their bytes into a file: opened by the writer itself, never
// through a symbolic link at the path, and every byte written or the system's reason kept.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace platform::gdi {

// Opens path to be written from its start (made when it does not exist); -1 with errno when it cannot be,
// a symbolic link at path included.
inline int OpenOutputFile(const char* path)
{
    return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
}

// Writes size bytes of data to fd; 0 when all were written, else the system's reason (EIO when it gave
// none).
inline int WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* at = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace platform::gdi
