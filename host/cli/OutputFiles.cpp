#include "host/cli/OutputFiles.h"

#include "host/cli/CliError.h"
#include "host/cli/Interrupt.h"
#include "host/recording/StoredSignal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <streambuf>
#include <system_error>
#include <tuple>
#include <utility>

namespace cli {

namespace fs = std::filesystem;

// --- The file system's calls ---

FileCalls FileCalls::System()
{
    FileCalls calls;
    calls.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
    calls.write = [](int fd, const void* data, size_t size) { return ::write(fd, data, size); };
    calls.fsync = [](int fd) { return ::fsync(fd); };
    calls.close = [](int fd) { return ::close(fd); };
    calls.fstat = [](int fd, struct stat* info) { return ::fstat(fd, info); };
    calls.lstat = [](const char* path, struct stat* info) { return ::lstat(path, info); };
    calls.rename = [](const char* from, const char* to) { return ::rename(from, to); };
    calls.link = [](const char* from, const char* to) { return ::link(from, to); };
    calls.unlink = [](const char* path) { return ::unlink(path); };
    return calls;
}

FileCalls& CurrentFileCalls()
{
    static FileCalls calls = FileCalls::System();
    return calls;
}

ScopedFileCalls::ScopedFileCalls(FileCalls calls) : previous_(std::exchange(CurrentFileCalls(), std::move(calls))) {}

ScopedFileCalls::~ScopedFileCalls() { CurrentFileCalls() = std::move(previous_); }

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;
// The longest path the module's file dialogs take (MAX_PATH with its terminating null).
constexpr std::size_t kModulePathLimit = 259;

// What the program tests set (InstallFileTestHooks).
struct Hooks {
    std::optional<long> pid;
    bool fixedNames = false;
};

Hooks& TestHooks()
{
    static Hooks hooks;
    return hooks;
}

std::string SystemText(int error) { return std::strerror(error); }

// The random part of a new name: six letters or digits.
std::string RandomPart()
{
    if (TestHooks().fixedNames)
        return "000000";
    static std::mt19937_64 generator{[] {
        std::random_device device;
        return (std::uint64_t{device()} << 32) ^ device();
    }()};
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string part(6, ' ');
    for (char& c : part)
        c = kLetters[generator() % (sizeof kLetters - 1)];
    return part;
}

// The folder a file of that path is made in.
fs::path FolderOf(const fs::path& path)
{
    const fs::path folder = path.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// The longest name the folder takes.
std::size_t NameLimit(const fs::path& folder)
{
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

// The first bytes of text, at most limit, not cutting a UTF-8 character.
std::string Prefix(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// A new name beside target: "STEM.KIND-PID-RANDOM.EXT", its stem (then its extension) shortened to what
// the folder takes, or to nameLimit when that is smaller.
fs::path SiblingName(const fs::path& target, const char* kind, std::size_t nameLimit = 0)
{
    const fs::path folder = target.parent_path();
    std::size_t limit = NameLimit(FolderOf(target));
    if (nameLimit != 0)
        limit = std::min(limit, nameLimit);
    const long pid = TestHooks().pid.value_or(static_cast<long>(::getpid()));
    const std::string mark = std::string(".") + kind + "-" + std::to_string(pid) + "-" + RandomPart();
    std::string stem = target.stem().string();
    std::string extension = target.extension().string();
    if (mark.size() + extension.size() + 1 > limit)
        extension.clear();
    stem = Prefix(stem, limit > mark.size() + extension.size() ? limit - mark.size() - extension.size() : 1);
    return folder / (stem + mark + extension);
}

// Makes a new name beside target with make(name), drawing another name while the one drawn is taken
// (EEXIST): the name made, or empty with errno the reason.
fs::path DrawName(const fs::path& target, const char* kind, const std::function<bool(const fs::path&)>& make,
                  std::size_t nameLimit = 0)
{
    fs::path name;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path drawn = SiblingName(target, kind, nameLimit);
        if (drawn == name)
            break; // the names are fixed (a test hook)
        name = drawn;
        if (make(name))
            return name;
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

// A new empty file of the run at a name no other file has, never through a symbolic link.
int CreateExclusive(const fs::path& name, mode_t mode)
{
    return CurrentFileCalls().open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

// A file given to a writer by name is modified at time 0: a writer that opens it to write (truncating it)
// or writes changes that, so Written tells a file nobody wrote from an empty one.
void MarkUnwritten(int fd)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
    ::futimens(fd, times);
}

// What identifies a file: its device and inode where it exists, else its normalised absolute path.
struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    fs::path path;

    bool operator==(const Identity& other) const
    {
        if (exists != other.exists)
            return false;
        return exists ? device == other.device && inode == other.inode : path == other.path;
    }
};

fs::path Normalised(const fs::path& path)
{
    std::error_code ignored;
    const fs::path absolute = fs::absolute(path, ignored).lexically_normal();
    const fs::path folder = fs::weakly_canonical(absolute.parent_path(), ignored);
    return folder / absolute.filename();
}

// An input is the file it names (links followed); an output is the entry itself, which the rename
// replaces.
Identity IdentityOf(const fs::path& path, bool followLinks, mode_t* mode = nullptr)
{
    Identity identity;
    identity.path = Normalised(path);
    struct stat info {};
    if ((followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) == 0) {
        identity.exists = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
        if (mode != nullptr)
            *mode = info.st_mode;
    }
    return identity;
}

// An identity as a key of a map.
using Key = std::tuple<bool, dev_t, ino_t, std::string>;
Key KeyOf(const Identity& id)
{
    return id.exists ? Key{true, id.device, id.inode, {}} : Key{false, 0, 0, id.path.string()};
}

std::string Described(const RunFile& file) { return file.path.string() + " (" + file.role + ")"; }

// The exclusive locks of the folders a commit renames in, taken in the order of their names so that two
// runs never wait for each other. A folder that cannot be locked (a file system without locks) is not.
class FolderLocks {
public:
    explicit FolderLocks(const std::set<std::string>& folders)
    {
        for (const std::string& folder : folders) {
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0)
                continue;
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
            fds_.push_back(fd);
        }
    }
    ~FolderLocks()
    {
        for (const int fd : fds_)
            ::close(fd); // releases the lock
    }
    FolderLocks(const FolderLocks&) = delete;
    FolderLocks& operator=(const FolderLocks&) = delete;

private:
    std::vector<int> fds_;
};

// The N-th rename of the run (from 1), for the test hooks.
struct RenameHooks {
    long count = 0;
    long failAt = 0;
    int failWith = 0;
    long pauseAt = 0;
};

RenameHooks& RenameHook()
{
    static RenameHooks hooks;
    return hooks;
}

} // namespace

void InstallFileTestHooks(std::string_view hooks)
{
    TestHooks() = {};
    RenameHook() = {};
    bool renames = false;
    while (!hooks.empty()) {
        const std::size_t comma = hooks.find(',');
        const std::string hook(hooks.substr(0, comma));
        hooks = comma == std::string_view::npos ? std::string_view() : hooks.substr(comma + 1);
        long n = 0;
        int error = 0;
        if (hook == "fixed-names") {
            TestHooks().fixedNames = true;
        } else if (std::sscanf(hook.c_str(), "pid=%ld", &n) == 1) {
            TestHooks().pid = n;
        } else if (std::sscanf(hook.c_str(), "fail-rename=%ld:%d", &n, &error) == 2) {
            RenameHook().failAt = n;
            RenameHook().failWith = error;
            renames = true;
        } else if (std::sscanf(hook.c_str(), "pause-rename=%ld", &n) == 1) {
            RenameHook().pauseAt = n;
            renames = true;
        }
    }
    if (!renames)
        return;
    CurrentFileCalls().rename = [](const char* from, const char* to) {
        RenameHooks& hook = RenameHook();
        ++hook.count;
        if (hook.count == hook.pauseAt) {
            const std::string text = "cardivue-test: before rename " + std::to_string(hook.count) + "\n";
            if (::write(STDERR_FILENO, text.data(), text.size()) < 0) {
            }
            for (int waited = 0; waited < 60000 && !InterruptPending(); ++waited) {
                const timespec millisecond{0, 1000000};
                ::nanosleep(&millisecond, nullptr);
            }
        }
        if (hook.count == hook.failAt) {
            errno = hook.failWith;
            return -1;
        }
        return ::rename(from, to);
    };
}

// --- FileWriter ---

class FileWriter::Buffer final : public std::streambuf {
public:
    Buffer(int fd, const fs::path& target, std::string prefix)
        : target_(target), prefix_(std::move(prefix)), storage_(kBufferBytes), fd_(fd)
    {
        setp(storage_.data(), storage_.data() + storage_.size());
    }
    ~Buffer() override
    {
        if (fd_ >= 0)
            CurrentFileCalls().close(fd_);
    }

    void Finish()
    {
        FileCalls& calls = CurrentFileCalls();
        Drain();
        if (!problem_ && !interrupted_ && calls.fsync(fd_) != 0)
            problem_ = errno;
        const int closed = calls.close(fd_);
        const int cause = errno;
        fd_ = -1;
        if (!problem_ && !interrupted_ && closed != 0)
            problem_ = cause;
        if (interrupted_)
            throw InterruptedError();
        if (problem_)
            throw CliError(prefix_ + "cannot write " + target_.string() + ": " + SystemText(*problem_));
    }

protected:
    int_type overflow(int_type c) override
    {
        if (!Drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    // Writes the buffer out; false once anything failed.
    bool Drain()
    {
        if (problem_ || interrupted_)
            return false;
        if (InterruptPending()) {
            interrupted_ = true;
            return false;
        }
        const char* at = pbase();
        while (at < pptr()) {
            const ssize_t n = CurrentFileCalls().write(fd_, at, static_cast<size_t>(pptr() - at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                problem_ = n < 0 ? errno : EIO;
                return false;
            }
            at += n;
        }
        setp(storage_.data(), storage_.data() + storage_.size());
        return true;
    }

    fs::path target_;
    std::string prefix_;
    std::vector<char> storage_;
    int fd_ = -1;
    std::optional<int> problem_;
    bool interrupted_ = false;
};

FileWriter::FileWriter(OutputFiles& files, const fs::path& target, std::string prefix)
    : buffer_(std::make_unique<Buffer>(files.Descriptor(target), target, std::move(prefix))),
      stream_(std::make_unique<std::ostream>(buffer_.get()))
{
}

FileWriter::~FileWriter() = default;

std::ostream& FileWriter::Stream() { return *stream_; }

void FileWriter::Finish()
{
    stream_->flush();
    buffer_->Finish();
}

// --- OutputFiles ---

OutputFiles::~OutputFiles()
{
    FileCalls& calls = CurrentFileCalls();
    for (Output& output : outputs_) {
        if (output.fd >= 0)
            calls.close(output.fd);
        if (output.folderFd >= 0)
            ::close(output.folderFd);
        if (output.committed)
            continue;
        // Only the run's own file: what another process put at the name stays.
        struct stat info {};
        if (output.temporaryExists && calls.lstat(output.temporary.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_dev == output.device && info.st_ino == output.inode)
            calls.unlink(output.temporary.c_str());
        if (!output.backup.empty())
            calls.unlink(output.backup.c_str());
    }
}

void OutputFiles::Add(const fs::path& path, std::string role, bool folderMadeByRun)
{
    byPath_.emplace(path, outputs_.size());
    Output output;
    output.path = path;
    output.role = std::move(role);
    output.folderMadeByRun = folderMadeByRun;
    outputs_.push_back(std::move(output));
}
fs::path OutputFiles::SeriesFile(const fs::path& stem, std::size_t number)
{
    std::string digits = std::to_string(number);
    digits.insert(0, digits.size() < 4 ? 4 - digits.size() : 0, '0');
    return stem.string() + "-" + digits + ".png";
}

void OutputFiles::AddSeries(const fs::path& stem, std::size_t count, const std::string& role)
{
    series_.push_back({stem, outputs_.size(), count});
    for (std::size_t n = 1; n <= count; ++n)
        Add(SeriesFile(stem, n), role);
}

void OutputFiles::Check(const std::vector<RunFile>& inputs) const
{
    std::map<Key, std::size_t> inputIds;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        inputIds.emplace(KeyOf(IdentityOf(inputs[i].path, true)), i);
    auto input = [&](const Identity& id) -> const RunFile* {
        const auto found = inputIds.find(KeyOf(id));
        return found != inputIds.end() ? &inputs[found->second] : nullptr;
    };
    std::map<Key, std::size_t> outputIds;
    std::map<fs::path, int> folders; // checked folders: 0 when they take new files, else the reason
    for (std::size_t n = 0; n < outputs_.size(); ++n) {
        const Output& output = outputs_[n];
        const RunFile file{output.path, output.role};
        mode_t mode = 0;
        const Identity id = IdentityOf(output.path, false, &mode);
        if (id.exists && S_ISDIR(mode))
            throw UsageError("the output " + Described(file) + " is a directory");
        if (id.exists && !S_ISREG(mode) && !S_ISLNK(mode))
            throw UsageError("the output " + Described(file) + " exists and is not a regular file");
        if (const RunFile* same = input(id))
            throw UsageError("the output " + Described(file) + " is the input " + Described(*same));
        if (id.exists && S_ISLNK(mode))
            if (const RunFile* same = input(IdentityOf(output.path, true)))
                throw UsageError("the output " + Described(file) + " is a link to the input " + Described(*same));
        if (const auto [at, added] = outputIds.emplace(KeyOf(id), n); !added)
            throw UsageError("the output " + Described(file) + " is also the output " +
                             Described({outputs_[at->second].path, outputs_[at->second].role}));
        if (!output.folderMadeByRun) {
            const fs::path folder = FolderOf(output.path);
            std::error_code error;
            if (!fs::is_directory(folder, error))
                throw UsageError("the folder " + folder.string() + " of the output " + Described(file) +
                                 (fs::exists(fs::symlink_status(folder, error)) ? " is not a folder" : " does not exist"));
        }
    }
    // Folders the program cannot create files in: the writes would fail after the run.
    for (const Output& output : outputs_) {
        const fs::path folder = FolderOf(output.path);
        std::error_code ignored;
        if (output.folderMadeByRun && !fs::is_directory(folder, ignored))
            continue; // made by the run, which tells why it cannot be

        auto [at, added] = folders.emplace(folder, 0);
        if (added && ::access(folder.c_str(), W_OK | X_OK) != 0)
            at->second = errno != 0 ? errno : EACCES;
        if (at->second != 0)
            throw CliError("cannot write " + output.path.string() + ": " + SystemText(at->second));
    }
}

OutputFiles::Output& OutputFiles::Find(const fs::path& path)
{
    const auto found = byPath_.find(path);
    if (found == byPath_.end())
        throw CliError("internal error: " + path.string() + " is no output of this run");
    return outputs_[found->second];
}

void OutputFiles::Create(Output& output)
{
    if (!output.temporary.empty())
        return;
    if (!held_)
        held_.emplace();
    FileCalls& calls = CurrentFileCalls();
    // The output's extension stays last: a writer that picks the format by it (the table's export) writes
    // the temporary file as it would the output. A name taken (by anything) is never opened: another one
    // is drawn.
    int fd = -1;
    const fs::path name = DrawName(output.path, "tmp", [&](const fs::path& drawn) {
        fd = CreateExclusive(drawn, 0644);
        return fd >= 0;
    });
    if (fd < 0)
        throw CliError("cannot write " + output.path.string() + ": " + SystemText(errno));
    struct stat info {};
    if (calls.fstat(fd, &info) != 0) {
        const int cause = errno;
        calls.close(fd);
        calls.unlink(name.c_str());
        throw CliError("cannot write " + output.path.string() + ": " + SystemText(cause));
    }
    output.temporary = name;
    output.temporaryExists = true;
    output.device = info.st_dev;
    output.inode = info.st_ino;
    output.fd = fd;
}

fs::path OutputFiles::Temporary(const fs::path& path)
{
    Output& output = Find(path);
    Create(output);
    if (output.fd >= 0) {
        MarkUnwritten(output.fd);
        CurrentFileCalls().close(output.fd);
        output.fd = -1;
    }
    return output.temporary;
}

fs::path OutputFiles::ModulePath(const fs::path& path)
{
    Output& output = Find(path);
    if (!output.modulePath.empty())
        return output.modulePath;
    std::error_code ignored;
    output.modulePath = fs::absolute(Temporary(path), ignored);
    if (output.modulePath.string().size() <= kModulePathLimit)
        return output.modulePath;
    // A long folder: the module is given the folder's descriptor as /proc shows it and a name short
    // enough after it.
    const int folder = ::open(FolderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return output.modulePath;
    const std::string through = "/proc/self/fd/" + std::to_string(folder) + "/";
    struct stat info {};
    if (::stat(through.c_str(), &info) != 0) { // no /proc
        ::close(folder);
        return output.modulePath;
    }
    output.folderFd = folder;
    const std::size_t nameLimit = kModulePathLimit - through.size();
    if (output.temporary.filename().string().size() > nameLimit) {
        // A short name is made as the long one was, which then goes.
        FileCalls& calls = CurrentFileCalls();
        int fd = -1;
        const fs::path shortName = DrawName(
            path, "tmp",
            [&](const fs::path& drawn) {
                fd = CreateExclusive(drawn, 0644);
                return fd >= 0;
            },
            nameLimit);
        struct stat made {};
        if (fd >= 0 && calls.fstat(fd, &made) == 0 && S_ISREG(made.st_mode)) {
            MarkUnwritten(fd);
            calls.unlink(output.temporary.c_str());
            output.temporary = shortName;
            output.device = made.st_dev;
            output.inode = made.st_ino;
        }
        if (fd >= 0)
            calls.close(fd);
    }
    output.modulePath = through + output.temporary.filename().string();
    return output.modulePath;
}

int OutputFiles::Descriptor(const fs::path& path)
{
    Output& output = Find(path);
    Create(output);
    if (output.fd >= 0)
        return std::exchange(output.fd, -1);
    // Given by name before: opened again, only as the run's own file, and emptied.
    FileCalls& calls = CurrentFileCalls();
    const int fd = calls.open(output.temporary.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0);
    struct stat info {};
    if (fd < 0 || calls.fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_dev != output.device ||
        info.st_ino != output.inode || ::ftruncate(fd, 0) != 0) {
        if (fd >= 0)
            calls.close(fd);
        throw CliError("cannot write " + path.string() + ": what was written is not the run's own regular file");
    }
    return fd;
}

std::string OutputFiles::InTermsOfOutputs(std::string text) const
{
    for (const Output& output : outputs_)
        for (const fs::path& name : {output.modulePath, output.temporary}) {
            if (name.empty())
                continue;
            const std::string from = name.string();
            const std::string to = output.path.string();
            for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
        }
    return text;
}

void OutputFiles::WriteWhole(const fs::path& path, std::string_view bytes, const std::string& prefix)
{
    FileWriter writer(*this, path, prefix);
    writer.Stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    writer.Finish();
}

void OutputFiles::Written(const fs::path& path, bool succeeded, int error)
{
    ThrowIfInterrupted();
    Output& output = Find(path);
    Create(output);
    FileCalls& calls = CurrentFileCalls();
    auto fail = [&](int cause, const char* otherwise) {
        throw CliError("cannot write " + path.string() + ": " + (cause != 0 ? SystemText(cause) : otherwise));
    };
    struct stat info {};
    const bool there = calls.lstat(output.temporary.c_str(), &info) == 0;
    if (!succeeded)
        fail(error, there ? "the writer failed" : "nothing was written");
    if (!there)
        fail(0, "nothing was written");
    // Not blocking: a FIFO put at the name must not hold the run.
    const int fd = calls.open(output.temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0);
    if (fd < 0)
        fail(0, "what was written is not the run's own regular file");
    const bool own = calls.fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == output.device &&
                     info.st_ino == output.inode;
    const int synced = own ? calls.fsync(fd) : 0;
    const int cause = errno;
    calls.close(fd);
    if (!own)
        fail(0, "what was written is not the run's own regular file");
    if (info.st_size == 0 && info.st_mtim.tv_sec == 0 && info.st_mtim.tv_nsec == 0)
        fail(0, "nothing was written");
    if (synced != 0)
        fail(cause, "it could not be synced to the disk");
}

void OutputFiles::Keep(Output& output)
{
    FileCalls& calls = CurrentFileCalls();
    auto fail = [&](int cause) {
        throw CliError("cannot replace " + output.path.string() + ": cannot keep the earlier file (" +
                       SystemText(cause) + "); the earlier files were kept");
    };
    struct stat info {};
    if (calls.lstat(output.path.c_str(), &info) != 0)
        return; // a new output
    if (S_ISREG(info.st_mode)) {
        // The new file takes the earlier one's owner (where the run may set it) and mode.
        const int fd = calls.open(output.temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0);
        struct stat own {};
        if (fd >= 0 && calls.fstat(fd, &own) == 0 && own.st_dev == output.device && own.st_ino == output.inode) {
            // Where the run may not set the owner (or the group), they stay the run's.
            if (own.st_uid != info.st_uid || own.st_gid != info.st_gid) {
                const bool set = ::fchown(fd, info.st_uid, info.st_gid) == 0 ||
                                 ::fchown(fd, static_cast<uid_t>(-1), info.st_gid) == 0;
                static_cast<void>(set);
            }
            // After the owner, which may clear the set-user-ID bits.
            ::fchmod(fd, info.st_mode & 07777);
        }
        if (fd >= 0)
            calls.close(fd);
    }
    // A hard link keeps the earlier file at a new name while the output is replaced.
    output.backup = DrawName(output.path, "old",
                             [&](const fs::path& drawn) { return calls.link(output.path.c_str(), drawn.c_str()) == 0; });
    if (!output.backup.empty())
        return;
    const int cause = errno;
    if (cause != EPERM && cause != EMLINK && cause != ENOTSUP && cause != EOPNOTSUPP && cause != ENOSYS)
        fail(cause);
    // A file system without hard links: the earlier file is renamed at its turn over a name the run
    // made for it.
    output.backup = DrawName(output.path, "old", [&](const fs::path& drawn) {
        const int fd = CreateExclusive(drawn, 0600);
        if (fd < 0)
            return false;
        calls.close(fd);
        return true;
    });
    if (output.backup.empty())
        fail(errno);
    output.moveAside = true;
}

void OutputFiles::PutBack(std::size_t replaced)
{
    FileCalls& calls = CurrentFileCalls();
    for (std::size_t n = replaced; n-- > 0;) {
        Output& output = outputs_[n];
        if (!output.replaced)
            continue;
        if (output.backup.empty()) {
            calls.unlink(output.path.c_str()); // the run's new file: there was none before
        } else if (calls.rename(output.backup.c_str(), output.path.c_str()) == 0) {
            output.backup.clear();
        } else {
            ReportWarning("cannot put back " + output.path.string() + ": " + SystemText(errno) +
                          "; the earlier file is kept as " + output.backup.string());
            output.backup.clear(); // it stays for the user
        }
        output.replaced = false;
    }
}

void OutputFiles::Commit()
{
    ThrowIfInterrupted();
    // Outputs made from a recording whose file changed while it was read hold a part of it: none is kept.
    if (const std::optional<std::string> failure = hostrec::SignalFileFailure())
        throw CliError(*failure);
    FileCalls& calls = CurrentFileCalls();
    std::set<std::string> folders;
    for (const Output& output : outputs_)
        if (output.temporaryExists)
            folders.insert(Normalised(FolderOf(output.path)).string());
    const FolderLocks locks(folders);
    try {
        for (Output& output : outputs_)
            if (output.temporaryExists)
                Keep(output);
    } catch (const CliError&) {
        for (Output& output : outputs_)
            if (!output.backup.empty()) {
                calls.unlink(output.backup.c_str());
                output.backup.clear();
            }
        throw;
    }
    for (std::size_t n = 0; n < outputs_.size(); ++n) {
        Output& output = outputs_[n];
        if (!output.temporaryExists)
            continue;
        const bool aside = !output.moveAside || calls.rename(output.path.c_str(), output.backup.c_str()) == 0;
        if (!aside || calls.rename(output.temporary.c_str(), output.path.c_str()) != 0) {
            const int cause = errno;
            if (aside && output.moveAside) {
                // The earlier file goes back to its name (as PutBack does for those already replaced).
                output.replaced = true;
                PutBack(n + 1);
            } else {
                PutBack(n);
            }
            throw CliError("cannot replace " + output.path.string() + ": " + SystemText(cause) +
                           "; the earlier files were kept");
        }
        output.replaced = true;
        output.temporaryExists = false;
    }
    for (Output& output : outputs_) {
        if (output.replaced)
            output.committed = true;
        if (!output.backup.empty()) {
            calls.unlink(output.backup.c_str());
            output.backup.clear();
        }
    }
    // The outputs are the run's now: a signal that came during the renames does not change its end, and
    // no temporary file is left to hold interrupts for.
    ForgetInterrupt();
    held_.reset();
    for (const Series& series : series_)
        RemoveStale(series);
}

void OutputFiles::RemoveStale(const Series& series) const
{
    std::size_t written = 0;
    while (written < series.count && outputs_[series.first + written].committed)
        ++written;
    const fs::path folder = FolderOf(series.stem);
    const std::string prefix = series.stem.filename().string() + "-";
    std::error_code error;
    for (fs::directory_iterator at(folder, error), end; !error && at != end; at.increment(error)) {
        const std::string name = at->path().filename().string();
        if (name.size() < prefix.size() + 8 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".png") != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::size_t number = std::stoul(digits);
        if (number > written && OutputFiles::SeriesFile(series.stem, number).filename() == name) {
            std::error_code ignored;
            fs::remove(at->path(), ignored);
        }
    }
}

void ReplaceFile(const fs::path& path, std::string_view bytes)
{
    OutputFiles files;
    files.Add(path, "the file");
    files.WriteWhole(path, bytes);
    files.Commit();
}

} // namespace cli
