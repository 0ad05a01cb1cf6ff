#include "host/cli/OutputFiles.h"

#include "host/cli/CliError.h"
#include "host/cli/Interrupt.h"
#include "host/recording/StoredSignal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <streambuf>
#include <system_error>
#include <tuple>

namespace cli {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;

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

// The folder a file of that path is made in.
fs::path FolderOf(const fs::path& path)
{
    const fs::path folder = path.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

std::string Described(const RunFile& file) { return file.path.string() + " (" + file.role + ")"; }

std::string SystemText(int error) { return std::strerror(error); }

} // namespace

// --- FileWriter ---

class FileWriter::Buffer final : public std::streambuf {
public:
    Buffer(const fs::path& path, const fs::path& target, std::string prefix)
        : target_(target), prefix_(std::move(prefix)), storage_(kBufferBytes)
    {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ < 0)
            throw CliError(prefix_ + "cannot write " + target_.string() + ": " + SystemText(errno));
        setp(storage_.data(), storage_.data() + storage_.size());
    }
    ~Buffer() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    void Finish()
    {
        Drain();
        if (!problem_ && !interrupted_ && ::fsync(fd_) != 0)
            problem_ = errno;
        const int closed = ::close(fd_);
        fd_ = -1;
        if (!problem_ && !interrupted_ && closed != 0)
            problem_ = errno;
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
            const ssize_t n = ::write(fd_, at, static_cast<size_t>(pptr() - at));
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

FileWriter::FileWriter(const fs::path& path, const fs::path& target, std::string prefix)
    : buffer_(std::make_unique<Buffer>(path, target, std::move(prefix))),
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
    for (const Output& output : outputs_)
        if (!output.committed && !output.temporary.empty()) {
            std::error_code ignored;
            fs::remove(output.temporary, ignored);
        }
}

void OutputFiles::Add(const fs::path& path, std::string role, bool folderMadeByRun)
{
    byPath_.emplace(path, outputs_.size());
    outputs_.push_back({path, std::move(role), folderMadeByRun, {}, false});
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

fs::path OutputFiles::Temporary(const fs::path& path)
{
    Output& output = Find(path);
    if (output.temporary.empty()) {
        // The output's extension stays last: a writer that picks the format by it (the table's export)
        // writes the temporary file as it would the output.
        const fs::path name = path.filename();
        output.temporary = path.parent_path() / (name.stem().string() + ".tmp-" + std::to_string(::getpid()) +
                                                 name.extension().string());
        std::error_code ignored;
        fs::remove(output.temporary, ignored);
    }
    return output.temporary;
}

void OutputFiles::WriteWhole(const fs::path& path, std::string_view bytes, const std::string& prefix)
{
    FileWriter writer(Temporary(path), path, prefix);
    writer.Stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    writer.Finish();
}

void OutputFiles::Written(const fs::path& path, bool succeeded, int error)
{
    ThrowIfInterrupted();
    const fs::path temporary = Temporary(path);
    auto fail = [&](int cause, const char* otherwise) {
        throw CliError("cannot write " + path.string() + ": " + (cause != 0 ? SystemText(cause) : otherwise));
    };
    if (!succeeded)
        fail(error, fs::exists(fs::symlink_status(temporary)) ? "the writer failed" : "nothing was written");
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        fail(error != 0 ? error : errno, "nothing was written");
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const int synced = regular ? ::fsync(fd) : 0;
    const int cause = errno;
    ::close(fd);
    if (!regular)
        fail(0, "what was written is not a regular file");
    if (synced != 0)
        fail(cause, "it could not be synced to the disk");
}

void OutputFiles::Commit()
{
    ThrowIfInterrupted();
    // Outputs made from a recording whose file changed while it was read hold a part of it: none is kept.
    if (const std::optional<std::string> failure = hostrec::SignalFileFailure())
        throw CliError(*failure);
    for (Output& output : outputs_) {
        if (output.temporary.empty())
            continue;
        std::error_code error;
        fs::rename(output.temporary, output.path, error);
        if (error)
            throw CliError("cannot replace " + output.path.string() + ": " + error.message());
        output.committed = true;
    }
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
