// The error the host's recording readers throw: the message names the file, the line where there is one,
// and the problem, e.g. "100.hea: line 3: bad gain 'x'".
#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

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

// A field of the input as a message echoes it: whole up to 60 characters (or limit), else its first 59 and
// "…" (cut between UTF-8 characters), so a damaged file cannot flood the message.
inline std::string Echoed(std::string_view text, std::size_t limit = 60)
{
    const std::size_t Limit = limit;
    std::size_t characters = 0;
    std::size_t cut = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0u) == 0x80u)
            continue;
        if (++characters == Limit)
            cut = i;
        if (characters > Limit)
            return std::string(text.substr(0, cut)) + "\xE2\x80\xA6";
    }
    return std::string(text);
}

} // namespace hostrec
