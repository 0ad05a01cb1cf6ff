#include "host/cli/OutputFiles.h"

#include "host/cli/CliError.h"
#include "host/cli/Interrupt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <streambuf>
#include <system_error>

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

void OutputFiles::Add(const fs::path& path, std::string role) { outputs_.push_back({path, std::move(role), {}, false}); }

void OutputFiles::Check(const std::vector<RunFile>& inputs) const
{
    std::vector<Identity> inputIds;
    for (const RunFile& input : inputs)
        inputIds.push_back(IdentityOf(input.path, true));
    std::vector<Identity> outputIds;
    for (const Output& output : outputs_) {
        const RunFile file{output.path, output.role};
        mode_t mode = 0;
        const Identity id = IdentityOf(output.path, false, &mode);
        if (id.exists && !S_ISREG(mode) && !S_ISLNK(mode))
            throw UsageError("the output " + Described(file) + (S_ISDIR(mode) ? " is a directory" : " exists and is not a regular file"));
        for (std::size_t i = 0; i < inputs.size(); ++i)
            if (id == inputIds[i])
                throw UsageError("the output " + Described(file) + " is the input " + Described(inputs[i]));
        for (std::size_t i = 0; i < outputIds.size(); ++i)
            if (id == outputIds[i])
                throw UsageError("the output " + Described(file) + " is also the output " +
                                 Described({outputs_[i].path, outputs_[i].role}));
        outputIds.push_back(id);
    }
}

OutputFiles::Output& OutputFiles::Find(const fs::path& path)
{
    for (Output& output : outputs_)
        if (output.path == path)
            return output;
    throw CliError("internal error: " + path.string() + " is no output of this run");
}

fs::path OutputFiles::Temporary(const fs::path& path)
{
    Output& output = Find(path);
    if (output.temporary.empty()) {
        output.temporary = path;
        output.temporary += ".tmp-" + std::to_string(::getpid());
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

void OutputFiles::Commit()
{
    ThrowIfInterrupted();
    for (Output& output : outputs_) {
        if (output.temporary.empty())
            continue;
        std::error_code error;
        fs::rename(output.temporary, output.path, error);
        if (error)
            throw CliError("cannot replace " + output.path.string() + ": " + error.message());
        output.committed = true;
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
