// The files one run of the cardivue program writes, whatever the command: results, comments, host documents,
// computed channels, pictures and picture series, PDF printouts, copied text, exports and the Ledgerix.
// Before anything runs they are checked against the run's inputs and each other; each is then written
// whole to a temporary file that the run creates itself in the target's folder (exclusively, never through
// a symbolic link, under a name with a random part) and renamed over its target only once every output is
// complete. The commit is all or nothing: every existing target is kept under a backup name first, and a
// failed rename puts back every output it had replaced. So a failed or interrupted run leaves the previous
// files (or none), and the run removes no file it did not create. The rename replaces a symbolic link at
// the target, never the file it points to; a replaced output keeps the mode (and, where the run may set
// it, the owner) of the file it replaces.
#pragma once

#include "host/cli/Interrupt.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The file system's calls the outputs make: the program uses the system's, tests replace entries.
struct FileCalls {
    std::function<int(const char* path, int flags, mode_t mode)> open;
    std::function<ssize_t(int fd, const void* data, size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> close;
    std::function<int(int fd, struct stat* info)> fstat;
    std::function<int(const char* path, struct stat* info)> lstat;
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(const char* from, const char* to)> link;
    std::function<int(const char* path)> unlink;

    static FileCalls System();
};

// The calls in use.
FileCalls& CurrentFileCalls();

// Replaces the calls for its lifetime.
class ScopedFileCalls {
public:
    explicit ScopedFileCalls(FileCalls calls);
    ~ScopedFileCalls();
    ScopedFileCalls(const ScopedFileCalls&) = delete;
    ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;

private:
    FileCalls previous_;
};

// Hooks of the program tests, comma-separated (the program takes them from CARDIVUE_TEST_FILES):
// "pid=N" puts N in the temporary names instead of the process id, "fixed-names" makes their random part
// fixed, "fail-rename=N:ERRNO" fails the run's N-th rename with that error number, "pause-rename=N" writes
// "cardivue-test: before rename N" to standard error before the N-th rename and waits (up to a minute)
// until a signal is noted.
void InstallFileTestHooks(std::string_view hooks);

// A file of the run and what it is in messages ("the recording", "--save", "results.txt").
struct RunFile {
    std::filesystem::path path;
    std::string role;
};

// A new file written through its own descriptor: every failed write is kept with the system's reason,
// and Finish flushes it to the disk. An interrupt stops it at the next buffer (InterruptedError).
class FileWriter {
public:
    // Writes the temporary file of target, an output of files; target and prefix name it in errors
    // ("PREFIXcannot write TARGET: reason"). CliError when it cannot be created.
    FileWriter(class OutputFiles& files, const std::filesystem::path& target, std::string prefix = {});
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    std::ostream& Stream();
    // Writes what is left, syncs and closes; CliError naming the target and the reason, InterruptedError.
    void Finish();

private:
    class Buffer;
    std::unique_ptr<Buffer> buffer_;
    std::unique_ptr<std::ostream> stream_;
};

// From its first temporary file until its commit or its end, interrupts are held (noted only): a signal
// never ends the program while a temporary file of it exists.
class OutputFiles {
public:
    OutputFiles() = default;
    // Removes the temporary files of outputs not committed.
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // Names an output of the run. Its folder must exist before the run unless the run makes it (the
    // --output folders).
    void Add(const std::filesystem::path& path, std::string role, bool folderMadeByRun = false);
    // Names the picture series stem-0001.png ... stem-NNNN.png (count pictures at most) as outputs. After
    // Commit, the files of an older, longer series (numbers beyond the pictures written) are removed.
    void AddSeries(const std::filesystem::path& stem, std::size_t count, const std::string& role);
    // The path of picture number (from 1) of the series.
    static std::filesystem::path SeriesFile(const std::filesystem::path& stem, std::size_t number);

    // UsageError naming both files when an output is one of the inputs or another output (the same file
    // by device and inode where both exist, else the same normalised absolute path; a symbolic link that
    // resolves to an input is that input), names an existing file that is neither a regular file nor a
    // symbolic link, or lies in a folder that does not exist. Then CliError "cannot write FILE: reason"
    // when a folder that exists does not let the program create files in it.
    void Check(const std::vector<RunFile>& inputs) const;

    // The temporary file beside an output that was added, created (empty) by the first call and removed
    // again unless committed; for writers that open it by name. CliError naming the output when it
    // cannot be created.
    std::filesystem::path Temporary(const std::filesystem::path& path);
    // The temporary file as the module's dialogs are given it: its absolute path, or one through the
    // descriptor of its folder when that is longer than the module takes (MAX_PATH).
    std::filesystem::path ModulePath(const std::filesystem::path& path);
    // A descriptor open for writing to the output's (new, empty) temporary file; the caller closes it.
    int Descriptor(const std::filesystem::path& path);
    // text with each temporary file's name replaced by its output's (a writer's message).
    std::string InTermsOfOutputs(std::string text) const;
    // Writes bytes to the output's temporary file (FileWriter's errors, with prefix).
    void WriteWhole(const std::filesystem::path& path, std::string_view bytes, const std::string& prefix = {});
    // Checks what a writer outside this class (a picture, a printout, the module's export) left at the
    // output's temporary file: that it told success and left the run's own regular file (by device and
    // inode), opened to write since it was made, which is then synced to the disk. CliError "cannot write
    // FILE: reason" (error: the system's reason the writer left, or 0).
    void Written(const std::filesystem::path& path, bool succeeded, int error = 0);
    // Renames every temporary file over its output, in the order they were added, all or nothing: each
    // existing output is kept first (a hard link under a backup name in its folder, else renamed to it at
    // its turn), a failed rename puts back every output already replaced and the backups are removed once
    // every rename succeeded. InterruptedError before the first rename when an interrupt came, CliError
    // (hostrec::SignalFileFailure) when a file of the recording changed while it was read; a signal
    // that comes once the renames began lets them finish and is dropped (the run ends as without it).
    // CliError "cannot replace FILE: reason; the earlier files were kept" when anything fails. Commits
    // into one folder by two runs do not interleave (a lock on the folder).
    void Commit();

private:
    struct Output {
        std::filesystem::path path;
        std::string role;
        bool folderMadeByRun = false;
        std::filesystem::path temporary; // empty until created
        bool temporaryExists = false;    // the run's own file is at that name
        dev_t device = 0;                // of the temporary file
        ino_t inode = 0;
        int fd = -1;                     // the temporary's descriptor from its creation, until taken
        int folderFd = -1;               // the folder's, while a module path goes through it
        std::filesystem::path modulePath;
        std::filesystem::path backup;    // the earlier output, kept during the commit
        bool moveAside = false;          // kept by a rename at its turn (the folder takes no hard links)
        bool replaced = false;           // renamed over its target
        bool committed = false;
    };
    struct Series {
        std::filesystem::path stem;
        std::size_t first = 0; // its pictures' index in outputs_
        std::size_t count = 0;
    };
    Output& Find(const std::filesystem::path& path);
    void Create(Output& output);
    void Keep(Output& output);
    void PutBack(std::size_t replaced);
    void RemoveStale(const Series& series) const;

    std::vector<Output> outputs_;
    std::map<std::filesystem::path, std::size_t> byPath_;
    std::vector<Series> series_;
    std::optional<HeldInterrupts> held_;
};

// Writes bytes to path through a temporary file renamed over it; a failure leaves a previous file at path
// as it was. CliError naming path and the reason.
void ReplaceFile(const std::filesystem::path& path, std::string_view bytes);

} // namespace cli
