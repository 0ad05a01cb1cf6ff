// What program tests need to watch a run of their own: files compared by path, size and hash (never by
// whole contents, whose diff would be huge), and a child process signalled once it shows that it is at the
// step under test (a file open, a temporary output made), never after a fixed delay.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace watch {

// A file as tests compare it.
struct FileDigest {
    std::uintmax_t size = 0;
    std::uint64_t hash = 0; // FNV-1a over the bytes

    bool operator==(const FileDigest&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const FileDigest& d)
    {
        return out << d.size << " bytes, hash " << std::hex << d.hash << std::dec;
    }
};

inline FileDigest DigestOf(const std::filesystem::path& path)
{
    FileDigest digest;
    digest.hash = 14695981039346656037ull;
    std::ifstream in(path, std::ios::binary);
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i)
            digest.hash = (digest.hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
        digest.size += static_cast<std::uintmax_t>(in.gcount());
    }
    return digest;
}

// Every regular file under folder (links not followed) with its digest, less the names in skipped.
using Snapshot = std::map<std::filesystem::path, FileDigest>;

inline Snapshot SnapshotOf(const std::filesystem::path& folder, const std::vector<std::string>& skipped = {"stdout.txt",
                                                                                                          "stderr.txt"})
{
    Snapshot files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.symlink_status().type() != std::filesystem::file_type::regular)
            continue;
        bool skip = false;
        for (const std::string& name : skipped)
            skip = skip || entry.path().filename() == name;
        if (!skip)
            files[entry.path()] = DigestOf(entry.path());
    }
    return files;
}

// The paths of files under folder whose name holds text (".tmp-"), one a line; empty when none.
inline std::string FilesNamed(const std::filesystem::path& folder, const std::string& text)
{
    std::string found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename().string().find(text) != std::string::npos)
            found += entry.path().string() + "\n";
    return found;
}

// Whether process pid has file open (by its path as /proc/PID/fd shows it).
inline bool HasOpen(pid_t pid, const std::filesystem::path& file)
{
    std::error_code error;
    const std::filesystem::path wanted = std::filesystem::canonical(file, error);
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code ignored;
        if (std::filesystem::read_symlink(fd.path(), ignored) == wanted)
            return true;
    }
    return false;
}

// A program run as a child of its own in a folder, standard output to /dev/null and standard error to a
// file; ended and reaped when the object goes.
class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& folder,
          const std::filesystem::path& errFile)
        : errFile_(errFile)
    {
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(folder.c_str()) != 0)
                _exit(127);
            const int out = open("/dev/null", O_WRONLY);
            const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }
    ~Child()
    {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }

    // Polls until ready() holds (true) or the child ended first (false).
    bool WaitUntil(const std::function<bool()>& ready)
    {
        for (;;) {
            if (ready())
                return true;
            if (Ended())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Whether the child ended (reaping it).
    bool Ended()
    {
        if (ended_)
            return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = true;
            status_ = status;
        }
        return ended_;
    }
    // Waits for the end: the wait status.
    int Wait()
    {
        if (!ended_) {
            waitpid(pid_, &status_, 0);
            ended_ = true;
        }
        return status_;
    }
    // What the child wrote to standard error so far.
    std::string Err() const
    {
        std::ifstream in(errFile_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path errFile_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

// "exit 130" or "signal 9" for a wait status.
inline std::string StatusText(int status)
{
    return WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                             : "signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

} // namespace watch
