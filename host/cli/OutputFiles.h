// The files one run of the cardivue program writes, whatever the command: results, comments, host documents,
// computed channels, pictures and picture series, PDF printouts, copied text, exports and the Ledgerix.
// Before anything runs they are checked against the run's inputs and each other; each is then written
// whole to a temporary file in its folder and renamed over its target only once every output is complete,
// so a failed or interrupted run leaves the previous files (or none). The rename replaces a symbolic link
// at the target, never the file it points to.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// A file of the run and what it is in messages ("the recording", "--save", "results.txt").
struct RunFile {
    std::filesystem::path path;
    std::string role;
};

// A new file written through its own descriptor: every failed write is kept with the system's reason,
// and Finish flushes it to the disk. An interrupt stops it at the next buffer (InterruptedError).
class FileWriter {
public:
    // Creates path (which must not exist); target and prefix name it in errors ("PREFIXcannot write
    // TARGET: reason"). CliError when it cannot be created.
    FileWriter(const std::filesystem::path& path, const std::filesystem::path& target, std::string prefix = {});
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

    // The temporary file beside an output that was added, removed again unless committed.
    std::filesystem::path Temporary(const std::filesystem::path& path);
    // Writes bytes to the output's temporary file (FileWriter's errors, with prefix).
    void WriteWhole(const std::filesystem::path& path, std::string_view bytes, const std::string& prefix = {});
    // Checks what a writer outside this class (a picture, a printout, the module's export) left at the
    // output's temporary file: that it told success and left a regular file, which is then synced to the
    // disk. CliError "cannot write FILE: reason" (error: the system's reason the writer left, or 0).
    void Written(const std::filesystem::path& path, bool succeeded, int error = 0);
    // Renames every temporary file over its output, in the order they were added. InterruptedError
    // before the first rename when an interrupt came, CliError (hostrec::SignalFileFailure) when a file of
    // the recording changed while it was read; CliError naming the output when a rename fails.
    void Commit();

private:
    struct Output {
        std::filesystem::path path;
        std::string role;
        bool folderMadeByRun = false;
        std::filesystem::path temporary; // empty until asked for
        bool committed = false;
    };
    struct Series {
        std::filesystem::path stem;
        std::size_t first = 0; // its pictures' index in outputs_
        std::size_t count = 0;
    };
    Output& Find(const std::filesystem::path& path);
    void RemoveStale(const Series& series) const;

    std::vector<Output> outputs_;
    std::map<std::filesystem::path, std::size_t> byPath_;
    std::vector<Series> series_;
};

// Writes bytes to path through a temporary file renamed over it; a failure leaves a previous file at path
// as it was. CliError naming path and the reason.
void ReplaceFile(const std::filesystem::path& path, std::string_view bytes);

} // namespace cli
