// The error the host's recording readers throw: the message names the file, the line where there is one,
// and the problem, e.g. "100.hea: line 3: bad gain 'x'".
#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace hostrec {

class RecordingError : public std::runtime_error {
public:
    RecordingError(const std::filesystem::path& file, const std::string& problem)
        : std::runtime_error(file.filename().string() + ": " + problem), file_(file)
    {
    }

    RecordingError(const std::filesystem::path& file, std::size_t line, const std::string& problem)
        : std::runtime_error(file.filename().string() + ": line " + std::to_string(line) + ": " + problem),
          file_(file), line_(line)
    {
    }

    const std::filesystem::path& File() const noexcept { return file_; }
    std::size_t Line() const noexcept { return line_; } // 0 when the problem is not on one line

private:
    std::filesystem::path file_;
    std::size_t line_ = 0;
};

} // namespace hostrec
